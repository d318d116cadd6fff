// The Customize dialog: its enabling rules, the player list, what OK and Apply store
// and what Cancel keeps; then the menu item in the real window.
#include <gtest/gtest.h>

#include <QFile>
#include <QScreen>
#include <QWindow>
#include <QStatusBar>
#include <QTest>

#include "dialogs/customize.h"
#include "program_fixture.h"
#include "storage/statistics.h"

namespace {

// Bob is current (index 1). Stores therefore list him first, as "Bob,1,7", ahead of Ann.
TCustomizeOptions TwoPlayers()
{
    TCustomizeOptions o;
    o.Players = {{"Ann", {3, 5}}, {"Bob", {1, 7}}};
    o.CurrentPlayer = 1;
    return o;
}

// Answers every question of the dialog: texts from a queue, Yes to every confirmation.
struct TAnswers {
    // Answers handed out to AskText in order. When the list is empty, the text box counts as
    // cancelled.
    QStringList Texts;
    // Every prompt in the order it was shown. Text prompts are logged as caption|prompt|initial
    // text so tests can check the last one.
    QStringList Asked;
    QStringList Warnings;
    void Use(TfmCustomize& d)
    {
        // The lambdas capture this, so TAnswers must outlive the dialog's use of its hooks.
        d.AskText = [this](const QString& caption, const QString& prompt, QString& text) {
            Asked << caption + "|" + prompt + "|" + text;
            if (Texts.isEmpty())
                return false;
            text = Texts.takeFirst();
            return true;
        };
        d.Confirm = [this](const QString& q) {
            Asked << q;
            return true;
        };
        d.Warn = [this](const QString& w) { Warnings << w; };
    }
};

std::vector<std::string> Names(const std::vector<TPlayerProfile>& players)
{
    std::vector<std::string> names;
    for (const TPlayerProfile& p : players)
        names.push_back(p.Name);
    return names;
}

TEST(CustomizeDialog, EnablingRules)
{
    struct TCase {
        int MaxScreenClass;
        bool InGame, Network;
        TComputerLevel RunningLevel;
        int SizesEnabled;  // how many window-size buttons from 640 x 480 up
        bool LevelEnabled, AggressionEnabled, Warning;
    } cases[] = {
        {1, false, false, clExpert, 2, true, true, false},
        {3, false, false, clExpert, 4, true, true, false},
        {0, false, false, clBeginner, 1, true, false, false},
        {2, true, false, clExpert, 3, false, false, true},
        {3, false, true, clExpert, 4, false, true, false},
        {3, true, true, clAdvanced, 4, false, false, true},
    };
    // The rows expect: one size button enabled per screen class up to MaxScreenClass; the level
    // group disabled by a game or a network session; the aggression slider disabled by a game or
    // by any level other than Expert; and the warning shown only during a game.
    for (const TCase& c : cases) {
        TCustomizeOptions o;
        o.ComputerLevel = c.RunningLevel;
        TCustomizeSituation s{c.MaxScreenClass, c.InGame, c.Network, c.RunningLevel, {}};
        TfmCustomize d(o, s, 0, nullptr);
        const QRadioButton* sizes[] = {d.rb640, d.rb800, d.rb1024, d.rb1280};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(sizes[i]->isEnabled(), i < c.SizesEnabled) << c.MaxScreenClass << " size " << i;
        EXPECT_EQ(d.rgLevel->isEnabled(), c.LevelEnabled);
        EXPECT_EQ(d.tbAggressive->isEnabled(), c.AggressionEnabled);
        EXPECT_EQ(d.lbWarning->isHidden(), !c.Warning);
        // Apply starts disabled: filling the controls from the options must not count as a change.
        EXPECT_FALSE(d.bnApply->isEnabled());
    }

    // Choosing a level: the slider follows Expert; every option change enables Apply.
    TCustomizeOptions o;
    TfmCustomize d(o, TCustomizeSituation{}, 0, nullptr);
    EXPECT_FALSE(d.tbAggressive->isEnabled());
    // Item(2) is Expert and Item(1) is Advanced, as the stored levels in the later tests confirm.
    d.rgLevel->Item(2)->click();
    EXPECT_TRUE(d.tbAggressive->isEnabled());
    EXPECT_TRUE(d.bnApply->isEnabled());
    d.tbAggressive->setValue(70);
    EXPECT_EQ(d.lbAgressive->text(), "70");
    d.rgLevel->Item(1)->click();
    EXPECT_FALSE(d.tbAggressive->isEnabled());

    // Apply is forced off before each click, so every click must turn it on again. The class name
    // in a failure message says which control broke the rule.
    QWidget* changes[] = {d.rb800, d.ckShowStatusbar, d.ckShowWhoseTurn, d.ckShowHighscores, d.ckSaveExit,
                          d.rgDiscard->Item(1), d.ckCardMoves};
    for (QWidget* w : changes) {
        d.bnApply->setEnabled(false);
        static_cast<QAbstractButton*>(w)->click();
        EXPECT_TRUE(d.bnApply->isEnabled()) << w->metaObject()->className();
    }
    d.bnApply->setEnabled(false);
    d.ckSelectPlayer->click();  // no handler of its own
    EXPECT_FALSE(d.bnApply->isEnabled());

    // No animation: the speed slider is off; back on, it shows the window's speed again.
    o.CardSpeed = 4;
    TfmCustomize a(o, TCustomizeSituation{}, 0, nullptr);
    EXPECT_EQ(a.tbCardMoves->value(), 4);
    a.tbCardMoves->setValue(9);
    a.ckCardMoves->click();
    EXPECT_FALSE(a.tbCardMoves->isEnabled());
    a.ckCardMoves->click();
    EXPECT_TRUE(a.tbCardMoves->isEnabled());
    EXPECT_EQ(a.tbCardMoves->value(), 4);
    // Each control carries a help context id, and these two pin the ids the test expects.
    EXPECT_EQ(HelpContextOf(a.ckShowHighscores), 1042);
    EXPECT_EQ(HelpContextOf(a.tbCardMoves), 1040);
}

// A screen too small for the size chosen shows the largest that fits, but only a
// click on a size changes the choice: OK keeps it, and the chosen button comes back
// once the screen is large again.
TEST(CustomizeDialog, ScreenSizeNeverChangesTheChosenSize)
{
    struct TCase {
        const char* Name;
        int MaxAtOpen;
        std::vector<int> ScreenChanges;  // the largest class that fits, after each change
        int Clicked;                     // the size button clicked last, -1 for none
        int Shown, Stored;
    } cases[] = {
        {"opened on a small screen", 0, {}, -1, 0, 2},
        {"open across shrink and regrowth", 3, {0, 3}, -1, 2, 2},
        {"open while the screen shrinks", 3, {1}, -1, 1, 2},
        {"the forced size clicked", 0, {}, 0, 0, 0},
        {"a size clicked, then shrink and regrowth", 3, {0, 3}, 1, 1, 1},
    };
    // Sizes count from class 0 (640) to class 3 (1280), and the options start at class 2. For
    // example, in the third row 1280 fits at open, then the screen shrinks to class 1, so 800
    // shows as checked, yet OK stores 2 because no size was clicked.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomizeOptions o;
        o.ScreenClass = 2;
        TCustomizeSituation s;
        s.MaxScreenClass = c.MaxAtOpen;
        TfmCustomize d(o, s, 3, nullptr);
        QRadioButton* const sizes[] = {d.rb640, d.rb800, d.rb1024, d.rb1280};
        if (c.Clicked >= 0)
            sizes[c.Clicked]->click();
        for (const int max : c.ScreenChanges)
            d.SetMaxScreenClass(max);
        EXPECT_TRUE(sizes[c.Shown]->isChecked());
        d.bnOk->click();
        EXPECT_EQ(o.ScreenClass, c.Stored);
    }
}

TEST(CustomizeDialog, MeldingPauseSlider)
{
    struct TCase {
        // The rows fit position = 10 − stored/150 (integer division, kept within 0..10) and
        // written = (10 − position) × 150. For example, 200 gives 9 and is written back as 150;
        // 149 gives 10 and becomes 0; 9000 is held at 0 and becomes 1500.
        int Stored, Position, Written;
    } cases[] = {{300, 8, 300}, {200, 9, 150}, {0, 10, 0}, {1500, 0, 1500}, {149, 10, 0}, {9000, 0, 1500}};
    for (const TCase& c : cases) {
        TCustomizeOptions o;
        o.MoveDelay = c.Stored;
        TTestStore s;
        TfmCustomize d(o, TCustomizeSituation{}, 0, &s.Store);
        EXPECT_EQ(d.tbDelay->value(), c.Position) << c.Stored;
        d.bnOk->click();
        EXPECT_EQ(o.MoveDelay, c.Written) << c.Stored;
        // OK writes the delay to the store even when the slider was never moved.
        EXPECT_EQ(s.Store.ReadInteger("Settings\\Delay", -1), c.Written);
    }
}

// Changes every option as a user would.
void EditEverything(TfmCustomize& d)
{
    // Every control is changed from its state at open, so each option checked after OK differs
    // from its starting value.
    d.rb1024->click();
    d.ckShowStatusbar->click();
    d.ckShowWhoseTurn->click();
    d.ckShowHighscores->click();
    d.rgLevel->Item(2)->click();
    d.tbAggressive->setValue(80);
    d.rgDiscard->Item(1)->click();
    d.ckCardMoves->click();
    d.ckSaveExit->click();
    d.ckSelectPlayer->click();
    // The hook stands in for the colour picker. It returns 10,20,30 and reports OK; this is stored
    // as 0x1E140A, with blue in the high byte and red in the low byte.
    d.ChooseColor = [](QColor& c) {
        c = QColor(10, 20, 30);
        return true;
    };
    d.bnChange->click();
}

TEST(CustomizeDialog, OkStoresEverythingAndCancelNothing)
{
    TTestStore s;
    TCustomizeOptions o = TwoPlayers();
    const TCustomizeOptions before = o;
    {
        TfmCustomize d(o, TCustomizeSituation{}, 0, &s.Store);
        EditEverything(d);
        d.bnCancel->click();
        EXPECT_EQ(d.result(), 2);
    }
    EXPECT_EQ(o.ScreenClass, before.ScreenClass);
    EXPECT_EQ(o.ComputerLevel, before.ComputerLevel);
    EXPECT_EQ(o.Color, before.Color);
    EXPECT_EQ(o.ShowTurns, before.ShowTurns);
    EXPECT_EQ(Names(o.Players), Names(before.Players));
    // Cancel writes neither the Settings key nor the player-list key.
    EXPECT_FALSE(s.Store.KeyExists("Settings"));
    EXPECT_FALSE(s.Store.KeyExists(PlayerNamesKey));

    TfmCustomize d(o, TCustomizeSituation{}, 0, &s.Store);
    EditEverything(d);
    d.bnOk->click();
    EXPECT_EQ(d.result(), 1);

    EXPECT_EQ(o.ScreenClass, 2);
    EXPECT_EQ(o.Color, 0x1E140Au);
    EXPECT_EQ(o.ComputerLevel, clExpert);
    EXPECT_EQ(o.Aggression, 80);
    // The discard group's Item(1) becomes MouseOptions 1, stored as "Double Right Click".
    EXPECT_EQ(o.MouseOptions, 1);
    EXPECT_FALSE(o.ShowStatusbar);
    EXPECT_FALSE(o.ShowTurns);
    EXPECT_FALSE(o.ShowHighscores);
    EXPECT_FALSE(o.CardMovement);
    EXPECT_FALSE(o.AutoSave);
    EXPECT_FALSE(o.SelectPlayerOnStartup);
    EXPECT_EQ(o.CurrentPlayer, 1);

    TRegistryVeltora& r = s.Store;
    EXPECT_EQ(r.ReadInteger("Settings\\Background Color", 0), 0x1E140A);
    EXPECT_EQ(r.ReadString("Settings\\Level", ""), "Expert");
    EXPECT_EQ(r.ReadInteger("Settings\\Aggression", 0), 80);
    EXPECT_EQ(r.ReadString("Settings\\Mouse Options", ""), "Double Right Click");
    // Delay and card speed are written even though EditEverything never moved their sliders, and
    // even with animation off.
    EXPECT_EQ(r.ReadInteger("Settings\\Delay", 0), 300);
    EXPECT_EQ(r.ReadInteger("Settings\\Card Speed", 0), 10);
    // Each flag is read with a default of true, so a false result proves a false value was
    // actually written.
    for (const char* flag : {"Settings\\AutoSave", "Settings\\Show Statusbar", "Settings\\Card Movement",
                             "Settings\\Show Highscores", "Settings\\Show Turns", "Settings\\Select Player on startup"})
        EXPECT_FALSE(r.ReadBool(flag, true)) << flag;
    // The window size is stored at exit, not here.
    EXPECT_FALSE(r.ValueExists("Settings\\Resolution"));
    // The current player is stored first.
    EXPECT_EQ(r.ReadString("Player Names\\PlayerName1", ""), "Bob,1,7");
    EXPECT_EQ(r.ReadString("Player Names\\PlayerName2", ""), "Ann,3,5");
}

TEST(CustomizeDialog, LevelDuringANetworkGameIsShownButKept)
{
    TTestStore s;
    TCustomizeOptions o;
    o.ComputerLevel = clAdvanced;
    // The game is running at Beginner, but the group shows item 1 (Advanced), the stored option,
    // while page 2 is opened.
    TfmCustomize d(o, TCustomizeSituation{3, true, true, clBeginner, {}}, 2, &s.Store);
    EXPECT_EQ(d.PageControl1->currentIndex(), 2);
    EXPECT_EQ(d.rgLevel->ItemIndex(), 1);
    // The choice is set in code while the group is disabled, and OK must not store it.
    d.rgLevel->SetItemIndex(2);
    d.bnOk->click();
    EXPECT_EQ(o.ComputerLevel, clAdvanced);
    // The level is not written at all, while aggression still is.
    EXPECT_FALSE(s.Store.ValueExists("Settings\\Level"));
    EXPECT_TRUE(s.Store.ValueExists("Settings\\Aggression"));
}

TEST(CustomizeDialog, PlayerList)
{
    TTestStore s;
    TCustomizeOptions o;
    TAnswers answers;
    TfmCustomize d(o, TCustomizeSituation{}, 1, &s.Store);
    answers.Use(d);
    // With no profiles, every per-player button is off and the current name falls back to
    // "Player".
    for (QPushButton* b : {d.bnSetCurrent, d.bnResetStats, d.bnPlayerDelete, d.bnPlayerRename})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(d.lbCurrentPlayer->text(), "Player");
    EXPECT_FALSE(d.ckSelectPlayer->isEnabled());

    // A comma is refused and nothing changes; a cancelled box changes nothing either.
    answers.Texts = {"Ann, Bob"};
    d.bnPlayerNew->click();
    EXPECT_EQ(answers.Warnings, QStringList{"Please do not use commas in the name."});
    d.bnPlayerNew->click();
    EXPECT_EQ(d.lbPlayers->count(), 0);
    EXPECT_TRUE(d.PlayersCopy().empty());
    EXPECT_FALSE(d.bnApply->isEnabled());

    // The first player becomes current at once, the second does not.
    answers.Texts = {"Ann", "Bob"};
    d.bnPlayerNew->click();
    // The log shows caption, prompt and an empty initial text.
    EXPECT_EQ(answers.Asked.last(), "New Player|Enter the name of the new player:|");
    EXPECT_EQ(d.lbCurrentPlayer->text(), "Ann");
    EXPECT_FALSE(d.ckSelectPlayer->isEnabled());
    d.bnPlayerNew->click();
    EXPECT_EQ(d.lbCurrentPlayer->text(), "Ann");
    // Select Player is enabled only once there is more than one profile.
    EXPECT_TRUE(d.ckSelectPlayer->isEnabled());
    EXPECT_TRUE(d.bnApply->isEnabled());

    // Reset Stats on a name the window does not hold yet does nothing.
    const int asked = static_cast<int>(answers.Asked.size());
    // Row 1 is Bob, who exists in the dialog only, not in o.Players.
    d.lbPlayers->setCurrentRow(1);
    d.bnResetStats->click();
    EXPECT_EQ(answers.Asked.size(), asked);

    // Rename keeps the statistics and makes the name current; Set as Current.
    answers.Texts = {"Bea"};
    d.bnPlayerRename->click();
    // Rename offers the old name as the initial text.
    EXPECT_EQ(answers.Asked.last(), "Rename Player|Enter the new name of the player:|Bob");
    EXPECT_EQ(d.lbPlayers->item(1)->text(), "Bea");
    EXPECT_EQ(d.lbCurrentPlayer->text(), "Bea");
    d.lbPlayers->setCurrentRow(0);
    d.bnSetCurrent->click();
    EXPECT_EQ(d.lbCurrentPlayer->text(), "Ann");

    // Deleting the current player makes the first name left current.
    d.bnPlayerDelete->click();
    EXPECT_EQ(answers.Asked.last(), "Do you want to delete the player Ann?");
    EXPECT_EQ(Names(d.PlayersCopy()), std::vector<std::string>{"Bea"});
    EXPECT_EQ(d.lbCurrentPlayer->text(), "Bea");
    // Set as Current is off because the selection is already the current player; Select Player is
    // off because only one profile is left.
    EXPECT_FALSE(d.bnSetCurrent->isEnabled());
    EXPECT_FALSE(d.ckSelectPlayer->isEnabled());
    // Apply copies the dialog's list into o and writes it; a new profile gets stats 0,0.
    d.bnApply->click();
    EXPECT_EQ(Names(o.Players), std::vector<std::string>{"Bea"});
    EXPECT_EQ(o.CurrentPlayer, 0);
    EXPECT_EQ(s.Store.ReadString("Player Names\\PlayerName1", ""), "Bea,0,0");

    // Deleting the last one: "Player", and OK stores an empty list.
    d.bnPlayerDelete->click();
    EXPECT_EQ(d.lbCurrentPlayer->text(), "Player");
    for (QPushButton* b : {d.bnSetCurrent, d.bnResetStats, d.bnPlayerDelete, d.bnPlayerRename})
        EXPECT_FALSE(b->isEnabled());
    d.bnOk->click();
    EXPECT_TRUE(o.Players.empty());
    // -1 means there is no current player, and the old PlayerName1 value is removed.
    EXPECT_EQ(o.CurrentPlayer, -1);
    EXPECT_FALSE(s.Store.ValueExists("Player Names\\PlayerName1"));
}

TEST(CustomizeDialog, ResetStatsHoldsAfterCancel)
{
    TTestStore s;
    TCustomizeOptions o = TwoPlayers();
    TAnswers answers;
    TfmCustomize d(o, TCustomizeSituation{}, 1, &s.Store);
    answers.Use(d);
    // The list's names are matched without regard to case; a rename in the dialog
    // is not applied by the reset.
    answers.Texts = {"ann"};
    d.lbPlayers->setCurrentRow(0);
    d.bnPlayerRename->click();
    d.bnResetStats->click();
    EXPECT_EQ(answers.Asked.last(), "Do you want to reset the win ratio statistics for player ann?");
    EXPECT_EQ(o.Players[0].Ratio.Wins, 0);
    EXPECT_EQ(o.Players[0].Ratio.Losses, 0);
    EXPECT_EQ(o.Players[0].Name, "Ann");
    EXPECT_EQ(d.PlayersCopy()[0].Ratio.Wins, 0);
    EXPECT_EQ(o.Players[1].Ratio.Wins, 1);
    // Cancel does not undo the reset, since it was already written.
    d.bnCancel->click();
    // Stored at once, with the window's names and current player.
    EXPECT_EQ(s.Store.ReadString("Player Names\\PlayerName1", ""), "Bob,1,7");
    EXPECT_EQ(s.Store.ReadString("Player Names\\PlayerName2", ""), "Ann,0,0");
}

// The current player is selected when the dialog opens: a click on that name, the
// only one or one of two, offers Set as Current and Reset Stats.
TEST(CustomizeDialog, ClickOnTheSelectedNameEnablesItsButtons)
{
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "one profile" : "two profiles");
        TTestStore s;
        TCustomizeOptions o = TwoPlayers();
        if (single) {
            o.Players.resize(1);
            o.CurrentPlayer = 0;
        }
        TAnswers answers;
        TfmCustomize d(o, TCustomizeSituation{}, 1, &s.Store);
        answers.Use(d);
        // The dialog is really shown so that the mouse click goes through the list's viewport.
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QListWidgetItem* current = d.lbPlayers->item(o.CurrentPlayer);
        ASSERT_TRUE(current->isSelected());
        // A selection made when the dialog opens does not enable these buttons. Clicking an
        // already selected item changes no selection, so the buttons must react to the click
        // itself.
        EXPECT_FALSE(d.bnSetCurrent->isEnabled());
        EXPECT_FALSE(d.bnResetStats->isEnabled());

        QTest::mouseClick(d.lbPlayers->viewport(), Qt::LeftButton, {},
                          d.lbPlayers->visualItemRect(current).center());
        EXPECT_TRUE(current->isSelected());
        EXPECT_TRUE(d.bnSetCurrent->isEnabled());
        ASSERT_TRUE(d.bnResetStats->isEnabled());
        d.bnResetStats->click();
        const std::string name = o.Players[static_cast<std::size_t>(o.CurrentPlayer)].Name;
        EXPECT_EQ(answers.Asked.last().toStdString(),
                  "Do you want to reset the win ratio statistics for player " + name + "?");
        EXPECT_EQ(o.Players[static_cast<std::size_t>(o.CurrentPlayer)].Ratio.Wins, 0);
        EXPECT_EQ(o.Players[static_cast<std::size_t>(o.CurrentPlayer)].Ratio.Losses, 0);
    }
}

// Animation off and on again across three openings: the speed set before comes back.
TEST(CustomizeDialog, CardSpeedOutlastsAnimationOff)
{
    TTestStore s;
    TCustomizeOptions o;
    o.CardSpeed = 4;
    // Each opening starts from o as the previous OK left it, and every OK must keep speed 4 both
    // in o and in the store.
    const auto open = [&](const std::function<void(TfmCustomize&)>& edit) {
        TfmCustomize d(o, TCustomizeSituation{}, 3, &s.Store);
        edit(d);
        d.bnOk->click();
        EXPECT_EQ(s.Store.ReadInteger("Settings\\Card Speed", -1), 4);
        EXPECT_EQ(o.CardSpeed, 4);
    };
    open([](TfmCustomize& d) { d.ckCardMoves->click(); });
    EXPECT_FALSE(o.CardMovement);
    // The second opening: with animation off, the slider stays disabled.
    open([](TfmCustomize& d) { EXPECT_FALSE(d.tbCardMoves->isEnabled()); });
    // The third opening: with animation back on, the slider shows 4 again.
    open([](TfmCustomize& d) {
        d.ckCardMoves->click();
        EXPECT_EQ(d.tbCardMoves->value(), 4);
    });
    EXPECT_TRUE(o.CardMovement);
}

TEST(CustomizeDialog, AutosaveOffDeletesTheFileAtOnce)
{
    TTestStore s;
    const QString file = QString::fromStdString(s.Folder / "autosave.vel");
    struct TCase {
        // Before is the option at open, Checked the box state at close, Apply says to close
        // through Apply instead of OK, and Deleted says whether the file should be gone.
        bool Before, Checked, Apply, Deleted;
    } cases[] = {{true, false, true, true}, {true, false, false, true}, {true, true, false, false},
                 {false, false, false, true}};
    // The file is recreated empty each round. Switching autosave off deletes it through Apply or
    // OK, leaving it on keeps it, and an option already off also deletes it on OK.
    for (const TCase& c : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        TCustomizeOptions o;
        o.AutoSave = c.Before;
        TCustomizeSituation situation;
        situation.AutosaveFile = file;
        TfmCustomize d(o, situation, 3, &s.Store);
        if (d.ckSaveExit->isChecked() != c.Checked)
            d.ckSaveExit->click();
        int relayouts = 0;
        // Relayout counts layout refreshes: Apply asks for one and OK for none.
        d.Relayout = [&relayouts] { ++relayouts; };
        (c.Apply ? d.bnApply : d.bnOk)->click();
        EXPECT_EQ(QFile::exists(file), !c.Deleted) << c.Before << c.Checked << c.Apply;
        EXPECT_EQ(relayouts, c.Apply ? 1 : 0);
        // After Apply, the Apply button is disabled again.
        EXPECT_TRUE(!c.Apply || !d.bnApply->isEnabled());
        EXPECT_EQ(o.AutoSave, c.Checked);
    }
}

TEST(CustomizeInTheWindow, OkChangesTheWindowAndCancelKeepsIt)
{
    TProgramFixture f;
    // One stored profile; after the restart the window must still hold exactly one.
    f.S.Store.WriteValue("Player Names\\PlayerName1", std::string("Ann,2,2"));
    TfmVelMain& w = f.Start();
    TVelEngine& e = w.Engine();
    // The fixture's 1280x1024 screen gives class 3.
    ASSERT_EQ(e.ScreenClass, 3);
    // With no game in progress, the level can be changed.
    e.GameInProgress = false;

    // Cancel: nothing of the edits, but the page shown last is kept.
    f.Commands.Dialogs.BeforeShow = [](QWidget* d) {
        auto* c = static_cast<TfmCustomize*>(d);
        EXPECT_EQ(c->PageControl1->currentIndex(), 3);  // the help file's "General" page
        Answer(d, [c] {
            c->rb640->click();
            c->PageControl1->setCurrentIndex(2);
            c->bnCancel->click();
        });
    };
    w.WndProcCommand(1);
    EXPECT_EQ(e.ScreenClass, 3);
    // The page shown last is remembered even though Cancel discarded the edits.
    EXPECT_EQ(w.CustomizePage, 2);

    f.Commands.Dialogs.BeforeShow = [](QWidget* d) {
        auto* c = static_cast<TfmCustomize*>(d);
        Answer(d, [c] {
            c->rb800->click();
            c->ckShowStatusbar->click();
            c->rgLevel->Item(1)->click();
            // Slider position 10 means no delay, so MoveDelay becomes 0.
            c->tbDelay->setValue(10);
            c->ChooseColor = [](QColor& color) {
                color = Qt::darkBlue;
                return true;
            };
            c->bnChange->click();
            c->bnOk->click();
        });
    };
    // The menu item reaches the same dialog through the shell.
    f.Shell.MenuCommand("miCustomizeClick");
    EXPECT_EQ(e.ScreenClass, 1);
    EXPECT_EQ(e.Layout.WindowWidth, 800);
    EXPECT_EQ(w.width(), 800);
    EXPECT_FALSE(w.sbMain()->isVisible());
    EXPECT_EQ(e.ComputerLevel, clAdvanced);
    EXPECT_EQ(w.SavedComputerLevel, clAdvanced);
    EXPECT_EQ(e.MoveDelay, 0);
    EXPECT_EQ(w.Table()->palette().color(QPalette::Window), QColor(Qt::darkBlue));
    EXPECT_EQ(e.OldLayout.OldScreenClass, 1);

    // The stored options are read at the next start.
    f.Window.reset();
    TfmVelMain& again = f.Start(false);
    EXPECT_EQ(again.Engine().ComputerLevel, clAdvanced);
    EXPECT_EQ(again.Engine().MoveDelay, 0);
    EXPECT_FALSE(again.ShowStatusbar);
    EXPECT_EQ(again.TableColor, RefFromColor(QColor(Qt::darkBlue)));
    EXPECT_EQ(again.Engine().Players.size(), 1u);
}

} // namespace

namespace {
// The Customize dialog as the README shows it.
// The window size chosen comes back once the screen is large again, whatever
// Customize did on the small screen: OK, Apply, or open across the change.
TEST(CustomizeInTheWindow, ChosenSizeComesBackAfterASmallScreen)
{
    enum TWay { OkWhileSmall, ApplyWhileSmall, OpenAcross };
    for (const TWay way : {OkWhileSmall, ApplyWhileSmall, OpenAcross}) {
        SCOPED_TRACE(way);
        TProgramFixture f;
        // The stored 1024x768 size makes the chosen class 2 on the 1280x1024 screen.
        f.S.Store.WriteValue("Settings\\Resolution", std::string("100,100,1024x768"));
        TfmVelMain& w = f.Start();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        TVelEngine& e = w.Engine();
        ASSERT_EQ(e.ScreenClass, 2);
        QScreen* screen = w.windowHandle()->screen();
        // The screen's size changes; true once the window has the class expected.
        auto change = [&](int width, int height, int screenClass) {
            w.ScreenWidth = width;
            w.ScreenHeight = height;
            // The sizes the window reads are set first, then the screen's signal is emitted by
            // hand, so no real screen change is needed.
            emit screen->availableGeometryChanged(QRect(0, 0, width, height));
            return QTest::qWaitFor([&] { return e.ScreenClass == screenClass && w.width() == WindowSizes[screenClass].Width; },
                                   30000);
        };
        // The OK and Apply cases shrink the screen before the dialog opens; OpenAcross changes it
        // while the dialog is open.
        if (way != OpenAcross) {
            ASSERT_TRUE(change(800, 600, 0));
        }
        f.Commands.Dialogs.BeforeShow = [&](QWidget* d) {
            auto* c = static_cast<TfmCustomize*>(d);
            // The answer captures by reference. It runs inside the modal loop of WndProcCommand,
            // while f, w and e are still alive.
            Answer(d, [&, c] {
                if (way == ApplyWhileSmall) {
                    c->ckShowStatusbar->click();
                    c->bnApply->click();
                    // Apply on the small screen keeps class 0.
                    EXPECT_EQ(e.ScreenClass, 0);
                }
                if (way != OkWhileSmall) {
                    EXPECT_TRUE(change(800, 600, 0));
                    // The dialog follows the screen: 640 while it is small, and the chosen 1024
                    // again once it is large.
                    EXPECT_TRUE(c->rb640->isChecked());
                    EXPECT_TRUE(change(1280, 1024, 2));
                    EXPECT_TRUE(c->rb1024->isChecked());
                }
                c->bnOk->click();
            });
        };
        w.WndProcCommand(1);  // Customize on its General page
        // The chosen class stays 2 whichever way the dialog was used.
        EXPECT_EQ(w.ChosenClass(), 2);
        if (way == OkWhileSmall) {
            // Only in the OK-while-small case does the window grow back here, after the dialog has
            // closed.
            EXPECT_TRUE(change(1280, 1024, 2));
        }
        EXPECT_EQ(e.ScreenClass, 2);
        EXPECT_EQ(e.Layout.WindowWidth, 1024);
        w.hide();
    }
}

TEST(Screenshots, CustomizeDialog)
{
    // The grab goes to VELTORA_ARTIFACT_DIR if it is set, otherwise to the system temp folder.
    const QString folder = qEnvironmentVariable("VELTORA_ARTIFACT_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    TCustomizeOptions o = TwoPlayers();
    // Without a store nothing is written. Page 1 opens with the two players listed.
    TfmCustomize d(o, TCustomizeSituation{}, 1, nullptr);
    d.show();
    EXPECT_TRUE(d.grab().save(folder + "/screenshot-customize.png"));
}
} // namespace

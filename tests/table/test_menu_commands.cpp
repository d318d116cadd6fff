// The menu bar and its small commands: items, shortcuts and hints; New, End Hand,
// the Decks, Sound, About and help commands; sounds through a recording device.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "notation.h"
#include "table/main_window.h"
#include "window_fakes.h"

namespace {

// Fake link that always reports a running network game and records each token it is asked to send,
// dropping the text, so the New test can count how many ntNewGame tokens went out.
struct TNetworkLink : IGameLink {
    // Tokens in the order they were sent; the New test clears it before each case.
    std::vector<TNetToken> Sent;
    bool NetworkGameActive() const override { return true; }
    void SendGameCommand(TNetToken token, const std::string&) override { Sent.push_back(token); }
};

// Finds an item by the exact menu title and item text, ampersands included, and takes the first
// match in menu-bar order; gives nullptr if nothing matches, so callers that dereference the
// result depend on the item existing.
QAction* Item(TfmVelMain& w, const QString& menu, const QString& text)
{
    for (QAction* m : w.menuBar()->actions())
        if (m->text() == menu)
            for (QAction* a : m->menu()->actions())
                if (a->text() == text)
                    return a;
    return nullptr;
}

} // namespace

// Every item on the menu bar must appear in the table below with the same shortcut and status tip,
// and no item may be left out.
TEST(MenuBar, EveryItemWithItsShortcutAndHint)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    // One row per expected item; an empty QKeySequence means no shortcut. The hint is compared
    // exactly, so the trailing space in the Win Ratio hint has to match as well.
    const struct {
        const char* menu;
        const char* item;
        QKeySequence key;
        const char* hint;
    } items[] = {
        {"&Game", "&New", Qt::Key_F2, "Start a new Canasta game"},
        {"&Game", "&Load...", Qt::Key_F3, "Load a saved Canasta game from disk"},
        {"&Game", "&Save...", Qt::Key_F4, "Save the current Canasta game to disk"},
        {"&Game", "&Hiscores...", {}, "Show the Top Ten highscores"},
        {"&Game", "&Win Ratio...", {}, "Show the player's win/loss ratio "},
        {"&Game", "&Match History...", {}, "Show the result of the last hundred matches"},
        {"&Game", "&Undo Meld", Qt::Key_Delete, "Undo the last meld, if any"},
        {"&Game", "Undo &All", QKeySequence(Qt::CTRL | Qt::Key_Delete),
         "Undo all melds since your last discard or taking of the discard pile, if any"},
        {"&Game", "E&xit", {}, "Exit Veltora"},
        {"&Options", "&Customize...", {}, "Create players, set the computer level and change the window size and color"},
        {"&Options", "&Decks...", {}, "Select a color or image for the backside of the cards"},
        {"&Options", "&Sound...", {}, "Enable or disable sound and music, and select sound effects and melodies"},
        {"&Options", "&Rules...", {},
         "Adjust the rules of Canasta to your local variant (only possible when starting a new game)"},
        {"&Network", "Lobby...", Qt::Key_F5, "Open the gaming lobby to play network games"},
        {"&Network", "&Rule Differences...", {},
         "Shows the differences in rule settings between you and your opponent, if there are any"},
        {"&Network", "&Disconnect", {}, "Cancel network connection"},
        {"&Network", "&Chat window always on top", {}, "Check this to keep the chat window visible at all times"},
        {"&Network", "Proxy Settings...", {}, "Configure the proxy settings for your internet connection"},
        {"&Help", "&Help Topics", Qt::Key_F1, "Opens the index of the Help file"},
        {"&Help", "&Veltora Home Page", {}, "Opens the Veltora website in your browser"},
        {"&Help", "Check for &Upgrade...", {}, "Checks online whether a newer version of Veltora is available"},
        {"&Help", "&About...", {}, "Shows the version information"},
    };
    // Counts every item except separators across all menus, so an item added but missing from the
    // table fails here even when each listed item is found.
    int count = 0;
    for (QAction* m : w.menuBar()->actions())
        for (QAction* a : m->menu()->actions())
            count += a->isSeparator() ? 0 : 1;
    EXPECT_EQ(count, static_cast<int>(std::size(items)));
    for (const auto& i : items) {
        QAction* a = Item(w, i.menu, i.item);
        ASSERT_TRUE(a) << i.item;
        EXPECT_EQ(a->shortcut(), i.key) << i.item;
        EXPECT_EQ(a->statusTip(), i.hint) << i.item;
    }
    // Checks two starting states: Undo Meld begins disabled and the chat-on-top item begins
    // checked.
    EXPECT_FALSE(Item(w, "&Game", "&Undo Meld")->isEnabled());
    EXPECT_TRUE(Item(w, "&Network", "&Chat window always on top")->isChecked());

    // Items handled elsewhere reach their stand-in by name.
    for (const char* name : {"&Match History...", "&Hiscores..."})
        Item(w, "&Game", name)->trigger();
    Item(w, "&Help", "Check for &Upgrade...")->trigger();
    // The shell fake records commands in the order they arrive, so this order follows the triggers
    // above.
    EXPECT_EQ(f.Shell.Commands, (std::vector<QString>{"miMatchHistoryClick", "miHiscoreClick", "miCheckUpgradeClick"}));
}

TEST(MenuCommands, NewInAndOutOfANetworkGame)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    // Runs the splash timer's handler by hand instead of waiting for the timer.
    w.tmSplashTimer();
    TVelEngine& e = w.Engine();
    e.PlayerTotal = 1200;
    e.OpponentTotal = 800;
    // Clears the recorded sounds so that only what miNewClick plays is compared.
    f.Audio.Waves.clear();
    w.miNewClick();  // no network game: at once, with the deal sound
    EXPECT_EQ(e.PlayerTotal, 0);
    EXPECT_EQ(e.OpponentTotal, 0);
    EXPECT_EQ(f.Audio.WaveNames(), QStringList{"shufl.wav"});

    // The link is attached only now, so the first New above ran without any network game.
    TNetworkLink link;
    e.SetLink(&link);
    // Columns: whether a game is running, the answer to give, whether a question must appear, and
    // whether a new hand must be dealt.
    const struct {
        bool inProgress;
        QMessageBox::StandardButton answer;
        bool asked;
        bool dealt;
    } cases[] = {
        {true, QMessageBox::No, true, false},
        {true, QMessageBox::Yes, true, true},
        {false, QMessageBox::Yes, false, true},  // not started yet: no question
    };
    // Each case resets the total to 300 and keeps the current deal text. A deal then shows three
    // ways: the total is zeroed, the deal text changes and exactly one ntNewGame is sent. A
    // refusal leaves all three unchanged.
    for (const auto& c : cases) {
        e.PlayerTotal = 300;
        e.GameInProgress = c.inProgress;
        link.Sent.clear();
        const std::string deal = e.LastDealText();
        QString asked;
        if (c.asked)
            AnswerNextBox(c.answer, &asked);
        w.miNewClick();
        EXPECT_EQ(asked, c.asked ? "You have a network game running. Are you sure you want to start a new game?" : "");
        EXPECT_EQ(e.PlayerTotal, c.dealt ? 0 : 300);
        EXPECT_EQ(e.LastDealText() != deal, c.dealt);
        EXPECT_EQ(std::count(link.Sent.begin(), link.Sent.end(), ntNewGame), c.dealt ? 1 : 0);
    }
    // link is declared after w, so it is destroyed first; detaching it here keeps the engine from
    // holding a pointer to it while the window is torn down.
    e.SetLink(nullptr);
}

TEST(MenuCommands, HelpSoundRotationAndTheHelpWindow)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    // The window is shown and made active before the F1 clicks are sent to the table widget.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Four F1 presses: three help sounds in turn, then the fourth starts the rotation again; each
    // press also sends one HelpContents command.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(w.Table(), Qt::Key_F1);
    EXPECT_EQ(f.Audio.WaveNames(), (QStringList{"help.wav", "manuel.wav", "nowwhat.wav", "help.wav"}));
    EXPECT_EQ(f.Shell.Commands, std::vector<QString>(4, "HelpContents"));

    // With sound off the help opens silently; About plays its sound only with sound on.
    w.Sound().SoundOn = false;
    f.Audio.Waves.clear();
    w.miHelpTopicsClick();
    w.miAboutClick();
    EXPECT_TRUE(f.Audio.Waves.isEmpty());
    w.Sound().SoundOn = true;
    w.miAboutClick();
    EXPECT_EQ(f.Audio.WaveNames(), QStringList{"about.wav"});
    w.miVeltoraHomePageClick();
    EXPECT_EQ(f.Shell.Commands.back(), "OpenWebSite:");
}

TEST(MenuCommands, SoundAndDecksDialogsTakeEffectOnOk)
{
    TWindowFixture f;
    TfmVelMain w(f.Services());
    w.tmSplashTimer();
    EXPECT_FALSE(f.Audio.Playing);  // music is off by default

    // Cancel changes nothing; OK with music on starts it at once.
    w.miSoundClick();
    EXPECT_FALSE(f.Audio.Playing);
    // With DialogAnswer true the sound dialog reports OK, and SoundChoice sets the player the way
    // a user's choice would.
    f.Shell.DialogAnswer = true;
    f.Shell.SoundChoice = [](TSoundPlayer& p) {
        p.MusicOn = true;
        p.MusicType = 0;
        p.MusicFile = QStringLiteral(VELTORA_ASSET_DIR) + "/music/meadow.mid";
    };
    w.miSoundClick();
    // Pieces lists each piece started; a single entry means OK started the music at once.
    EXPECT_EQ(f.Audio.Pieces, QStringList{QStringLiteral(VELTORA_ASSET_DIR) + "/music/meadow.mid"});
    f.Audio.EndPiece();  // and it loops
    // Ending the piece starts it again, which gives a second entry.
    EXPECT_EQ(f.Audio.Pieces.size(), 2);

    // Decks: Apply while open and OK both reach the table.
    f.Shell.DialogAnswer = false;
    // The callback receives the window's apply function; calling it with a two-element array acts
    // like pressing Apply while the dialog is open, with only the second back changed.
    f.Shell.DeckApplies = [](const std::function<void(const TCardbackSetting*)>& apply) {
        TCardbackSetting backs[2];
        backs[1].Type = 1;
        backs[1].Pattern = 6;
        apply(backs);
    };
    w.miDeckClick();
    // The applied pattern reaches the window even though the dialog was cancelled.
    EXPECT_EQ(w.Cardbacks[1].Pattern, 6);
    // With no Apply callback and OK answered, the window takes its settings from DeckChoice.
    f.Shell.DeckApplies = nullptr;
    f.Shell.DialogAnswer = true;
    f.Shell.DeckChoice[0].Color = 0x00FF00;
    w.miDeckClick();
    EXPECT_EQ(w.Cardbacks[0].Color, 0x00FF00u);
    // OK replaces both backs from DeckChoice, so the Type 1 applied earlier goes back to 0.
    EXPECT_EQ(w.Cardbacks[1].Type, 0);
}

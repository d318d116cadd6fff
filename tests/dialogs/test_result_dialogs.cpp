// The scoring, details, game-over and high-score dialogs, and the statistics that
// the end of a hand writes through them.
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QTest>
#include <QUrlQuery>

#include <sqlite3.h>

#include "dialog_helpers.h"
#include "dialogs/details.h"
#include "dialogs/dialog_title.h"
#include "dialogs/game_dialogs.h"
#include "dialogs/game_over.h"
#include "dialogs/highscores.h"
#include "dialogs/scoring.h"

namespace {

// Records each sound and warning the engine passes to the window, so tests can count them; the
// busy-store test relies on the warning being pushed exactly once.
struct TSoundWindow : IGameWindow {
    std::vector<int> Sounds;
    std::vector<std::string> Warnings;
    void PlayEventSound(int event) override { Sounds.push_back(event); }
    void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
};
// Network starts false, so dialogs treat the game as one against the computer until a test sets
// it, as the network-loss case does.
struct TNetworkLink : IGameLink {
    bool Network = false;
    bool NetworkGameActive() const override { return Network; }
};

// The end-of-hand dialogs on an engine and a store of their own; every dialog is
// closed with its default button unless a test answers it otherwise.
struct TDialogsFixture {
    TTestStore S;
    TVelEngine E;
    TSoundWindow Window;
    TNetworkLink Link;
    TGameDialogs D{&S.Store, S.Store};
    // Read through the lambda on each call, so a test may change it after construction and before
    // UpdateHighScores runs.
    bool ShowHighscores = true;
    std::vector<QString> Prompts;
    // Left empty, AskName reports a cancelled prompt and the entry keeps the name it already had.
    QString TypedName;
    std::vector<QString> Shown;  // class names of the dialogs shown

    TDialogsFixture()
    {
        E.SetWindow(&Window);
        E.SetLink(&Link);
        E.SetDialogs(&D);
        D.Engine = &E;
        D.ShowHighscores = [this] { return ShowHighscores; };
        // Every caption is kept, so a test can tell how often the name was asked and with which
        // title.
        D.AskName = [this](const QString& caption, QString& name) {
            Prompts.push_back(caption);
            if (TypedName.isEmpty())
                return false;
            name = TypedName;
            return true;
        };
        // Records the dialog's class name, then arranges for it to be accepted, so a modal exec
        // returns without a user.
        D.BeforeShow = [this](QWidget* d) {
            Shown.push_back(d->metaObject()->className());
            Answer(d, [d] { static_cast<QDialog*>(d)->accept(); });
        };
    }
};

TEST(ScoringDialog, ScoresAndItsTwoButtons)
{
    TfmScoring d;
    d.SetScores("Bob's Score:", 120, 340);
    EXPECT_EQ(d.windowTitle(), "Scoring Results");
    EXPECT_EQ(d.lbOpponent->text(), "Bob's Score:");
    EXPECT_EQ(d.lbPlayerScore->text(), "120");
    EXPECT_EQ(d.lbComputerScore->text(), "340");
    // The difference is player minus computer: 120 - 340 = -220.
    EXPECT_EQ(d.lbDifference->text(), "-220");
    EXPECT_TRUE(d.bnOk->isDefault());

    // Each exec gets its own answer, so both result codes are checked on the same dialog.
    AnswerWith(d.bnDetails);
    EXPECT_EQ(d.exec(), TfmScoring::mrDetails);
    AnswerWith(d.bnOk);
    EXPECT_EQ(d.exec(), TfmScoring::mrOk);
}

TEST(DetailsDialog, RowsPerSideWithoutNumbersForBonusAndTotal)
{
    TfmDetails d;
    // Row r gets number r+1 and value 100*(r+1) for the player, number r+11 and value -10*(r+1)
    // for the opponent, so row 5 shows 600 and -60.
    for (std::size_t r = 0; r < 6; ++r) {
        d.PlayerDetails.Rows[r] = {static_cast<std::int32_t>(r + 1), static_cast<std::int32_t>(100 * (r + 1))};
        d.OpponentDetails.Rows[r] = {static_cast<std::int32_t>(r + 11), static_cast<std::int32_t>(-10 * (r + 1))};
    }
    d.FormActivate();
    EXPECT_EQ(d.lbPlayerName->text(), "Player");  // no profile
    EXPECT_EQ(d.PlayerNumbers[3]->text(), "4");
    EXPECT_EQ(d.PlayerValues[4]->text(), "500");  // finish bonus
    EXPECT_EQ(d.PlayerValues[5]->text(), "600");  // total
    EXPECT_EQ(d.OpponentNumbers[0]->text(), "11");
    EXPECT_EQ(d.OpponentValues[5]->text(), "-60");
    // Only the first four rows carry a number.
    EXPECT_EQ(d.PlayerNumbers.size(), 4u);
    // The count, 2 + 4 + 6 + 2 * 4 + 2 * 6 = 32, fixes the dialog's whole set of labels; adding or
    // removing any QLabel breaks it.
    EXPECT_EQ(d.findChildren<QLabel*>().count(), 2 + 4 + 6 + 2 * 4 + 2 * 6);
    EXPECT_EQ(HelpContextOf(&d), 1043);
    // A second FormActivate reads PlayerName again, so the label follows a name set after the
    // first activation.
    d.PlayerName = "Ann";
    d.FormActivate();
    EXPECT_EQ(d.lbPlayerName->text(), "Ann");
}

// A partner's nickname and the names and dates kept in the store reach these labels:
// markup in them shows as text.
TEST(ResultDialogs, NamesShowAsText)
{
    // Each label must be plain text and start with the literal tags; a rendered label would show
    // only the heading text.
    const QString name = "<h1>Zed</h1>";
    TfmScoring scoring;
    scoring.SetScores(name + "'s Score:", 1, 2);
    TfmDetails details;
    details.PlayerName = name;
    details.FormActivate();
    details.lbOpponent->setText(name);
    TfmGameOver gameOver;
    gameOver.SetTotals(name + "'s Score:", 1, 2);
    gameOver.lbComment->setText(name);
    THighscoreTable hand{}, match{};
    // The entry is score, date, name; the markup goes into both date and name so the date label is
    // checked as well.
    hand[2][0] = {800, name.toStdString(), name.toStdString()};
    // No store is passed; the last argument picks the level shown first, as rgLevel's index of 2
    // shows below.
    TfmHighscores highscores(hand, match, nullptr, 2);
    for (const QLabel* label : {scoring.lbOpponent, details.lbPlayerName, details.lbOpponent, gameOver.lbOpponent,
                                gameOver.lbComment, highscores.lbPlayer[0], highscores.lbDate[0]}) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        EXPECT_TRUE(label->text().startsWith(name)) << label->text().toStdString();
    }
}

TEST(GameOverDialog, ModesAndWhoReports)
{
    {
        TfmGameOver d;
        // Outside a network game Yes and No are offered, while OK and the send button stay hidden.
        d.SetNetworkMode(false);
        EXPECT_FALSE(d.bnYes->isHidden());
        EXPECT_FALSE(d.bnNo->isHidden());
        EXPECT_TRUE(d.bnOK->isHidden());
        EXPECT_TRUE(d.btSendResult->isHidden());
        EXPECT_EQ(d.lbPlayAnother->text(), "Do you want to play another game?");
        AnswerWith(d.bnNo);
        EXPECT_EQ(d.exec(), TfmGameOver::mrNo);
    }
    struct TCase {
        std::int32_t Own, Other;
        bool Reports;
    } cases[] = {{5100, 3000, false}, {3000, 5100, true}, {5000, 5000, true}};
    for (const TCase& c : cases) {
        TfmGameOver d;
        d.SetNetworkMode(true);
        EXPECT_TRUE(d.bnYes->isHidden());
        EXPECT_FALSE(d.bnOK->isHidden());
        EXPECT_FALSE(d.btSendResult->isHidden());
        EXPECT_EQ(d.lbPlayAnother->text(), "Press OK to continue.");
        d.SetTotals("Bob's score:", c.Own, c.Other);
        std::vector<QUrl> sent;
        // The request is replaced by a recorder; the second click from inside it must not start
        // another request, so sent never exceeds one.
        d.StartRequest = [&](const QUrl& u) {
            sent.push_back(u);
            d.bnOKClick();  // a second click while the request starts
        };
        AnswerWith(d.bnOK);
        // In network mode OK closes with mrYes, and Busy is cleared again afterwards.
        EXPECT_EQ(d.exec(), TfmGameOver::mrYes);
        EXPECT_EQ(sent.size(), c.Reports ? 1u : 0u) << c.Own << " " << c.Other;
        EXPECT_FALSE(d.Busy);
    }
}

TEST(GameOverDialog, ReportAndMailLinkEncodeEveryPart)
{
    TfmGameOver d;
    d.SetNetworkMode(true);
    d.WebSite = "http://www.veltora.example/";
    d.OwnName = "Ann Lee&x=1";
    d.OpponentLabel = "Bob";
    d.GameType = 2;
    d.SetTotals("Bob's score:", 4000, 5200);
    // The nickname's blank, '&' and '=' become %20, %26 and %3D, so the name stays a single query
    // value.
    const QUrl report = d.MatchReportUrl();
    EXPECT_EQ(report.toString(QUrl::FullyEncoded),
              "http://www.veltora.example/lobby/matchlog.php?nickname1=Ann%20Lee%26x%3D1&score1=4000&nickname2=Bob"
              "&score2=5200&gametype=2");

    // A typed address cannot add recipients or headers.
    const QUrl mail = d.MailLink("me@x.example?cc=evil@y.example&bcc=z@y.example", "1/2/27 10:00");
    ASSERT_TRUE(mail.isValid());
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), "me@x.example?cc=evil@y.example&bcc=z@y.example");
    const QUrlQuery q(mail);
    const auto items = q.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, "Subject");
    EXPECT_EQ(items[0].second, "Veltora Match Result");
    EXPECT_EQ(items[1].first, "Body");
    // No blank after "'s Score:" on the first line; one on the second.
    EXPECT_EQ(items[1].second, "Ann Lee&x=1's Score:4000\r\nBob's score: 5200\r\nTimestamp: 1/2/27 10:00\r\n");

    std::vector<QUrl> opened;
    d.OpenUrl = [&](const QUrl& u) { opened.push_back(u); };
    // A cancelled address prompt opens nothing.
    d.AskAddress = [](QString&) { return false; };  // cancelled
    d.btSendResultClick();
    EXPECT_TRUE(opened.empty());
    d.AskAddress = [](QString& a) {
        a = "me@x.example";
        return true;
    };
    d.btSendResultClick();
    ASSERT_EQ(opened.size(), 1u);
    // The link starts with the typed address, then the encoded subject.
    EXPECT_TRUE(opened[0].toString(QUrl::FullyEncoded).startsWith("mailto:me@x.example?Subject=Veltora%20Match%20Result&Body="));
}

TEST(HighscoreEntries, OnePromptForHandAndMatch)
{
    TDialogsFixture f;
    f.TypedName = "Ann";
    // NameAsked starts false; the first entry sets it and fills PlayerName, so the match entry
    // reuses the typed name without a second prompt.
    TEndOfHandContext c{"Player", "Computer", "the computer", false};
    // The Expert level uses table index 2 and the store keys "Expert" and "ExpertMatch".
    f.E.ComputerLevel = clExpert;
    f.D.UpdateHighScores(hlHand, 700, c);
    f.D.UpdateHighScores(hlMatch, 1500, c);
    EXPECT_EQ(f.Prompts, std::vector<QString>{"Hand Score in Highscore List"});
    EXPECT_EQ(c.PlayerName, "Ann");
    EXPECT_TRUE(c.NameAsked);
    // One highscore sound and one hall-of-fame dialog per entry.
    EXPECT_EQ(f.Window.Sounds, (std::vector<int>{seHighscore, seHighscore}));
    EXPECT_EQ(f.Shown, (std::vector<QString>{"TfmHighscores", "TfmHighscores"}));
    EXPECT_EQ(f.D.HandHighscores[2][0].Name, "Ann");
    EXPECT_EQ(f.D.MatchHighscores[2][0].Score, 1500);

    // Nothing reaches the store before the commit; then both tables are there.
    EXPECT_FALSE(f.S.Store.ValueExists("Expert\\Score1"));
    f.D.CommitStatistics();
    EXPECT_EQ(f.S.Store.ReadInteger("Expert\\Score1", 0), 700);
    EXPECT_EQ(f.S.Store.ReadString("ExpertMatch\\Name1", ""), "Ann");
}

TEST(HighscoreEntries, LossesNetworkGamesAndSilentEntries)
{
    {
        // Against the computer a lost or even hand is never entered.
        TDialogsFixture f;
        TEndOfHandContext c{"Player", "Computer", "the computer", false};
        // A hand of 0 and a match of -300 both leave level 0 empty, and no prompt or dialog
        // appears.
        f.D.UpdateHighScores(hlHand, 0, c);
        f.D.UpdateHighScores(hlMatch, -300, c);
        EXPECT_FALSE(c.NameAsked);
        EXPECT_TRUE(f.Shown.empty());
        EXPECT_EQ(f.D.HandHighscores[0][0].Score, 0);
    }
    {
        // A network loss: the partner's name, no prompt, no sound.
        TDialogsFixture f;
        f.Link.Network = true;
        TEndOfHandContext c{"Ann", "Bob", "Bob", false};
        // A network loss of -900 is entered as 900 under the partner's name at table index 3,
        // committed under "NetworkGameMatch".
        f.D.UpdateHighScores(hlMatch, -900, c);
        EXPECT_TRUE(f.Prompts.empty());
        EXPECT_TRUE(f.Window.Sounds.empty());
        // The date is compared with itself, as it is set when the entry is made.
        EXPECT_EQ(f.D.MatchHighscores[3][0], (THighscoreEntry{900, f.D.MatchHighscores[3][0].Date, "Bob"}));
        f.D.CommitStatistics();
        EXPECT_EQ(f.S.Store.ReadString("NetworkGameMatch\\Name1", ""), "Bob");
    }
    {
        // With the high scores hidden: the profile's name, no prompt, no dialog.
        TDialogsFixture f;
        // With the hall of fame hidden, the entry is still made, silently and under the profile's
        // name.
        f.ShowHighscores = false;
        TEndOfHandContext c{"Cy", "Computer", "the computer", false};
        f.D.UpdateHighScores(hlHand, 250, c);
        EXPECT_TRUE(f.Prompts.empty());
        EXPECT_TRUE(f.Shown.empty());
        EXPECT_TRUE(f.Window.Sounds.empty());
        EXPECT_EQ(f.D.HandHighscores[0][0].Name, "Cy");
    }
    {
        // A cancelled prompt keeps the default name.
        TDialogsFixture f;
        TEndOfHandContext c{"Player", "Computer", "the computer", false};
        // AskName is asked once but returns false, so the default "Player" is kept.
        f.D.UpdateHighScores(hlHand, 250, c);
        EXPECT_EQ(f.Prompts.size(), 1u);
        EXPECT_EQ(f.D.HandHighscores[0][0].Name, "Player");
    }
}

// Another program holds the store's write lock at a match's end: nothing shown is
// lost. The writes are kept, read back from memory, told once, tried again on the
// timer, before the next write and at exit.
TEST(HighscoreEntries, StatisticsRefusedByABusyStoreAreKeptAndWrittenLater)
{
    struct Case {
        const char* name;
        // Run after the other connection has released its lock.
        std::function<void(TDialogsFixture&)> retry;  // once the lock is gone
    } cases[] = {
        {"timer", [](TDialogsFixture& f) {
             // A 10 ms interval makes the retry come soon; the wait allows up to 5 s.
             f.D.tmRetry.setInterval(10);
             f.D.tmRetry.start();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !f.D.StatisticsNotSaved(); }, 5000));
         }},
        {"next write", [](TDialogsFixture& f) { f.S.Store.WriteValue("Settings\\Sound", true); }},
        {"exit", [](TDialogsFixture& f) { f.D.SaveStatisticsAtExit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDialogsFixture f;
        f.ShowHighscores = false;
        // Commits wait only a bounded time for the lock, then keep their writes.
        f.S.Store.SetLockWait(TRegistryDatabase::kWindowLockWaitMs);
        // Ann starts with Wins 2; the second number stays 3 and ends up in "Ann,3,3".
        f.E.Players = {{"Ann", {2, 3}}};
        f.E.CurrentPlayer = 0;
        TEndOfHandContext hand{"Ann", "Computer", "the computer", false};
        f.D.UpdateHighScores(hlHand, 400, hand);
        f.D.CommitStatistics();
        // The first hand's commit ran with no other lock, yet no match line exists yet.
        ASSERT_EQ(f.S.Store.ReadString("MatchHistory\\Match0", ""), "");

        sqlite3* other = nullptr;
        // A second connection to the same file takes the write lock with BEGIN IMMEDIATE, so the
        // fixture's commits are refused until the ROLLBACK.
        ASSERT_EQ(sqlite3_open(f.S.Store.Files().UserFile.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The match's end, then a hand of the next match, both refused.
        TEndOfHandContext last{"Ann", "Computer", "the computer", false};
        // Match 5200, history "5200 - 3100" and Wins 3 are all refused together in the next
        // commit.
        f.D.UpdateHighScores(hlMatch, 5200, last);
        f.D.AddMatchHistory(5200, 3100, last);
        f.E.Players[0].Ratio.Wins = 3;
        f.D.SavePlayerStats(f.E.Players, 0);
        f.D.CommitStatistics();
        // One warning, naming the settings file, and the retry timer is started.
        ASSERT_EQ(f.Window.Warnings.size(), 1u);
        EXPECT_NE(f.Window.Warnings[0].find("not saved yet because another program is using Veltora's settings file ("
                                            + f.S.Store.Files().UserFile + ")"), std::string::npos)
            << f.Window.Warnings[0];
        EXPECT_TRUE(f.D.StatisticsNotSaved());
        EXPECT_TRUE(f.D.tmRetry.isActive());
        // The history reads the kept line.
        EXPECT_NE(f.D.Statistics().ReadString("MatchHistory\\Match0", "").find("5200 - 3100"), std::string::npos);
        TEndOfHandContext next{"Ann", "Computer", "the computer", false};
        // A second refused commit adds hand 300 without a second warning.
        f.D.UpdateHighScores(hlHand, 300, next);
        f.D.CommitStatistics();
        EXPECT_EQ(f.Window.Warnings.size(), 1u);  // told once
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        c.retry(f);
        EXPECT_FALSE(f.D.StatisticsNotSaved());
        TRegistryVeltora& s = f.S.Store;
        EXPECT_NE(s.ReadString("MatchHistory\\Match0", "").find("5200 - 3100"), std::string::npos);
        // Both refused hands land in order: rank 1 keeps 400, rank 2 gets 300.
        EXPECT_EQ(s.ReadInteger("BeginnerMatch\\Score1", 0), 5200);
        EXPECT_EQ(s.ReadInteger("Beginner\\Score1", 0), 400);
        EXPECT_EQ(s.ReadInteger("Beginner\\Score2", 0), 300);
        EXPECT_EQ(s.ReadString("Player Names\\PlayerName1", ""), "Ann,3,3");
    }
}

TEST(HighscoreEntries, StatisticsStillRefusedAtExitAreNamedInPlainWords)
{
    TDialogsFixture f;
    f.ShowHighscores = false;
    // A 50 ms wait makes the exit attempt fail quickly while the lock is held.
    f.S.Store.SetLockWait(50);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(f.S.Store.Files().UserFile.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    TEndOfHandContext c{"Player", "Computer", "the computer", false};
    f.D.UpdateHighScores(hlHand, 400, c);
    f.D.CommitStatistics();
    try {
        // Still locked at exit, the save throws ERegistryException with a plain message naming the
        // file.
        f.D.SaveStatisticsAtExit();
        ADD_FAILURE() << "saved under another's lock";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(std::string(e.what()), "The scores and statistics of the last games could not be saved because "
                                         "another program is using Veltora's settings file (" +
                                             f.S.Store.Files().UserFile + ").");
    }
    // The store is let go: later writes no longer wait for the statistics.
    EXPECT_FALSE(f.S.Store.BeforeWrite);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST(HighscoresDialog, LevelTypeBoldAndClear)
{
    TTestStore s;
    THighscoreTable hand{}, match{};
    hand[2][0] = {800, "d1", "Ann"};
    match[2][0] = {3000, "d2", "Bob"};
    match[2][1] = {2000, "d3", "Cy"};
    // Stored Expert values give the clear below keys to remove.
    s.Store.WriteValue("Expert\\Score1", std::int32_t{800});
    s.Store.WriteValue("ExpertMatch\\Score1", std::int32_t{3000});
    TfmHighscores d(hand, match, &s.Store, 2);
    EXPECT_EQ(d.windowTitle(), "Veltora Hall of Fame");
    EXPECT_EQ(d.rgLevel->ItemIndex(), 2);
    EXPECT_EQ(d.lbPlayer[0]->text(), "Ann");
    // An empty rank shows a score of "0".
    EXPECT_EQ(d.lbScore[1]->text(), "0");
    // Switching to match scores shows Cy at rank 2.
    d.rgHighscoreType->Item(1)->click();
    EXPECT_EQ(d.lbPlayer[1]->text(), "Cy");
    // Ranks count from 1, so rank 2 bolds the second row; 0 and 11 must be ignored without error.
    d.SetBoldRank(2);
    EXPECT_TRUE(d.lbPlayer[1]->font().bold());
    d.SetBoldRank(0);
    d.SetBoldRank(11);
    d.rgLevel->Item(0)->click();
    EXPECT_FALSE(d.lbPlayer[1]->font().bold());
    EXPECT_EQ(d.lbPlayer[0]->text(), "");

    d.rgLevel->Item(2)->click();
    QString asked;
    // Refusing the question leaves every table as it was.
    d.Confirm = [&](const QString& q) {
        asked = q;
        return false;
    };
    d.bnClear->click();
    EXPECT_EQ(match[2][0].Score, 3000);  // No: nothing
    d.Confirm = [](const QString&) { return true; };
    d.bnClear->click();
    EXPECT_EQ(asked, "Are you sure you want to clear all highscores for the Expert level?");
    // Only the shown level and type are cleared: the Expert match table and its key go, the Expert
    // hand table and key stay.
    EXPECT_EQ(match[2][0], THighscoreEntry{});
    EXPECT_EQ(hand[2][0].Name, "Ann");
    EXPECT_FALSE(s.Store.KeyExists("ExpertMatch"));
    EXPECT_TRUE(s.Store.KeyExists("Expert"));
    EXPECT_EQ(d.lbPlayer[0]->text(), "");
}

// Narrow dialogs are made as wide as their title bar needs.
TEST(DialogTitles, NarrowDialogsShowTheirWholeTitle)
{
    TfmScoring scoring;
    TfmDetails details;
    QInputDialog name;
    name.setWindowTitle("Hand Score in Highscore List");
    name.setLabelText("Enter your name:");
    for (QDialog* d : std::initializer_list<QDialog*>{&scoring, &details, &name}) {
        // KeepTitleWhole must make each dialog at least this wide once shown.
        const int needed = TitleBarWidth(d->windowTitle());
        KeepTitleWhole(*d);
        d->show();
        EXPECT_GE(d->width(), needed) << d->windowTitle().toStdString();
        d->hide();
    }
    // The measure grows with the title, so the name prompt needs more width than the scoring
    // dialog.
    EXPECT_GT(TitleBarWidth("Hand Score in Highscore List"), TitleBarWidth("Scoring Results"));
}

TEST(GameDialogs, ScoringDetailsAndGameOverThroughTheEngineInterface)
{
    TDialogsFixture f;
    f.E.Players = {{"Ann", {0, 0}}};
    f.E.CurrentPlayer = 0;
    // Each dialog gets its own answer: Details on scoring, OK on details after the names are
    // checked, No on game over.
    f.D.BeforeShow = [&f](QWidget* d) {
        f.Shown.push_back(d->metaObject()->className());
        EXPECT_GE(d->sizeHint().width(), TitleBarWidth(d->windowTitle())) << d->windowTitle().toStdString();
        if (auto* s = qobject_cast<TfmScoring*>(d))
            AnswerWith(s->bnDetails);
        else if (auto* det = qobject_cast<TfmDetails*>(d)) {
            Answer(d, [det] {
                EXPECT_EQ(det->lbPlayerName->text(), "Ann");
                EXPECT_EQ(det->lbOpponent->text(), "Computer");
                det->bnOK->click();
            });
        } else if (auto* g = qobject_cast<TfmGameOver*>(d)) {
            EXPECT_EQ(g->lbComment->text(), "It's a draw!");
            AnswerWith(g->bnNo);
        }
    };
    // Choosing Details makes ShowScoring return true.
    EXPECT_TRUE(f.D.ShowScoring("Computer's Score:", 10, 20));
    f.D.ShowDetails("Computer", {}, {});
    TGameOverInfo info;
    info.Comment = "It's a draw!";
    info.OpponentCaption = "Computer's score:";
    // No on the game-over dialog makes ShowGameOver return false.
    EXPECT_FALSE(f.D.ShowGameOver(info));
    EXPECT_EQ(f.Shown, (std::vector<QString>{"TfmScoring", "TfmDetails", "TfmGameOver"}));
    // The scoring dialog is not kept once its exec returns.
    EXPECT_TRUE(f.D.fmScoring.isNull());
}

} // namespace

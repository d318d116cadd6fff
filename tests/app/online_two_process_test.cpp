// Two copies of the real program, each in its own process with its own
// settings folder and a keyring kept for the run only, on one virtual X
// display, meet on a real lobby server started by scripts/lobby-server.sh
// (prosody and its web files on 127.0.0.1), or on two nodes of an ejabberd
// cluster (server/lobby/ejabberd-cluster.sh), and play. The test drives each
// copy through its test hook: lobby window, login, invitation, the question,
// keys on the table, the chat window and the Disconnect menu item.
#include <gtest/gtest.h>

#include <iostream>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/saved_game.h"
#include "engine/saved_game_file.h"
#include "lobby_server.h"
#include "program_process.h"
#include "storage/registry_veltora.h"
#include "storage/web_site.h"

namespace {

using TState = QMap<QByteArray, QByteArray>;

// "ok name=value ..." with percent-encoded values.
TState ParseState(const QByteArray& answer)
{
    TState state;
    const QList<QByteArray> words = answer.split(' ');
    for (qsizetype i = 1; i < words.size(); ++i) {
        const qsizetype eq = words[i].indexOf('=');
        if (eq > 0)
            state.insert(words[i].left(eq), QByteArray::fromPercentEncoding(words[i].mid(eq + 1)));
    }
    return state;
}

QString Describe(const TState& state)
{
    QString text;
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        text += QString::fromLatin1(it.key()) + "=" + QString::fromUtf8(it.value()).replace('\n', " / ") + "\n";
    return text;
}

// A private X server on the first free display.
class TVirtualDisplay {
public:
    ~TVirtualDisplay()
    {
        if (Process_.state() != QProcess::NotRunning) {
            Process_.terminate();
            if (!Process_.waitForFinished(10000))
                Process_.kill();
            Process_.waitForFinished();
        }
    }
    bool Start()
    {
        Process_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!Process_.waitForStarted(10000))
            return false;
        (void)QTest::qWaitFor([this] { return Process_.canReadLine() || Process_.state() == QProcess::NotRunning; },
                              lobbytest::kPatienceMs);
        Name_ = ":" + QString::fromLatin1(Process_.readLine().trimmed());
        return Name_.size() > 1;
    }
    QString Name() const { return Name_; }
    QString Error() { return QString::fromLocal8Bit(Process_.readAllStandardError()); }

private:
    QProcess Process_;
    QString Name_;
};

QString ArtifactFolder()
{
    QString dir = qEnvironmentVariable("VELTORA_ARTIFACT_DIR");
    if (dir.isEmpty())
        dir = QDir::currentPath() + "/artifacts";
    QDir().mkpath(dir);
    return dir;
}

// One running copy of the program and the line to its test hook.
class TCopy : public TProgramProcess {
public:
    TCopy(const QByteArray& nick, const QString& folder) : TProgramProcess(folder, lobbytest::kPatienceMs), Nick(nick)
    {
        KeepErrors = true;  // shown with a failed exit
    }

    // Settings of a fresh install that point at the test's lobby: its web
    // site (for gameserver.txt) and its CA file.
    void WriteSettings(const lobbytest::TestLobbyServer& server)
    {
        QDir().mkpath(Folder + "/config");
        TRegistryVeltora store(
            TStoreFiles{(Folder + "/config/user.db").toStdString(), (Folder + "/config/machine.db").toStdString()});
        store.Key = kVeltoraKey;
        store.WriteValue(kWebSiteValue, "http://127.0.0.1:" + std::to_string(server.HttpPort()) + "/");
        store.WriteValue("Network\\Lobby CA File", server.CaFile().toStdString());
    }
    // Settings that name a lobby server (as a login leaves them) and its CA file.
    void WriteSettings(const QString& caFile, quint16 port)
    {
        QDir().mkpath(Folder + "/config");
        TRegistryVeltora store(
            TStoreFiles{(Folder + "/config/user.db").toStdString(), (Folder + "/config/machine.db").toStdString()});
        store.Key = kVeltoraKey;
        store.WriteValue("Network\\Server", "localhost");
        store.WriteValue("Network\\Port", std::int32_t{port});
        store.WriteValue("Network\\Lobby CA File", caFile.toStdString());
    }

    bool Start(const QString& display) { return TProgramProcess::Start({{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}}); }

    // Asks and expects "ok".
    void Do(const QByteArray& command)
    {
        const QByteArray answer = Ask(command);
        EXPECT_EQ(answer.toStdString(), "ok") << Nick.constData() << ": " << command.constData();
    }
    TState State()
    {
        Last = ParseState(Ask("state"));
        return Last;
    }
    // Until the state satisfies Ready; on a timeout the last state is printed.
    bool WaitFor(const std::function<bool(const TState&)>& ready, const char* what)
    {
        if (QTest::qWaitFor([&] { return ready(State()); }, lobbytest::kPatienceMs))
            return true;
        // The table as it stood, kept beside the screenshots.
        const QString picture = ArtifactFolder() + "/" + QString::fromLatin1(Nick) + "-at-failure.png";
        Ask("shot table " + QFile::encodeName(picture));
        ADD_FAILURE() << Nick.constData() << " never reached: " << what << "\n"
                      << Describe(Last).toStdString() << "table: " << picture.toStdString();
        return false;
    }

    QByteArray Nick;
    TState Last;
};

// A hand or the melds as a sorted list of card faces: each side keeps its own order.
QList<int> Cards(const QByteArray& list)
{
    QList<int> faces;
    for (const QByteArray& id : list.split(','))
        if (!id.isEmpty())
            faces << id.toInt();
    std::sort(faces.begin(), faces.end());
    return faces;
}

// What both tables must show alike: the stock, the discard pile, and each
// side's hand and melds seen from the other side.
bool TablesAgree(const TState& a, const TState& b)
{
    const std::pair<const char*, const char*> alike[] = {
        {"hand", "opphand"}, {"opphand", "hand"}, {"table", "opptable"}, {"opptable", "table"}};
    for (const auto& [mine, theirs] : alike)
        if (Cards(a[mine]) != Cards(b[theirs]))
            return false;
    return a["stock"] == b["stock"] && a["discard"] == b["discard"];
}

// Until both tables agree; on a timeout both states are printed.
bool WaitForAgreement(TCopy& a, TCopy& b, const char* what)
{
    if (QTest::qWaitFor([&] { return TablesAgree(a.State(), b.State()); }, lobbytest::kPatienceMs))
        return true;
    ADD_FAILURE() << "the tables never agreed: " << what << "\n"
                  << a.Nick.constData() << ":\n" << Describe(a.Last).toStdString() << b.Nick.constData() << ":\n"
                  << Describe(b.Last).toStdString();
    return false;
}

// A card to discard: any natural from four to ace in the hand (rank keys).
char DiscardKey(const QByteArray& keys)
{
    for (char k : keys)
        if (QByteArray("4567890JQKA").contains(k))
            return k;
    return 0;
}

// Starts each copy and waits until its start-up is over: the first hand
// against the computer lies on the table and the computer has played, as a
// player would wait for it.
bool StartCopies(const QList<TCopy*>& copies, const TVirtualDisplay& display)
{
    for (TCopy* copy : copies)
        if (!copy->Start(display.Name())) {
            ADD_FAILURE() << copy->Nick.constData() << " did not start";
            return false;
        }
    for (TCopy* copy : copies)
        if (!copy->WaitFor([](const TState& s) { return s["stock"].toInt() > 0 && s["tomove"] == "me"; },
                           "the start-up"))
            return false;
    return true;
}

// Opens the lobby window and logs in.
bool LogIn(TCopy& copy)
{
    copy.Do("lobby");
    if (!copy.WaitFor([](const TState& s) { return s["lobbywindow"] == "1"; }, "the lobby window"))
        return false;
    copy.Do("login " + copy.Nick + " secret-" + copy.Nick);
    return true;
}

// Logged in and in the lobby room with the other player listed.
std::function<bool(const TState&)> Lists(const QByteArray& other)
{
    return [other](const TState& s) { return s["lobby"] == "2" && s["players"].split(',').contains(other); };
}

bool Playing(const TState& s)
{
    return s["net"] == "1" && s["lobbywindow"] == "0";
}

// Bob hides the lobby window and stays available; Ann invites him and he
// accepts in the question over his table: the first hand is dealt alike on
// both tables and the lobby windows are gone.
bool InviteAndAccept(TCopy& ann, TCopy& bob)
{
    bob.Do("close");
    if (!bob.WaitFor([](const TState& s) { return s["lobbywindow"] == "0" && s["lobby"] == "2"; }, "hidden"))
        return false;
    ann.Do("invite " + bob.Nick);
    if (!bob.WaitFor([&](const TState& s) { return s["modal"].startsWith(ann.Nick + " invites you"); },
                     "the invitation"))
        return false;
    bob.Do("answer Yes");
    return ann.WaitFor(Playing, "the network game") && bob.WaitFor(Playing, "the network game") &&
           WaitForAgreement(ann, bob, "the first deal");
}

// Turns by the keys: F6 draws, F10 and a rank key discard a card of that
// rank. Each turn ends with both tables alike and the turn passed; Check runs
// after each.
void PlayTurns(TCopy& a, TCopy& b, int turns, const std::function<void()>& check = {})
{
    for (int turn = 0; turn < turns; ++turn) {
        TCopy& mover = a.State()["tomove"] == "me" ? a : b;
        TCopy& other = &mover == &a ? b : a;
        SCOPED_TRACE(mover.Nick.toStdString() + "'s turn " + std::to_string(turn));
        const int stock = mover.State()["stock"].toInt();
        mover.Do("key F6");
        ASSERT_TRUE(mover.WaitFor([](const TState& s) { return s["drawn"] == "1"; }, "drawn"));
        EXPECT_LT(mover.Last["stock"].toInt(), stock);
        const char key = DiscardKey(mover.Last["keys"]);
        ASSERT_NE(key, 0) << mover.Last["keys"].data();
        mover.Do("key F10");
        mover.Do(QByteArray("key ") + key);
        ASSERT_TRUE(mover.WaitFor([](const TState& s) { return s["tomove"] == "opponent"; }, "the turn passed"));
        ASSERT_TRUE(other.WaitFor([](const TState& s) { return s["tomove"] == "me"; }, "the partner's discard"))
            << mover.Nick.constData() << ":\n" << Describe(mover.State()).toStdString();
        ASSERT_TRUE(WaitForAgreement(mover, other, "after the discard"));
        if (check)
            check();
    }
}

// Each copy quits; one in a game confirms it, the partner's then learns the game ended.
void QuitAll(const QList<TCopy*>& copies)
{
    for (TCopy* copy : copies) {
        copy->Do("quit");
        EXPECT_TRUE(QTest::qWaitFor(
            [copy] {
                if (copy->Process.state() == QProcess::NotRunning)
                    return true;
                const QByteArray modal = ParseState(copy->Ask("state"))["modal"];
                if (modal.contains("want to quit"))
                    copy->Ask("answer Yes");
                else if (modal.startsWith("Connection with"))
                    copy->Ask("answer OK");
                return false;
            },
            lobbytest::kPatienceMs))
            << copy->Nick.constData();
        for (TCopy* other : copies)
            if (other->Process.state() != QProcess::NotRunning &&
                ParseState(other->Ask("state"))["modal"].startsWith("Connection with"))
                other->Ask("answer OK");
        const QByteArray errors = copy->Process.readAllStandardError();
        if (LeakCheckerCrashed(copy->Process, errors)) {
            std::cerr << copy->Nick.constData() << ": the leak checker crashed at exit:\n" << errors.constData();
            continue;
        }
        EXPECT_EQ(copy->Process.exitStatus(), QProcess::NormalExit) << copy->Nick.constData() << errors.constData();
        EXPECT_EQ(copy->Process.exitCode(), 0) << copy->Nick.constData() << errors.constData();
    }
}

} // namespace

TEST(OnlineTwoProcesses, MeetPlayChatAndOneDisconnects)
{
    lobbytest::TestLobbyServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    TVirtualDisplay display;
    ASSERT_TRUE(display.Start()) << display.Error().toStdString();
    QTemporaryDir folder;
    const QString artifacts = ArtifactFolder();
    std::printf("screenshots in %s\n", qPrintable(artifacts));

    TCopy ann("Ann", folder.filePath("ann")), bob("Bob", folder.filePath("bob"));
    for (TCopy* copy : {&ann, &bob})
        copy->WriteSettings(server);
    ASSERT_TRUE(StartCopies({&ann, &bob}, display));

    // The online code is loaded with the lobby window, not at start-up.
    for (TCopy* copy : {&ann, &bob})
        EXPECT_FALSE(copy->HasLoaded("libveltora_online.so")) << copy->Nick.constData();

    // Both log in through the lobby window (a fresh install finds the server
    // through the web site's gameserver.txt) and see each other.
    for (TCopy* copy : {&ann, &bob}) {
        ASSERT_TRUE(LogIn(*copy));
        EXPECT_TRUE(copy->HasLoaded("libveltora_online.so")) << copy->Nick.constData();
    }
    ASSERT_TRUE(ann.WaitFor(Lists("Bob"), "Bob in the lobby"));
    ASSERT_TRUE(bob.WaitFor(Lists("Ann"), "Ann in the lobby"));
    EXPECT_TRUE(ann.Last["lobbychat"].contains("Connected with the Veltora game lobby.")) << ann.Last["lobbychat"].data();
    ann.Do("shot lobby " + QFile::encodeName(artifacts + "/lobby-window.png"));

    ASSERT_TRUE(InviteAndAccept(ann, bob));
    EXPECT_EQ(ann.Last["lobby"], "6");
    EXPECT_EQ(bob.Last["lobby"], "6");
    ASSERT_NE(ann.Last["tomove"], bob.Last["tomove"]);

    // Two turns each.
    PlayTurns(ann, bob, 4);
    if (HasFailure())
        return;

    // A chat line typed in Ann's chat window reaches Bob's.
    ann.Do("chat hello Bob");
    ASSERT_TRUE(bob.WaitFor([](const TState& s) { return s["chat"].contains("Ann: hello Bob"); }, "the chat line"));
    ann.Do("shot table " + QFile::encodeName(artifacts + "/table-host.png"));
    bob.Do("shot table " + QFile::encodeName(artifacts + "/table-guest.png"));

    // Ann disconnects: Bob's game is saved and he is told where.
    const TState beforeLeaving = bob.State();
    ann.Do("disconnect");
    ASSERT_TRUE(ann.WaitFor([](const TState& s) { return s["modal"].contains("disconnect"); }, "the question"));
    ann.Do("answer Yes");
    ASSERT_TRUE(ann.WaitFor([](const TState& s) { return s["net"] == "0" && s["lobby"] == "0"; }, "offline"));
    const QByteArray told = "Connection with Ann has been terminated.\rThe game has been saved as\r";
    ASSERT_TRUE(bob.WaitFor([&](const TState& s) { return s["modal"].startsWith(told); }, "the report"));
    const QString saved = QString::fromUtf8(bob.Last["modal"].mid(told.size()));
    EXPECT_TRUE(saved.startsWith(folder.filePath("bob/data/"))) << saved.toStdString();
    // The file holds the game as it stood on Bob's table when Ann left (the
    // computer may take her seat and play on after that).
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(saved.toStdString(), bytes)) << saved.toStdString();
    TSavedGame game;
    std::string why;
    ASSERT_EQ(ReadSavedGame(bytes, 3, 1280, game, &why), TSavedGameError::None) << why;
    const auto ids = [](const TPile& pile) {
        QByteArrayList list;
        for (int i = 0; i < pile.Count; ++i)
            list << QByteArray::number(pile.Cards[static_cast<std::size_t>(i)].Id);
        return list.join(',');
    };
    // Seen from Ann's seat, so that it must agree with Bob's table as hers did.
    TState file{{"stock", QByteArray::number(game.Stock.Count)}, {"discard", ids(game.DiscardPile)},
                {"hand", ids(game.OpponentHand)},                {"opphand", ids(game.PlayerHand)},
                {"table", ids(game.OpponentTable)},              {"opptable", ids(game.PlayerTable)}};
    EXPECT_TRUE(TablesAgree(file, beforeLeaving)) << Describe(file).toStdString() << "table:\n"
                                                  << Describe(beforeLeaving).toStdString();
    EXPECT_EQ(bob.Last["net"], "0");
    EXPECT_EQ(bob.Last["lobby"], "0");
    bob.Do("answer OK");

    // Both end normally.
    QuitAll({&ann, &bob});
}

// The same on a cluster of two ejabberd nodes with the shipped configuration,
// each copy on a node of its own: sign-up, login, the lists, the invitation,
// the deal, moves and chat.
TEST(OnlineTwoProcesses, OnAClusterCopiesOnTwoNodesMeetAndPlay)
{
    lobbytest::TestLobbyCluster cluster;
    ASSERT_TRUE(cluster.Start(2)) << cluster.Error().toStdString();
    TVirtualDisplay display;
    ASSERT_TRUE(display.Start()) << display.Error().toStdString();
    QTemporaryDir folder;
    TCopy ann("Ann", folder.filePath("ann")), bob("Bob", folder.filePath("bob"));
    ann.WriteSettings(cluster.CaFile(), cluster.Port(1));
    bob.WriteSettings(cluster.CaFile(), cluster.Port(2));
    ASSERT_TRUE(StartCopies({&ann, &bob}, display));
    for (TCopy* copy : {&ann, &bob})
        ASSERT_TRUE(LogIn(*copy));
    ASSERT_TRUE(ann.WaitFor(Lists("Bob"), "Bob in the lobby"));
    ASSERT_TRUE(bob.WaitFor(Lists("Ann"), "Ann in the lobby"));
    EXPECT_TRUE(ann.Last["lobbychat"].contains("Connected with the Veltora game lobby.")) << ann.Last["lobbychat"].data();
    // A lobby chat line crosses the nodes.
    ann.Do("lobbychat hello everyone");
    ASSERT_TRUE(bob.WaitFor([](const TState& s) { return s["lobbychat"].contains("Ann: hello everyone"); },
                            "the lobby chat line"));
    ASSERT_TRUE(InviteAndAccept(ann, bob));
    PlayTurns(ann, bob, 4);
    if (HasFailure())
        return;
    ann.Do("chat hello Bob");
    ASSERT_TRUE(bob.WaitFor([](const TState& s) { return s["chat"].contains("Ann: hello Bob"); }, "the chat line"));
    QuitAll({&ann, &bob});
}

// A server may let one account log in twice (ejabberd does, unless told
// otherwise): both copies of Bob, on different nodes, accept Ann's
// invitation. Ann plays with the copy whose answer came first; the other
// plays no part, not even when it gives up and leaves, and the two tables
// never differ.
TEST(OnlineTwoProcesses, AnAccountLoggedInTwiceKeepsOneTable)
{
    lobbytest::TestLobbyCluster cluster;
    cluster.SetSessions(2);
    ASSERT_TRUE(cluster.Start(2)) << cluster.Error().toStdString();
    TVirtualDisplay display;
    ASSERT_TRUE(display.Start()) << display.Error().toStdString();
    QTemporaryDir folder;
    TCopy ann("Ann", folder.filePath("ann")), bob1("Bob", folder.filePath("bob1")), bob2("Bob", folder.filePath("bob2"));
    ann.WriteSettings(cluster.CaFile(), cluster.Port(1));
    bob1.WriteSettings(cluster.CaFile(), cluster.Port(1));
    bob2.WriteSettings(cluster.CaFile(), cluster.Port(2));
    ASSERT_TRUE(StartCopies({&ann, &bob1, &bob2}, display));
    // Bob signs up once, then logs in on the other node as well.
    ASSERT_TRUE(LogIn(bob1));
    ASSERT_TRUE(bob1.WaitFor(Lists("Bob"), "Bob in the lobby"));
    for (TCopy* copy : {&bob2, &ann})
        ASSERT_TRUE(LogIn(*copy));
    ASSERT_TRUE(bob2.WaitFor(Lists("Bob"), "the second Bob in the lobby"));
    ASSERT_TRUE(ann.WaitFor(Lists("Bob"), "Bob in the lobby"));
    for (TCopy* bob : {&bob1, &bob2}) {
        bob->Do("close");
        ASSERT_TRUE(bob->WaitFor([](const TState& s) { return s["lobbywindow"] == "0" && s["lobby"] == "2"; }, "hidden"));
    }
    ann.Do("invite Bob");
    for (TCopy* bob : {&bob1, &bob2})
        ASSERT_TRUE(bob->WaitFor([](const TState& s) { return s["modal"].startsWith("Ann invites you"); },
                                 "the invitation"));
    bob1.Do("answer Yes");
    bob2.Do("answer Yes");

    ASSERT_TRUE(ann.WaitFor(Playing, "the network game"));
    TCopy* partner = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (TCopy* bob : {&bob1, &bob2})
                if (Playing(bob->State()))
                    partner = bob;
            return partner != nullptr;
        },
        lobbytest::kPatienceMs));
    TCopy& other = partner == &bob1 ? bob2 : bob1;
    ASSERT_TRUE(WaitForAgreement(ann, *partner, "the first deal"));
    const auto apart = [&] {
        EXPECT_EQ(other.State()["net"], "0") << "the other copy of Bob plays too";
        // No refused command at Ann's, such as an answer merged with a move.
        EXPECT_EQ(ann.State()["modal"], "") << ann.Last["modal"].data();
    };
    apart();
    PlayTurns(ann, *partner, 4, apart);
    if (HasFailure())
        return;
    // The other copy gives up waiting for a confirmation and goes back to the
    // lobby room; the game goes on undisturbed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.State()["lobby"] == "2"; }, 3 * lobbytest::kPatienceMs))
        << Describe(other.Last).toStdString();
    PlayTurns(ann, *partner, 2, apart);
    if (HasFailure())
        return;
    QuitAll({&ann, &bob1, &bob2});
}

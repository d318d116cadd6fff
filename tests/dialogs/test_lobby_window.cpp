// The online lobby window: its event table, its enabling rules, the
// nickname field, and a first login through the in-memory lobby.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <functional>

#include "dialogs/lobby_window.h"
#include "net/lobby/fake_lobby.h"
#include "storage/registry_veltora.h"
#include "storage/temp_folder.h"

using namespace lobby;

namespace {

// Records every call as "KR_Name arg1 arg2 ..."; connecting succeeds.
struct TRecordingClient : ILobbyClient {
    // Every recorded call in the order it was made, each one line of space-joined parts; the tests
    // compare this whole list against the calls they expect, so one extra call fails them.
    QByteArrayList Calls;
    // Joins the parts with single spaces, so connecting to port 5222 of lobby.test is recorded as
    // "KR_Connect lobby.test 5222".
    void Add(QByteArrayList parts) { Calls.push_back(parts.join(' ')); }
    // Returns 0 at once, with no network behind it; the port is written as decimal text.
    int KR_Connect(const QByteArray& host, qint32 port) override
    {
        Add({"KR_Connect", host, QByteArray::number(port)});
        return 0;
    }
    void KR_Login(const QByteArray& n, const QByteArray& p, const QByteArray& g) override { Add({"KR_Login", n, p, g}); }
    // Only the nickname, the password and the last argument are recorded; the nine arguments in
    // between are ignored. The event table therefore expects exactly "KR_Register Ann pw
    // Veltora501" when the server reports an unknown user.
    void KR_Register(const QByteArray& n, const QByteArray& p, const QByteArray&, const QByteArray&, const QByteArray&,
                     qint32, const QByteArray&, const QByteArray&, const QByteArray&, const QByteArray&,
                     const QByteArray&, const QByteArray& g) override
    {
        Add({"KR_Register", n, p, g});
    }
    void KR_Disconnect() override { Add({"KR_Disconnect"}); }
    void KR_GetMOTD() override { Add({"KR_GetMOTD"}); }
    void KR_GetAllRooms(const QByteArray& g) override { Add({"KR_GetAllRooms", g}); }
    void KR_GetUserList(const QByteArray& r) override { Add({"KR_GetUserList", r}); }
    void KR_JoinRoom(const QByteArray& r) override { Add({"KR_JoinRoom", r}); }
    void KR_CreateRoom(const QByteArray& r, const QByteArray& k) override { Add({"KR_CreateRoom", r, k}); }
    void KR_PublicMessage(const QByteArray& l) override { Add({"KR_PublicMessage", l}); }
    // Records the addressee and the command text as given, so a command holding '#' or spaces
    // still ends up as one entry.
    void KR_PrivateGameCommand(const QByteArray& n, const QByteArray& t) override
    {
        Add({"KR_PrivateGameCommand", n, t});
    }
};

// A lobby window over a recording client, with its settings store in a temporary folder. Window is
// declared last, so it is destroyed before the lobby, the client and the store it was built on,
// because members are destroyed in reverse order.
struct TLobbyWindowFixture {
    TTempFolder Dir;
    TRegistryVeltora Store{TStoreFiles{Dir / "user.db", Dir / "machine.db"}};
    TRunPasswordStore Keyring{true};
    TRecordingClient Client;
    TLobby Lobby;
    std::unique_ptr<TfmLobbyKR> Window;
    // The lobby gets its client and its password store before the window is built on it, and
    // FormShow runs only after that.
    TLobbyWindowFixture()
    {
        Store.Key = kVeltoraKey;
        Lobby.SetClient(&Client);
        Lobby.Passwords = &Keyring;
        Window = std::make_unique<TfmLobbyKR>(Lobby, &Store, "Ann");
        Window->FormShow();
    }
    // Splits the chat pane's plain text on newlines, so an empty line in the chat appears as an
    // empty string.
    QStringList ChatLines() const { return Window->mmChat->toPlainText().split('\n'); }
    // Collects the item texts in list order, so tests can compare a whole list at once, order
    // included.
    QStringList Items(QListWidget* list) const
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }
};

// The main window's part: the window gets every event while it is open; the
// invitation question is asked from the event loop and answered with Answer.
struct TWindowHost : ILobbyHost {
    // Registers itself as the lobby's host while it is being built. Open is a reference to the
    // fixture's pointer, so setting that pointer to null stops events from reaching a closed or
    // destroyed window.
    TWindowHost(TLobby& lobby, TfmLobbyKR*& open) : Lobby(lobby), Open(open) { lobby.SetHost(this); }
    // Defers WMInvitation through a zero-delay single-shot timer, so the question is asked from
    // the event loop and not inside the event that brought the invitation. The lobby is the
    // timer's context object, so Qt drops the call if the lobby is destroyed first.
    void PostInvitation() override
    {
        QTimer::singleShot(0, &Lobby, [this] { Lobby.WMInvitation(); });
    }
    // Records who invited, then runs WhileAsking while the question counts as open, then returns
    // Answer. This lets a test drop the inviter or send more invitations in the middle of the
    // question.
    bool AskAcceptInvitation(const QByteArray& opponent) override
    {
        Asked.push_back(opponent);
        if (WhileAsking)
            WhileAsking();
        return Answer;
    }
    // Reports the window as open only when there is one and it is not closing.
    bool LobbyWindowOpen() override { return Open && !Open->Closing(); }
    // Hands the event straight to the window's handler, with nothing queued in between.
    void ForwardToLobbyWindow(int code, const QByteArray& text) override { Open->WMLobbyEvent(code, text); }
    // The game calls are no-ops: none of these tests reaches a match.
    void StartNetworkGame(TNetworkRole, const QByteArray&, const QByteArray&) override {}
    void GameCommand(const QByteArray&) override {}
    void ConnectionDropped() override {}
    void EndNetworkGame() override {}

    // The host's state, all set by the tests: Answer is the reply to every question, WhileAsking
    // runs while a question is open, and Asked lists every inviter in the order asked.
    TLobby& Lobby;
    TfmLobbyKR*& Open;
    bool Answer = false;
    std::function<void()> WhileAsking;
    QByteArrayList Asked;
};

// A lobby window on the in-memory lobby, with the server's address stored.
struct TFakeLobbyFixture {
    // The server listens at the same host and port that the constructor stores, so a login from
    // the window reaches it.
    FakeLobbyServer Server{"lobby.test", 5222};
    TTempFolder Dir;
    TRegistryVeltora Store{TStoreFiles{Dir / "user.db", Dir / "machine.db"}};
    TRunPasswordStore Keyring{true};
    FakeLobbyClient Client{Server};
    TLobby Lobby;
    // Declared before Host because Host binds a reference to this pointer when it is built;
    // members are initialized in declaration order.
    TfmLobbyKR* Open = nullptr;
    TWindowHost Host{Lobby, Open};
    std::unique_ptr<TfmLobbyKR> Window;
    // Writes the server, port and username into the store before the window is built. The window
    // itself is given an empty nickname, so the stored username is the only nickname these tests
    // supply.
    explicit TFakeLobbyFixture(const QByteArray& nickname)
    {
        Store.Key = kVeltoraKey;
        Store.WriteValue("Network\\Server", "lobby.test");
        Store.WriteValue("Network\\Port", std::int32_t{5222});
        Store.WriteValue("Network\\Username", nickname.toStdString());
        Lobby.SetClient(&Client);
        Lobby.Passwords = &Keyring;
        Window = std::make_unique<TfmLobbyKR>(Lobby, &Store, QString());
        // Open is set before FormShow, so events forwarded while the window shows itself already
        // reach it.
        Open = Window.get();
        Window->FormShow();
    }
    // Returns the chat pane's whole plain text, for suffix and count checks.
    QString Chat() const { return Window->mmChat->toPlainText(); }
};

// Another player on the in-memory lobby, without a window.
struct TBareLobbyPlayer {
    FakeLobbyClient Client;
    // Connects and registers with password "pw"; the qWait(0) runs pending events so the server's
    // replies arrive before the constructor returns. The player then counts as present for the
    // window under test.
    TBareLobbyPlayer(FakeLobbyServer& server, const QByteArray& nickname) : Client(server)
    {
        EXPECT_EQ(Client.KR_Connect("lobby.test", 5222), 0);
        Client.KR_Register(nickname, "pw", "a", "a", "x@y", 0, "a", "a", "a", "a", "a", kGameIdentifier);
        QTest::qWait(0);
    }
};

} // namespace

// Each case gets a fresh fixture, so its expected chat lines, state, client calls and dialog
// result come from that one event alone. The dialog counts as accepted only when a case ends in
// lsInMatch.
TEST(LobbyWindow, EventTable)
{
    struct Case {
        int code;
        QByteArray text;
        TLobbyState before;
        QStringList lines;   // chat lines added
        TLobbyState after;
        QByteArrayList calls;
    };
    // The empty call list, for cases that must send nothing at all.
    const QByteArrayList none;
    const Case cases[] = {
        {kConnectionClosed, "", lsLoggingOut, {}, lsOffline, none},
        {kError, "it broke", lsInLobby, {"Unknown error: it broke"}, lsOffline, {"KR_Disconnect"}},
        // Other people's text is plain text, shown with the one character set.
        {kChatLine, "Bob <b>hi</b> \xe9t\xe9\rsecond", lsInLobby, {"Bob: <b>hi</b> \u00e9t\u00e9"}, lsInLobby, none},
        {kMotdStart, "", lsInLobby, {"", "=== Message of the Day ==="}, lsInLobby, none},
        {kMotdLine, "Welcome\rrest", lsInLobby, {"Welcome"}, lsInLobby, none},
        {kMotdEnd, "", lsInLobby, {"=== End of Message of the Day ===", ""}, lsInLobby, none},
        {kLoginAccepted, "Ann", lsLoggingIn, {}, lsInLobby, {"KR_GetMOTD"}},
        // Connected once in the chosen room, not in the one the server puts us in first.
        {kJoinedRoom, "LOBBY-Veltora501", lsInLobby, {}, lsInLobby,
         {"KR_JoinRoom LobbyVeltoraLadder", "KR_GetAllRooms Veltora501"}},
        {kJoinedNewRoom, "LobbyVeltoraLadder", lsInLobby, {"Connected with the Veltora game lobby."}, lsInLobby,
         {"KR_GetUserList LobbyVeltoraLadder"}},
        {kChatNotDelivered, "", lsInLobby, {"Unable to send chat message."}, lsOffline, {"KR_Disconnect"}},
        {kNameTaken, "Ann", lsLoggingIn, {"Cannot register: this username is already in use."}, lsOffline,
         {"KR_Disconnect"}},
        {kNameTooLong, "Ann", lsLoggingIn, {"Cannot register: this username is too long (max 16 characters)."},
         lsOffline, {"KR_Disconnect"}},
        {kNameLoggedIn, "Ann", lsLoggingIn, {"Cannot register: this username is already logged in."}, lsOffline,
         {"KR_Disconnect"}},
        {kJoinFailed, "LobbyVeltoraLadder", lsInLobby, {}, lsInLobby, {"KR_CreateRoom LobbyVeltoraLadder 0"}},
        {kJoinFailed, "LobbyVeltoraLadder\rmissing", lsInLobby, {}, lsInLobby, {"KR_CreateRoom LobbyVeltoraLadder 0"}},
        {kJoinFailed, "LobbyVeltoraLadder\rfull", lsInLobby,
         {"The lobby room is full: you will enter it as soon as there is space."}, lsInLobby, none},
        {kJoinFailed, "LobbyVeltoraLadder\rrefused", lsInLobby,
         {"Cannot join: the lobby server does not let you into the room LobbyVeltoraLadder."}, lsOffline,
         {"KR_Disconnect"}},
        {kJoinFailed, "LOBBY-Veltora501\rfull", lsInLobby, {}, lsInLobby,
         {"KR_JoinRoom LobbyVeltoraLadder", "KR_GetAllRooms Veltora501"}},
        {kJoinFailed, "Elsewhere", lsInLobby, {"Cannot join: room Elsewhere does not exist"}, lsOffline,
         {"KR_Disconnect"}},
        {kNotOwner, "", lsInLobby, {"Cannot close room: you are not the owner"}, lsOffline, {"KR_Disconnect"}},
        {kRoomExists, "Veltora#Ann#Bob#", lsAccepted, {}, lsAccepted, {"KR_JoinRoom Veltora#Ann#Bob#"}},
        {kRoomExists, "LobbyVeltoraLadder", lsInLobby, {}, lsInLobby, {"KR_JoinRoom LobbyVeltoraLadder"}},
        {kNoSuchUser, "Ann", lsLoggingIn, {}, lsLoggingIn, {"KR_Register Ann pw Veltora501"}},
        {kAlreadyLoggedIn, "Ann", lsLoggingIn,
         {"Cannot log in: this user is already logged in. If you got disconnected, please wait a few minutes "
          "before logging in again."},
         lsOffline, {"KR_Disconnect"}},
        {kBanned, "Ann", lsLoggingIn, {"Cannot log in: username has been banned."}, lsOffline, {"KR_Disconnect"}},
        {kUpgradeAdvised, "", lsInLobby, {"Please upgrade to the latest version of Veltora."}, lsInLobby, none},
        {kUpgradeRequired, "new version https://example.invalid/get\rmore", lsLoggingIn,
         {"Please upgrade to the latest version of Veltora. You can download it from https://example.invalid/get"},
         lsOffline, {"KR_Disconnect"}},
        {kUnknownVersion, "", lsLoggingIn, {"Error: unknown client version."}, lsOffline, {"KR_Disconnect"}},
        {kPrivateCommand, "Bob INVITE_CONFIRMED##", lsAccepted, {"[Your opponent accepted, starting match...]"},
         lsInMatch, none},
        {kPrivateCommand, "Bob INVITE_CANCELED##", lsAccepted,
         {"[Sorry, your opponent has canceled the invitation.]"}, lsInLobby, {"KR_JoinRoom LobbyVeltoraLadder"}},
        {kPrivateCommand, "Bob INVITE_DECLINED##", lsInviting,
         {"[Sorry, your opponent has declined the invitation.]"}, lsInLobby, {"KR_JoinRoom LobbyVeltoraLadder"}},
        {9999, "anything", lsInLobby, {}, lsInLobby, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.text.toStdString());
        TLobbyWindowFixture f;
        // Keyring key built with an empty server name, so the kNoSuchUser case can register with
        // "pw" without any typing.
        f.Keyring.Write(LobbyPasswordKey("", "Ann"), "pw");
        f.Lobby.Nickname = "Ann";
        f.Lobby.Opponent = "Bob";
        f.Lobby.GameRoom = "Veltora#Ann#Bob#";
        f.Lobby.LobbyRoom = kLadderLobbyRoom;
        // JustConnected is set in every case; the kJoinedRoom case, for example, expects a join of
        // the ladder room and a room-list request right after the default room reports joined.
        f.Lobby.JustConnected = true;
        f.Lobby.State = c.before;
        // Seeding "Connecting..." makes each expected list read as the lines added after it; a
        // case with no lines expects the chat to be unchanged.
        f.Window->mmChat->setPlainText("Connecting...");
        f.Window->WMLobbyEvent(c.code, c.text);
        EXPECT_EQ(f.Window->mmChat->toPlainText().split('\n'), QStringList{"Connecting..."} + c.lines);
        EXPECT_EQ(f.Lobby.State, c.after);
        // The calls are compared as a whole list, so unexpected extra calls fail too; an unknown
        // code such as 9999 must cause none.
        EXPECT_EQ(f.Client.Calls, c.calls);
        EXPECT_EQ(f.Window->result(), c.after == lsInMatch ? QDialog::Accepted : QDialog::Rejected);
    }
}

// Lists are checked after every step, so the order of items counts.
TEST(LobbyWindow, PlayerAndRoomLists)
{
    TLobbyWindowFixture f;
    f.Lobby.State = lsInLobby;
    // Steps covered: a user already listed is not added twice, a list item keeps only its first
    // word ("Bob x" gives Bob), a user who leaves or disappears is removed, and markup is shown
    // literally.
    f.Lobby.Nickname = "Ann";
    const struct {
        int code;
        QByteArray text;
        QStringList players;
    } steps[] = {
        {kUserListStart, "", {}},
        {kUserListItem, "Ann", {"Ann"}},
        {kUserListItem, "Bob x", {"Ann", "Bob"}},
        {kUserEntered, "Cid", {"Ann", "Bob", "Cid"}},
        {kUserEntered, "Bob", {"Ann", "Bob", "Cid"}},
        {kUserLeft, "Bob", {"Ann", "Cid"}},
        {kUserGone, "Cid", {"Ann"}},
        {kUserEntered, "<i>Eve</i>", {"Ann", "<i>Eve</i>"}},
    };
    for (const auto& s : steps) {
        f.Window->WMLobbyEvent(s.code, s.text);
        EXPECT_EQ(f.Items(f.Window->lbLobby), s.players) << s.code << " " << s.text.toStdString();
    }
    // "Now Playing" shows games of two nicknames only, whatever else a
    // server lists: no text of a player's choosing.
    const QByteArray rooms[] = {
        "Veltora#Bob#Ann#",
        "LobbyVeltoraLadder",
        "Veltora#Mal#FREE CHIPS at evil.example#",
        "Veltora#A - B (Expert final)#Mal#",
        "Veltora#Mal#\xC4nn#",
        "Veltora#Mal#Ann\\#",
        "Veltora#Mal#Ann",
        "Veltora#Mal#Ann#Bob#",
        "Veltora#Mal#mAL#",
        "Veltora#Mal#" + QByteArray(17, 'n') + "#",
        "VELTORA#Mal#Ann#",
        "veltora#Mal#Ann#",
        "VeLtOrA#Mal#Ann#",
        "LobbyVeltora#Mal#Ann#",
        "Veltora#Cid#Dan#\r",
        "Veltora#Eve#bob#",
    };
    // Only 3 of these 16 room names may show. Refused are a prefix with the wrong case, names with
    // spaces, a name longer than 16, a non-ASCII byte, a backslash, a missing closing '#', three
    // names, and two names equal apart from case. Kept are Veltora#Bob#Ann#, Veltora#Cid#Dan# with
    // its trailing \r dropped, and Veltora#Eve#bob#.
    f.Window->WMLobbyEvent(kRoomListStart, "");
    for (const QByteArray& room : rooms)
        f.Window->WMLobbyEvent(kRoomListItem, room);
    f.Window->WMLobbyEvent(kRoomListEnd, "");
    EXPECT_EQ(f.Items(f.Window->lbCurrentMatches), (QStringList{"Bob - Ann", "Cid - Dan", "Eve - bob"}));
    // Leaving the lobby state empties both lists.
    f.Window->WMLobbyEvent(kConnectionClosed, "");
    EXPECT_TRUE(f.Items(f.Window->lbLobby).isEmpty());
    EXPECT_TRUE(f.Items(f.Window->lbCurrentMatches).isEmpty());
}

// Each case sets state, nickname, list selection and lobby type directly on a fresh fixture, then
// calls UpdateControls and reads all seven enabled flags at once.
TEST(LobbyWindow, EnablingRules)
{
    struct Case {
        TLobbyState state;
        QString nickname;
        QString selected;  // in Available Players; empty: none
        int type;
        // btLogin, btLogout, btClose, btInvite, btStopWaiting, edNickname, edPrivateLobby
        std::array<bool, 7> enabled;
    };
    // The window can always be closed; the wait for an answer and the wait
    // for a confirmation can both be stopped.
    const Case cases[] = {
        {lsOffline, "Ann", "", 0, {true, false, true, false, false, true, false}},
        {lsOffline, "A", "", 0, {false, false, true, false, false, true, false}},
        {lsOffline, "Ann", "", 2, {true, false, true, false, false, true, true}},
        {lsLoggingIn, "Ann", "", 2, {false, false, true, false, false, false, false}},
        {lsInLobby, "Ann", "", 0, {false, true, true, false, false, false, false}},
        {lsInLobby, "Ann", "Bob", 0, {false, true, true, true, false, false, false}},
        {lsInLobby, "Ann", "Ann", 0, {false, true, true, false, false, false, false}},
        {lsInviting, "Ann", "", 0, {false, false, true, false, true, false, false}},
        {lsAccepted, "Ann", "", 0, {false, false, true, false, true, false, false}},
        {lsLoggingOut, "Ann", "", 0, {false, false, true, false, false, false, false}},
        {lsInMatch, "Ann", "", 0, {false, false, true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + c.nickname.toStdString() + " " + c.selected.toStdString());
        TLobbyWindowFixture f;
        f.Window->edNickname->setText(c.nickname);
        f.Window->rgLobbyType->SetItemIndex(c.type);
        // Lobby.Nickname is kept in step with the field, as the window would hold it after
        // SendableText; with "A" the login stays disabled even when offline.
        f.Lobby.Nickname = SendableText(c.nickname);
        f.Lobby.State = c.state;
        if (!c.selected.isEmpty()) {
            f.Window->lbLobby->addItems({"Ann", "Bob"});
            // Selecting Ann, the player's own name, must still leave Invite disabled; only Bob
            // enables it.
            f.Window->lbLobby->setCurrentItem(f.Window->lbLobby->findItems(c.selected, Qt::MatchExactly)[0]);
        }
        // UpdateControls is called by hand, because the state and selection above were changed
        // behind the window's back.
        f.Window->UpdateControls();
        TfmLobbyKR& w = *f.Window;
        const std::array<bool, 7> enabled = {w.btLogin->isEnabled(),       w.btLogout->isEnabled(),
                                             w.btClose->isEnabled(),       w.btInvite->isEnabled(),
                                             w.btStopWaiting->isEnabled(), w.edNickname->isEnabled(),
                                             w.edPrivateLobby->isEnabled()};
        EXPECT_EQ(enabled, c.enabled);
        // Only in the lobby does the close button keep the player available; in every other state
        // it plainly closes.
        EXPECT_EQ(w.btClose->text(), c.state == lsInLobby ? "Hide, stay avai&lable" : "C&lose");
        // Outside the lobby the player list stays empty, even though the test filled it when a
        // selection was wanted.
        if (c.state != lsInLobby) {
            EXPECT_EQ(w.lbLobby->count(), 0);
        }
    }
}

// Escape and the window's close button close the window in every state; what
// was under way ends so that nobody waits for this side.
TEST(LobbyWindow, ClosesInEveryState)
{
    // The case table gives the state before and after each close and the calls it must send. A
    // login is cut off with a disconnect, and a pending invitation goes back to the default lobby
    // room.
    struct Case {
        TLobbyState before, after;
        QByteArrayList calls;
    };
    const QByteArrayList none;
    const Case cases[] = {
        {lsOffline, lsOffline, none},
        {lsLoggingIn, lsLoggingOut, {"KR_Disconnect"}},
        {lsInLobby, lsInLobby, none},
        {lsInviting, lsInLobby, {"KR_JoinRoom LOBBY-Veltora501"}},
        {lsAccepted, lsInLobby, {"KR_JoinRoom LOBBY-Veltora501"}},
        {lsLoggingOut, lsLoggingOut, none},
        {lsInMatch, lsInMatch, none},
    };
    for (const Case& c : cases) {
        // Each state is tried twice, once with Escape and once with close(), on a fresh fixture
        // each time, because both paths must end the same way.
        for (const bool escape : {false, true}) {
            SCOPED_TRACE(std::to_string(c.before) + (escape ? " Escape" : " close button"));
            TLobbyWindowFixture f;
            f.Lobby.Nickname = "Ann";
            f.Lobby.State = c.before;
            f.Window->show();
            // Showing the window asks for lists again; those calls are cleared so that only the
            // calls made by closing are compared.
            f.Client.Calls.clear();  // the lists asked for again on showing
            if (escape)
                QTest::keyClick(f.Window.get(), Qt::Key_Escape);
            else
                f.Window->close();
            EXPECT_FALSE(f.Window->isVisible());
            EXPECT_TRUE(f.Window->Closing());
            EXPECT_EQ(f.Lobby.State, c.after);
            EXPECT_EQ(f.Client.Calls, c.calls);
        }
    }
}

// Both directions are capped: outgoing text is cut to MaxChatLineLength before it is sent, and
// incoming text is cut to the same length.
TEST(LobbyWindow, ChatLinesAreCapped)
{
    TLobbyWindowFixture f;
    f.Lobby.State = lsInLobby;
    f.Window->UpdateControls();
    // Exactly MaxChatLineLength characters, so the three extra characters typed after them are the
    // ones that must be dropped.
    const QByteArray longest(TfmLobbyKR::MaxChatLineLength, 'a');
    f.Window->edChat->setText(QString(longest + "bcd"));
    f.Window->btSendChatClick();
    EXPECT_EQ(f.Client.Calls, QByteArrayList{"KR_PublicMessage " + longest});

    f.Window->mmChat->clear();
    // The sender's name is split off as "Bob: " and the 40000 extra bytes after the allowed length
    // are not shown.
    f.Window->WMLobbyEvent(kChatLine, "Bob " + longest + QByteArray(40000, 'z'));
    EXPECT_EQ(f.Window->mmChat->toPlainText(), "Bob: " + longest);
    // One line is already there, and MaxChatLines + 50 more arrive, so the oldest are dropped
    // until exactly MaxChatLines blocks remain, ending with the line numbered MaxChatLines + 49.
    for (int i = 0; i < TfmLobbyKR::MaxChatLines + 50; ++i)
        f.Window->WMLobbyEvent(kChatLine, "Bob line " + QByteArray::number(i));
    EXPECT_EQ(f.Window->mmChat->document()->blockCount(), TfmLobbyKR::MaxChatLines);
    EXPECT_TRUE(f.Window->mmChat->toPlainText().endsWith(
        "Bob: line " + QString::number(TfmLobbyKR::MaxChatLines + 49)));
}

// Leaving the nickname field rewrites it: spaces and non-ASCII letters each become '_', and the
// result is cut to 16 characters. "Twenty_characters_x" has 19 characters and keeps
// "Twenty_character".
TEST(LobbyWindow, NicknameFieldRules)
{
    const struct {
        QString typed, kept;
    } cases[] = {
        {"Ann", "Ann"},
        {"  Bob", "__Bob"},
        {"Twenty_characters_x", "Twenty_character"},
        {"J\u00f6rg Z", "J_rg_Z"},
    };
    for (const auto& c : cases) {
        TLobbyWindowFixture f;
        f.Window->edNickname->setText(c.typed);
        f.Window->edNicknameExit();
        EXPECT_EQ(f.Window->edNickname->text(), c.kept) << c.typed.toStdString();
    }
}

// A first login of a new nickname, through the in-memory lobby: the password
// typed once goes to the keyring and serves the next login.
TEST(LobbyWindow, FirstLoginSignsUpAndKeepsThePasswordInTheKeyring)
{
    // Built by hand instead of through a fixture, because the same lobby, store and keyring must
    // survive two windows in turn.
    FakeLobbyServer server("lobby.test", 5222);
    server.SetMotd("Hello");
    TTempFolder dir;
    TRegistryVeltora store{TStoreFiles{dir / "user.db", dir / "machine.db"}};
    store.Key = kVeltoraKey;
    store.WriteValue("Network\\Server", "lobby.test");
    store.WriteValue("Network\\Port", std::int32_t{5222});
    TRunPasswordStore keyring(true);
    FakeLobbyClient client(server);
    TLobby lobby;
    lobby.SetClient(&client);
    lobby.Passwords = &keyring;
    TfmLobbyKR* open = nullptr;
    TWindowHost host(lobby, open);

    // Run 0 signs up with a typed password; run 1 types nothing and must log in with the password
    // the keyring kept from run 0.
    for (int run = 0; run < 2; ++run) {
        TfmLobbyKR window(lobby, &store, "Ann");
        open = &window;
        window.FormShow();
        if (run == 0) {
            // A first click with an empty password field sends nothing and asks for the password
            // in the chat.
            window.btLogin->click();
            EXPECT_EQ(window.mmChat->toPlainText(), "Please enter your lobby password.");
            window.edPassword->setText("secret");
        }
        window.btLogin->click();
        // The player list filling is taken as the sign that the login went through to the lobby
        // room.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.lbLobby->count() > 0; }, 2000))
            << window.mmChat->toPlainText().toStdString();
        EXPECT_EQ(lobby.State, lsInLobby);
        EXPECT_TRUE(window.mmChat->toPlainText().startsWith("Connecting...")) << run;
        EXPECT_TRUE(window.mmChat->toPlainText().contains("Hello"));
        EXPECT_TRUE(window.mmChat->toPlainText().contains("Connected with the Veltora game lobby."));
        EXPECT_EQ(window.lbLobby->item(0)->text(), "Ann");
        // The password field is cleared once the login succeeds, while the keyring keeps the
        // password under the server and nickname.
        EXPECT_EQ(window.edPassword->text(), "");
        EXPECT_EQ(keyring.Read(LobbyPasswordKey("lobby.test", "Ann")), "secret");
        EXPECT_EQ(store.ReadString("Network\\Username", ""), "Ann");
        window.btLogout->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return lobby.State == lsOffline; }, 2000));
        // Open is reset before the window goes out of scope, so the host forwards nothing to a
        // destroyed window.
        open = nullptr;
    }
    // No account was added beforehand, so the account must have come from run 0's sign-up.
    EXPECT_TRUE(server.HasAccount("Ann"));
}

// A wrong password for an existing nickname says so and leaves the kept
// password alone; the kept one changes only when a login with a new one
// succeeds. Enter in the password field logs in.
TEST(LobbyWindow, AWrongPasswordKeepsTheKeptOne)
{
    // The server holds "new" and the keyring "old", so the first attempt with an empty field uses
    // the kept "old" and must fail.
    TFakeLobbyFixture f("Ann");
    f.Server.AddAccount("Ann", "new");
    const QString key = LobbyPasswordKey("lobby.test", "Ann");
    f.Keyring.Write(key, "old");  // changed elsewhere since

    struct Step {
        QString typed;
        const char* line;  // the last chat line after the attempt
        TLobbyState state;
        QString kept;
    };
    // Each step's typed text and expected result: empty and "wrong" both fail and leave "old"
    // kept; "new" succeeds and replaces the kept one.
    const Step steps[] = {
        {"", "Cannot log in: wrong password for this username.", lsOffline, "old"},
        {"wrong", "Cannot log in: wrong password for this username.", lsOffline, "old"},
        {"new", "", lsInLobby, "new"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed.toStdString());
        f.Window->edPassword->setText(s.typed);
        // Return in the password field starts the login; the check after the loop shows it sent no
        // chat.
        QTest::keyClick(f.Window->edPassword, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Lobby.State == s.state; }, 2000)) << f.Chat().toStdString();
        // Lets the events still queued after the state change land before the chat is read.
        QTest::qWait(0);
        if (*s.line) {
            EXPECT_EQ(f.Chat().split('\n').last(), s.line);
        }
        // A wrong password must never be treated as a sign-up attempt, whose error would say the
        // name is taken.
        EXPECT_FALSE(f.Chat().contains("already in use"));
        EXPECT_EQ(f.Keyring.Read(key), s.kept);
        EXPECT_TRUE(f.Window->edPassword->text().isEmpty());
    }
    // The recorded calls are checked to hold no public chat, confirming that Enter only logged in.
    for (const QByteArray& call : f.Client.Calls())
        EXPECT_FALSE(call.startsWith("KR_PublicMessage"));  // Enter sent no chat
}

// Someone invites us and is gone before we answer Yes: the controls show the
// wait at once, the wait ends with a line, and the window can be closed
// meanwhile.
TEST(LobbyWindow, AnAcceptedInvitationWhoseInviterIsGoneEnds)
{
    // Run once waiting out the confirmation and once closing the window during it; both runs must
    // end back in the default lobby room.
    for (const bool closeWhileWaiting : {false, true}) {
        SCOPED_TRACE(closeWhileWaiting ? "closed while waiting" : "waited");
        TFakeLobbyFixture f("Bob");
        f.Keyring.Write(LobbyPasswordKey("lobby.test", "Bob"), "pw");
        // Shortened so the unanswered wait runs out within the test's timeouts.
        f.Lobby.ConfirmationWait = std::chrono::milliseconds(50);
        f.Window->btLogin->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Lobby.State == lsInLobby && f.Window->lbLobby->count() > 0; },
                                    2000));
        // Ann joins after Bob's login, so the list reaching two entries shows her arrival was
        // delivered.
        TBareLobbyPlayer ann(f.Server, "Ann");
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window->lbLobby->count() == 2; }, 2000));

        f.Host.Answer = true;
        // Ann is dropped while the question is open, so the Yes answer goes to an inviter who is
        // no longer there.
        f.Host.WhileAsking = [&] {
            f.Server.Drop("Ann");
            QTest::qWait(0);
        };
        ann.Client.KR_PrivateGameCommand("Bob", "INVITE_REQUEST#NICK=Ann##");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Host.Asked.isEmpty(); }, 2000));
        // Right after the Yes.
        EXPECT_EQ(f.Lobby.State, lsAccepted);
        EXPECT_FALSE(f.Window->btInvite->isEnabled());
        EXPECT_FALSE(f.Window->btLogout->isEnabled());
        EXPECT_TRUE(f.Window->btStopWaiting->isEnabled());
        EXPECT_TRUE(f.Window->btClose->isEnabled());
        EXPECT_EQ(f.Window->lbLobby->count(), 0);

        // Escape during the wait returns straight to the lobby; Open is reset so later events are
        // not forwarded to the hidden window.
        if (closeWhileWaiting) {
            f.Window->show();
            QTest::keyClick(f.Window.get(), Qt::Key_Escape);
            EXPECT_FALSE(f.Window->isVisible());
            EXPECT_EQ(f.Lobby.State, lsInLobby);
            f.Open = nullptr;
        } else {
            // Without a close, the shortened wait expires, the chat says so, and Logout becomes
            // usable again.
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.Lobby.State == lsInLobby; }, 2000));
            EXPECT_TRUE(f.Chat().endsWith("[Sorry, your opponent did not answer.]"));
            EXPECT_TRUE(f.Window->btLogout->isEnabled());
            EXPECT_FALSE(f.Window->btStopWaiting->isEnabled());
        }
        // Back in the lobby room, available again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Server.Occupants(kDefaultLobbyRoom).contains("Bob"); }, 2000));
        // Exactly one question was asked in either run.
        EXPECT_EQ(f.Host.Asked, QByteArrayList{"Ann"});
    }
}

// While the question is open, more invitations are declined without a
// question of their own; the open one stays.
TEST(LobbyWindow, InvitationsWhileTheQuestionIsOpenAreDeclined)
{
    // The host's default Answer stays false, so the one question is declined.
    TFakeLobbyFixture f("Bob");
    f.Keyring.Write(LobbyPasswordKey("lobby.test", "Bob"), "pw");
    f.Window->btLogin->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Lobby.State == lsInLobby && f.Window->lbLobby->count() > 0; }, 2000));
    TBareLobbyPlayer ann(f.Server, "Ann");
    TBareLobbyPlayer eve(f.Server, "Eve");
    // While Ann's question is open, Eve and Ann each send 20 more invitations; the 50 ms wait lets
    // them all arrive before the answer is given.
    f.Host.WhileAsking = [&] {
        for (int i = 0; i < 20; ++i) {
            eve.Client.KR_PrivateGameCommand("Bob", "INVITE_REQUEST#NICK=Eve##");
            ann.Client.KR_PrivateGameCommand("Bob", "INVITE_REQUEST#NICK=Ann##");
        }
        QTest::qWait(50);
    };
    ann.Client.KR_PrivateGameCommand("Bob", "INVITE_REQUEST#NICK=Ann##");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Host.Asked.isEmpty(); }, 2000));
    QTest::qWait(50);
    EXPECT_EQ(f.Host.Asked, QByteArrayList{"Ann"});
    // Every one of Eve's invitations gets its own decline and its own chat line, with no question
    // asked.
    EXPECT_EQ(f.Client.Calls().count("KR_PrivateGameCommand Eve INVITE_DECLINED##"), 20);
    EXPECT_EQ(f.Chat().count("[Declined Eve because you were being invited.]"), 20);
}

// A private room name the lobby server could not keep is refused before any
// connection, and the player is told the rule; one it can keep logs in.
TEST(LobbyWindow, APrivateRoomTheLobbyCannotKeepIsRefusedAndSaidSo)
{
    // The cases bracket what the lobby keeps: 41 letters are refused while 40 accepted ones pass,
    // and a '#' is refused.
    const struct {
        QString name;
        bool accepted;
    } cases[] = {
        {QString(68, 'Q'), false},
        {QString(41, 'q'), false},
        {"poker#night", false},
        {QString(40, QChar(0xC4)), true},
        {"Tuesday club", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TFakeLobbyFixture f("Ann");
        f.Keyring.Write(LobbyPasswordKey("lobby.test", "Ann"), "pw");
        QStringList told;
        f.Window->Inform = [&](const QString& text) { told << text; };
        f.Window->rgLobbyType->SetItemIndex(2);
        f.Window->rgLobbyTypeClick();
        f.Window->edPrivateLobby->setText(c.name);
        f.Window->btLogin->click();
        // A refused name shows the rule, sends nothing at all (not even a connect), and stays
        // offline.
        if (!c.accepted) {
            EXPECT_EQ(told, QStringList{TfmLobbyKR::PrivateRoomNameRule});
            EXPECT_EQ(f.Client.Calls(), QByteArrayList{});
            EXPECT_EQ(f.Lobby.State, lsOffline);
            continue;
        }
        EXPECT_EQ(told, QStringList{});
        // The room joined is the private prefix followed by the name as SendableText converts it.
        const QByteArray room = kPrivateLobbyPrefix + SendableText(c.name);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.Chat().endsWith("Connected with the Veltora game lobby."); }, 2000))
            << f.Chat().toStdString();
        EXPECT_TRUE(f.Server.Occupants(room).contains("Ann"));
    }

    // Logged in elsewhere, a stored name the lobby cannot keep is not chosen.
    TFakeLobbyFixture f("Ann");
    f.Keyring.Write(LobbyPasswordKey("lobby.test", "Ann"), "pw");
    f.Window->btLogin->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Server.Occupants(kDefaultLobbyRoom).contains("Ann"); }, 2000));
    QStringList told;
    f.Window->Inform = [&](const QString& text) { told << text; };
    f.Window->edPrivateLobby->setText(QString(68, 'Q'));
    f.Window->rgLobbyType->SetItemIndex(2);
    f.Window->rgLobbyTypeClick();
    // Choosing the type alone triggers the check: the rule is shown, the choice goes back to the
    // first type, and the room stays the default one.
    EXPECT_EQ(told, QStringList{TfmLobbyKR::PrivateRoomNameRule});
    EXPECT_EQ(f.Window->rgLobbyType->ItemIndex(), 0);
    EXPECT_EQ(f.Lobby.LobbyRoom, kDefaultLobbyRoom);
    EXPECT_FALSE(f.Client.Calls().join('\n').contains("KR_JoinRoom LobbyVeltora"));
}

// A full lobby room is said at once, nothing is sent meanwhile, and the
// player enters as soon as a place is free ("Connected" only then). When the
// room the server puts everyone in first is full, a private room is entered
// straight away.
TEST(LobbyWindow, AFullLobbyRoomIsSaidAndEnteredOnceThereIsSpace)
{
    // Bob alone fills the default room under a limit of one, so Ann's login finds it full.
    for (const bool privateRoom : {false, true}) {
        SCOPED_TRACE(privateRoom ? "private room" : "lobby room");
        TFakeLobbyFixture f("Ann");
        f.Keyring.Write(LobbyPasswordKey("lobby.test", "Ann"), "pw");
        // Shortened so that several retries happen within the 200 ms wait below.
        f.Window->RoomRetryDelay = std::chrono::milliseconds(50);
        f.Server.SetRoomLimit(1);
        auto bob = std::make_unique<TBareLobbyPlayer>(f.Server, "Bob");
        ASSERT_EQ(f.Server.Occupants(kDefaultLobbyRoom), QByteArrayList{"Bob"});
        if (privateRoom) {
            f.Window->rgLobbyType->SetItemIndex(2);
            f.Window->edPrivateLobby->setText("club");
        }
        f.Window->btLogin->click();
        // The private room's name is the private prefix followed by "club".
        const QByteArray room = privateRoom ? QByteArray("LobbyVeltoraclub") : QByteArray(kDefaultLobbyRoom);
        // A private room is joined directly even though the default room is full.
        if (privateRoom) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return f.Chat().endsWith("Connected with the Veltora game lobby."); }, 2000))
                << f.Chat().toStdString();
            EXPECT_TRUE(f.Server.Occupants(room).contains("Ann"));
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return f.Chat().endsWith("The lobby room is full: you will enter it as soon as there is space."); }, 2000))
            << f.Chat().toStdString();
        // Enough time for several retries at 50 ms each; the full-room line must still appear only
        // once.
        QTest::qWait(200);  // a few attempts: said once
        EXPECT_EQ(f.Chat().count("The lobby room is full"), 1);
        EXPECT_FALSE(f.Chat().contains("Connected"));
        EXPECT_EQ(f.Lobby.State, lsInLobby);
        // While Ann is waiting for the room, a chat line is refused locally and nothing is sent to
        // the server.
        f.Window->edChat->setText("hello?");
        f.Window->btSendChatClick();
        EXPECT_TRUE(f.Chat().endsWith("Not sent: you are not in the lobby room yet."));
        EXPECT_FALSE(f.Client.Calls().join('\n').contains("KR_PublicMessage"));
        // Destroying Bob's client frees the room's only place, and Ann's next retry gets in.
        bob.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.Chat().endsWith("Connected with the Veltora game lobby."); }, 2000))
            << f.Chat().toStdString();
        // Only Ann remains in the room, so the player list settles at one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Window->lbLobby->count() == 1; }, 2000));
        EXPECT_TRUE(f.Server.Occupants(room).contains("Ann"));
        EXPECT_EQ(f.Lobby.State, lsInLobby);
    }
}

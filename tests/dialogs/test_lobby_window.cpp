// The online lobby window: its event table, its enabling rules, the
// nickname field, and a first login through the in-memory lobby.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "dialogs/lobby_window.h"
#include "net/lobby/fake_lobby.h"
#include "storage/registry_veltora.h"
#include "storage/temp_folder.h"

using namespace lobby;

namespace {

// Records every call as "KR_Name arg1 arg2 ..."; connecting succeeds.
struct TRecordingClient : ILobbyClient {
    QByteArrayList Calls;
    void Add(QByteArrayList parts) { Calls.push_back(parts.join(' ')); }
    int KR_Connect(const QByteArray& host, qint32 port) override
    {
        Add({"KR_Connect", host, QByteArray::number(port)});
        return 0;
    }
    void KR_Login(const QByteArray& n, const QByteArray& p, const QByteArray& g) override { Add({"KR_Login", n, p, g}); }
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
    void KR_PrivateGameCommand(const QByteArray& n, const QByteArray& t) override
    {
        Add({"KR_PrivateGameCommand", n, t});
    }
};

struct TLobbyWindowFixture {
    TTempFolder Dir;
    TRegistryVeltora Store{TStoreFiles{Dir / "user.db", Dir / "machine.db"}};
    TRunPasswordStore Keyring{true};
    TRecordingClient Client;
    TLobby Lobby;
    std::unique_ptr<TfmLobbyKR> Window;
    TLobbyWindowFixture()
    {
        Store.Key = kVeltoraKey;
        Lobby.SetClient(&Client);
        Lobby.Passwords = &Keyring;
        Window = std::make_unique<TfmLobbyKR>(Lobby, &Store, "Ann");
        Window->FormShow();
    }
    QStringList ChatLines() const { return Window->mmChat->toPlainText().split('\n'); }
    QStringList Items(QListWidget* list) const
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }
};

} // namespace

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
        {kJoinedRoom, "LOBBY-Veltora501", lsInLobby, {"Connected with the Veltora game lobby."}, lsInLobby,
         {"KR_JoinRoom LobbyVeltoraLadder", "KR_GetAllRooms Veltora501"}},
        {kJoinedNewRoom, "LobbyVeltoraLadder", lsInLobby, {}, lsInLobby, {"KR_GetUserList LobbyVeltoraLadder"}},
        {kChatNotDelivered, "", lsInLobby, {"Unable to send chat message."}, lsOffline, {"KR_Disconnect"}},
        {kNameTaken, "Ann", lsLoggingIn, {"Cannot register: this username is already in use."}, lsOffline,
         {"KR_Disconnect"}},
        {kNameTooLong, "Ann", lsLoggingIn, {"Cannot register: this username is too long (max 16 characters)."},
         lsOffline, {"KR_Disconnect"}},
        {kNameLoggedIn, "Ann", lsLoggingIn, {"Cannot register: this username is already logged in."}, lsOffline,
         {"KR_Disconnect"}},
        {kJoinFailed, "LobbyVeltoraLadder", lsInLobby, {}, lsInLobby, {"KR_CreateRoom LobbyVeltoraLadder 0"}},
        {kJoinFailed, "Elsewhere", lsInLobby, {"Cannot join: room Elsewhere does not exist"}, lsOffline,
         {"KR_Disconnect"}},
        {kNotOwner, "", lsInLobby, {"Cannot close room: you are not the owner"}, lsOffline, {"KR_Disconnect"}},
        {kRoomExists, "Veltora#Ann#Bob#", lsAccepted, {}, lsAccepted, {"KR_JoinRoom Veltora#Ann#Bob#"}},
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
        f.Keyring.Write(LobbyPasswordKey("", "Ann"), "pw");
        f.Lobby.Nickname = "Ann";
        f.Lobby.Opponent = "Bob";
        f.Lobby.GameRoom = "Veltora#Ann#Bob#";
        f.Lobby.LobbyRoom = kLadderLobbyRoom;
        f.Lobby.JustConnected = true;
        f.Lobby.State = c.before;
        f.Window->mmChat->setPlainText("Connecting...");
        f.Window->WMLobbyEvent(c.code, c.text);
        EXPECT_EQ(f.Window->mmChat->toPlainText().split('\n'), QStringList{"Connecting..."} + c.lines);
        EXPECT_EQ(f.Lobby.State, c.after);
        EXPECT_EQ(f.Client.Calls, c.calls);
        EXPECT_EQ(f.Window->result(), c.after == lsInMatch ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(LobbyWindow, PlayerAndRoomLists)
{
    TLobbyWindowFixture f;
    f.Lobby.State = lsInLobby;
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
    for (auto [code, text] : {std::pair{kRoomListStart, QByteArray()}, {kRoomListItem, "Veltora#Bob#Ann#"},
                              {kRoomListItem, "LobbyVeltoraLadder"}, {kRoomListEnd, ""}})
        f.Window->WMLobbyEvent(code, text);
    EXPECT_EQ(f.Items(f.Window->lbCurrentMatches), QStringList{"Bob - Ann"});
    // Leaving the lobby state empties both lists.
    f.Window->WMLobbyEvent(kConnectionClosed, "");
    EXPECT_TRUE(f.Items(f.Window->lbLobby).isEmpty());
    EXPECT_TRUE(f.Items(f.Window->lbCurrentMatches).isEmpty());
}

TEST(LobbyWindow, EnablingRules)
{
    struct Case {
        TLobbyState state;
        QString nickname;
        QString selected;  // in Available Players; empty: none
        int type;
        // btLogin, btLogout, btClose, btInvite, btStopWaiting, edNickname, edPrivateLobby
        std::array<bool, 7> enabled;
        bool closes;
    };
    const Case cases[] = {
        {lsOffline, "Ann", "", 0, {true, false, true, false, false, true, false}, true},
        {lsOffline, "A", "", 0, {false, false, true, false, false, true, false}, true},
        {lsOffline, "Ann", "", 2, {true, false, true, false, false, true, true}, true},
        {lsLoggingIn, "Ann", "", 2, {false, false, false, false, false, false, false}, false},
        {lsInLobby, "Ann", "", 0, {false, true, true, false, false, false, false}, true},
        {lsInLobby, "Ann", "Bob", 0, {false, true, true, true, false, false, false}, true},
        {lsInLobby, "Ann", "Ann", 0, {false, true, true, false, false, false, false}, true},
        {lsInviting, "Ann", "", 0, {false, false, false, false, true, false, false}, false},
        {lsAccepted, "Ann", "", 0, {false, false, false, false, false, false, false}, false},
        {lsLoggingOut, "Ann", "", 0, {false, false, false, false, false, false, false}, false},
        {lsInMatch, "Ann", "", 0, {false, false, false, false, false, false, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + c.nickname.toStdString() + " " + c.selected.toStdString());
        TLobbyWindowFixture f;
        f.Window->edNickname->setText(c.nickname);
        f.Window->rgLobbyType->SetItemIndex(c.type);
        f.Lobby.Nickname = SendableText(c.nickname);
        f.Lobby.State = c.state;
        if (!c.selected.isEmpty()) {
            f.Window->lbLobby->addItems({"Ann", "Bob"});
            f.Window->lbLobby->setCurrentItem(f.Window->lbLobby->findItems(c.selected, Qt::MatchExactly)[0]);
        }
        f.Window->UpdateControls();
        TfmLobbyKR& w = *f.Window;
        const std::array<bool, 7> enabled = {w.btLogin->isEnabled(),       w.btLogout->isEnabled(),
                                             w.btClose->isEnabled(),       w.btInvite->isEnabled(),
                                             w.btStopWaiting->isEnabled(), w.edNickname->isEnabled(),
                                             w.edPrivateLobby->isEnabled()};
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(w.FormCloseQuery(), c.closes);
        EXPECT_EQ(w.btClose->text(), c.state == lsInLobby ? "Hide, stay avai&lable" : "C&lose");
        if (c.state != lsInLobby) {
            EXPECT_EQ(w.lbLobby->count(), 0);
        }
    }
}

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
    // The window gets every event while it is open.
    TfmLobbyKR* open = nullptr;
    struct THost : ILobbyHost {
        TfmLobbyKR** Open;
        void PostInvitation() override {}
        bool AskAcceptInvitation(const QByteArray&) override { return false; }
        bool LobbyWindowOpen() override { return *Open && !(*Open)->Closing(); }
        void ForwardToLobbyWindow(int code, const QByteArray& text) override { (*Open)->WMLobbyEvent(code, text); }
        void StartNetworkGame(TNetworkRole, const QByteArray&, const QByteArray&) override {}
        void GameCommand(const QByteArray&) override {}
        void ConnectionDropped() override {}
        void EndNetworkGame() override {}
    } host;
    host.Open = &open;
    lobby.SetHost(&host);

    for (int run = 0; run < 2; ++run) {
        TfmLobbyKR window(lobby, &store, "Ann");
        open = &window;
        window.FormShow();
        if (run == 0) {
            window.btLogin->click();
            EXPECT_EQ(window.mmChat->toPlainText(), "Please enter your lobby password.");
            window.edPassword->setText("secret");
        }
        window.btLogin->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.lbLobby->count() > 0; }, 2000))
            << window.mmChat->toPlainText().toStdString();
        EXPECT_EQ(lobby.State, lsInLobby);
        EXPECT_TRUE(window.mmChat->toPlainText().startsWith("Connecting...")) << run;
        EXPECT_TRUE(window.mmChat->toPlainText().contains("Hello"));
        EXPECT_TRUE(window.mmChat->toPlainText().contains("Connected with the Veltora game lobby."));
        EXPECT_EQ(window.lbLobby->item(0)->text(), "Ann");
        EXPECT_EQ(window.edPassword->text(), "");
        EXPECT_EQ(keyring.Read(LobbyPasswordKey("lobby.test", "Ann")), "secret");
        EXPECT_EQ(store.ReadString("Network\\Username", ""), "Ann");
        window.btLogout->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return lobby.State == lsOffline; }, 2000));
        open = nullptr;
    }
    EXPECT_TRUE(server.HasAccount("Ann"));
}

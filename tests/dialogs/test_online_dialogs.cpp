/*
 * Tests the chat window, the upgrade check, the network settings dialog and the lobby's first step
 * of logging in. Each runs against a test store and, where the network is involved, a local HTTP
 * server that can also act as a proxy. The chat tests build a TfmChat over a plain owner widget
 * and catch what it would send through its callbacks. The proxy fixture's TOnline helper starts
 * the whole program with a data module and lobby commands, so a login can be driven from the lobby
 * window and its chat text read back. Several tests swap the global online entries and put the
 * linked ones back afterward.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <qpa/qwindowsysteminterface.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/lobby_commands.h"
#include "app/network_commands.h"
#include "net/lobby/fake_lobby.h"
#include "online/online_entries.h"
#include "program_fixture.h"
#include "support/data_module.h"
#include "support/general_helpers.h"
#include "support/http_client.h"
#include "support/password_store.h"
#include "support/web_services.h"
#include "dialog_helpers.h"
#include "dialogs/chat.h"
#include "dialogs/check_upgrade.h"
#include "dialogs/net_settings.h"
#include "storage/network_settings.h"
#include "storage/web_site.h"
#include "support/local_http_server.h"

namespace {

// The main window as the chat sees it: where it stands and the keys it gets.
class TOwner : public QWidget {
public:
    // Every key the chat passes on to its owner, in arrival order; the game-key test compares it
    // with the keys pressed.
    QList<int> Keys;

protected:
    // Only records the key, so nothing in a game reacts to it here.
    void keyPressEvent(QKeyEvent* e) override { Keys.append(e->key()); }
};

// Each test gets a fresh store and owner; Partner is what CanSend answers, so a test can take the
// partner away halfway through.
class ChatWindow : public ::testing::Test {
protected:
    TTestStore S;
    TOwner Owner;
    QList<QByteArray> Sent;
    bool Partner = true;

    // The owner's place (30, 40) is where a chat window whose stored position is off the screen
    // falls back to, as the placement test checks.
    void SetUp() override { Owner.move(30, 40); }

    // Builds a chat window owned by Owner whose sends land in Sent rather than on a network; the
    // nickname Bob prefixes each sent line.
    std::unique_ptr<TfmChat> Open()
    {
        auto chat = std::make_unique<TfmChat>(S.Store, true, &Owner);
        chat->CanSend = [this] { return Partner; };
        chat->OwnNickname = [] { return QByteArray("Bob"); };
        chat->SendChat = [this](const QByteArray& line) { Sent.append(line); };
        return chat;
    }
    // Splits the chat area into lines; this count is what the 101-line limit is checked against.
    static QStringList Lines(const TfmChat& chat) { return chat.mmChat->toPlainText().split('\n'); }
};

TEST_F(ChatWindow, EnterSendsTheLineInTheCharacterSetCutTo255)
{
    auto chat = Open();
    chat->edChat->setText(QString::fromUtf8("na\u00efve \u00ff <i>x</i>"));
    QTest::keyClick(chat->edChat, Qt::Key_Return);
    ASSERT_EQ(Sent.size(), 1);
    // ï goes out as one byte while ÿ becomes _, and the markup is sent as typed; the echoed line
    // in the area shows the same replacement.
    EXPECT_EQ(Sent[0], QByteArray("Bob: na\xefve _ <i>x</i>"));
    EXPECT_EQ(Lines(*chat).last(), QString::fromUtf8("Bob: na\u00efve _ <i>x</i>"));
    EXPECT_TRUE(chat->edChat->text().isEmpty());

    // 300 characters plus the "Bob: " prefix make 305, so the sent line is cut to its first 255
    // bytes.
    chat->edChat->setText(QString(300, QLatin1Char('x')));
    // Key_Enter sends just as Key_Return does.
    QTest::keyClick(chat->edChat, Qt::Key_Enter);
    ASSERT_EQ(Sent.size(), 2);
    EXPECT_EQ(Sent[1].size(), 255);
    EXPECT_TRUE(Sent[1].startsWith("Bob: xxx"));

    // Without a partner Enter does nothing.
    Partner = false;
    chat->edChat->setText("hello");
    QTest::keyClick(chat->edChat, Qt::Key_Return);
    // With CanSend answering false, both Sent and the typed text stay as they were.
    EXPECT_EQ(Sent.size(), 2);
    EXPECT_EQ(chat->edChat->text(), "hello");
}

TEST_F(ChatWindow, ReceivedLinesArePlainTextAndTheAreaKeepsTheNewest101)
{
    auto chat = Open();
    const QColor normal = chat->mmChat->palette().color(QPalette::Base);
    // The markup stays literal text, the CR LF pair shows as two underscores, and the bytes \xe9
    // and \xff show as é and ÿ.
    chat->ReceiveLine(QByteArray("Ann: <b>hi</b>\r\n&lt;\xe9\xff"));
    EXPECT_TRUE(chat->isVisible());
    EXPECT_EQ(chat->mmChat->toPlainText(), QString::fromUtf8("Ann: <b>hi</b>__&lt;\u00e9\u00ff"));
    // A received line shows the window and tints the area until tmMessage fires; calling the timer
    // handler directly brings back the normal base colour.
    EXPECT_EQ(chat->mmChat->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_TRUE(chat->tmMessage.isActive());
    chat->tmMessageTimer();
    EXPECT_EQ(chat->mmChat->palette().color(QPalette::Base), normal);

    for (int i = 1; i <= 150; ++i)
        chat->ReceiveLine("Ann: line " + QByteArray::number(i));
    const QStringList lines = Lines(*chat);
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.first(), "Ann: line 50");
    EXPECT_EQ(lines.last(), "Ann: line 150");

    // Received lines are also cut, here from 400 characters to 255.
    chat->ReceiveLine(QByteArray(400, 'y'));
    EXPECT_EQ(Lines(*chat).last().size(), 255);
}

TEST_F(ChatWindow, GameKeysGoToTheTableAndTypedKeysToTheEntry)
{
    auto chat = Open();
    chat->show();
    // F6 and F10 on the entry and F8 on the area reach the owner instead of being typed.
    for (int key : {Qt::Key_F6, Qt::Key_F10})
        QTest::keyClick(chat->edChat, Qt::Key(key));
    QTest::keyClick(chat->mmChat, Qt::Key_F8);
    QCoreApplication::processEvents();
    EXPECT_EQ(Owner.Keys, (QList<int>{Qt::Key_F6, Qt::Key_F10, Qt::Key_F8}));
    EXPECT_TRUE(chat->edChat->text().isEmpty());

    chat->hide();
    // A typed key passed on from the table shows the hidden window and lands in the entry.
    chat->ForwardKey("h");
    EXPECT_TRUE(chat->isVisible());
    EXPECT_EQ(chat->edChat->text(), "h");

    // Closing only hides the window.
    chat->close();
    EXPECT_FALSE(chat->isVisible());
    // Because close only hid the window, a new line brings the same window back.
    chat->ReceiveLine("Ann: back");
    EXPECT_TRUE(chat->isVisible());
}

TEST_F(ChatWindow, StoredPlaceOffTheScreenFallsBackToTheMainWindow)
{
    struct TCase {
        int Left, Top;
        QPoint Expected;
    };
    // Owner sits at (30, 40): a Left of -20 or 5000 is replaced by the owner's 30 while Top 10
    // stays, a Top of -5 or 5000 is replaced by 40, and a place on the screen is kept.
    const TCase cases[] = {
        {-20, 10, {30, 10}},
        {5000, 10, {30, 10}},
        {10, -5, {10, 40}},
        {10, 5000, {10, 40}},
        {15, 25, {15, 25}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Left << "," << c.Top);
        S.Store.WriteValue("Chat\\Left", std::int32_t(c.Left));
        S.Store.WriteValue("Chat\\Top", std::int32_t(c.Top));
        // Each Open makes a new window that is destroyed at the end of the statement.
        EXPECT_EQ(Open()->pos(), c.Expected);
    }

    // The size is kept when the window goes.
    S.Store.WriteValue("Chat\\Width", std::int32_t(-3));
    {
        auto chat = Open();
        EXPECT_EQ(chat->width(), 429);
        EXPECT_EQ(chat->height(), 108);
        chat->resize(500, 150);
        chat->move(60, 70);
    }
    // The window stored its size and place when it was destroyed at the end of the block above.
    EXPECT_EQ(S.Store.ReadInteger("Chat\\Width", 0), 500);
    EXPECT_EQ(S.Store.ReadInteger("Chat\\Height", 0), 150);
    EXPECT_EQ(S.Store.ReadInteger("Chat\\Left", 0), 60);
    EXPECT_EQ(S.Store.ReadInteger("Chat\\Top", 0), 70);
}

TEST_F(ChatWindow, ChosenFontIsStoredAndSizesTheEntry)
{
    auto chat = Open();
    EXPECT_EQ(chat->mmChat->font().pointSize(), 8);
    // The entry is 9 pixels taller than its font's pixel size, and it follows font changes.
    EXPECT_EQ(chat->edChat->height(), 9 + QFontInfo(chat->edChat->font()).pixelSize());
    // Replaces the font dialog: it edits the font in place and returns true, as if OK were
    // pressed.
    chat->ChooseFont = [](QFont& font) {
        font.setPointSize(14);
        font.setItalic(true);
        return true;
    };
    chat->SetFont1Click();
    EXPECT_EQ(chat->edChat->font().pointSize(), 14);
    EXPECT_EQ(chat->edChat->height(), 9 + QFontInfo(chat->edChat->font()).pixelSize());
    // The font is written under Chat\, which is where the next window reads it from.
    EXPECT_EQ(S.Store.ReadInteger("Chat\\Font.Size", 0), 14);
    EXPECT_TRUE(S.Store.ReadBool("Chat\\Font.Italic", false));
    // The next window starts with it.
    EXPECT_TRUE(Open()->mmChat->font().italic());

    // A cancelled choice (false) changes nothing, so the 14-point font stays.
    chat->ChooseFont = [](QFont&) { return false; };
    chat->SetFont1Click();
    EXPECT_EQ(chat->mmChat->font().pointSize(), 14);
}

TEST(CheckUpgrade, OffersTheDownloadPageForAnyOtherVersion)
{
    TLocalHttpServer site;
    THttpClient client;
    struct TCase {
        TLocalHttpServer::TPage Page;
        QString Latest;
        bool Offered;
    };
    // Line ends after the version are ignored; an equal version offers nothing, and an HTML page
    // or a 404 leave the latest version unknown with no offer.
    const TCase cases[] = {
        {{200, "99.0\r\n"}, "99.0", true},
        {{200, GetFileVersion().toUtf8() + "\n"}, GetFileVersion(), false},
        {{200, "<html><body>moved</body></html>"}, "unknown", false},
        {{404, "99.0"}, "unknown", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Latest.toStdString());
        site.Pages["/version.txt"] = c.Page;
        // The dialog asks for version.txt when it is constructed, so each case needs a new dialog
        // after its page is set.
        TfmCheckUpgrade dialog(client, site.Url("/"));
        EXPECT_EQ(dialog.lbCurrent->text(), "You currently have version " + GetFileVersion());
        EXPECT_EQ(dialog.lbLatest->text(), "The latest version is " + c.Latest);
        EXPECT_EQ(dialog.bnDownload->isEnabled(), c.Offered);
        EXPECT_EQ(dialog.lbAvailable->isVisibleTo(&dialog), c.Offered);
    }

    site.Pages["/version.txt"] = {200, "99.0"};
    TfmCheckUpgrade dialog(client, site.Url("/"));
    QUrl opened;
    // Catches the download page instead of opening a browser.
    dialog.OpenUrl = [&](const QUrl& url) { opened = url; };
    AnswerWith(dialog.bnDownload);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(opened, QUrl(site.Url("/download.html")));
}

class ProxySettings : public ::testing::Test {
protected:
    TTestStore S;
    TRunPasswordStore Keyring{true};
    // Local HTTP server that also serves as a proxy; SetUp makes it answer version.txt with 7.0
    // and require the credentials ann:old secret.
    TLocalHttpServer Proxy;
    THttpClient Client;
    // Receives the body of each response the client gets.
    QBuffer Rcvd;
    // Every message the dialog shows through Inform.
    QStringList Told;

    void SetUp() override
    {
        Rcvd.open(QIODevice::ReadWrite);
        Client.RcvdStream = &Rcvd;
        Proxy.Pages["/version.txt"] = {200, "7.0"};
        Proxy.ProxyCredentials = "ann:old secret";
    }
    // The program with its data module, and its lobby on the in-memory lobby
    // server (else on the program's own client), for the nickname Ann.
    struct TOnline {
        TProgramFixture Program;
        TNetworkCommands Network;
        std::unique_ptr<TdmMain> Data;
        // Server is declared before Client, so the client is built on a server that already
        // exists.
        lobby::FakeLobbyServer Server;
        lobby::FakeLobbyClient Client{Server};
        std::unique_ptr<TLobbyCommands> Lobby;
        // The program must be started before its window is connected, and the lobby commands then
        // share Network's session; with fakeLobby false the lobby keeps the program's own client.
        explicit TOnline(ProxySettings& t, bool fakeLobby = true)
        {
            Program.Start();
            Network.Connect(*Program.Window, Program.Shell);
            // The data module gets its own database files in the test folder and uses the
            // fixture's keyring.
            Data = std::make_unique<TdmMain>(TStoreFiles{t.S.Folder / "data-user.db", t.S.Folder / "data-machine.db"},
                                             nullptr);
            Data->Passwords = &t.Keyring;
            Store().WriteValue("Network\\Username", std::string("Ann"));
            Lobby = std::make_unique<TLobbyCommands>(&Store(), &t.Keyring);
            Lobby->Connect(*Program.Window, Network.Session());
            if (fakeLobby)
                Lobby->SetClient(&Client);
        }
        // This is the data module's store, not the fixture's S.Store; online settings must be
        // written here to reach the lobby.
        TRegistryVeltora& Store() { return *Data->rfMain; }
        // Opens the lobby window, clicks Log in once and closes it: the chat area.
        QString LoginOnce()
        {
            QString chat;
            // The zero timer runs the click once the window's event loop is going; the chat area
            // is read right after the click, and the window is then rejected to close it.
            Lobby->BeforeShow = [&chat](TfmLobbyKR& w) {
                QTimer::singleShot(0, &w, [&w, &chat] {
                    w.btLogin->click();
                    chat = w.mmChat->toPlainText();
                    w.reject();
                });
            };
            Lobby->OpenLobby(false);
            return chat;
        }
    };

    // FormShow fills the fields from the stored values as showing the dialog would, and the
    // dialog's messages go into Told.
    std::unique_ptr<TfmNetSettings> Dialog(IPasswordStore& keyring)
    {
        auto d = std::make_unique<TfmNetSettings>(S.Store, keyring);
        d->Inform = [this](const QString& text) { Told.append(text); };
        d->FormShow();
        return d;
    }
    // Everything the store has put on disk.
    std::string StoreBytes() const
    {
        std::string all;
        for (const char* suffix : {"", "-wal", "-journal"}) {
            std::ifstream in(S.Folder / (std::string("user.db") + suffix), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            all += bytes.str();
        }
        return all;
    }
    void Fetch()
    {
        // The .invalid host cannot be resolved, so any answer can only come through the proxy.
        Client.URL = QStringLiteral("http://veltora.invalid/version.txt");
        Client.Get();
    }
};

TEST_F(ProxySettings, PasswordInClearMovesToTheKeyringAndReachesTheProxy)
{
    S.Store.WriteValue(kProxyServerValue, std::string("127.0.0.1"));
    S.Store.WriteValue(kProxyPortValue, std::to_string(Proxy.Port()));
    S.Store.WriteValue(kProxyUserValue, std::string("ann"));
    S.Store.WriteValue(kProxyPassValue, std::string("old secret"));

    // Until the next OK the old value serves as it is.
    LoadProxySettings(Client, S.Store, Keyring);
    EXPECT_EQ(Client.Proxy, "127.0.0.1");
    EXPECT_EQ(Client.ProxyPort, QString::number(Proxy.Port()));
    EXPECT_EQ(Client.ProxyUsername, "ann");
    EXPECT_EQ(Client.ProxyPassword, "old secret");

    auto dialog = Dialog(Keyring);
    EXPECT_EQ(dialog->edProxyPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->edProxyPassword->text(), "old secret");
    // OK moves the password into the keyring, blanks the stored value and leaves no copy in the
    // store's files, all without a message.
    AnswerWith(dialog->btOK);
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_TRUE(Told.isEmpty());
    EXPECT_EQ(Keyring.Read(kProxyPasswordKey), "old secret");
    EXPECT_EQ(S.Store.ReadString(kProxyPassValue, "?"), "");
    EXPECT_EQ(StoreBytes().find("old secret"), std::string::npos);

    // A new client loads the settings afresh and fetches through the proxy, sending Basic proxy
    // authorization built from ann and the keyring password.
    THttpClient fresh;
    fresh.RcvdStream = &Rcvd;
    LoadProxySettings(fresh, S.Store, Keyring);
    EXPECT_EQ(fresh.ProxyPassword, "old secret");
    fresh.URL = QStringLiteral("http://veltora.invalid/version.txt");
    fresh.Get();
    EXPECT_EQ(Rcvd.data(), "7.0");
    EXPECT_TRUE(Proxy.LastRequest.startsWith("GET http://veltora.invalid/version.txt HTTP/1.1\r\n"));
    EXPECT_TRUE(Proxy.LastRequest.contains("Proxy-Authorization: Basic " + QByteArray("ann:old secret").toBase64()));

    // A wrong password does not get through.
    Keyring.Write(kProxyPasswordKey, "wrong");
    // With a wrong password in the keyring the proxy refuses and Get throws.
    LoadProxySettings(fresh, S.Store, Keyring);
    fresh.URL = QStringLiteral("http://veltora.invalid/version.txt");
    EXPECT_THROW(fresh.Get(), EHttpException);
}

// The lobby window opened offline asks the web site for the lobby server
// through the proxy as stored now, not as the program started with.
TEST_F(ProxySettings, LobbyOpenedOfflineAsksForItsServerThroughTheStoredProxy)
{
    TOnline online(*this);
    TRegistryVeltora& store = online.Store();
    store.WriteValue(kWebSiteValue, std::string("http://veltora.invalid/"));
    store.WriteValue(kProxyServerValue, std::string("127.0.0.1"));
    store.WriteValue(kProxyPortValue, std::to_string(Proxy.Port()));
    store.WriteValue(kProxyUserValue, std::string("ann"));
    Keyring.Write(kProxyPasswordKey, "old secret");
    // The lobby's server and port come from the key=value lines of gameserver.txt.
    Proxy.Pages["/lobby/gameserver.txt"] = {200, "server=lobby.test\nport=5333\n"};

    // The proxy settings were written after the program started, so a request through the proxy
    // shows they are read at login time.
    const QString chat = online.LoginOnce();
    EXPECT_TRUE(Proxy.LastRequest.startsWith("GET http://veltora.invalid/lobby/gameserver.txt HTTP/1.1\r\n"))
        << Proxy.LastRequest.toStdString() << chat.toStdString();
    EXPECT_TRUE(Proxy.LastRequest.contains("Proxy-Authorization: Basic " + QByteArray("ann:old secret").toBase64()));
    EXPECT_EQ(online.Lobby->Lobby.Server, "lobby.test");
    EXPECT_EQ(online.Lobby->Lobby.Port, 5333);
}

// A web site that cannot be reached is a failed connection; one that answers
// without end, with an error or broken is said to; a site that answers with an
// empty file has no lobby to name.
TEST_F(ProxySettings, AnUnreachableWebSiteIsAFailedConnection)
{
    // Listening on port 0 picks a free port; closing it leaves an address where connections are
    // refused.
    QTcpServer closed; // a port that nobody listens on any more
    closed.listen(QHostAddress::LocalHost, 0);
    const std::string closedSite = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/";
    closed.close();
    TLocalHttpServer site;
    const std::string liveSite = site.Url("/").toStdString();
    struct TCase {
        const char* Name;
        std::string WebSite;
        TLocalHttpServer::TPage Page;
        const char* Line;
    };
    // Each failure shows as one line in the lobby chat and leaves the lobby offline; the endless
    // page is cut off as too long, and the reset page drops the connection partway through an
    // answer that has no length.
    const TCase cases[] = {
        {"unreachable", closedSite, {}, "Could not establish a connection."},
        {"endless", liveSite, {200, {}, TLocalHttpServer::Endless}, "The answer from 127.0.0.1 is too long."},
        {"missing file", liveSite, {404, "<html/>"}, "127.0.0.1 answered with the error 404."},
        {"reset without a length", liveSite, {200, "HTTP/1.0 200 OK\r\n\r\nserver=good.exa", TLocalHttpServer::Reset},
         "The connection to 127.0.0.1 broke before the answer was complete."},
        {"empty file", liveSite, {200, ""}, "Sorry, cannot find gameserver data."},
    };
    // One program serves all the cases; only the stored web site and the page change.
    TOnline online(*this);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        online.Store().WriteValue(kWebSiteValue, c.WebSite);
        site.Pages["/lobby/gameserver.txt"] = c.Page;
        EXPECT_EQ(online.LoginOnce(), c.Line);
        EXPECT_EQ(online.Lobby->Lobby.State, lsOffline);
    }
}

// An install without the online module plays offline: the lobby window says
// that online play is not installed, also for a server known from before, and
// the upgrade check knows no version.
TEST_F(ProxySettings, WithoutTheOnlineModuleOnlineStepsFailPlainly)
{
    // Removes the online entries for this test and puts the linked ones back when it leaves scope,
    // even if an assertion ends the test early.
    struct TMissingModule {
        TMissingModule() { UseOnlineEntries(nullptr); }
        ~TMissingModule() { UseOnlineEntries(&LinkedOnlineEntries()); }
    } missing;
    TLocalHttpServer site;
    site.Pages["/lobby/gameserver.txt"] = {200, "server=127.0.0.1\nport=5222\n"};
    site.Pages["/version.txt"] = {200, "99.0"};

    // false keeps the program's own lobby client, which needs the online module.
    TOnline online(*this, false);
    online.Store().WriteValue(kWebSiteValue, site.Url("/").toStdString());
    EXPECT_EQ(online.LoginOnce(), "Online play is not installed.");
    // A server and password known from before still do not lead to a login.
    online.Store().WriteValue("Network\\Server", std::string("127.0.0.1"));
    online.Store().WriteValue("Network\\Port", 5222);
    Keyring.Write(LobbyPasswordKey("127.0.0.1", "Ann"), "secret");
    EXPECT_EQ(online.LoginOnce(), "Online play is not installed.");
    EXPECT_EQ(online.Lobby->Lobby.State, lsOffline);
    // No request reached the site, so the lobby never asked for its server.
    EXPECT_TRUE(site.Requests.isEmpty());

    // Without the module the upgrade check knows no version and offers no download.
    TfmCheckUpgrade dialog(Client, site.Url("/"));
    EXPECT_EQ(dialog.lbLatest->text(), "The latest version is unknown");
    EXPECT_FALSE(dialog.bnDownload->isEnabled());
}

// A proxy password that cannot be remembered is reported with the reason: no
// keyring service, or no online play at all.
TEST_F(ProxySettings, AProxyPasswordNotRememberedSaysWhy)
{
    struct TCase {
        const char* Name;
        const TOnlineEntries* Online;
        QString Told;
    };
    const TCase cases[] = {
        {"no keyring service", &LinkedOnlineEntries(),
         "No keyring service is running, so the proxy password is kept only until Veltora closes and will not be "
         "remembered."},
        {"no online module", nullptr,
         "Online play is not installed. The proxy password is kept only until Veltora closes and will not be "
         "remembered."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Set for each case and put back after the loop, so later tests get the linked entries.
        UseOnlineEntries(c.Online);
        TRunPasswordStore runOnly;
        Told.clear();
        auto dialog = Dialog(runOnly);
        dialog->edProxyPassword->setText("secret");
        // OK with a password set informs exactly once, giving the reason that fits the case.
        dialog->btOKClick();
        EXPECT_EQ(Told, QStringList{c.Told});
    }
    UseOnlineEntries(&LinkedOnlineEntries());
}

// Escape and Close act at once while Log in waits for the web site: the key or
// click comes as the window system brings it, and the request ends with the window.
TEST_F(ProxySettings, EscapeAndCloseActWhileTheWebSiteIsAsked)
{
    TLocalHttpServer site;
    // Silent never answers, so Log in would wait until the deadline.
    site.Pages["/lobby/gameserver.txt"] = {200, {}, TLocalHttpServer::Silent};
    TOnline online(*this);
    online.Store().WriteValue(kWebSiteValue, site.Url("/").toStdString());
    const std::chrono::seconds deadline{60};
    // A 60-second deadline makes a window that waits for it stand out in the elapsed time.
    online.Data->HttpClient->Deadline = deadline;
    struct TCase {
        const char* Name;
        std::function<void(TfmLobbyKR&)> Act;
    };
    const TCase cases[] = {
        {"Escape",
         [](TfmLobbyKR& w) {
             // Sent through the window system's queue like real input, not straight to a widget.
             for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                 QWindowSystemInterface::handleKeyEvent(w.windowHandle(), type, Qt::Key_Escape, Qt::NoModifier);
         }},
        {"Close",
         [](TfmLobbyKR& w) {
             // The button's centre in window coordinates and on the screen, used for both the
             // press and the release.
             const QPointF at = w.btClose->mapTo(&w, w.btClose->rect().center());
             const QPointF global = w.mapToGlobal(at);
             QWindowSystemInterface::handleMouseEvent(w.windowHandle(), at, global, Qt::LeftButton, Qt::LeftButton,
                                                      QEvent::MouseButtonPress);
             QWindowSystemInterface::handleMouseEvent(w.windowHandle(), at, global, Qt::NoButton, Qt::LeftButton,
                                                      QEvent::MouseButtonRelease);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Requests seen before this case; the player acts only after a new one arrives.
        const qsizetype asked = site.Requests.size();
        online.Lobby->BeforeShow = [&](TfmLobbyKR& w) {
            // Once the site has the request, the player acts.
            auto* watch = new QTimer(&w);
            QObject::connect(watch, &QTimer::timeout, &w, [&, watch] {
                if (site.Requests.size() == asked)
                    return;
                watch->stop();
                c.Act(w);
            });
            watch->start(10);
            // Log in is clicked once the window's event loop is running.
            QTimer::singleShot(0, &w, [&w] { w.btLogin->click(); });
        };
        QElapsedTimer clock;
        clock.start();
        online.Lobby->OpenLobby(false);
        // Closing well before 60 seconds shows the window did not wait for the request to end.
        EXPECT_LT(clock.elapsed(), std::chrono::milliseconds(deadline).count()) << "the window waited for the deadline";
        EXPECT_GT(site.Requests.size(), asked);
        EXPECT_FALSE(online.Data->HttpClient->Busy());
        // The site's connection closing within 5 s shows the request was dropped, not left
        // running.
        EXPECT_TRUE(QTest::qWaitFor([&] { return site.OpenConnections == 0; }, 5000)) << "the request goes on";
        EXPECT_EQ(online.Lobby->Lobby.State, lsOffline);
    }
}

TEST_F(ProxySettings, TypedValuesAreStoredAndThePasswordNeverInClear)
{
    TRunPasswordStore runOnly(false); // no keyring service
    auto dialog = Dialog(runOnly);
    EXPECT_TRUE(dialog->edProxyServer->text().isEmpty());
    // Spaces around the server address are trimmed before it is stored.
    dialog->edProxyServer->setText(" 127.0.0.1 ");
    dialog->edProxyPort->setText(QString::number(Proxy.Port()));
    dialog->edProxyUser->setText("ann");
    dialog->edProxyPassword->setText("typed s3cret");
    // Without a keyring service the dialog still accepts, tells once that the password will not be
    // remembered, and keeps it only in the run-time store.
    dialog->btOKClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(Told.size(), 1);
    EXPECT_TRUE(Told[0].contains("will not be remembered"));
    EXPECT_EQ(S.Store.ReadString(kProxyServerValue, ""), "127.0.0.1");
    EXPECT_EQ(runOnly.Read(kProxyPasswordKey), "typed s3cret");
    EXPECT_EQ(StoreBytes().find("typed s3cret"), std::string::npos);

    // An emptied password leaves the keyring.
    auto again = Dialog(runOnly);
    EXPECT_EQ(again->edProxyPassword->text(), "typed s3cret");
    // Emptying the field and pressing OK removes the password from the store.
    again->edProxyPassword->clear();
    again->btOKClick();
    EXPECT_TRUE(runOnly.Read(kProxyPasswordKey).isEmpty());

    // No proxy address: the client connects directly.
    S.Store.WriteValue(kProxyServerValue, std::string());
    // An empty proxy address leaves the client's Proxy empty.
    LoadProxySettings(Client, S.Store, runOnly);
    EXPECT_TRUE(Client.Proxy.isEmpty());
}

TEST_F(ProxySettings, LobbyWebSiteAndAuthorityAreCheckedBeforeAnythingIsKept)
{
    // An existing CA file for the accepted case; a missing path or a folder is refused.
    S.Folder.WriteFile("ca.pem", "-----BEGIN CERTIFICATE-----\n");
    struct TCase {
        const char* WebSite;
        std::string CaFile;
        bool Kept;
    };
    // Only an http address with a host, or an empty one, passes; an ftp scheme, a missing scheme
    // or a missing host is refused, and so is a CA path that is missing or is a folder.
    const TCase cases[] = {
        {"ftp://lobby.example/", "", false},
        {"lobby.example", "", false},
        {"http://", "", false},
        {"http://127.0.0.1:5280", S.Folder / "missing.pem", false},
        {"http://127.0.0.1:5280", S.Folder.Path(), false},
        {"http://127.0.0.1:5280", S.Folder / "ca.pem", true},
        {"", "", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.WebSite) + " " + c.CaFile);
        // The earlier web site and an edited proxy user show whether a refused OK kept anything.
        S.Store.WriteValue(kWebSiteValue, std::string("http://before.example/"));
        Told.clear();
        auto dialog = Dialog(Keyring);
        dialog->edProxyUser->setText("changed");
        dialog->edWebSite->setText(c.WebSite);
        dialog->edCaFile->setText(QString::fromStdString(c.CaFile));
        dialog->btOKClick();
        // A refusal leaves the dialog unaccepted with a message and stores neither the user, the
        // web site nor the CA file.
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.Kept);
        EXPECT_EQ(Told.isEmpty(), c.Kept);
        EXPECT_EQ(S.Store.ReadString(kProxyUserValue, ""), c.Kept ? "changed" : "");
        EXPECT_EQ(S.Store.ReadString(kWebSiteValue, ""), c.Kept ? c.WebSite : "http://before.example/");
        EXPECT_EQ(LobbyCaFile(S.Store), c.Kept ? c.CaFile : "");
    }
}

} // namespace

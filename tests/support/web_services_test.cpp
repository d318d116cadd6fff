/*
 * Tests the conversion of chat text between typed, sent and shown forms, the font settings kept in
 * the store, and the parsing and fetching of the lobby server file and the latest version file.
 * WebServicesTest runs a local HTTP server whose Pages map gives each path a status, a body and a
 * sending mode, and points the client's received stream at a QBuffer. Each fetch must leave that
 * buffer empty, and after a failure the client must no longer be busy.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include "support/font_settings.h"
#include "support/http_client.h"
#include "support/text8.h"
#include "support/web_services.h"
#include "storage/registry_veltora.h"
#include "support/local_http_server.h"
#include "temp_folder.h"

namespace {

TEST(Text8, DisplayAndSendingUseOneCharacterSet)
{
    // Each case gives the typed text, the bytes sent and what DisplayText makes of those bytes.
    struct TCase {
        const char* Name;
        QString Typed;
        QByteArray Sent;
        QString Shown; // the sent bytes as the partner sees them
    };
    // Characters up to 250 go out as single Latin-1 bytes; those from 251, every control character
    // (tab, newline, DEL, U+0085) and anything outside Latin-1 become one '_' each, so "5 € 中 😀."
    // is sent as "5 _ _ _.".
    const TCase cases[] = {
        {"ascii", "Hello, partner!", "Hello, partner!", "Hello, partner!"},
        {"accents up to 250", QString::fromUtf8("Stra\u00dfe \u00e9t\u00e9 \u00c0 \u00fa"),
         "Stra\xdf" "e \xe9t\xe9 \xc0 \xfa", QString::fromUtf8("Stra\u00dfe \u00e9t\u00e9 \u00c0 \u00fa")},
        {"above 250", QString::fromUtf8("\u00fb\u00fc\u00fd\u00fe\u00ff!"), "_____!", "_____!"},
        {"control characters", QString::fromUtf8("a\tb\nc\x7f" "d\u0085e"), "a_b_c_d_e", "a_b_c_d_e"},
        {"outside the set", QString::fromUtf8("5 \u20ac \u4e2d \U0001F600."), "5 _ _ _.", "5 _ _ _."},
        {"markup stays text", "<b>bold</b> &amp;", "<b>bold</b> &amp;", "<b>bold</b> &amp;"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray sent = SendableText(c.Typed);
        EXPECT_EQ(sent, c.Sent);
        EXPECT_EQ(DisplayText(sent), c.Shown);
    }
    // Bytes from another program: controls never break a line.
    EXPECT_EQ(DisplayText(QByteArray("x\r\ny\0z\x9b\xff", 8)), QString::fromUtf8("x__y_z_\u00ff"));
}

TEST(FontSettings, RoundTripAndDefaults)
{
    TTempFolder folder;
    TRegistryVeltora store(TStoreFiles{folder / "user.db", folder / "machine.db"});
    store.Key = kVeltoraKey;

    // A fresh store gives black, 8 points, the system's general font and no styles.
    const TFontSetting fresh = LoadFont(store, "Chat");
    EXPECT_EQ(fresh.Color, QColor(Qt::black));
    EXPECT_EQ(fresh.Font.pointSize(), 8);
    EXPECT_EQ(fresh.Font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_FALSE(fresh.Font.bold() || fresh.Font.italic() || fresh.Font.underline() || fresh.Font.strikeOut());

    TFontSetting chosen;
    chosen.Font = QFont(QStringLiteral("DejaVu Sans Mono"), 13);
    chosen.Font.setFixedPitch(true);
    chosen.Font.setBold(true);
    chosen.Font.setStrikeOut(true);
    chosen.Color = QColor(0x12, 0x34, 0x56);
    SaveFont(store, "Chat", chosen);
    // The colour is stored with red in the low byte: 0x12, 0x34, 0x56 read as 0x563412.
    EXPECT_EQ(store.ReadInteger("Chat\\Font.Color", -1), 0x563412);
    // A fixed-pitch font is stored with pitch 2.
    EXPECT_EQ(store.ReadInteger("Chat\\Font.Pitch", -1), 2);
    // The height is stored as the negative pixel size of the font.
    EXPECT_EQ(store.ReadInteger("Chat\\Font.Height", 0), -QFontInfo(chosen.Font).pixelSize());

    const TFontSetting back = LoadFont(store, "Chat");
    EXPECT_EQ(back.Color, chosen.Color);
    EXPECT_EQ(back.Font.family(), chosen.Font.family());
    EXPECT_EQ(back.Font.pointSize(), 13);
    EXPECT_TRUE(back.Font.fixedPitch());
    EXPECT_TRUE(back.Font.bold());
    EXPECT_FALSE(back.Font.italic());
    EXPECT_FALSE(back.Font.underline());
    EXPECT_TRUE(back.Font.strikeOut());
    // The other prefix keeps its defaults.
    EXPECT_EQ(LoadFont(store, "Lobby").Font.pointSize(), 8);

    // Values out of range fall back: a size of 0 leaves the height to decide, a
    // colour that is a system colour number reads as black.
    store.WriteValue("Lobby\\Font.Size", std::int32_t(0));
    store.WriteValue("Lobby\\Font.Height", std::int32_t(-20));
    store.WriteValue("Lobby\\Font.Color", std::int32_t(0x80000008));
    const TFontSetting odd = LoadFont(store, "Lobby");
    EXPECT_EQ(odd.Font.pixelSize(), 20);
    EXPECT_EQ(odd.Color, QColor(Qt::black));
    // A size of 5000 is out of range, so the default 8 points comes back.
    store.WriteValue("Lobby\\Font.Size", std::int32_t(5000));
    store.WriteValue("Lobby\\Font.Height", std::int32_t(-5000));
    EXPECT_EQ(LoadFont(store, "Lobby").Font.pointSize(), 8);
}

TEST(GameServerFile, ServerAndPort)
{
    struct TCase {
        QByteArray Body;
        QByteArray Server;
        int Port;
    };
    // Keys are trimmed and case-insensitive; a port that is missing, non-numeric or out of range
    // gives 4444; other lines are skipped; the first server line wins; with no server line the
    // server is empty.
    const TCase cases[] = {
        {"server=lobby.example\r\nport=5222\r\n", "lobby.example", 5222},
        {"server=lobby.example\n", "lobby.example", 4444},
        {"Server = lobby.example \nPORT=abc\n", "lobby.example", 4444},
        {"port=70000\nserver=x\n", "x", 4444},
        {"port=-1\nserver=x\n", "x", 4444},
        {"# comment\nname=Veltora\nport=6000\n", "", 6000},
        {"server=first\nserver=second\n", "first", 4444},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body.toStdString());
        const TLobbyAddress a = ParseGameServerFile(c.Body);
        EXPECT_EQ(a.Server, c.Server);
        EXPECT_EQ(a.Port, c.Port);
    }
}

TEST(LatestVersion, ComparedAsText)
{
    struct TCase {
        QByteArray Body;
        QString Latest;
        bool Offered; // against "5.0.0"
    };
    // Only the first line counts: an empty first line, or one that is not a version, gives
    // "unknown".
    const TCase cases[] = {
        {"5.0.0\r\nrelease notes\r\n", "5.0.0", false},
        {"5.0.1\n", "5.0.1", true},
        {"4.9.9", "4.9.9", true}, // an older version is offered too
        {"", "unknown", false},
        {"\r\n5.1\r\n", "unknown", false},
        {"<!DOCTYPE html><html>", "unknown", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body.toStdString());
        EXPECT_EQ(LatestVersionOf(c.Body), c.Latest);
        // Any known version that differs as text from 5.0.0 is offered, an older one included;
        // "unknown" never is.
        EXPECT_EQ(UpgradeOffered(QStringLiteral("5.0.0"), LatestVersionOf(c.Body)), c.Offered);
    }
}

class WebServicesTest : public ::testing::Test {
protected:
    TLocalHttpServer Site;
    QBuffer Rcvd;
    THttpClient Client;
    void SetUp() override
    {
        // Port 0 would mean there is no server to fetch from.
        ASSERT_NE(Site.Port(), 0);
        Rcvd.open(QIODevice::ReadWrite);
        // The client writes what it receives into Rcvd, which the tests read afterwards.
        Client.RcvdStream = &Rcvd;
    }
};

TEST_F(WebServicesTest, ServerAddressFromTheWebSite)
{
    // The space in the site's path is requested as %20, with lobby/gameserver.txt below it.
    const QString site = Site.Url("/my site/");
    Site.Pages["/my%20site/lobby/gameserver.txt"] = {200, "server=127.0.0.1\r\n"};
    // Bytes left over from before, to show that the fetch clears the buffer.
    Rcvd.write("left over");
    TLobbyAddress address;
    ASSERT_TRUE(FetchServerAddress(Client, site, address));
    EXPECT_EQ(address.Server, "127.0.0.1");
    // No port line, so the default 4444.
    EXPECT_EQ(address.Port, 4444);
    EXPECT_TRUE(Rcvd.data().isEmpty());

    // An empty file: no address.
    Site.Pages["/my%20site/lobby/gameserver.txt"] = {200, ""};
    // An empty file returns false and resets the address to an empty server and port 0.
    EXPECT_FALSE(FetchServerAddress(Client, site, address));
    EXPECT_TRUE(address.Server.isEmpty());
    EXPECT_EQ(address.Port, 0);

    // A missing file is a failed request.
    Site.Pages.clear();
    // A path the server does not know throws rather than returning false.
    EXPECT_THROW(FetchServerAddress(Client, site, address), EHttpException);
    EXPECT_FALSE(Client.Busy());
}

TEST_F(WebServicesTest, LatestVersionFromTheWebSite)
{
    Site.Pages["/version.txt"] = {200, "5.2.0\r\n"};
    EXPECT_EQ(FetchLatestVersion(Client, Site.Url("/")), "5.2.0");
    Site.Pages["/version.txt"] = {500, "5.3.0"};
    // A 500 status gives "unknown", and the body's version is ignored.
    EXPECT_EQ(FetchLatestVersion(Client, Site.Url("/")), "unknown");
    EXPECT_TRUE(Rcvd.data().isEmpty());
}

// A web answer without end fails both services within the client's bounds.
TEST_F(WebServicesTest, EndlessAnswersFailTheServices)
{
    // The 300 ms deadline bounds both slow pages below.
    Client.Deadline = std::chrono::milliseconds(300);
    Site.Pages["/lobby/gameserver.txt"] = {200, {}, TLocalHttpServer::Endless};
    Site.Pages["/version.txt"] = {200, {}, TLocalHttpServer::Dripping};
    TLobbyAddress address;
    // The same deadline makes the address fetch throw, while the version fetch gives "unknown".
    EXPECT_THROW(FetchServerAddress(Client, Site.Url("/"), address), EHttpException);
    EXPECT_EQ(FetchLatestVersion(Client, Site.Url("/")), "unknown");
    EXPECT_TRUE(Rcvd.data().isEmpty());
    EXPECT_FALSE(Client.Busy());
}

} // namespace

/*
 * Fetches two plain text files from the program's web site and turns them into values: the lobby
 * server's address and the latest version. GetPage does each synchronous GET through the client's
 * receive stream, borrowing the caller's buffer or a local one and leaving the stream pointer and
 * contents as it found them, even when Get throws. ParseGameServerFile and LatestVersionOf only
 * read bytes, so they work without a network. FetchServerAddress lets EHttpException through,
 * while FetchLatestVersion turns it into "unknown". LoadProxySettings copies stored proxy values
 * into the client before any request.
 */
#include "support/web_services.h"

#include <QBuffer>
#include <QList>

#include "support/general_helpers.h"
#include "support/http_client.h"
#include "support/password_store.h"
#include "storage/network_settings.h"

namespace {
// The longest version text shown; anything longer is cut.
constexpr int kMaxVersionLength = 64;

// Splitting on '\n' and dropping one trailing '\r' accepts both LF and CRLF files: "a\r\nb\n"
// gives "a", "b" and a final empty line, which every caller skips or ignores.
QList<QByteArray> Lines(const QByteArray& body)
{
    QList<QByteArray> lines = body.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}
} // namespace

QByteArray GetPage(THttpClient& client, const QString& url)
{
    // A stream already set on the client is reused. Otherwise the local buffer is lent for this
    // call only, and the restore steps below put the null pointer back before the buffer goes out
    // of scope.
    QBuffer own;
    QBuffer* stream = client.RcvdStream ? client.RcvdStream : &own;
    QBuffer* kept = client.RcvdStream;
    client.RcvdStream = stream;
    // Closing, clearing and reopening in ReadWrite mode makes Get write from position 0 into an
    // empty buffer, so no bytes from an earlier reply remain in front of the new ones.
    auto empty = [stream] {
        if (stream->isOpen())
            stream->close();
        stream->setData(QByteArray());
        stream->open(QIODevice::ReadWrite);
    };
    empty();
    client.URL = EncodeSpaces(url);
    try {
        client.Get();
    } catch (...) {
        client.RcvdStream = kept;
        empty();
        throw;
    }
    // The body is copied out before empty() clears the buffer.
    QByteArray body = stream->data();
    client.RcvdStream = kept;
    empty();
    return body;
}

// Only the first "server" and the first "port" line count. A port line that is present but invalid
// still counts, so "port=abc" followed by "port=5000" keeps 4444. Names are trimmed and
// lowercased. Values are only trimmed, and since the split is at the first '=', a value may itself
// contain '='.
TLobbyAddress ParseGameServerFile(const QByteArray& body)
{
    TLobbyAddress address;
    address.Port = kDefaultLobbyPort;
    bool serverSeen = false;
    bool portSeen = false;
    for (const QByteArray& line : Lines(body)) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray name = line.left(eq).trimmed().toLower();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (name == "server" && !serverSeen) {
            address.Server = value;
            serverSeen = true;
        } else if (name == "port" && !portSeen) {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (ok && port > 0 && port <= 65535)
                address.Port = port;
            portSeen = true;
        }
    }
    return address;
}

bool FetchServerAddress(THttpClient& client, const QString& webSite, TLobbyAddress& address)
{
    const QByteArray body = GetPage(client, webSite + QStringLiteral("lobby/gameserver.txt"));
    // An empty reply resets the address to a default TLobbyAddress (no server, port 0) rather than
    // returning the parsed default port.
    if (body.isEmpty()) {
        address = TLobbyAddress();
        return false;
    }
    address = ParseGameServerFile(body);
    return true;
}

QString LatestVersionOf(const QByteArray& body)
{
    // An empty body still yields one empty line, so value(0) is "" and the result is "unknown". A
    // long first line keeps its first 64 characters after trimming.
    const QString latest = QString::fromUtf8(Lines(body).value(0)).trimmed().left(kMaxVersionLength);
    if (latest.isEmpty() || latest.startsWith(QLatin1Char('<')))
        return QString::fromLatin1(kUnknownVersion);
    return latest;
}

QString FetchLatestVersion(THttpClient& client, const QString& webSite)
{
    try {
        return LatestVersionOf(GetPage(client, webSite + QStringLiteral("version.txt")));
    } catch (const EHttpException&) {
        return QString::fromLatin1(kUnknownVersion);
    }
}

bool UpgradeOffered(const QString& current, const QString& latest)
{
    return latest != QLatin1String(kUnknownVersion) && latest != current;
}

void LoadProxySettings(THttpClient& client, ISettingsReader& settings, IPasswordStore& passwords)
{
    // The address and port are trimmed, but the user name is read as it is stored. An empty port
    // becomes "80".
    auto read = [&settings](const char* value) { return QString::fromStdString(settings.ReadString(value, "")).trimmed(); };
    client.Proxy = read(kProxyServerValue);
    client.ProxyPort = read(kProxyPortValue);
    if (client.ProxyPort.isEmpty())
        client.ProxyPort = QStringLiteral("80");
    client.ProxyUsername = QString::fromStdString(settings.ReadString(kProxyUserValue, ""));
    // The keyring comes first. The settings value is read only when the keyring gives an empty
    // password.
    client.ProxyPassword = passwords.Read(QString::fromLatin1(kProxyPasswordKey));
    if (client.ProxyPassword.isEmpty())
        client.ProxyPassword = QString::fromStdString(settings.ReadString(kProxyPassValue, ""));
}

// What the program asks its web site over HTTP: the lobby server's address
// ("lobby/gameserver.txt") and the latest version ("version.txt"). Replies are
// untrusted text: read, checked and never shown as anything but plain text.
#pragma once

#include <QByteArray>
#include <QString>

#include "engine/services.h"

class IPasswordStore;
class THttpClient;

// The stored proxy settings into the client: address, port and user from the
// settings, the password from the keyring (or, until the proxy dialog's next OK, a
// password that an older version kept in the settings). No address: no proxy.
void LoadProxySettings(THttpClient& client, ISettingsReader& settings, IPasswordStore& passwords);

inline constexpr int kDefaultLobbyPort = 4444;

struct TLobbyAddress {
    QByteArray Server;
    int Port = 0;
};

// The address in a "gameserver.txt": the values of the lines "server" and "port"
// (name=value, names in any case); a port that is missing, no number or out of
// range gives kDefaultLobbyPort.
TLobbyAddress ParseGameServerFile(const QByteArray& body);

// Asks the web site (an address with a trailing slash) for the lobby server's
// address. False with an empty address when the reply is empty; raises
// EHttpException when the request fails.
bool FetchServerAddress(THttpClient& client, const QString& webSite, TLobbyAddress& address);

inline constexpr const char* kUnknownVersion = "unknown";

// The latest version named by a "version.txt": its first line; "unknown" when that
// is empty or the site answered with a web page (a "<" first).
QString LatestVersionOf(const QByteArray& body);
// Asks the web site for the latest version; "unknown" when the request fails.
QString FetchLatestVersion(THttpClient& client, const QString& webSite);
// A download is offered for any other known version, older ones too.
bool UpgradeOffered(const QString& current, const QString& latest);

// The page of the web site that offers the program for download.
inline constexpr const char* kDownloadPage = "download.html";

// One synchronous GET of the web site's page: the reply body. The client's receive
// stream is emptied before and after. Raises EHttpException when the request fails.
QByteArray GetPage(THttpClient& client, const QString& url);

// The online code (the lobby client, the HTTP transport, the keyring) lives in
// a module, libveltora_online.so, that the program loads at the first online
// step, so that its libraries (XMPP, TLS, Qt's network, the keyring) stay out
// of the start-up. Only plain interfaces and Qt value types cross into it.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class IHttpTransport;
class IPasswordStore;

namespace lobby {
class ILobbyConnection;
struct LobbyClientOptions;
}  // namespace lobby

// What the module makes; each call hands over a new object (delete through
// the interface).
struct TOnlineEntries {
    IHttpTransport* (*CreateHttpTransport)();
    // The desktop keyring.
    IPasswordStore* (*CreatePasswordStore)();
    // The real lobby client; its events go to events, queued on the calling
    // thread as ILobbyClient::lobbyEvent is.
    lobby::ILobbyConnection* (*CreateLobbyConnection)(const lobby::LobbyClientOptions& options,
                                                      std::function<void(int code, const QByteArray& text)> events);
};

// The module's entries, loaded on the first call (through the program's run
// path); null when it cannot be loaded: one line on stderr says why.
const TOnlineEntries* OnlineModule();

// Empty when the module can be loaded; else what the lobby and the proxy dialog
// tell the player: online play is not installed, and why.
QString OnlineMissingText();

// Puts entries linked into the program in place of the module (tests); null
// behaves as a missing module.
void UseOnlineEntries(const TOnlineEntries* entries);

// The name of the module's one exported function, which returns its entries.
inline constexpr char kOnlineModuleEntry[] = "VeltoraOnlineEntries";

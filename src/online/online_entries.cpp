/*
 * Builds the online module's table of three factory functions: an HTTP transport, a keychain
 * password store and a lobby connection, each handed out as a new raw pointer that the caller then
 * owns. The table is a function-local static, built on the first call.
 */
#include "online/online_entries.h"

#include "net/lobby/gloox_lobby_client.h"
#include "support/keychain_password_store.h"
#include "support/qt_http_transport.h"

namespace {

IHttpTransport* CreateHttpTransport()
{
    return MakeQtHttpTransport().release();
}

IPasswordStore* CreatePasswordStore()
{
    return new TKeychainPasswordStore();
}

lobby::ILobbyConnection* CreateLobbyConnection(const lobby::LobbyClientOptions& options,
                                               std::function<void(int code, const QByteArray& text)> events)
{
    auto* client = new lobby::GlooxLobbyClient(options);
    // The lambda owns the callback and uses the client as its context object, so the connection
    // ends when the client is destroyed.
    QObject::connect(client, &lobby::ILobbyClient::lobbyEvent, client,
                     [events = std::move(events)](int code, const QByteArray& text) { events(code, text); });
    return client;
}

}  // namespace

const TOnlineEntries& LinkedOnlineEntries()
{
    static const TOnlineEntries entries{CreateHttpTransport, CreatePasswordStore, CreateLobbyConnection};
    return entries;
}

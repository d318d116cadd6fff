/*
 * Puts the program's lobby calls onto a connection made by the online module's
 * CreateLobbyConnection entry, and re-emits that connection's events as lobbyEvent through a
 * callback that captures this client. When the module or the entry is missing, connection_ stays
 * null: KR_Connect returns -1 and every other call does nothing. No event is made or held here.
 */
#include "net/lobby/module_lobby_client.h"

#include "support/online_module.h"

namespace lobby {

ModuleLobbyClient::ModuleLobbyClient(const LobbyClientOptions& options, QObject* parent) : ILobbyClient(parent)
{
    const TOnlineEntries* online = OnlineModule();
    // Leaving connection_ null here is what makes Loaded() return false.
    if (!online || !online->CreateLobbyConnection)
        return;
    // The real client queues its events already; they are passed on as they come.
    connection_.reset(online->CreateLobbyConnection(
        options, [this](int code, const QByteArray& text) { emit lobbyEvent(code, text); }));
}

// Defined here, not in the header, so destroying connection_ happens along with the rest of this
// client; that connection holds the callback that uses this.
ModuleLobbyClient::~ModuleLobbyClient() = default;

int ModuleLobbyClient::KR_Connect(const QByteArray& host, qint32 port)
{
    // -1 follows the interface's rule that a negative result means no connection.
    return connection_ ? connection_->KR_Connect(host, port) : -1;
}

void ModuleLobbyClient::KR_Login(const QByteArray& nickname, const QByteArray& password, const QByteArray& gameId)
{
    if (connection_)
        connection_->KR_Login(nickname, password, gameId);
}

void ModuleLobbyClient::KR_Register(const QByteArray& nickname, const QByteArray& password, const QByteArray& a1,
                                    const QByteArray& a2, const QByteArray& email, qint32 number,
                                    const QByteArray& a3, const QByteArray& a4, const QByteArray& a5,
                                    const QByteArray& a6, const QByteArray& a7, const QByteArray& gameId)
{
    if (connection_)
        connection_->KR_Register(nickname, password, a1, a2, email, number, a3, a4, a5, a6, a7, gameId);
}

void ModuleLobbyClient::KR_Disconnect()
{
    if (connection_)
        connection_->KR_Disconnect();
}

void ModuleLobbyClient::KR_GetMOTD()
{
    if (connection_)
        connection_->KR_GetMOTD();
}

void ModuleLobbyClient::KR_GetAllRooms(const QByteArray& gameId)
{
    if (connection_)
        connection_->KR_GetAllRooms(gameId);
}

void ModuleLobbyClient::KR_GetUserList(const QByteArray& room)
{
    if (connection_)
        connection_->KR_GetUserList(room);
}

void ModuleLobbyClient::KR_JoinRoom(const QByteArray& room)
{
    if (connection_)
        connection_->KR_JoinRoom(room);
}

void ModuleLobbyClient::KR_CreateRoom(const QByteArray& room, const QByteArray& kind)
{
    if (connection_)
        connection_->KR_CreateRoom(room, kind);
}

void ModuleLobbyClient::KR_PublicMessage(const QByteArray& line)
{
    if (connection_)
        connection_->KR_PublicMessage(line);
}

void ModuleLobbyClient::KR_PrivateGameCommand(const QByteArray& nickname, const QByteArray& text)
{
    if (connection_)
        connection_->KR_PrivateGameCommand(nickname, text);
}

// Forwarded like the eleven calls; without a connection it does nothing, as the interface's
// default does.
void ModuleLobbyClient::KeepPartnerCopy(const QByteArray& nickname)
{
    if (connection_)
        connection_->KeepPartnerCopy(nickname);
}

}  // namespace lobby

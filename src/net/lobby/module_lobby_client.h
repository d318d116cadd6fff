// The program's lobby client: the real one (GlooxLobbyClient) made by the
// online module, which is loaded when the first of these is made. Calls go
// through to it; its events come out of lobbyEvent. Without the module every
// KR_Connect fails and the other calls do nothing.
#pragma once

#include <memory>

#include "net/lobby/lobby_client.h"

namespace lobby {

class ModuleLobbyClient : public ILobbyClient {
    Q_OBJECT
public:
    explicit ModuleLobbyClient(const LobbyClientOptions& options = {}, QObject* parent = nullptr);
    ~ModuleLobbyClient() override;

    // False when the module could not be loaded.
    bool Loaded() const { return connection_ != nullptr; }

    int KR_Connect(const QByteArray& host, qint32 port) override;
    void KR_Login(const QByteArray& nickname, const QByteArray& password, const QByteArray& gameId) override;
    void KR_Register(const QByteArray& nickname, const QByteArray& password, const QByteArray& a1,
                     const QByteArray& a2, const QByteArray& email, qint32 number, const QByteArray& a3,
                     const QByteArray& a4, const QByteArray& a5, const QByteArray& a6, const QByteArray& a7,
                     const QByteArray& gameId) override;
    void KR_Disconnect() override;
    void KR_GetMOTD() override;
    void KR_GetAllRooms(const QByteArray& gameId) override;
    void KR_GetUserList(const QByteArray& room) override;
    void KR_JoinRoom(const QByteArray& room) override;
    void KR_CreateRoom(const QByteArray& room, const QByteArray& kind) override;
    void KR_PublicMessage(const QByteArray& line) override;
    void KR_PrivateGameCommand(const QByteArray& nickname, const QByteArray& text) override;
    void KeepPartnerCopy(const QByteArray& nickname) override;

private:
    std::unique_ptr<ILobbyConnection> connection_;
};

}  // namespace lobby

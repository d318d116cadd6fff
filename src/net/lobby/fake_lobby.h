// An in-memory lobby for the program's own tests: a server object that any
// number of FakeLobbyClient instances connect to. It produces the same events
// in the same order as the real client against a real server (see
// lobby_client.h), queued on the GUI thread.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QMap>

#include "net/lobby/lobby_client.h"

namespace lobby {

class FakeLobbyClient;

class FakeLobbyServer {
public:
    explicit FakeLobbyServer(QByteArray host = "lobby.test", qint32 port = 5222);
    ~FakeLobbyServer();
    FakeLobbyServer(const FakeLobbyServer&) = delete;
    FakeLobbyServer& operator=(const FakeLobbyServer&) = delete;

    void AddAccount(const QByteArray& nickname, const QByteArray& password);
    bool HasAccount(const QByteArray& nickname) const;
    void SetMotd(const QByteArray& text) { motd_ = text; }
    // Occupants a room takes (0: any number); a join past them is refused
    // as full (4072 "<room>\rfull").
    void SetRoomLimit(int occupants) { roomLimit_ = occupants; }
    // While unreachable, KR_Connect fails.
    void SetReachable(bool reachable) { reachable_ = reachable; }
    // The server goes away: every connected client gets 1991.
    void Shutdown();
    // The connection of the client logged in as nickname is lost.
    void Drop(const QByteArray& nickname);

    QByteArrayList RoomNames() const;
    QByteArrayList Occupants(const QByteArray& room) const;

private:
    friend class FakeLobbyClient;
    struct Account {
        QByteArray nickname;
        QByteArray password;
    };
    struct Room {
        QByteArray name;
        bool gameRoom = false;
        QByteArray owner;
        QByteArrayList members;  // folded; game rooms only
        QList<FakeLobbyClient*> occupants;
    };
    static QByteArray Fold(const QByteArray& nickname) { return nickname.toLower(); }
    FakeLobbyClient* LoggedIn(const QByteArray& nickname) const;
    void Leave(FakeLobbyClient* client, bool lost);
    void Disconnect(FakeLobbyClient* client);

    QByteArray host_;
    qint32 port_;
    QByteArray motd_;
    bool reachable_ = true;
    qsizetype roomLimit_ = 0;
    QMap<QByteArray, Account> accounts_;
    QList<FakeLobbyClient*> clients_;
    QMap<QByteArray, Room> rooms_;
};

class FakeLobbyClient : public ILobbyClient {
    Q_OBJECT
public:
    explicit FakeLobbyClient(FakeLobbyServer& server, QObject* parent = nullptr);
    ~FakeLobbyClient() override;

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
    // Recorded only: one account logs in once here.
    void KeepPartnerCopy(const QByteArray& nickname) override { calls_ << "KeepPartnerCopy " + nickname; }

    // Every call made, as "KR_Name arg1 arg2" with the arguments joined by blanks.
    const QByteArrayList& Calls() const { return calls_; }

private:
    friend class FakeLobbyServer;
    enum class Phase { Offline, Open, LoggedIn };
    void Post(int code, const QByteArray& text = {});
    void EndSession(bool report);
    void Enter(const QByteArray& room, int code);

    FakeLobbyServer* server_;
    Phase phase_ = Phase::Offline;
    int generation_ = 0;
    QByteArray nickname_;
    QByteArray gameId_;
    QByteArray room_;
    QByteArrayList calls_;
};

}  // namespace lobby

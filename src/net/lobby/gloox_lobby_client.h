// The real lobby client: XMPP through gloox, driven by the Qt event loop.
// The mapping of calls and events is in lobby_client.h.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QString>
#include <QTimer>

#include "net/lobby/lobby_client.h"

class QTcpSocket;

namespace gloox {
class JID;
class Message;
class Presence;
class Tag;
}  // namespace gloox

namespace lobby {

class TlsCredentials;

class GlooxLobbyClient : public ILobbyClient {
    Q_OBJECT
public:
    explicit GlooxLobbyClient(LobbyClientOptions options = {}, QObject* parent = nullptr);
    ~GlooxLobbyClient() override;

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

    // Text of the 1992 event when another login of the account ended ours.
    static constexpr char LoggedInElsewhere[] =
        "This user has logged in somewhere else, which ended this login.";

private:
    class Session;
    friend class Session;

    enum class Phase { Offline, Open, LoggingIn, Registering, LoggedIn };
    enum class JoinMode { Join, Create, CreateGame, DefaultLobby };
    enum class Request { JoinCheck, CreateCheck, RoomList, UserList, Configure, Members };
    struct PendingRequest {
        Request kind;
        std::string room;
        JoinMode mode = JoinMode::Join;
    };
    struct PendingJoin {
        std::string room;
        JoinMode mode;
        std::vector<std::string> occupants;
    };

    void Post(int code, const std::string& text = {});
    // A private command from one copy (login) of an account: see KeepPartnerCopy.
    void PostPrivateCommand(const std::string& account, const std::string& copy, const std::string& text);
    void EndSession(bool report, const std::string& error = {});
    void StartSession(bool registering);
    void Retire();
    int NewRequest(Request kind, const std::string& room, JoinMode mode = JoinMode::Join);

    gloox::JID RoomJid(const std::string& room) const;
    gloox::JID AccountJid(const std::string& nickname) const;
    bool NickBelongsTo(const std::string& nickname, const std::string& accountNode) const;
    void Join(const std::string& room, JoinMode mode);
    void LeaveRoom();
    void Configure(const std::string& room, JoinMode mode);
    void EmitMotd();

    // Session callbacks.
    bool OnTls(Session& s, int status);
    void OnConnect(Session& s);
    void OnDisconnect(Session& s, int error);
    void OnBindError(Session& s, int condition);
    void OnRegistrationResult(Session& s, int result);
    void OnMessage(const gloox::Message& msg);
    void OnPresence(const gloox::Presence& presence);
    // refusal: empty when the room is there, else as the second line of 4072.
    void OnDiscoInfo(int context, const std::string& refusal);
    void OnDiscoItems(int context, const std::vector<std::string>& names);
    void OnIqResult(int context, bool ok, int condition);

    LobbyClientOptions options_;
    Phase phase_ = Phase::Offline;
    int generation_ = 0;
    QString host_;
    quint16 port_ = 0;
    std::string domain_;
    std::string roomService_;
    QTcpSocket* preConnected_ = nullptr;
    std::shared_ptr<TlsCredentials> credentials_;
    std::unique_ptr<Session> session_;
    std::vector<std::unique_ptr<Session>> retired_;
    QTimer keepAlive_;
    QTimer loginTimer_;

    std::string nickname_;
    std::string password_;
    std::string gameId_;

    std::string motd_;
    bool motdReceived_ = false;
    bool motdWanted_ = false;

    std::string room_;                  // the room we are in
    std::vector<std::string> occupants_;
    std::unique_ptr<PendingJoin> joining_;
    // A room we made and are setting up: its 2074 (and the 2071s of those
    // who came meanwhile) follow the configuration.
    std::string configuring_;
    std::map<int, PendingRequest> requests_;
    // Account -> the copy whose private command was delivered last, and the
    // partner's account and copy we keep to.
    std::map<std::string, std::string> lastCopy_;
    std::string keptAccount_;
    std::string keptCopy_;
    int nextContext_ = 1;
};

}  // namespace lobby

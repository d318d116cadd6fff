/*
 * Simulates the lobby in memory. A FakeLobbyServer holds the accounts, the rooms and the connected
 * clients, and each FakeLobbyClient carries out the lobby calls against it, recording each call in
 * calls_. Every event reaches the client's listeners through Post, a queued call that is dropped
 * if the client's session ended in the meantime. A client must connect (Open) and then log in or
 * register (LoggedIn) before rooms, chat and private commands do anything; logging in puts it in
 * the game's lobby room. Nicknames are compared folded to lower case, and game rooms admit only
 * the players their names list.
 */
#include "net/lobby/fake_lobby.h"

#include <QMetaObject>
#include <QPointer>

#include "net/lobby/lobby_codec.h"

namespace lobby {
namespace {

// As the real server: a game room admits only the players its name holds.
bool NamedInGameRoom(const QByteArray& room, const QByteArray& nickname)
{
    // Any room that is not a game room admits everyone.
    if (!IsGameRoom(room.toStdString()))
        return true;
    for (const std::string& player : GameRoomPlayers(room.toStdString()))
        if (QByteArray::fromStdString(player).toLower() == nickname.toLower())
            return true;
    return false;
}

}  // namespace

FakeLobbyServer::FakeLobbyServer(QByteArray host, qint32 port) : host_(std::move(host)), port_(port) {}

FakeLobbyServer::~FakeLobbyServer()
{
    // Clients that outlive the server lose their pointer to it, so their later calls and their
    // destructors skip the server.
    for (FakeLobbyClient* client : clients_)
        client->server_ = nullptr;
}

void FakeLobbyServer::AddAccount(const QByteArray& nickname, const QByteArray& password)
{
    // The key is folded, so adding "Bob" after "bob" replaces the account.
    accounts_.insert(Fold(nickname), Account{nickname, password});
}

bool FakeLobbyServer::HasAccount(const QByteArray& nickname) const
{
    return accounts_.contains(Fold(nickname));
}

void FakeLobbyServer::Shutdown()
{
    // A copy is taken because Disconnect removes each client from clients_ while the loop runs.
    const QList<FakeLobbyClient*> clients = clients_;
    for (FakeLobbyClient* client : clients) {
        // Lost: the other occupants see kUserLeft followed by kUserGone, and then the client
        // itself gets kConnectionClosed.
        Leave(client, true);
        Disconnect(client);
        client->EndSession(true);
    }
    // Lobby rooms go too, so the next login creates its lobby room again.
    rooms_.clear();
}

void FakeLobbyServer::Drop(const QByteArray& nickname)
{
    // Only a logged-in client is found; a client that is merely connected is not dropped.
    if (FakeLobbyClient* client = LoggedIn(nickname)) {
        Leave(client, true);
        Disconnect(client);
        client->EndSession(true);
    }
}

QByteArrayList FakeLobbyServer::RoomNames() const
{
    QByteArrayList names;
    // QMap keeps its keys sorted, so the names come in byte order.
    for (const Room& room : rooms_)
        names << room.name;
    return names;
}

QByteArrayList FakeLobbyServer::Occupants(const QByteArray& room) const
{
    QByteArrayList names;
    if (auto it = rooms_.find(room); it != rooms_.end())
        for (const FakeLobbyClient* client : it->occupants)
            names << client->nickname_;
    return names;
}

FakeLobbyClient* FakeLobbyServer::LoggedIn(const QByteArray& nickname) const
{
    for (FakeLobbyClient* client : clients_)
        if (client->phase_ == FakeLobbyClient::Phase::LoggedIn && Fold(client->nickname_) == Fold(nickname))
            return client;
    return nullptr;
}

void FakeLobbyServer::Leave(FakeLobbyClient* client, bool lost)
{
    auto it = rooms_.find(client->room_);
    // The client forgets its room first, whether or not that room still exists on the server.
    client->room_.clear();
    if (it == rooms_.end())
        return;
    it->occupants.removeAll(client);
    for (FakeLobbyClient* other : it->occupants) {
        // The remaining occupants hear of the leave; a lost connection adds kUserGone after
        // kUserLeft.
        other->Post(kUserLeft, client->nickname_);
        if (lost)
            other->Post(kUserGone, client->nickname_);
    }
    // Game rooms live while someone is in them; lobby rooms stay.
    if (it->occupants.isEmpty() && it->gameRoom)
        rooms_.erase(it);
}

void FakeLobbyServer::Disconnect(FakeLobbyClient* client)
{
    // Only takes the client out of the connected list; its room and phase are left to the caller.
    clients_.removeAll(client);
}

FakeLobbyClient::FakeLobbyClient(FakeLobbyServer& server, QObject* parent) : ILobbyClient(parent), server_(&server) {}

FakeLobbyClient::~FakeLobbyClient()
{
    if (server_) {
        server_->Leave(this, true);
        server_->Disconnect(this);
    }
}

void FakeLobbyClient::Post(int code, const QByteArray& text)
{
    const int generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation, code, text] {
            // A session that ended after this post has incremented generation_, so its queued
            // events are dropped here.
            if (generation == generation_)
                emit lobbyEvent(code, text);
        },
        Qt::QueuedConnection);
}

void FakeLobbyClient::EndSession(bool report)
{
    const bool wasOnline = phase_ != Phase::Offline;
    phase_ = Phase::Offline;
    room_.clear();
    // Bumped before kConnectionClosed is posted, so that event is delivered while the ended
    // session's earlier ones are not.
    ++generation_;
    // Nothing is reported for a client that was already offline.
    if (report && wasOnline)
        Post(kConnectionClosed);
}

int FakeLobbyClient::KR_Connect(const QByteArray& host, qint32 port)
{
    calls_ << "KR_Connect " + host + " " + QByteArray::number(port);
    // Connecting again ends the current session quietly: the others hear only kUserLeft, and no
    // kConnectionClosed is posted.
    if (phase_ != Phase::Offline) {
        if (server_) {
            server_->Leave(this, false);
            server_->Disconnect(this);
        }
        EndSession(false);
    }
    // On failure the client stays Offline and -1 is returned; the host and port must match the
    // server's exactly.
    if (!server_ || !server_->reachable_ || host != server_->host_ || port != server_->port_)
        return -1;
    server_->clients_ << this;
    phase_ = Phase::Open;
    return 0;
}

void FakeLobbyClient::KR_Login(const QByteArray& nickname, const QByteArray& password, const QByteArray& gameId)
{
    calls_ << "KR_Login " + nickname + " " + gameId;  // the password is never recorded
    if (phase_ != Phase::Open || !server_)
        return;
    auto it = server_->accounts_.find(FakeLobbyServer::Fold(nickname));
    // An unknown account, a wrong password and an invalid nickname all get the same answer,
    // kNoSuchUser.
    if (it == server_->accounts_.end() || it->password != password || !IsValidNickname(nickname.toStdString())) {
        Post(kNoSuchUser, nickname);
        return;
    }
    // Checked against the other clients; this one is still Open, so it never finds itself.
    if (server_->LoggedIn(nickname)) {
        Post(kAlreadyLoggedIn, nickname);
        return;
    }
    // The nickname is kept as typed, which may differ in case from the registered spelling.
    nickname_ = nickname;
    gameId_ = gameId;
    phase_ = Phase::LoggedIn;
    Post(kLoginAccepted, nickname);
    // The events arrive as kLoginAccepted and then kJoinedRoom for "LOBBY-" plus the game id; that
    // room is created as a non-game room on the first login.
    const QByteArray lobby = "LOBBY-" + gameId;
    if (!server_->rooms_.contains(lobby))
        server_->rooms_.insert(lobby, FakeLobbyServer::Room{lobby, false, {}, {}, {}});
    Enter(lobby, kJoinedRoom);
}

void FakeLobbyClient::KR_Register(const QByteArray& nickname, const QByteArray& password, const QByteArray&,
                                  const QByteArray&, const QByteArray&, qint32, const QByteArray&,
                                  const QByteArray&, const QByteArray&, const QByteArray&, const QByteArray&,
                                  const QByteArray& gameId)
{
    calls_ << "KR_Register " + nickname + " " + gameId;
    if (phase_ != Phase::Open || !server_)
        return;
    if (nickname.size() > kMaxNicknameLength) {
        Post(kNameTooLong, nickname);
        return;
    }
    if (!IsValidNickname(nickname.toStdString())) {
        Post(kError, kNicknameRefused);
        return;
    }
    if (server_->HasAccount(nickname)) {
        Post(kNameTaken, nickname);
        return;
    }
    server_->AddAccount(nickname, password);
    KR_Login(nickname, password, gameId);
    // Removes the KR_Login entry the inner call recorded, so Calls() lists the registration once.
    calls_.removeLast();
}

void FakeLobbyClient::KR_Disconnect()
{
    calls_ << "KR_Disconnect";
    if (phase_ == Phase::Offline)
        return;
    if (server_) {
        // Not lost: the others get kUserLeft only, while this client gets kConnectionClosed.
        server_->Leave(this, false);
        server_->Disconnect(this);
    }
    EndSession(true);
}

void FakeLobbyClient::KR_GetMOTD()
{
    calls_ << "KR_GetMOTD";
    // An empty message of the day produces no events at all.
    if (phase_ != Phase::LoggedIn || !server_ || server_->motd_.isEmpty())
        return;
    Post(kMotdStart);
    for (const std::string& line : SplitLines(server_->motd_.toStdString()))
        Post(kMotdLine, QByteArray::fromStdString(line));
    Post(kMotdEnd);
}

void FakeLobbyClient::KR_GetAllRooms(const QByteArray& gameId)
{
    calls_ << "KR_GetAllRooms " + gameId;
    if (phase_ != Phase::LoggedIn || !server_)
        return;
    Post(kRoomListStart);
    // Every room on the server is listed, whatever gameId is passed.
    for (const FakeLobbyServer::Room& room : server_->rooms_)
        Post(kRoomListItem, room.name);
    Post(kRoomListEnd);
}

void FakeLobbyClient::KR_GetUserList(const QByteArray& room)
{
    calls_ << "KR_GetUserList " + room;
    if (phase_ != Phase::LoggedIn || !server_)
        return;
    // The start event is posted even for a name that does not fit the game, with no items after
    // it; an unknown room also yields no items.
    Post(kUserListStart);
    if (!RoomNameFits(gameId_.toStdString(), room.toStdString()))
        return;
    for (const QByteArray& name : server_->Occupants(room))
        Post(kUserListItem, name);
}

void FakeLobbyClient::Enter(const QByteArray& room, int code)
{
    // Entering the current room again only repeats its event; nobody hears of a leave or an entry.
    if (room_ == room) {
        Post(code, room);
        return;
    }
    server_->Leave(this, false);
    // As the real one: the room we were in is left before the full one refuses.
    if (server_->roomLimit_ > 0 && server_->Occupants(room).size() >= server_->roomLimit_) {
        // For example, with a limit of 2 and two occupants, a third client first leaves its room
        // (its occupants hear kUserLeft), is then refused with kRoomFull, and ends up in no room.
        Post(kJoinFailed, room + '\r' + kRoomFull);
        return;
    }
    // operator[] would make a default room for a missing name; each caller inserts or checks the
    // room before calling Enter.
    FakeLobbyServer::Room& target = server_->rooms_[room];
    // The existing occupants are told before this client is added, so it never hears of its own
    // entry.
    for (FakeLobbyClient* other : target.occupants)
        other->Post(kUserEntered, nickname_);
    target.occupants << this;
    room_ = room;
    Post(code, room);
}

void FakeLobbyClient::KR_JoinRoom(const QByteArray& room)
{
    calls_ << "KR_JoinRoom " + room;
    if (phase_ != Phase::LoggedIn || !server_)
        return;
    auto it = server_->rooms_.find(room);
    // A game room also needs the joiner to be among its members or to be its owner.
    if (it == server_->rooms_.end() || !RoomNameFits(gameId_.toStdString(), room.toStdString())
        || !NamedInGameRoom(room, nickname_)
        || (it->gameRoom && !it->members.contains(FakeLobbyServer::Fold(nickname_))
            && FakeLobbyServer::Fold(it->owner) != FakeLobbyServer::Fold(nickname_))) {
        // A missing room is told apart from one that exists but refuses.
        Post(kJoinFailed, room + '\r' + (it == server_->rooms_.end() ? kRoomMissing : kRoomRefused));
        return;
    }
    Enter(room, kJoinedRoom);
}

void FakeLobbyClient::KR_CreateRoom(const QByteArray& room, const QByteArray& kind)
{
    calls_ << "KR_CreateRoom " + room + " " + kind;
    if (phase_ != Phase::LoggedIn || !server_)
        return;
    if (!RoomNameFits(gameId_.toStdString(), room.toStdString())) {
        Post(kNotOwner, room);
        return;
    }
    if (!NamedInGameRoom(room, nickname_)) {
        Post(kJoinFailed, room + '\r' + kRoomRefused);
        return;
    }
    if (server_->rooms_.contains(room)) {
        Post(kRoomExists, room);
        return;
    }
    // Kind "2" makes a game room, with the creator as owner and every player in its name as a
    // folded member, the creator included.
    FakeLobbyServer::Room created{room, kind == "2", nickname_, {}, {}};
    if (created.gameRoom)
        for (const std::string& player : GameRoomPlayers(room.toStdString()))
            created.members << FakeLobbyServer::Fold(QByteArray::fromStdString(player));
    server_->rooms_.insert(room, created);
    Enter(room, kJoinedNewRoom);
}

void FakeLobbyClient::KR_PublicMessage(const QByteArray& line)
{
    calls_ << "KR_PublicMessage " + line;
    if (phase_ != Phase::LoggedIn || !server_)
        return;
    auto it = server_->rooms_.find(room_);
    if (it == server_->rooms_.end()) {
        Post(kChatNotDelivered, line);
        return;
    }
    for (FakeLobbyClient* client : it->occupants)
        client->Post(kChatLine, nickname_ + ' ' + line);
}

void FakeLobbyClient::KR_PrivateGameCommand(const QByteArray& nickname, const QByteArray& text)
{
    calls_ << "KR_PrivateGameCommand " + nickname + " " + text;
    if (phase_ != Phase::LoggedIn || !server_)
        return;
    // Never stored: a recipient who is not logged in misses it.
    if (FakeLobbyClient* to = server_->LoggedIn(nickname))
        to->Post(kPrivateCommand, nickname_ + ' ' + text);
}

}  // namespace lobby

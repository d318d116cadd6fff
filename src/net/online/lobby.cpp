#include "net/online/lobby.h"

#include <QTimer>

#include <utility>

#include "net/lobby/lobby_client.h"

namespace {
bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ' || c == '\x7f';
}

QByteArray Trimmed(QByteArray text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && IsBlankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The text between "#NICK=" and the next "#".
QByteArray NickOf(const QByteArray& command)
{
    const qsizetype at = command.indexOf("#NICK=");
    if (at < 0)
        return {};
    const qsizetype begin = at + 6;
    const qsizetype end = command.indexOf('#', begin);
    return command.mid(begin, end < 0 ? -1 : end - begin);
}

QByteArray FirstLine(const QByteArray& text)
{
    const qsizetype cr = text.indexOf('\r');
    return cr < 0 ? text : text.left(cr);
}

QByteArray FirstWord(const QByteArray& text)
{
    const qsizetype blank = text.indexOf(' ');
    return blank < 0 ? text : text.left(blank);
}

// Accounts fold case: the lobby delivers "Bob" and "bob" to one player.
bool SameNickname(const QByteArray& a, const QByteArray& b)
{
    return !a.isEmpty() && a.toLower() == b.toLower();
}
} // namespace

TLobby::TLobby(QObject* parent) : QObject(parent)
{
    // A timer, not a queued call: the pauses of a move run queued calls but no timers.
    HeldEventsTimer_.setSingleShot(true);
    HeldEventsTimer_.setInterval(20);
    connect(&HeldEventsTimer_, &QTimer::timeout, this, [this] { ReleaseHeldEvents(); });
}

void TLobby::SetClient(lobby::ILobbyClient* client)
{
    if (Client_)
        disconnect(Client_, nullptr, this, nullptr);
    Client_ = client;
    if (client)
        connect(client, &lobby::ILobbyClient::lobbyEvent, this,
                [this](int code, const QByteArray& text) { WMLobbyEvent(code, text); });
}

QString TLobby::GetLoginPassword() const
{
    if (!TypedPassword.isEmpty() || !Passwords)
        return TypedPassword;
    return Passwords->Read(LobbyPasswordKey(QString::fromLatin1(Server), QString::fromLatin1(Nickname)));
}

bool TLobby::KeepTypedPassword()
{
    const QString typed = std::exchange(TypedPassword, {});
    if (typed.isEmpty())
        return true;
    return Passwords &&
           Passwords->Write(LobbyPasswordKey(QString::fromLatin1(Server), QString::fromLatin1(Nickname)), typed);
}

QByteArray TLobby::LobbyRoomOf(int gameType) const
{
    switch (gameType) {
    case 1:
        return kLadderLobbyRoom;
    case 2:
        return PrivateLobby;
    default:
        return kDefaultLobbyRoom;
    }
}

void TLobby::SplitPrivateCommand(const QByteArray& text, QByteArray& sender, QByteArray& command)
{
    sender = FirstWord(text);
    QByteArray rest = sender.size() < text.size() ? text.mid(sender.size() + 1) : QByteArray();
    const qsizetype cr = rest.indexOf('\r');
    if (cr >= 0)
        rest.truncate(cr);
    command = Trimmed(rest);
}

void TLobby::Send(const QByteArray& to, const QByteArray& command)
{
    if (Client_)
        Client_->KR_PrivateGameCommand(to, command);
}

void TLobby::JoinRoom(const QByteArray& room)
{
    if (Client_)
        Client_->KR_JoinRoom(room);
}

void TLobby::AgreeMatch(TNetworkRole role, const QByteArray& opponent)
{
    GameRoomRetries_ = 0;
    State = lsInMatch;
    NetworkRole = role;
    OpponentName = opponent;
    // One partner per game: should the partner's account be logged in twice,
    // the copy whose answer agreed the match is the one we play with.
    if (Client_)
        Client_->KeepPartnerCopy(opponent);
    const int match = ++MatchCount_;
    // A partner who drops before coming into our game room leaves no trace in it.
    if (role == nrGuest && !PartnerCameIn_)
        QTimer::singleShot(PartnerArrivalWait, this, [this, match] {
            if (match == MatchCount_ && State == lsInMatch && !PartnerCameIn_)
                PartnerGone();
        });
}

void TLobby::SetGameRoom(const QByteArray& room)
{
    GameRoom = room;
    PartnerCameIn_ = false;
}

void TLobby::FollowGameRoom(int code, const QByteArray& text)
{
    // A game room lives only while one of its two players is in it: joining
    // it (rather than making it) finds the partner there.
    const bool joined = code == lobby::kJoinedRoom && text == GameRoom;
    const bool cameIn =
        code == lobby::kUserEntered && CurrentRoom_ == GameRoom && SameNickname(FirstWord(text), Opponent);
    if (!GameRoom.isEmpty() && (joined || cameIn))
        PartnerCameIn_ = true;
}

void TLobby::PartnerGone()
{
    if (Host_)
        Host_->ConnectionDropped();
}

void TLobby::Invite(const QByteArray& nickname)
{
    State = lsInviting;
    Opponent = nickname;
    Send(Opponent, "INVITE_REQUEST#NICK=" + Nickname + "##");
}

void TLobby::StopWaiting()
{
    State = lsInLobby;
    JoinRoom(LobbyRoom);
}

QByteArray TLobby::HandlePrivateCommand(const QByteArray& text)
{
    QByteArray sender;
    QByteArray command;
    SplitPrivateCommand(text, sender, command);
    const QByteArray nick = NickOf(command);

    if (command.startsWith("INVITE_REQUEST")) {
        if (sender.isEmpty() || sender != nick)
            return {};
        // Anything but a plain lobby state declines at once: a second
        // invitation must not take the place of the pending one.
        if (BeingInvited || State != lsInLobby) {
            Send(nick, "INVITE_DECLINED##");
            return "[Declined " + nick + " because you were being invited.]";
        }
        BeingInvited = true;
        Opponent = nick;
        SetGameRoom("Veltora#" + Nickname + "#" + Opponent + "#");
        if (Client_)
            Client_->KR_CreateRoom(GameRoom, "2");
        if (Host_)
            Host_->PostInvitation();
        return {};
    }

    if (command.contains("INVITE_ACCEPT")) {
        if (sender.isEmpty() || sender != nick)
            return {};
        if (State == lsInviting && nick == Opponent) {
            SetGameRoom("Veltora#" + Opponent + "#" + Nickname + "#");
            AgreeMatch(nrHost, nick);
            Send(nick, "INVITE_CONFIRMED##");
            JoinRoom(GameRoom);
        } else {
            Send(nick, "INVITE_CANCELED##");
        }
        return {};
    }

    // The rest count only from the current opponent.
    if (Opponent.isEmpty() || sender != Opponent)
        return {};
    QByteArray reply;
    if (command.contains("INVITE_DECLINED")) {
        if (State == lsInviting)
            reply = "[Sorry, your opponent has declined the invitation.]";
        State = lsInLobby;
        JoinRoom(LobbyRoom);
    } else if (command.contains("INVITE_CONFIRMED")) {
        if (State == lsAccepted) {
            AgreeMatch(nrGuest, sender);
            reply = "[Your opponent accepted, starting match...]";
        }
    } else if (command.contains("INVITE_CANCELED")) {
        if (State == lsAccepted)
            reply = "[Sorry, your opponent has canceled the invitation.]";
        State = lsInLobby;
        JoinRoom(LobbyRoom);
    }
    return reply;
}

void TLobby::WMInvitation()
{
    bool accepted = false;
    if (State == lsInLobby && Host_) {
        const bool yes = Host_->AskAcceptInvitation(Opponent);
        // Events are handled while the question is open. When the state moved
        // on, the side whose nickname sorts first still accepts; a lobby that
        // went offline or into a match accepts nothing.
        const bool stillOpen = State == lsInLobby ||
                               ((State == lsInviting || State == lsAccepted) && Nickname < Opponent);
        if (yes && stillOpen) {
            State = lsAccepted;
            Send(Opponent, "INVITE_ACCEPT#NICK=" + Nickname + "##");
            // An inviter who is gone never confirms.
            QTimer::singleShot(ConfirmationWait, this, [this, accept = ++AcceptCount_] {
                if (accept != AcceptCount_ || State != lsAccepted)
                    return;
                StopWaiting();
                emit StateChanged("[Sorry, your opponent did not answer.]");
            });
        }
        accepted = yes;
    }
    if (!accepted && State != lsOffline && State != lsInMatch) {
        Send(Opponent, "INVITE_DECLINED##");
        JoinRoom(LobbyRoom);
    }
    BeingInvited = false;
    emit StateChanged({});
}

void TLobby::AnswerDuringMatch(const QByteArray& text)
{
    // Anyone else's commands never reach the game; a player who invites us
    // or accepts an invitation we no longer wait for gets an answer, so that
    // nobody keeps waiting for one.
    QByteArray sender;
    QByteArray command;
    SplitPrivateCommand(text, sender, command);
    if (sender.isEmpty() || sender != NickOf(command))
        return;
    if (command.startsWith("INVITE_REQUEST"))
        Send(sender, "INVITE_DECLINED##");
    else if (command.contains("INVITE_ACCEPT"))
        Send(sender, "INVITE_CANCELED##");
}

bool TLobby::IsInvitationCommand(const QByteArray& text)
{
    QByteArray sender;
    QByteArray command;
    SplitPrivateCommand(text, sender, command);
    return command.startsWith("INVITE_");
}

QByteArray TLobby::TakeClosingReason()
{
    return std::exchange(ClosingReason_, {});
}

bool TLobby::JoinLeftTheRoom(const QByteArray& text)
{
    // A room that is there but refuses us was entered after leaving ours.
    const qsizetype cr = text.indexOf('\r');
    const QByteArray why = cr < 0 ? QByteArray() : text.mid(cr + 1);
    return why == lobby::kRoomFull || why == lobby::kRoomRefused;
}

void TLobby::GoOffline()
{
    State = lsOffline;
    if (Client_)
        Client_->KR_Disconnect();
}

void TLobby::WMLobbyEvent(int code, const QByteArray& text)
{
    if (!HeldEvents_.isEmpty() || (Host_ && Host_->HoldEvents())) {
        HeldEvents_.append({code, text});
        HeldEventsTimer_.start();
        return;
    }
    HandleLobbyEvent(code, text);
}

void TLobby::ReleaseHeldEvents()
{
    while (!HeldEvents_.isEmpty()) {
        if (Host_ && Host_->HoldEvents()) {
            HeldEventsTimer_.start();
            return;
        }
        const QPair<int, QByteArray> event = HeldEvents_.takeFirst();
        HandleLobbyEvent(event.first, event.second);
    }
}

void TLobby::HandleLobbyEvent(int code, const QByteArray& text)
{
    EventText = text;
    // The text of an error that ends the connection, for the game it ends.
    if (code == lobby::kError)
        ClosingReason_ = text;
    else if (code == lobby::kLoginAccepted)
        ClosingReason_.clear();
    if (code == lobby::kJoinedRoom || code == lobby::kJoinedNewRoom)
        CurrentRoom_ = text;
    else if (code == lobby::kConnectionClosed || (code == lobby::kJoinFailed && JoinLeftTheRoom(text)))
        CurrentRoom_.clear();
    FollowGameRoom(code, text);
    if (Host_ && Host_->LobbyWindowOpen()) {
        Host_->ForwardToLobbyWindow(code, text);
        return;
    }
    switch (code) {
    case lobby::kConnectionClosed:
        if (State == lsInMatch && Host_)
            Host_->ConnectionDropped();
        State = lsOffline;
        if (Host_)
            Host_->ShowLobbyPanel(false);
        break;
    case lobby::kUserLeft:
        // Anyone leaving the lobby room only changes the lists; in a match
        // only the opponent's leaving the game room ends the game.
        if (State == lsInMatch && CurrentRoom_ == GameRoom && SameNickname(FirstWord(text), OpponentName) && Host_)
            Host_->ConnectionDropped();
        break;
    case lobby::kRoomExists:
        // The game room of an invitation was there already (made by another
        // copy of our account, or left over): it is entered, as the lobby
        // window does.
        if (!GameRoom.isEmpty() && text == GameRoom &&
            (BeingInvited || State == lsAccepted || (State == lsInMatch && NetworkRole == nrGuest)))
            JoinRoom(GameRoom);
        break;
    case lobby::kJoinFailed:
        // The invited side creates the game room when the invitation comes;
        // an acceptance can overtake that creation. A room that never comes,
        // or went with its maker, means the partner is gone.
        if (State != lsInMatch || FirstLine(text) != GameRoom)
            break;
        if (++GameRoomRetries_ < GameRoomJoins) {
            QTimer::singleShot(GameRoomRetryDelay, this, [this, room = GameRoom, match = MatchCount_] {
                if (State == lsInMatch && GameRoom == room && match == MatchCount_)
                    JoinRoom(room);
            });
        } else {
            PartnerGone();
        }
        break;
    case lobby::kPrivateCommand: {
        if (State == lsInMatch) {
            // Game commands travel byte-exactly (carriage returns included).
            // An invitation command is none (no game token begins so): from
            // the partner (a late answer of another copy of the account) it
            // is dropped, as in the buffer it would merge with the next command.
            const QByteArray sender = FirstWord(text);
            if (SameNickname(sender, OpponentName) && IsInvitationCommand(text)) {
                break;
            } else if (SameNickname(sender, OpponentName)) {
                if (Host_)
                    Host_->GameCommand(text.mid(sender.size() + 1));
            } else {
                AnswerDuringMatch(text);
            }
            break;
        }
        HandlePrivateCommand(text);
        if (State == lsInMatch && Host_)
            Host_->StartNetworkGame(NetworkRole, Nickname, OpponentName);
        break;
    }
    default:
        break;
    }
}

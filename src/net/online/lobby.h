// The program's one lobby connection: its state, the own nickname, the
// server, the rooms and, while two players agree on a game, the opponent and
// the game room; the invitation protocol carried by private commands; and
// the routing of lobby events while the lobby window is closed.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdint>

#include "support/password_store.h"
#include "net/lobby/lobby_client.h"
#include "netplay/network_game.h"

enum TLobbyState : std::uint8_t {
    lsOffline = 0,
    lsLoggingIn = 1,
    lsInLobby = 2,
    lsInviting = 3,
    lsAccepted = 4,
    lsLoggingOut = 5,
    lsInMatch = 6,
};

// Game types and their lobby rooms.
inline constexpr char kGameIdentifier[] = "Veltora501";
inline constexpr char kDefaultLobbyRoom[] = "LOBBY-Veltora501";
inline constexpr char kLadderLobbyRoom[] = "LobbyVeltoraLadder";
inline constexpr char kPrivateLobbyPrefix[] = "LobbyVeltora";

// What the lobby reaches in the main window and the network game.
struct ILobbyHost {
    virtual ~ILobbyHost() = default;
    // The invitation question is asked later, from the event loop.
    virtual void PostInvitation() = 0;
    // The question itself (the system's question sound, the application in
    // front, a Yes/No box): true for Yes.
    virtual bool AskAcceptInvitation(const QByteArray& opponent) = 0;
    // While the lobby window is open and not closing it gets every event.
    virtual bool LobbyWindowOpen() { return false; }
    virtual void ForwardToLobbyWindow(int /*code*/, const QByteArray& /*text*/) {}
    // The network game.
    virtual void StartNetworkGame(TNetworkRole role, const QByteArray& own, const QByteArray& opponent) = 0;
    // A game command from the opponent, for the receive buffer.
    virtual void GameCommand(const QByteArray& command) = 0;
    // The connection to the opponent is gone during a match: the game is
    // saved and reported.
    virtual void ConnectionDropped() = 0;
    // Ends the network game (status, menus, rules); the lobby goes offline.
    virtual void EndNetworkGame() = 0;
    virtual void ShowLobbyPanel(bool /*shown*/) {}
    // True while a move of the table is under way: events wait, in order,
    // for its end, so that none acts on a half-made move.
    virtual bool HoldEvents() { return false; }
};

class TLobby : public QObject {
    Q_OBJECT
public:
    explicit TLobby(QObject* parent = nullptr);

    // The client the lobby talks through; its events come to WMLobbyEvent.
    void SetClient(lobby::ILobbyClient* client);
    lobby::ILobbyClient* Client() const { return Client_; }
    void SetHost(ILobbyHost* host) { Host_ = host; }

    TLobbyState State = lsOffline;
    QByteArray Nickname;
    QByteArray Opponent;
    QByteArray Server;
    QByteArray GameRoom;
    QByteArray LobbyRoom = kDefaultLobbyRoom;
    QByteArray PrivateLobby;
    qint32 Port = 0;
    bool BeingInvited = false;
    QByteArray EventText;
    bool JustConnected = false;
    std::uint8_t GameType = 0;
    // The agreed match: our role and the opponent's nickname.
    TNetworkRole NetworkRole = nrNone;
    QByteArray OpponentName;
    // The inviting side joins the game room the invited side makes, again
    // after each failure up to GameRoomJoins times in all; the invited side
    // waits for the partner in it for PartnerArrivalWait, longer than all the
    // joins take. A partner who does not come is gone: the match ends as if
    // the connection had dropped, on both sides.
    static constexpr int GameRoomJoins = 21;
    std::chrono::milliseconds GameRoomRetryDelay{250};
    std::chrono::milliseconds PartnerArrivalWait{30000};
    // An accepted invitation whose confirmation does not come within this
    // long ends: the inviter is gone.
    std::chrono::milliseconds ConfirmationWait{30000};

    void SetNickname(const QByteArray& name) { Nickname = name; }
    // The lobby password of Nickname on Server: the one the user typed for
    // this login, else the one kept in Passwords (the keyring); empty when
    // there is neither.
    IPasswordStore* Passwords = nullptr;
    QString TypedPassword;
    QString GetLoginPassword() const;
    // A login succeeded: the typed password (if any) replaces the kept one.
    // False when it lasts for this run only.
    bool KeepTypedPassword();
    // The lobby room of a game type (type 2 uses PrivateLobby).
    QByteArray LobbyRoomOf(int gameType) const;

    // The user invites a player: lsInviting and the request is sent.
    void Invite(const QByteArray& nickname);
    // The user stops waiting for an answer or a confirmation: back in the
    // lobby room; nothing is sent.
    void StopWaiting();

    // One private command outside a match; the reply is a line for the
    // lobby window's chat area, or empty.
    QByteArray HandlePrivateCommand(const QByteArray& text);

    // Every event of the library (the main window's handler).
    void WMLobbyEvent(int code, const QByteArray& text);
    // The posted invitation question.
    void WMInvitation();
    // The lobby goes offline and the library disconnects (the end of a
    // network game).
    void GoOffline();

    // The sender and the command of a private command's text.
    static void SplitPrivateCommand(const QByteArray& text, QByteArray& sender, QByteArray& command);
    // The room we are in (the one we last joined), empty when in none.
    const QByteArray& CurrentRoom() const { return CurrentRoom_; }
    // Whether a 4072 event's text tells that we are in no room now.
    static bool JoinLeftTheRoom(const QByteArray& text);
    // Whether a private command's text (sender, blank, command) is one of the
    // invitation protocol's.
    static bool IsInvitationCommand(const QByteArray& text);
    // Why the connection is closing (the text of the error event before it),
    // once; empty when nothing was said.
    QByteArray TakeClosingReason();

signals:
    // The state changed outside a lobby event (the invitation question, a
    // wait that ran out); line: for the lobby window's chat area, or empty.
    void StateChanged(const QByteArray& line);

private:
    void Send(const QByteArray& to, const QByteArray& command);
    void JoinRoom(const QByteArray& room);
    void AgreeMatch(TNetworkRole role, const QByteArray& opponent);
    void SetGameRoom(const QByteArray& room);
    // Notes the partner found in the game room or coming into it (a partner
    // who leaves it again ends the match through 2072).
    void FollowGameRoom(int code, const QByteArray& text);
    void PartnerGone();
    void AnswerDuringMatch(const QByteArray& text);
    void HandleLobbyEvent(int code, const QByteArray& text);
    void ReleaseHeldEvents();

    QPointer<lobby::ILobbyClient> Client_;
    ILobbyHost* Host_ = nullptr;
    // The room we last joined: in a match a 2072 of the partner counts only
    // from the game room, not from the lobby room the partner left for it.
    QByteArray CurrentRoom_;
    // Joins of a game room the partner has not made yet.
    int GameRoomRetries_ = 0;
    // Whether the partner was in the game room with us in this match.
    bool PartnerCameIn_ = false;
    // Counts agreed matches: a wait that outlived its match does nothing.
    int MatchCount_ = 0;
    // Counts accepted invitations, likewise.
    int AcceptCount_ = 0;
    QByteArray ClosingReason_;
    // Events that came while the host held them, and the look for the end of the hold.
    QList<QPair<int, QByteArray>> HeldEvents_;
    QTimer HeldEventsTimer_;
};

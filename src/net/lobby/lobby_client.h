// The lobby client library: eleven calls and the events they cause, and
// KeepPartnerCopy for a server that lets an account log in twice.
//
// Events arrive through the signal lobbyEvent(code, text) (in place of the
// window handle KR_Connect used to take), always queued on
// the thread that owns the client (the GUI thread), in the order they
// happened, never from inside a call. Texts are 8-bit byte strings.
//
// How the real client (GlooxLobbyClient) maps the lobby onto a standard XMPP
// server (domain D, multi-user-chat service "rooms.D" unless set otherwise):
//
//   call / server happening            XMPP                                   event
//   KR_Connect(host, port)             TCP connection (waits, GUI events run)  result 0 / -1
//   KR_Login(nick, pw, game)           STARTTLS (certificate verified against   2150 logged in
//                                      the CA file), SASL as NicknameToNode@D,  4150 unknown user or wrong password,
//                                      resource "<game>/<random>"                  or a name sign-up refuses
//                                                                              4152 already logged in (bind refused)
//                                                                              4230 game identifier refused
//   after 2150                         joins room "LOBBY-<game>"              2070 for it
//   KR_Register(nick, pw, ..., game)   in-band registration, then login       2150 / 4060 taken / 4061 over 16 chars
//                                      (names as IsValidNickname, checked     1992 text: name refused (not 1..16
//                                      here and by the server)                  printable ASCII, or blank, '#', '\')
//   no answer within the connect timeout after KR_Login / KR_Register        1992 text, then 1991
//   the server sends over 256 KB before the login, a stanza over 1 MB or     1992 text, then 1991
//     elements nested over 32 deep
//   KR_Disconnect()                    closes the stream                      1991 (only when not offline already)
//   server or network goes away                                               1991, once
//   certificate not trusted                                                   1992 text, then 1991
//   KR_GetMOTD()                       the message the server sends from D    2110, 2111 per line, 2112
//   KR_GetAllRooms(game)               disco#items of the room service,       2050, 2051 room name..., 2052
//                                      rooms of this game only
//   KR_JoinRoom(room)                  disco#info of the room, then join;     2070 room / 4072 room "\r" why
//                                      never creates a room; a join the room  (why: kRoomMissing, kRoomFull
//                                      refuses leaves us in no room            or kRoomRefused)
//   KR_CreateRoom(room, "0"|"2")       join that creates the room; "2": the   2074 room / 4075 room exists
//                                      creator configures it (members-only,   4073 not the owner
//                                      the '#'-separated players as members);
//                                      "0": a lobby room, configured by the
//                                      server (by us only where we are owner)
//   a room name whose address would exceed 1023 bytes (about 340 characters):
//     KR_JoinRoom                      nothing sent, current room kept        4072 room "\r" kRoomRefused
//     KR_CreateRoom                    nothing sent, current room kept        4073 room
//     KR_GetUserList                   nothing sent                           2100 only
//   room presence                      occupant available / unavailable      2071 nick / 2072 nick
//                                      (only occupants whose room nickname names their own account,
//                                      as the room's real JIDs show; in a game room "Veltora#a#b#"
//                                      only the players a and b)
//                                      unavailable after a lost connection    2072 nick, then 2400 nick
//   we leave the room without asking   kicked, banned, removed as non-member, 2072 own nick (the room is left;
//                                      or the room destroyed                   the program is in no room now)
//   KR_GetUserList(room)               occupants of the room                  2100, 2101 nick...
//   KR_PublicMessage(line)             groupchat message, echoed by the room  2040 "nick line" / 4040
//                                      (lines of occupants not counted above are dropped)
//   KR_PrivateGameCommand(nick, text)  headline message to nick's account,    2121 "sender text" at the receiver
//                                      no-store hint, sender's nickname in    (dropped unless the nickname
//                                      XEP-0172 <nick/>                        belongs to the sending account,
//                                                                              and when over 16 KB);
//                                      after KeepPartnerCopy(nick): to and from that copy only
//   a message's text is its one <body/> (any namespace or language, text only); messages with
//     several bodies or elements in the body are dropped, as the lobby server refuses them
//   a chat line over the lobby's rate (20 per 10 s)                          4040
//   the server ends the session: the account logged in elsewhere             1992 text, then 1991
//     (stream error "conflict", as a server that replaces sessions sends)
//
// 2072 is reported for every occupant who leaves the room we are in, in the
// lobby room as in a game room, and with our own nickname when we were put
// out of it. Routing it: outside a match (every state but lsInMatch) a 2072
// never logs the player out; in a match only a 2072 naming the partner
// (OpponentName) ends the network game; 1991 ends it in every state.
//
// Room names are kept as typed (RoomNode); text bytes travel as in BytesToWire.
// Codes 4064, 4153, 4210 and 4220 are never produced.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "net/lobby/lobby_codec.h"

namespace lobby {

enum LobbyEventCode : int {
    kConnectionClosed = 1991,
    kError = 1992,
    kChatLine = 2040,
    kRoomListStart = 2050,
    kRoomListItem = 2051,
    kRoomListEnd = 2052,
    kJoinedRoom = 2070,
    kUserEntered = 2071,
    kUserLeft = 2072,
    kJoinedNewRoom = 2074,
    kUserListStart = 2100,
    kUserListItem = 2101,
    kMotdStart = 2110,
    kMotdLine = 2111,
    kMotdEnd = 2112,
    kPrivateCommand = 2121,
    kLoginAccepted = 2150,
    kUserGone = 2400,
    kChatNotDelivered = 4040,
    kNameTaken = 4060,
    kNameTooLong = 4061,
    kNameLoggedIn = 4064,
    kJoinFailed = 4072,
    kNotOwner = 4073,
    kRoomExists = 4075,
    kNoSuchUser = 4150,
    kAlreadyLoggedIn = 4152,
    kBanned = 4153,
    kUpgradeAdvised = 4210,
    kUpgradeRequired = 4220,
    kUnknownVersion = 4230,
};

// Second line of a 4072 text: why the room was not entered. A text without
// one (another library) means the room does not exist.
inline constexpr char kRoomMissing[] = "missing";  // no such room: it may be made
inline constexpr char kRoomFull[] = "full";        // full, or the server is busy: later it may let us in
inline constexpr char kRoomRefused[] = "refused";  // not for us (name, address, ban, members only)

// Text of the 1992 event when the sign-up refuses a name (its length aside).
inline constexpr char kNicknameRefused[] =
    "Cannot register this username: use 1 to 16 letters, digits or signs, without blanks, '#' or '\\'.";

// The eleven calls without Qt's object model: what the online module gives
// the program (see module_lobby_client.h).
class ILobbyConnection {
public:
    virtual ~ILobbyConnection() = default;

    // Negative: no connection; otherwise connected. Events go to lobbyEvent.
    virtual int KR_Connect(const QByteArray& host, qint32 port) = 0;
    virtual void KR_Login(const QByteArray& nickname, const QByteArray& password, const QByteArray& gameId) = 0;
    virtual void KR_Register(const QByteArray& nickname, const QByteArray& password, const QByteArray& a1,
                             const QByteArray& a2, const QByteArray& email, qint32 number, const QByteArray& a3,
                             const QByteArray& a4, const QByteArray& a5, const QByteArray& a6,
                             const QByteArray& a7, const QByteArray& gameId) = 0;
    virtual void KR_Disconnect() = 0;
    virtual void KR_GetMOTD() = 0;
    virtual void KR_GetAllRooms(const QByteArray& gameId) = 0;
    virtual void KR_GetUserList(const QByteArray& room) = 0;
    virtual void KR_JoinRoom(const QByteArray& room) = 0;
    virtual void KR_CreateRoom(const QByteArray& room, const QByteArray& kind) = 0;
    virtual void KR_PublicMessage(const QByteArray& line) = 0;
    virtual void KR_PrivateGameCommand(const QByteArray& nickname, const QByteArray& text) = 0;

    // Beside the eleven: a server may let one account log in more than once,
    // and then every copy gets a private command. From this call until the
    // connection ends, private commands to and from this nickname's account
    // go to and count from only the copy whose private command was delivered
    // last (the one that answered), and room presences of its other copies
    // are ignored. Called when a match is agreed, so that one game has one
    // partner.
    virtual void KeepPartnerCopy(const QByteArray& /*nickname*/) {}
};

class ILobbyClient : public QObject, public ILobbyConnection {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ILobbyClient() override = default;

signals:
    void lobbyEvent(int code, QByteArray text);
};

// Settings of the real client (GlooxLobbyClient).
struct LobbyClientOptions {
    // PEM file of certificate authorities trusted for the server's
    // certificate besides the system's (a self-hosted lobby's own CA).
    QString caFile;
    // XMPP domain of the lobby; empty: the host given to KR_Connect.
    QByteArray domain;
    // Multi-user-chat service; empty: "rooms." + domain.
    QByteArray roomService;
    // Limit for the TCP connection and, after KR_Login or KR_Register, for
    // the server's answer (TLS, authentication, sign-up).
    int connectTimeoutMs = 15000;
    // Whitespace keep-alive while logged in, so a dead link is noticed.
    int keepAliveMs = 60000;
};

}  // namespace lobby

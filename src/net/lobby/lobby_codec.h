// Plain-C++ helpers of the lobby client: how the program's 8-bit texts,
// nicknames and room names are written on an XMPP wire and read back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lobby {

// 8-bit text -> UTF-8 for XML character data. Bytes 0x20..0xFF become
// U+0020..U+00FF; control bytes 0x00..0x1F (XML cannot carry most of them and
// turns CR into LF) become U+E000..U+E01F of the private use area.
std::string BytesToWire(std::string_view bytes);

// The inverse: U+0001..U+00FF and U+E001..U+E01F give their byte back; any
// other character, every broken or overlong UTF-8 sequence and every NUL
// give '?', so a received text never holds a NUL.
std::string WireToBytes(std::string_view utf8);

// Longest nickname the lobby accepts.
inline constexpr int kMaxNicknameLength = 16;

// A nickname the lobby accepts at sign-up: 1 to 16 printable ASCII
// characters other than blank (texts of events end the name at the first
// blank), '#' (it separates the players in a game room's name) and '\'
// (XMPP implementations escape it differently in an account name). The
// server's module and the fake lobby apply the same rule.
bool IsValidNickname(std::string_view nickname);

// The account name (JID localpart) of a nickname: its wire form with the
// characters a localpart cannot hold escaped as in XEP-0106 (blank -> \20...).
// The server folds case, so "Bob" and "bob" are one account.
std::string NicknameToNode(std::string_view nickname);

// Room address localpart of a room name: "<game>.<name>", each part with
// every byte other than a-z, 0-9, '-' and '_' written as '=' and two hex
// digits, so the name survives case folding exactly.
std::string RoomNode(std::string_view gameId, std::string_view roomName);
// Whether a room name fits an address: its localpart has at most 1023 bytes.
bool RoomNameFits(std::string_view gameId, std::string_view roomName);
// The room name of a localpart made by RoomNode for this game, or nothing:
// another spelling of a name (a raw '#', a needless escape such as "=65" for
// 'e') is another address, and no room the program reads.
std::optional<std::string> RoomNameFromNode(std::string_view node, std::string_view gameId);

// A private lobby room's name (what follows "LobbyVeltora"): 1 to 40
// characters without '#'. The lobby server keeps such a room in a file named
// after its address, in which a character may take five bytes of the 255 a
// file name holds; a '#' could make the name read as a game.
inline constexpr int kMaxPrivateRoomNameLength = 40;
bool IsValidPrivateRoomName(std::string_view name);

// A game room's name begins with this; only its two players may enter it.
inline constexpr std::string_view kGameRoomPrefix = "Veltora#";
inline bool IsGameRoom(std::string_view roomName) { return roomName.substr(0, kGameRoomPrefix.size()) == kGameRoomPrefix; }

// The two nicknames of a game as the players' lists show it: a room named
// exactly "Veltora#<nick>#<nick>#" whose two names are valid nicknames of two
// accounts (the lobby server makes no other game room); nothing otherwise.
std::optional<std::pair<std::string, std::string>> GameRoomNicknames(std::string_view roomName);
// The same two as a list; none for any other name.
std::vector<std::string> GameRoomPlayers(std::string_view roomName);

// Lines of a text split at LF (a CR before it is dropped); a final empty line is not returned.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace lobby

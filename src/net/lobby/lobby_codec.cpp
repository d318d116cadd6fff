/*
 * Converts the program's 8-bit texts to and from UTF-8 for XML, and derives account and room
 * address localparts from nicknames and room names. BytesToWire and WireToBytes are inverse
 * mappings through Latin-1 code points, with a private-use block standing for control bytes.
 * NicknameToNode escapes the wire form of a nickname. RoomNode and RoomNameFromNode use a separate
 * '='-hex escape that no case folding can change, and the reader re-encodes what it decodes so
 * that only the one canonical spelling of a name is accepted. The game-room helpers take the two
 * players' nicknames out of a room name.
 */
#include "net/lobby/lobby_codec.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace lobby {
namespace {

// Writes at most three bytes, so only code points below U+10000 are handled, which covers the
// U+0000..U+E01F that BytesToWire gives. Example: 0xE9 gives C3 A9, and U+E00A (byte 0x0A) gives
// EE 80 8A.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::uint32_t kControlBase = 0xE000;
constexpr char kHex[] = "0123456789abcdef";

// Only lowercase letters, digits, '-' and '_' are kept. Every other byte, uppercase letters
// included, becomes '=' and two lowercase hex digits, so "Ab" gives "=41b".
void AppendEscapedPart(std::string& out, std::string_view part)
{
    for (unsigned char c : part) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '=';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
}

// Accepts lowercase hex only, as kHex writes it, so an escape such as "=4A" is refused.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string BytesToWire(std::string_view bytes)
{
    std::string out;
    // Most bytes take one or two UTF-8 bytes, but control bytes take three, so the string may
    // still grow past this reserve.
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes)
        AppendUtf8(out, c < 0x20 ? kControlBase + c : c);
    return out;
}

std::string WireToBytes(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0;
        std::size_t len = 0;
        if (lead < 0x80) {
            cp = lead;
            len = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            len = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            len = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            len = 4;
        }
        // A lone continuation byte (0x80..0xBF) or a lead of 0xF8 and above leaves len at 0 and
        // counts as broken, as does a sequence cut off by the end of the text.
        bool ok = len != 0 && i + len <= utf8.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const unsigned char cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are broken too.
        static constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        // kShortest is indexed by the sequence length: C1 81 decodes to 0x41, which is below 0x80,
        // so it is rejected as overlong.
        if (ok && (cp < kShortest[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            ok = false;
        if (!ok) {
            out += '?';
            // Skipping just one byte lets the next valid character still decode after a broken
            // sequence.
            ++i;
            continue;
        }
        i += len;
        // Nonzero code points below 0x100 give their byte back, so U+00E9 gives 0xE9. Both bounds
        // are open, so NUL and U+E000 (the wire form of byte 0) give '?', as does U+20AC.
        if (cp > 0 && cp < 0x100)
            out += static_cast<char>(cp);
        else if (cp > kControlBase && cp < kControlBase + 0x20)
            out += static_cast<char>(cp - kControlBase);
        else
            out += '?';
    }
    return out;
}

bool IsValidNickname(std::string_view nickname)
{
    // The length is counted in bytes, so anything longer than kMaxNicknameLength is refused before
    // any character is looked at.
    if (nickname.empty() || nickname.size() > static_cast<std::size_t>(kMaxNicknameLength))
        return false;
    // Bytes 0x80 and above fail whether char is signed (they fail c > ' ') or unsigned (they fail
    // c < 0x7F).
    return std::all_of(nickname.begin(), nickname.end(),
                       [](char c) { return c > ' ' && c < 0x7F && c != '#' && c != '\\'; });
}

bool IsValidPrivateRoomName(std::string_view name)
{
    return !name.empty() && name.size() <= static_cast<std::size_t>(kMaxPrivateRoomNameLength) &&
           name.find('#') == std::string_view::npos;
}

// Escaping works on the wire form, so non-ASCII bytes are UTF-8 by then; only the ten XEP-0106
// characters are escaped, so "a b" gives "a\20b".
std::string NicknameToNode(std::string_view nickname)
{
    const std::string wire = BytesToWire(nickname);
    std::string out;
    for (char c : wire) {
        switch (c) {
        case ' ': out += "\\20"; break;
        case '"': out += "\\22"; break;
        case '&': out += "\\26"; break;
        case '\'': out += "\\27"; break;
        case '/': out += "\\2f"; break;
        case ':': out += "\\3a"; break;
        case '<': out += "\\3c"; break;
        case '>': out += "\\3e"; break;
        case '@': out += "\\40"; break;
        case '\\': out += "\\5c"; break;
        default: out += c;
        }
    }
    return out;
}

// A '.' inside either part would be written as "=2e", so the separator is the only raw '.'. For
// example ("v", "Lobby") gives "v.=4cobby".
std::string RoomNode(std::string_view gameId, std::string_view roomName)
{
    std::string out;
    AppendEscapedPart(out, gameId);
    out += '.';
    AppendEscapedPart(out, roomName);
    return out;
}

bool RoomNameFits(std::string_view gameId, std::string_view roomName)
{
    // Each escaped byte counts as three bytes here.
    return RoomNode(gameId, roomName).size() <= 1023;
}

std::optional<std::string> RoomNameFromNode(std::string_view node, std::string_view gameId)
{
    std::string prefix;
    AppendEscapedPart(prefix, gameId);
    prefix += '.';
    // substr clamps its length, so a node shorter than the prefix simply fails the comparison.
    if (node.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string name;
    for (std::size_t i = prefix.size(); i < node.size(); ++i) {
        const char c = node[i];
        if (c != '=') {
            name += c;
            continue;
        }
        // An '=' needs two characters after it; when fewer remain, the node is rejected.
        if (i + 2 >= node.size())
            return std::nullopt;
        const int hi = HexValue(node[i + 1]);
        const int lo = HexValue(node[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // For example "=23" gives '#'.
        name += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Re-encoding rejects raw characters RoomNode would have escaped (uppercase, '#') and escapes
    // of kept characters: "v.=65" decodes to "e" but RoomNode gives "v.e".
    if (RoomNode(gameId, name) != node)
        return std::nullopt;
    return name;
}

std::optional<std::pair<std::string, std::string>> GameRoomNicknames(std::string_view roomName)
{
    // "Veltora#" alone also ends in '#'; the +1 check keeps the substring length below from
    // underflowing.
    if (!IsGameRoom(roomName) || roomName.size() < kGameRoomPrefix.size() + 1 || roomName.back() != '#')
        return std::nullopt;
    const std::string_view names = roomName.substr(kGameRoomPrefix.size(), roomName.size() - kGameRoomPrefix.size() - 1);
    // The split is at the first '#'. A third name stays in second, where IsValidNickname refuses
    // the '#': "Veltora#ann#Bob#" gives ("ann", "Bob").
    const std::size_t hash = names.find('#');
    if (hash == std::string_view::npos)
        return std::nullopt;
    std::string first(names.substr(0, hash));
    std::string second(names.substr(hash + 1));
    if (!IsValidNickname(first) || !IsValidNickname(second))
        return std::nullopt;
    const auto fold = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    // The names are compared with ASCII case folded, as the server folds accounts, so
    // "Veltora#Bob#bob#" is refused.
    if (fold(first) == fold(second))
        return std::nullopt;
    return std::make_pair(std::move(first), std::move(second));
}

std::vector<std::string> GameRoomPlayers(std::string_view roomName)
{
    auto players = GameRoomNicknames(roomName);
    if (!players)
        return {};
    return {std::move(players->first), std::move(players->second)};
}

// A last line without LF is kept and empty text gives no lines: "a\r\nb\n" gives "a", "b", and
// "a\n\nb" gives "a", "", "b".
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        // When no LF is left, end equals the text size and the loop stops, so a trailing LF adds
        // no empty line.
        start = end + 1;
    }
    return lines;
}

}  // namespace lobby

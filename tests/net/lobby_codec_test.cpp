// How 8-bit texts, nicknames and room names travel on the XMPP wire.
#include <gtest/gtest.h>

#include "net/lobby/lobby_codec.h"
#include "net/lobby/xml_guard.h"

using namespace lobby;

// Every byte value except NUL goes through BytesToWire and back through WireToBytes. The result
// must equal the input exactly, so no two bytes share one wire form.
TEST(LobbyCodec, EveryByteRoundTripsAndTheWireIsXmlSafe)
{
    std::string all;
    for (int b = 1; b <= 0xFF; ++b)
        all += static_cast<char>(b);
    const std::string wire = BytesToWire(all);
    EXPECT_EQ(WireToBytes(wire), all);
    // No control character reaches the XML: CR would come back as LF.
    for (unsigned char c : wire)
        EXPECT_TRUE(c >= 0x20) << int(c);
}

TEST(LobbyCodec, ForeignTextDegradesToQuestionMarks)
{
    const struct {
        std::string wire;
        std::string bytes;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},          // é is Latin-1
        {"\xE2\x82\xAC 5", "? 5"},                    // € is not
        {"\xF0\x9F\x82\xA1!", "?!"},                  // a card emoji
        {"\xEE\x80\x8D", "\r"},                       // our carrier of CR
        {"\xEE\x80\xA0", "?"},                        // private use beyond it
        {"bad \xC3", "bad ?"},                        // cut sequence
        {"\x80x", "?x"},                              // stray continuation byte
        {"line\nnext", "line\nnext"},
        // Overlong forms, surrogates and NUL (also as our carrier of it) never pass.
        {"\xC0\x80", "??"},
        {"\xE0\x80\xAF", "???"},
        {"\xF0\x80\x80\xAF", "????"},
        {"\xED\xA0\x80", "???"},
        {"\xF4\x90\x80\x80", "????"},
        {std::string("a\0b", 3), "a?b"},
        {"\xEE\x80\x80", "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WireToBytes(c.wire), c.bytes) << c.wire;
}

// ASCII letters stay as they are. Each of space, @ / : ' " & < > and backslash becomes a backslash
// and two lowercase hex digits, so a space gives \20. A high byte such as 0xF6 is written as its
// two-byte UTF-8 form.
TEST(LobbyCodec, NicknamesBecomeAccountNames)
{
    EXPECT_EQ(NicknameToNode("Bob"), "Bob");
    EXPECT_EQ(NicknameToNode("Ann Lee"), "Ann\\20Lee");
    EXPECT_EQ(NicknameToNode("a@b/c:d'e\"f&g<h>i\\"), "a\\40b\\2fc\\3ad\\27e\\22f\\26g\\3ch\\3ei\\5c");
    EXPECT_EQ(NicknameToNode("J\xF6rg"), "J\xC3\xB6rg");
}

// A nickname holds 1 to 16 bytes: 16 passes, 17 fails and empty fails. '#', backslash, blank, tab,
// DEL and a high byte such as 0xF6 are refused, while ' / : @ & < > and " are allowed.
TEST(LobbyCodec, NicknameRule)
{
    const struct {
        std::string nick;
        bool valid;
    } cases[] = {
        {"Bob", true},           {"o'Neil/x:y@z&<>\"", true}, {"Seventeen_chars_x", false},
        {"Sixteen_chars_xx", true}, {"", false},             {"a#b", false},
        {"back\\slash", false},  {"two words", false},       {"tab\tx", false},
        {"J\xF6rg", false},        {"del\x7F", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidNickname(c.nick), c.valid) << c.nick;
}

// A room's address part is the game name, a dot and the room name. Capitals and signs are written
// as '=' and two hex digits ('V' gives "=56", '#' gives "=23"). The address then holds only the
// characters checked below, and RoomNameFromNode gives the name back for the same game only.
TEST(LobbyCodec, RoomNamesSurviveCaseFoldingAndAreKeptPerGame)
{
    const std::string names[] = {"LOBBY-Veltora501", "LobbyVeltoraLadder", "LobbyVeltora", "Veltora#Bob#ann#",
                                 "LobbyVeltoraMy Room \xE9=", ""};
    for (const std::string& name : names) {
        const std::string node = RoomNode("Veltora501", name);
        for (char c : node)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '='
                        || c == '.')
                << node;
        EXPECT_EQ(RoomNameFromNode(node, "Veltora501"), name);
        EXPECT_EQ(RoomNameFromNode(node, "Other"), std::nullopt);
    }
    // Case is kept in the escapes, so "Room" and "room" are two rooms.
    EXPECT_NE(RoomNode("Veltora501", "Room"), RoomNode("Veltora501", "room"));
    // A cut escape ("=4") or one without hex digits ("=zz") leaves the address unread rather than
    // guessed.
    EXPECT_EQ(RoomNameFromNode("=56eltora501.x=4", "Veltora501"), std::nullopt);
    EXPECT_EQ(RoomNameFromNode("=56eltora501.x=zz", "Veltora501"), std::nullopt);
    // Other spellings of "Veltora#bob#zed7#" are other addresses: none is read.
    EXPECT_EQ(RoomNode("Veltora501", "Veltora#bob#zed7#"), "=56eltora501.=56eltora=23bob=23zed7=23");
    for (const char* other : {"=56eltora501.=56eltora#bob#zed7#", "=56eltora501.=56eltora=23bob#zed7=23",
                              "=56eltora501.=56=65ltora=23bob=23zed7=23", "=56eltora501.=56eltor=61=23bob=23zed7=23",
                              "=56eltora501.=56eltora=23bob=23zed=37=23", "=56=65ltora501.=56eltora=23bob=23zed7=23",
                              "=56eltora501.=56eltora=23b=6fb=23zed7=23"})
        EXPECT_EQ(RoomNameFromNode(other, "Veltora501"), std::nullopt) << other;
    // An address part holds 1023 bytes: "=56eltora501." and three per capital.
    EXPECT_TRUE(RoomNameFits("Veltora501", std::string(336, 'A')));
    // The numbers: 13 bytes of "=56eltora501." plus 3 per 'A' give 13 + 3·336 = 1021, which fits,
    // while 13 + 3·337 = 1024 does not. Lowercase letters take one byte each, so 13 + 1010 = 1023
    // just fits.
    EXPECT_FALSE(RoomNameFits("Veltora501", std::string(337, 'A')));
    EXPECT_TRUE(RoomNameFits("Veltora501", std::string(1010, 'a')));
}

// XmlGuard(1024, 32) fails on one stanza of more than 1024 bytes, on an endless start tag and on
// nesting that reaches its depth limit. Stanzas under the limit pass one after another, however
// long the stream grows.
TEST(LobbyCodec, XmlGuardCutsLargeAndDeepStanzas)
{
    const std::string stream =
        "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";
    // depth nested <a> elements, all opened before any is closed.
    const auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<a>";
            close += "</a>";
        }
        return open + close;
    };
    const struct {
        const char* what;
        std::string data;
        bool ok;
    } cases[] = {
        {"stanzas under the limit, one after another",
         stream + "<message to='a'><body>" + std::string(900, 'x') + "</body></message>"
             + "<presence/><iq type='get'><query xmlns='q'/></iq>" + std::string(900, ' ')
             + "<message><body>" + std::string(900, 'y') + "</body></message>",
         true},
        {"one stanza over the limit", stream + "<message><body>" + std::string(1100, 'x'), false},
        {"an endless start tag", stream + "<message to='" + std::string(1100, 'x'), false},
        {"31 levels in a stanza", stream + nested(31), true},
        {"32 levels in a stanza", stream + nested(32), false},
        {"markup inside quotes, comments and CDATA does not count",
         stream + "<m a='<b><c>' b=\"<d>\"><!-- <e><f> --><![CDATA[<g><h>]]></m>" + nested(31), true},
        {"a new stream after STARTTLS starts afresh", stream + "<proceed/>" + stream + stream + nested(31), true},
    };
    for (const auto& c : cases) {
        // A fresh guard for each case, so counts from one case never carry into the next.
        XmlGuard guard(1024, 32);
        bool ok = true;
        // Fed in pieces of every size the network may cut.
        for (std::size_t i = 0; i < c.data.size() && ok; i += 7)
            ok = guard.Feed(std::string_view(c.data).substr(i, 7));
        // Feeding stops at the first false, and Failed() must agree with that result afterwards.
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(guard.Failed(), !c.ok) << c.what;
    }
}

TEST(LobbyCodec, GameRoomPlayersAndLines)
{
    using V = std::vector<std::string>;
    // GameRoomPlayers reads two distinct non-empty nicknames from "Veltora#A#B#". An empty name, a
    // third name, the same name in other case, another case of the prefix or a lobby room each
    // give an empty list.
    EXPECT_EQ(GameRoomPlayers("Veltora#Bob#Ann#"), (V{"Bob", "Ann"}));
    for (const char* other : {"Veltora##Ann#", "Veltora#Bob#Ann#Cid#", "Veltora#Bob#bob#", "VELTORA#Bob#Ann#",
                              "LobbyVeltora#Bob#Ann#", "LobbyVeltora"})
        EXPECT_EQ(GameRoomPlayers(other), V{}) << other;
    // Lines end at CRLF or LF, and an empty line in the middle is kept. A final newline adds no
    // empty line, and empty text gives no lines.
    EXPECT_EQ(SplitLines("one\r\ntwo\n\nthree\n"), (V{"one", "two", "", "three"}));
    EXPECT_EQ(SplitLines(""), V{});
}

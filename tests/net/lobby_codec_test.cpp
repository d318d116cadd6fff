// How 8-bit texts, nicknames and room names travel on the XMPP wire.
#include <gtest/gtest.h>

#include "net/lobby/lobby_codec.h"

using namespace lobby;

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
    };
    for (const auto& c : cases)
        EXPECT_EQ(WireToBytes(c.wire), c.bytes) << c.wire;
}

TEST(LobbyCodec, NicknamesBecomeAccountNames)
{
    EXPECT_EQ(NicknameToNode("Bob"), "Bob");
    EXPECT_EQ(NicknameToNode("Ann Lee"), "Ann\\20Lee");
    EXPECT_EQ(NicknameToNode("a@b/c:d'e\"f&g<h>i\\"), "a\\40b\\2fc\\3ad\\27e\\22f\\26g\\3ch\\3ei\\5c");
    EXPECT_EQ(NicknameToNode("J\xF6rg"), "J\xC3\xB6rg");
}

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
    EXPECT_NE(RoomNode("Veltora501", "Room"), RoomNode("Veltora501", "room"));
    EXPECT_EQ(RoomNameFromNode("=56eltora501.x=4", "Veltora501"), std::nullopt);
    EXPECT_EQ(RoomNameFromNode("=56eltora501.x=zz", "Veltora501"), std::nullopt);
}

TEST(LobbyCodec, GameRoomPlayersAndLines)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(GameRoomPlayers("Veltora#Bob#Ann#"), (V{"Bob", "Ann"}));
    EXPECT_EQ(GameRoomPlayers("Veltora##Ann"), (V{"Ann"}));
    EXPECT_EQ(GameRoomPlayers("LobbyVeltora"), V{});
    EXPECT_EQ(SplitLines("one\r\ntwo\n\nthree\n"), (V{"one", "two", "", "three"}));
    EXPECT_EQ(SplitLines(""), V{});
}

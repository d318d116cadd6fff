/*
 * Checks the network layer in layers: how cards and tokens are written on the wire, how the
 * dispatcher cuts arrivals into frames and holds them, how hostile or flooding frames are refused
 * or end the game, and how a whole saved game is sent and arrives mirrored. Most tests build a
 * guest engine with TGuestFixture, feed it raw bytes, and count the warnings the fake host
 * records. StateText turns the observed engine state into text, so comparing it before and after a
 * frame shows that a refused frame changed nothing.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>

#include "engine/consistency.h"
#include "engine/saved_game.h"
#include "engine/saved_game_file.h"
#include "net_fixture.h"
#include "notation.h"

// Two engines give equal text only if every listed pile matches card by card and position by
// position, and both meld summaries, the totals, the states, the flags and the partner's name
// match. Fields it does not list, such as the rules or the pile-take snapshot, are never compared.
std::string StateText(const TVelEngine& e)
{
    std::string s;
    // Writes one line per pile: the name, each card as its code and x,y position, then each column
    // origin marked with "o". A card moved to another place on the table therefore counts as a
    // change.
    auto pile = [&](const char* name, const TPile& p) {
        s += std::string(name) + ":";
        for (int i = 0; i < p.Count; ++i) {
            const TCard& c = p.Cards[static_cast<std::size_t>(i)];
            s += " " + CardCode(c) + "@" + std::to_string(c.X) + "," + std::to_string(c.Y);
        }
        for (const TColumnOrigin& o : p.Columns)
            s += " o" + std::to_string(o.X) + "," + std::to_string(o.Y);
        s += "\n";
    };
    pile("stock", e.Stock);
    pile("discard", e.DiscardPile);
    pile("ohand", e.OpponentHand);
    pile("phand", e.PlayerHand);
    pile("otable", e.OpponentTable);
    pile("ptable", e.PlayerTable);
    pile("hundo", e.HandUndo);
    // Writes the meld count, then kind/naturals for every rank column, index 0 included.
    auto melds = [&](const TMeldSummary& m) {
        s += std::to_string(m.Count);
        for (int k = 0; k < RankColumns; ++k)
            s += " " + std::to_string(m.Kind[static_cast<std::size_t>(k)]) + "/" +
                 std::to_string(m.Naturals[static_cast<std::size_t>(k)]);
        s += "\n";
    };
    melds(e.PlayerMelds);
    melds(e.OpponentMelds);
    // The last line joins the scalars, so a change in who is to move or in the frozen pile shows
    // up as well.
    s += "totals " + std::to_string(e.PlayerTotal) + " " + std::to_string(e.OpponentTotal) + " points " +
         std::to_string(e.OpponentMeldPoints) + " state " + std::to_string(e.GameState) + "/" +
         std::to_string(e.OpponentState) + " frozen " + std::to_string(e.PileFrozen) + " tomove " +
         std::to_string(e.OpponentToMove) + " exhausted " + std::to_string(e.StockExhausted) + " name " +
         e.OpponentName;
    return s;
}

// ---------------------------------------------------------------- wire

TEST(Wire, CardCharactersAndTokens)
{
    // A character is 32 plus the id, plus 64 for the second deck: 32+17+64 gives id 17, deck 1.
    // Below, 32+54 gives id 54 of deck 0, while 32+56 and a bare 32 are refused.
    TCard c;
    ASSERT_TRUE(DecodeCardChar(static_cast<char>(32 + 17 + 64), c));
    EXPECT_EQ(c.Id, 17);
    EXPECT_EQ(c.Deck, 1);
    EXPECT_EQ(c.Rank, RankOf(17));
    ASSERT_TRUE(DecodeCardChar(static_cast<char>(32 + 54), c));
    EXPECT_EQ(c.Id, 54);
    EXPECT_FALSE(DecodeCardChar(static_cast<char>(32 + 56), c));
    EXPECT_FALSE(DecodeCardChar(static_cast<char>(32), c));
    // Every id of both decks encodes to exactly one character and decodes back to the same card.
    // No card character may equal the field separator or the frame end, or a card inside a payload
    // would split the frame.
    for (int deck = 0; deck < 2; ++deck)
        for (int id = 1; id <= JokerId; ++id) {
            std::string s;
            EncodeCard(MakeCard(id, deck), s);
            ASSERT_EQ(s.size(), 1u);
            ASSERT_TRUE(DecodeCardChar(s[0], c));
            EXPECT_TRUE(SameCard(c, MakeCard(id, deck)));
            EXPECT_NE(s[0], FieldSeparator);
            EXPECT_NE(s[0], FrameEnd);
        }
    int id = 0;
    int b = 0;
    // Two characters, each offset by 32, carry an id and a second number. A second number of 13 is
    // taken and 14 is refused, which matches the refused "undo with column 14" frame further down.
    EXPECT_TRUE(DecodeCardByte(std::string{static_cast<char>(32 + 5), static_cast<char>(32 + 13)}, id, b));
    EXPECT_EQ(id, 5);
    EXPECT_EQ(b, 13);
    EXPECT_FALSE(DecodeCardByte(std::string{static_cast<char>(32 + 5), static_cast<char>(32 + 14)}, id, b));

    // Tokens are case-sensitive: lower case maps to ntUnknown.
    EXPECT_EQ(TokenIndex("meld"), ntUnknown);
    EXPECT_EQ(TokenIndex("MELD"), ntMeld);
    EXPECT_EQ(TokenIndex("LOADGAME"), ntLoadGame);
    // Even an empty payload is followed by the separator and then the end byte.
    EXPECT_EQ(BuildFrame(ntDrawNew, ""), std::string("DRAWNEW\xFE\xFF"));
    // NextToken takes the text up to the next separator or end byte and removes that delimiter
    // too, so after the last token nothing is left.
    std::string rest = std::string("12\xFE") + "7\xFF";
    EXPECT_EQ(NextToken(rest), "12");
    EXPECT_EQ(NextToken(rest), "7");
    EXPECT_EQ(rest, "");
}

TEST(Wire, NothingIsSentOutsideANetworkGame)
{
    // No StartNetworkGame is called, so sending produces nothing and a received frame is neither
    // applied nor kept in the buffer.
    TEngineFixture f;
    TFakeNetHost host;
    TNetworkGame game(f.E, host);
    f.E.SendGameCommand(ntDrawNew);
    game.Receive(Frame("DRAWNEW"));
    EXPECT_TRUE(host.Sent.empty());
    EXPECT_TRUE(game.Dispatcher().Buffer().empty());
}

// ---------------------------------------------------------------- dispatcher

// Each arrival is fed as it comes; the table counts what was applied.
struct TFrameCase {
    const char* Name;
    std::vector<std::string> Arrivals;
    int Draws;        // DRAWNEW commands applied
    int Warnings;
    bool LeftInBuffer;
};

TEST(Dispatcher, FrameEdgeCases)
{
    const std::string draw = Frame("DRAWNEW");
    // An end byte alone closes a token, and a stray end byte warns once without losing the good
    // frame after it. A refused frame does not stop the next one in the same arrival.
    const TFrameCase cases[] = {
        {"empty payload", {draw}, 1, 0, false},
        {"name closed without separator", {"DRAWNEW\xFF"}, 1, 0, false},
        {"two commands in one arrival", {draw + Frame("CHAT", "alice: hi")}, 1, 0, false},
        {"half a command, then the rest", {"DRAWN", std::string("EW\xFE\xFF")}, 1, 0, false},
        {"half a command only", {"DRAWNEW\xFE"}, 0, 0, true},
        {"lower-case token", {Frame("drawnew")}, 0, 1, false},
        {"unknown token with a field warns once", {Frame("FOO", "12")}, 0, 1, false},
        {"unknown token with many fields warns once", {Frame("FOO", "1\xFE" "2\xFE" "3")}, 0, 1, false},
        {"refused command, then a good one", {Frame("MELD", "0") + draw}, 1, 1, false},
        {"payload on an empty command", {Frame("DRAWNEW", "7")}, 0, 1, false},
        {"a stray end byte", {"\xFF" + draw}, 1, 1, false},
    };
    for (const TFrameCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGuestFixture f;
        const int stock = f.E.Stock.Count;
        for (const std::string& a : c.Arrivals)
            f.Feed(a);
        EXPECT_EQ(stock - f.E.Stock.Count, c.Draws);
        // The partner's hand starts at 15 cards in this fixture, and each applied draw adds one
        // card to it.
        EXPECT_EQ(f.E.OpponentHand.Count, 15 + c.Draws);
        EXPECT_EQ(static_cast<int>(f.Host.Warnings.size()), c.Warnings);
        // Only an unfinished frame, one with no end byte yet, stays in the buffer.
        EXPECT_EQ(!f.Game.Dispatcher().Buffer().empty(), c.LeftInBuffer);
    }
}

TEST(Dispatcher, CommandsWaitForARunningCommandEvenInANestedEventLoop)
{
    TGuestFixture f;
    // The pass box runs a nested event loop that dispatches again.
    struct TNestingWindow : TRecordingWindow {
        std::function<void(const std::string&)> OnInfo;
        void ShowInfo(const std::string& text) override { OnInfo(text); }
    } window;
    window.OnInfo = [&](const std::string& text) { f.Host.ShowInfo(text); };
    f.E.SetWindow(&window);
    // The info box re-enters Dispatch while PASSDISCARD is still running. The expected order below
    // shows that the queued CHAT runs only after the info box ends, not inside the nested loop.
    f.Host.OnInfo = [&] { f.Game.Dispatch(); };
    // Three fives melded leave one card and no canasta: the partner passes.
    SetPartnerTurn(f, "5C 5D 5H", "10S", "9S");
    f.E.OpponentTotal = -50;  // the fives make a first meld
    f.Feed(Frame("DRAWNEW") + Frame("MELD", "17") + Frame("MELD", "30") + Frame("MELD", "43"));
    ASSERT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
    f.Feed(Frame("PASSDISCARD") + Frame("CHAT", "alice: hi"));
    const std::vector<std::string> expected{"info begins", "info ends", "chat alice: hi"};
    std::vector<std::string> events;
    // Other host events are filtered out, so only the relative order of the info box and the chat
    // is compared.
    for (const std::string& e : f.Host.Events)
        if (e.rfind("info", 0) == 0 || e.rfind("chat alice", 0) == 0)
            events.push_back(e);
    EXPECT_EQ(events, expected);
}

TEST(Dispatcher, TheEndOfAHandHoldsTheBuffer)
{
    TGuestFixture f;
    // While the flag is set, the frame stays unapplied: the partner's hand keeps 15 cards until
    // the flag is cleared and Dispatch is called again.
    f.E.DeferGameData = true;
    f.Feed(Frame("DRAWNEW"));
    EXPECT_EQ(f.E.OpponentHand.Count, 15);
    f.E.DeferGameData = false;
    f.Game.Dispatch();
    EXPECT_EQ(f.E.OpponentHand.Count, 16);
}

// The partner's deal: the computer player hears of the new hand, and the deal
// draws exactly one number (the dealer side's aggression draw), so the
// generator's sequence stays as the saved results and the other copy expect.
TEST(Dispatcher, ADealTellsTheComputerAndDrawsOneNumber)
{
    TGuestFixture f('\0');
    ASSERT_EQ(f.Computer.NewHands, 0);
    // A copy of the generator is advanced by one draw. If the deal used more or fewer draws, the
    // next three numbers from the two generators would differ.
    TRandom expected = f.Random;
    expected.Random(100);
    f.Feed(Frame("DEAL", IdentityDeal('1')));
    EXPECT_EQ(f.E.OpponentHand.Count, 15);
    EXPECT_EQ(f.Computer.NewHands, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.Random.Random(1000000), expected.Random(1000000)) << i;
}

// ---------------------------------------------------------------- hostile commands

std::string DealWith(const std::function<void(std::string&)>& change)
{
    // Starts from the identity deal for starter '1' and lets each case corrupt one byte or the
    // length.
    std::string deal = IdentityDeal('1');
    change(deal);
    return deal;
}

TEST(Hostile, RefusedWholeWithOneWarningAndTheGameUnchanged)
{
    struct TCase {
        const char* Name;
        std::string Frame;
    };
    const std::string sep(1, '\xFE');
    // Each frame breaks exactly one rule. It must be refused with one warning, leave the state and
    // the buffer empty of its effects, and keep the game running, because one refusal is below the
    // limit that ends it.
    const TCase cases[] = {
        {"card id 0", Frame("MELD", "0")},
        {"card id 56", Frame("DISCARD", "56")},
        {"card id no number", Frame("DISCARD", "5x")},
        {"card id too long", Frame("DISCARD", "0000000000005")},
        {"card id empty", Frame("MELD", "")},
        {"a field too many", Frame("MELD", "5" + sep + "5")},
        {"column 14", Frame("MELDWILDCARD", "53" + sep + "14")},
        {"column negative", Frame("MELDWILDCARD", "53" + sep + "-1")},
        {"wild card into the threes", Frame("MELDWILDCARD", "53" + sep + "2")},
        {"natural as a wild card", Frame("MELDWILDCARD", "5" + sep + "5")},
        {"meld of a card not held", Frame("MELD", "52")},
        {"discard of a card not held", Frame("DISCARD", "52")},
        {"red three discarded against the rules", Frame("DISCARDREDTHREE", "28")},
        {"red three not on the table", Frame("DISCARDREDTHREE", "41")},
        {"natural as a red three", Frame("DISCARDREDTHREE", "5")},
        {"undo of a card not on the table", Frame("UN", std::string{char(32 + 5), char(32 + 5)})},
        {"undo with column 14", Frame("UN", std::string{char(32 + 5), char(32 + 14)})},
        {"undo of a pile take never made", Frame("UNDOPILE")},
        {"rest of a pile never taken", Frame("DRAWPILEREST")},
        {"hand over with a full stock", Frame("HANDOVER")},
        {"deal with a repeated slot", Frame("DEAL", DealWith([](std::string& d) { d[5] = d[6]; }))},
        {"deal with 107 slots", Frame("DEAL", DealWith([](std::string& d) { d.pop_back(); }))},
        {"deal with a slot of 108", Frame("DEAL", DealWith([](std::string& d) { d[9] = char(32 + 108); }))},
        {"deal without starter", Frame("DEAL", DealWith([](std::string& d) { d[0] = 'x'; }))},
        {"whole game with a card twice", Frame("LOADGAME", "!!" + sep)},
        {"player id naming someone else", Frame("PLAYERID", "mallory" + sep + sep + "501")},
        {"rules with a count of 3", Frame("RULES", "T" + sep + "3" + sep + "1" + sep + "T" + sep + "T" + sep + "T" +
                                                       sep + "T" + sep + "T" + sep + "F" + sep + "F" + sep + "T" +
                                                       sep + "T" + sep + "F")},
        {"rules cut short", Frame("RULES", "T" + sep + "1")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGuestFixture f;
        const std::string before = StateText(f.E);
        f.Feed(c.Frame);
        EXPECT_EQ(f.Host.Warnings.size(), 1u);
        EXPECT_EQ(StateText(f.E), before);
        EXPECT_TRUE(f.Game.Dispatcher().Buffer().empty());
        EXPECT_TRUE(f.Game.NetworkGameActive());
    }
}

// A meld column of four to ace always holds a natural card: no wild card
// opens one, and no undo leaves its wild cards alone.
TEST(Hostile, AMeldColumnKeepsANaturalCard)
{
    TGuestFixture f;
    const std::string sep(1, '\xFE');
    // The draw opens the partner's turn, so the melds that follow are in turn.
    f.Feed(Frame("DRAWNEW"));
    const std::string start = StateText(f.E);
    const int table = f.E.OpponentTable.Count;
    f.Feed(Frame("MELDWILDCARD", "27" + sep + "9"));  // the two of diamonds opens no column
    EXPECT_EQ(f.Host.Warnings.size(), 1u);
    EXPECT_EQ(StateText(f.E), start);
    f.Feed(Frame("MELD", "30"));                      // the five of diamonds, column 4
    f.Feed(Frame("MELDWILDCARD", "27" + sep + "4"));  // the two onto it
    const std::string melded = StateText(f.E);
    // Taking the five back would leave the two alone in column 4. It is refused as the second
    // warning, and the table stays as it was after melding.
    f.Feed(Frame("UN", std::string{char(32 + 30), char(32 + 4)}));
    EXPECT_EQ(f.Host.Warnings.size(), 2u);
    EXPECT_EQ(StateText(f.E), melded);
    // The wild card first, then the natural card: both may go back.
    f.Feed(Frame("UN", std::string{char(32 + 27), char(32 + 4)}));
    f.Feed(Frame("UN", std::string{char(32 + 30), char(32 + 4)}));
    EXPECT_EQ(f.Host.Warnings.size(), 2u);
    EXPECT_EQ(f.E.OpponentTable.Count, table);
}

TEST(Hostile, MovesOutOfTurnAreRefused)
{
    TGuestFixture f('0');  // this side draws first
    ASSERT_FALSE(f.E.OpponentToMove);
    const std::string before = StateText(f.E);
    f.Feed(Frame("DRAWNEW"));
    f.Feed(Frame("PASSDISCARD"));
    EXPECT_EQ(f.Host.Warnings.size(), 2u);
    EXPECT_EQ(StateText(f.E), before);
}

TEST(Hostile, AFloodEndsTheGameAndSavesIt)
{
    TGuestFixture f;
    // A megabyte with no end byte never forms a frame. The game ends, is saved once under the two
    // players' names, the path is reported, the link is dropped once and the buffer is emptied.
    f.Feed(std::string(1 << 20, 'A'));
    EXPECT_FALSE(f.Game.NetworkGameActive());
    ASSERT_EQ(f.Host.SavedNames.size(), 1u);
    EXPECT_EQ(f.Host.SavedNames[0], "bob_alice.vel");
    ASSERT_EQ(f.Host.Infos.size(), 1u);
    EXPECT_NE(f.Host.Infos[0].find("/data/bob_alice.vel"), std::string::npos);
    EXPECT_EQ(f.Host.Disconnects, 1);
    EXPECT_TRUE(f.Game.Dispatcher().Buffer().empty());
    // The partner was to move: the computer takes that turn over.
    EXPECT_EQ(f.Computer.Turns, 1);
}

// Forty refused frames in one message: each of the first ones warns, the one
// at the limit saves and ends the game, and the rest is dropped unread.
TEST(Hostile, TooManyRefusedCommandsEndTheGameAndSaveIt)
{
    TGuestFixture f;
    std::string burst;
    for (int i = 0; i < 40; ++i)
        burst += Frame(i % 2 ? "NOSUCHTOKEN" : "DRAWPILEREST");
    f.Feed(burst);
    // The refusal that reaches the limit saves and ends the game instead of warning, so there is
    // one warning fewer than the limit, and the frames after it are never read.
    EXPECT_EQ(f.Host.Warnings.size(), static_cast<std::size_t>(TNetworkGame::RefusedCommandLimit - 1));
    EXPECT_FALSE(f.Game.NetworkGameActive());
    EXPECT_TRUE(f.Game.Dispatcher().Buffer().empty());
    ASSERT_EQ(f.Host.SavedNames.size(), 1u);
    ASSERT_EQ(f.Host.Infos.size(), 1u);
    EXPECT_EQ(f.Host.Infos[0], "alice sent too many commands that do not fit the game; the connection has been "
                               "closed.\rThe game has been saved as\r/data/bob_alice.vel");
    EXPECT_EQ(f.Computer.Turns, 1);
    // The count belongs to one game.
    f.Game.StartNetworkGame(nrGuest, "bob", "alice");
    EXPECT_EQ(f.Game.RefusedCommands(), 0);
}

TEST(Hostile, TheInterruptedGameIsSavedUnderTheSafeNameRules)
{
    TEngineFixture e;
    TFakeNetHost host;
    TNetworkGame game(e.E, host);
    // Both names carry path parts. The saved name is the guest's and host's names joined by "_"
    // and passed through MakeSaveFileName, and the result holds no "/".
    game.StartNetworkGame(nrGuest, "../bob", "x/../../etc/passwd");
    game.SaveNetworkGame();
    ASSERT_EQ(host.SavedNames.size(), 1u);
    EXPECT_EQ(host.SavedNames[0], MakeSaveFileName("../bob_x/../../etc/passwd"));
    EXPECT_EQ(host.SavedNames[0].find('/'), std::string::npos);
}

// ---------------------------------------------------------------- whole-game transfer

namespace {
// Each table card as (column, id, deck), sorted: the table whatever the layout.
std::vector<std::array<int, 3>> TableCards(const TVelEngine& e, const TPile& table)
{
    // The column comes from ColumnOfX and the list is sorted, so two layouts with different
    // strides or card orders still compare equal.
    std::vector<std::array<int, 3>> cards;
    for (int i = 0; i < table.Count; ++i)
        cards.push_back({e.ColumnOfX(table.At(i).X), table.At(i).Id, table.At(i).Deck});
    std::sort(cards.begin(), cards.end());
    return cards;
}

bool SameMelds(const TMeldSummary& a, const TMeldSummary& b)
{
    // Index 0 is skipped, so only rank columns 1 up are compared, together with the count.
    for (std::size_t k = 1; k < RankColumns; ++k)
        if (a.Kind[k] != b.Kind[k] || a.Naturals[k] != b.Naturals[k])
            return false;
    return a.Count == b.Count;
}

// Positions of self-play hands: melds, canastas, pending takes, undo copies.
std::vector<std::filesystem::path> SavedPositions()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(VELTORA_SOURCE_DIR "/bench/fuzz/corpus/saved_game_fuzz"))
        files.push_back(entry.path());
    // The directory order is unspecified, so the files are sorted to keep the test order fixed.
    std::sort(files.begin(), files.end());
    return files;
}

// The "LOADGAME" payload of a saved position loaded into the loader's engine.
std::string TransferOf(const std::filesystem::path& file, TVelEngine& loader)
{
    // Loading fills TLoadedGame::TransferText with the payload a load would send. A failed read or
    // load is recorded as a failure, and the text then comes back empty.
    std::string bytes;
    TLoadedGame loaded;
    EXPECT_TRUE(ReadWholeFile(file.string(), bytes));
    EXPECT_EQ(LoadSavedGame(loader, bytes, &loaded), TSavedGameError::None);
    return loaded.TransferText;
}
} // namespace

// A game loaded on one side arrives on the other as its mirror image, for
// every saved self-play position; the longest transfer stays far below the
// receive buffer's cap.
TEST(WholeGame, ALoadedGameArrivesMirrored)
{
    const std::vector<std::filesystem::path> files = SavedPositions();
    ASSERT_GE(files.size(), 10u);
    std::size_t longest = 0;
    int tableCards = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        TEngineFixture loader;
        const std::string frame = Frame("LOADGAME", TransferOf(file, loader.E));
        longest = std::max(longest, frame.size());
        const TVelEngine& l = loader.E;
        TGuestFixture f('0');
        f.Feed(frame);
        EXPECT_TRUE(f.Host.Warnings.empty()) << (f.Host.Warnings.empty() ? "" : f.Host.Warnings[0]);
        // Mirrored: the guest's own hand, table and melds are the loader's opponent's, and the
        // reverse. Stock and discard stay the same, since both sides share them.
        EXPECT_EQ(SortedIds(f.E.PlayerHand), SortedIds(l.OpponentHand));
        EXPECT_EQ(SortedIds(f.E.OpponentHand), SortedIds(l.PlayerHand));
        EXPECT_EQ(TableCards(f.E, f.E.PlayerTable), TableCards(l, l.OpponentTable));
        EXPECT_EQ(TableCards(f.E, f.E.OpponentTable), TableCards(l, l.PlayerTable));
        EXPECT_TRUE(SameMelds(f.E.PlayerMelds, l.OpponentMelds));
        EXPECT_TRUE(SameMelds(f.E.OpponentMelds, l.PlayerMelds));
        EXPECT_EQ(Describe(f.E.Stock), Describe(l.Stock));
        EXPECT_EQ(Describe(f.E.DiscardPile), Describe(l.DiscardPile));
        EXPECT_EQ(f.E.PlayerTotal, l.OpponentTotal);
        EXPECT_EQ(f.E.OpponentTotal, l.PlayerTotal);
        EXPECT_EQ(f.E.PileFrozen, l.PileFrozen);
        EXPECT_EQ(f.E.OpponentState, l.GameState);
        // The guest waits on the partner exactly when the loader's opponent state says the other
        // side is to move.
        EXPECT_EQ(f.E.OpponentToMove, l.OpponentState == gsOtherToMove);
        EXPECT_EQ(f.E.MayDraw, f.E.GameState == gsDraw || f.E.GameState == gsOtherToMove);
        EXPECT_EQ(CheckConsistency(f.E), "");
        tableCards += f.E.PlayerTable.Count + f.E.OpponentTable.Count;
    }
    EXPECT_GT(tableCards, 100);  // the positions do hold melds
    // The real transfers are checked against a thirty-second of the cap, while the worst case the
    // parser takes is checked against an eighth of it below.
    EXPECT_LT(longest, TGameDispatcher::ReceiveBufferCap / 32);
    RecordProperty("longest_transfer_frame", static_cast<int>(longest));
}

// The longest frame the parser takes at all (every pile field at its most
// cards, every wild card with a two-digit column, every number at its widest)
// still fits the receive buffer: it is refused as an impossible game, never
// as a flood.
TEST(WholeGame, TheLongestTransferFitsTheReceiveBuffer)
{
    std::string cards;
    for (int n = 0; n < MaxPileCards; ++n)
        cards += static_cast<char>(32 + 53);  // a joker, with its column word
    std::string placed;
    for (int n = 0; n < MaxPileCards; ++n)
        placed += std::string(1, static_cast<char>(32 + 53)) + "13 ";
    // A summary is a count, a kind word for each rank column and a naturals count for each, every
    // one at its widest value.
    std::string summary = "13 ";
    for (int k = 1; k < RankColumns; ++k)
        summary += "3 ";
    for (int k = 1; k < RankColumns; ++k)
        summary += std::to_string(MaxPileCards) + ' ';
    std::string payload;
    // There are 4 plain card fields, 5 placed fields and 3 summaries, followed by the state words,
    // which makes 13 fields in all.
    for (int i = 0; i < 4; ++i)
        payload += cards + '\xFE';
    for (int i = 0; i < 5; ++i)
        payload += placed + '\xFE';
    for (int i = 0; i < 3; ++i)
        payload += summary + '\xFE';
    payload += "1 9 9 -1000000 -1000000 -1000000 ";
    const std::string frame = Frame("LOADGAME", payload);
    EXPECT_LT(frame.size(), TGameDispatcher::ReceiveBufferCap / 8);
    RecordProperty("parser_longest_frame", static_cast<int>(frame.size()));
    TGuestFixture f('0');
    // The frame is parsed and refused as an impossible game with one warning. The game stays
    // active, so it was not treated as a flood.
    f.Feed(frame);
    EXPECT_TRUE(f.Game.NetworkGameActive());
    EXPECT_EQ(f.Host.Warnings.size(), 1u);
}

TEST(WholeGame, AnImpossibleGameIsRefusedWhole)
{
    TEngineFixture loader;
    const std::string good = TransferOf(SavedPositions().front(), loader.E);
    // Returns the offset where field n starts by skipping n separators: field 0 starts at offset
    // 0.
    auto field = [](const std::string& t, int n) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i)
            at = t.find('\xFE', at) + 1;
        return at;
    };
    auto with = [&](const std::function<void(std::string&)>& change) {
        std::string t = good;
        change(t);
        return t;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"a card twice", with([](std::string& t) { t[1] = t[0]; })},
        {"a card missing", with([](std::string& t) { t.erase(0, 1); })},
        {"a card out of range", with([](std::string& t) { t[0] = char(32 + 60); })},
        {"a field too few", with([](std::string& t) { t.erase(t.rfind('\xFE')); })},
        {"a state word no number", with([](std::string& t) { t.back() = 'x'; t += ' '; })},
        {"a phase out of range", with([&](std::string& t) { t.replace(field(t, 12) + 2, 1, "12"); })},
        {"a canasta recorded on no canasta", with([&](std::string& t) {
             // The first word of field 9, the first summary, is set to "1", and the first
             // character of the word after it becomes "1". This records a canasta over a table
             // that has none.
             t.replace(field(t, 9), t.find(' ', field(t, 9)) - field(t, 9), "1");
             t.replace(t.find(' ', field(t, 9)) + 1, 1, "1");
         })},
        {"a wild card in column 0 of a table", with([&](std::string& t) {
             // A joker of the stock or a hand (fields without column words)
             // moved onto the sender's opponent's table, in column 0.
             std::size_t joker = 0;
             TCard c;
             // Looks for a joker in fields 0 and 1, which carry no column words, and moves it into
             // the start of field 4 with column word 0.
             while (joker < field(t, 2) && !(DecodeCardChar(t[joker], c) && c.Id == JokerId))
                 ++joker;
             ASSERT_LT(joker, field(t, 2));
             const char moved = t[joker];
             t.erase(joker, 1);
             t.insert(field(t, 4), std::string(1, moved) + "0 ");
         })},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Every case must give exactly one warning and leave StateText unchanged: nothing of the
        // game is applied.
        TGuestFixture f('0');
        const std::string before = StateText(f.E);
        f.Feed(Frame("LOADGAME", text));
        EXPECT_EQ(f.Host.Warnings.size(), 1u);
        EXPECT_EQ(StateText(f.E), before);
    }
}

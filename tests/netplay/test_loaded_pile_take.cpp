// A whole game sent while the sender's own pile take waits: the receiver takes
// the sender's snapshot of that take from the transfer, so the take can be
// undone on both copies alike; a snapshot that does not fit the game is
// refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "engine/consistency.h"
#include "engine/random.h"
#include "engine/saved_game.h"
#include "net_fixture.h"
#include "netplay/game_command.h"
#include "notation.h"

namespace {

struct TTakeCase {
    const char* Name;
    const char* Table;    // the loading side's table before the take
    const char* Hand;
    const char* Discard;  // the top card last
    int Canastas;         // on the loading side's table with the top card
};

// A frozen pile: every take waits for its rest or its undo.
const TTakeCase TakeCases[] = {
    {"a take beside a meld", "8: 8S 8H 8D", "9S 9H 5C 5D 6S KC KD QS", "4C 7S 9C", 0},
    {"a take that completes a canasta", "9: 9C 9D 9S' 2C 2D JK", "9H 9H' 5C 5D 6S KC KD QS", "4C 7S 9C'", 1},
    // The squared canasta shows the black queen: another card than the top card lies last.
    {"a canasta that shows another card", "Q: QS QH' QC QD' JK 2S", "QC' QS' 5C 5D 6S KC KD", "4C 7S QD", 1},
};

// A's position, with A to draw, on both sides.
void StartPosition(TLinkedPair& p, const TTakeCase& c)
{
    TVelEngine& e = p.A.E;
    ClearTable(e);
    SetPlayerTable(e, c.Table);
    SetPlayerHand(e, c.Hand);
    SetOpponentHand(e, "4H 4D 6H 6D 7C 7D JC JD QH");
    SetDiscardPile(e, c.Discard);
    FillStockWithRest(e);
    e.PileFrozen = true;
    e.PlayerTotal = 1200;
    e.OpponentTotal = 800;
    e.FirstMeldRequired = TVelEngine::FirstMeldMinimum(e.PlayerTotal);
    e.OpponentState = gsOtherToMove;
    e.SetGameState(gsDraw);
    e.OpponentToMove = false;
    e.MayDraw = true;
    e.HasDrawn = false;
    TRandom rng(3);
    p.LoadOnA(WriteSavedGame(e, rng));
}

// The loading side saves its pending take and loads it again: the frame it sends.
std::string ReloadedTakeFrame(TLinkedPair& p)
{
    TRandom rng(5);
    const std::string bytes = WriteSavedGame(p.A.E, rng);
    p.A.Host.Sent.clear();
    p.LoadOnA(bytes);
    return p.A.Host.Sent.empty() ? std::string() : p.A.Host.Sent.back().substr(p.A.Host.Sent.back().find(':') + 1);
}

} // namespace

TEST(LoadedPileTake, TheSendersUndoIsTakenOnBothCopies)
{
    for (const TTakeCase& c : TakeCases) {
        SCOPED_TRACE(c.Name);
        TLinkedPair p;
        StartPosition(p, c);
        p.A.E.TakeDiscardPile();
        p.Pump();
        ASSERT_EQ(p.A.E.GameState, gsPileTakePending);
        ASSERT_EQ(p.A.E.PlayerMelds.Count, c.Canastas);
        ASSERT_TRUE(p.B.Game.Replay().OpponentTakingPile());

        ReloadedTakeFrame(p);
        ASSERT_TRUE(p.B.Host.Warnings.empty()) << p.B.Host.Warnings.front();
        ASSERT_TRUE(p.B.Game.Replay().OpponentTakingPile());
        ExpectSameGame(p.A.E, p.B.E);

        p.A.E.TakeDiscardPile();  // a second click on the pile undoes the take
        p.Pump();
        EXPECT_TRUE(p.B.Host.Warnings.empty()) << p.B.Host.Warnings.front();
        EXPECT_EQ(p.A.E.GameState, gsDraw);
        EXPECT_EQ(Describe(p.A.E.DiscardPile), c.Discard);
        EXPECT_EQ(p.B.E.OpponentState, gsDraw);
        EXPECT_EQ(p.B.E.OpponentTotal, 1150);
        EXPECT_EQ(p.B.E.OpponentMeldPoints, TableMeldPoints(p.B.E.OpponentTable));
        EXPECT_FALSE(p.B.Game.Replay().OpponentTakingPile());
        ExpectSameGame(p.A.E, p.B.E);
    }
}

// A snapshot that the game cannot have come from: the whole game is refused,
// with one warning, and nothing changes.
TEST(LoadedPileTake, ASnapshotThatDoesNotFitIsRefusedWhole)
{
    struct TCase {
        const char* Name;
        int Field;  // 0-based field of the transfer
        std::function<void(std::string&)> Edit;
    };
    const TCase cases[] = {
        {"no snapshot of the table", 8, [](std::string& f) { f.clear(); }},
        {"another discard pile", 3, [](std::string& f) { f.pop_back(); }},
        {"a card twice", 7, [](std::string& f) { f += f.front(); }},
        {"a card lost", 7, [](std::string& f) { f.erase(0, 1); }},
        {"a wild card as the top card", 8, [](std::string& f) { f += static_cast<char>(32 + JokerId + 64) + std::string("9 "); }},
    };
    TLinkedPair honest;
    StartPosition(honest, TakeCases[0]);
    honest.A.E.TakeDiscardPile();
    honest.Pump();
    const std::string frame = ReloadedTakeFrame(honest);
    ASSERT_FALSE(frame.empty());
    const std::string payload = frame.substr(frame.find('\xFE') + 1, frame.size() - frame.find('\xFE') - 2);

    // Unchanged, the frame is taken; its take ends only by its undo, or by its
    // rest once melds complete it.
    for (const char* next : {"UNDOPILE", "PASSDISCARD", "DRAWNEW", "DRAWPILEREST"}) {
        SCOPED_TRACE(next);
        TGuestFixture f('0');
        f.Feed(Frame("LOADGAME", payload));
        ASSERT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
        ASSERT_TRUE(f.E.OpponentToMove);
        f.Feed(Frame(next));
        EXPECT_EQ(f.Host.Warnings.empty(), std::string(next) == "UNDOPILE");
    }

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> fields = SplitFields(payload);
        ASSERT_EQ(fields.size(), 13u);
        c.Edit(fields[static_cast<std::size_t>(c.Field)]);
        std::string edited;
        for (std::size_t i = 0; i < fields.size(); ++i)
            edited += fields[i] + (i + 1 < fields.size() ? "\xFE" : "");

        TGuestFixture f('0');
        const std::string before = StateText(f.E);
        f.Feed(Frame("LOADGAME", edited));
        EXPECT_EQ(f.Host.Warnings.size(), 1u);
        EXPECT_EQ(StateText(f.E), before);
        f.Feed(Frame("UNDOPILE"));
        EXPECT_EQ(StateText(f.E), before);
    }
}

// The loading side's own reader refuses the same: a saved pending take whose
// snapshot does not fit is never loaded, and so never sent.
TEST(LoadedPileTake, TheReaderRefusesASnapshotThatDoesNotFit)
{
    struct TCase {
        const char* Name;
        std::function<void(TSavedGame&)> Edit;
    };
    const TCase cases[] = {
        {"as saved", [](TSavedGame&) {}},
        {"a hand card lost", [](TSavedGame& g) { --g.HandUndo.Count; }},
        {"another discard pile", [](TSavedGame& g) { std::swap(g.DiscardUndo.Cards[0], g.DiscardUndo.Cards[1]); }},
        {"another column before the take", [](TSavedGame& g) { ++g.PendingColumnBefore; }},
    };
    TLinkedPair p;
    StartPosition(p, TakeCases[0]);
    p.A.E.TakeDiscardPile();
    TRandom rng(9);
    const std::string bytes = WriteSavedGame(p.A.E, rng);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSavedGame g;
        ASSERT_EQ(ReadSavedGame(bytes, p.A.E.ScreenClass, p.A.E.Layout.WindowWidth, g), TSavedGameError::None);
        c.Edit(g);
        TEngineFixture loader;
        const std::string before = StateText(loader.E);
        const bool sound = std::string(c.Name) == "as saved";
        const TSavedGameError error = LoadSavedGame(loader.E, WriteSavedGame(g, rng));
        EXPECT_EQ(error, sound ? TSavedGameError::None : TSavedGameError::Unreadable);
        if (!sound) {
            EXPECT_EQ(StateText(loader.E), before);
        }
    }
}

// The partner takes a card back from a canasta of seven: the canasta's record
// goes whole, its natural count with it.
TEST(LoadedPileTake, AnUndoneMeldDropsTheWholeCanastaRecord)
{
    TEngineFixture sender;
    TVelEngine& e = sender.E;
    ClearTable(e);
    SetPlayerTable(e, "9: 9C 9D 9S 9H 2C JK");
    const int nines = Card("9C").Rank;
    SetPlayerHand(e, "9C' 5C 5D 6S KC");
    SetOpponentHand(e, "4H 4D 6H");
    SetDiscardPile(e, "4C 7S");
    FillStockWithRest(e);
    e.SetGameState(gsMeldOrDiscard);  // the sender has drawn and melds
    e.OpponentState = gsOtherToMove;
    const std::string text =
        LoadGameTransferText(CaptureSavedGame(e), e.Layout.ColumnStride, gsOtherToMove, e.MeldPoints(false));

    TGuestFixture f('0');
    f.Feed(Frame("LOADGAME", text));
    ASSERT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
    f.Feed(Frame("MELD", std::to_string(Card("9C").Id)));
    ASSERT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
    ASSERT_EQ(f.E.OpponentMelds.Naturals[nines], 5);
    f.Feed(Frame("UN", std::string{char(32 + Card("9C").Id), char(32 + nines)}));
    ASSERT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
    EXPECT_EQ(f.E.OpponentMelds.Count, 0);
    EXPECT_EQ(f.E.OpponentMelds.Kind[nines], ckNone);
    EXPECT_EQ(f.E.OpponentMelds.Naturals[nines], 0);
    EXPECT_EQ(CheckConsistency(f.E), "");
}

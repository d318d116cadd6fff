// The saved-game reader and the whole-game transfer share one check: a game
// that cannot go on, or a table that no running game shows, is refused by
// both, and nothing of it is applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/saved_game.h"
#include "engine/saved_game_file.h"
#include "net_fixture.h"

namespace {

// A self-play position in which this side is to draw, both hands hold cards
// and the stock holds a joker.
TSavedGame SoundPosition(const TVelEngine& e, int& stride)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(VELTORA_SOURCE_DIR "/bench/fuzz/corpus/saved_game_fuzz"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string bytes;
        TSavedGame g;
        if (!ReadWholeFile(file.string(), bytes) ||
            ReadSavedGame(bytes, e.ScreenClass, e.Layout.WindowWidth, g) != TSavedGameError::None)
            continue;
        bool joker = false;
        for (int i = 0; i < g.Stock.Count; ++i)
            joker = joker || g.Stock.At(i).Id == JokerId;
        if (g.GameState == gsDraw && g.PlayerHand.Count > 0 && g.OpponentHand.Count > 0 && joker) {
            stride = SavedGameColumnStride(g.ScreenClass, e.ScreenClass, e.Layout.WindowWidth);
            return g;
        }
    }
    ADD_FAILURE() << "no position to start from";
    return {};
}

// The cards of a pile that pass the test leave it, in order.
std::vector<TCard> TakeOut(TPile& pile, const std::function<bool(const TCard&)>& test)
{
    std::vector<TCard> out;
    TPile kept = pile;
    kept.Count = 0;
    for (int i = 0; i < pile.Count; ++i) {
        if (test(pile.At(i)))
            out.push_back(pile.At(i));
        else
            PilePush(kept, pile.At(i));
    }
    pile = kept;
    return out;
}

// An empty column of four to ace on the player's table.
int EmptyColumn(const TSavedGame& g, int stride)
{
    for (int col = 3; col <= 13; ++col) {
        bool used = false;
        for (int i = 0; i < g.PlayerTable.Count; ++i)
            used = used || g.PlayerTable.At(i).X == LeftMargin + col * stride;
        if (!used)
            return col;
    }
    return -1;
}

void PutOnTable(TSavedGame& g, int stride, int column, const std::vector<TCard>& cards)
{
    for (TCard c : cards) {
        c.X = LeftMargin + column * stride;
        PilePush(g.PlayerTable, c);
    }
}

// The game as the partner holds it: hands, tables, summaries and states exchanged.
TSavedGame Mirrored(TSavedGame g)
{
    std::swap(g.PlayerHand, g.OpponentHand);
    std::swap(g.PlayerTable, g.OpponentTable);
    std::swap(g.PlayerMelds, g.OpponentMelds);
    std::swap(g.GameState, g.OpponentState);
    return g;
}

} // namespace

TEST(ImpossibleGames, TheReaderAndTheTransferRefuseThem)
{
    struct TCase {
        const char* Name;
        std::function<void(TSavedGame&, int)> Change;
        const char* Problem;  // the start of the problem named
    };
    const TCase cases[] = {
        {"the hand has ended", [](TSavedGame& g, int) { g.GameState = gsHandEnded; }, "a hand that has ended"},
        {"the partner's hand has ended", [](TSavedGame& g, int) { g.OpponentState = gsHandEnded; },
         "a hand that has ended"},
        {"both hands empty",
         [](TSavedGame& g, int) {
             for (TPile* hand : {&g.PlayerHand, &g.OpponentHand})
                 for (const TCard& c : TakeOut(*hand, [](const TCard&) { return true; }))
                     PilePush(g.Stock, c);
         },
         "both hands empty"},
        {"jokers alone in a meld column",
         [](TSavedGame& g, int stride) {
             PutOnTable(g, stride, EmptyColumn(g, stride),
                        TakeOut(g.Stock, [](const TCard& c) { return c.Id == JokerId; }));
             g.GameState = gsMeldOrDiscard;  // within the turn: only the natural-less column is wrong
         },
         "player column"},
        {"a pending take without its take", [](TSavedGame& g, int) { g.GameState = gsPileTakePending; },
         "a pending pile take without its take"},
        {"a one-card meld at the start of a turn",
         [](TSavedGame& g, int stride) {
             const int column = EmptyColumn(g, stride);
             std::vector<TCard> one =
                 TakeOut(g.Stock, [column, taken = false](const TCard& c) mutable {
                     return !taken && c.Rank == column && (taken = true);
                 });
             PutOnTable(g, stride, column, one);
         },
         "player meld of 1 cards"},
    };
    TEngineFixture reader;
    int stride = 0;
    const TSavedGame sound = SoundPosition(reader.E, stride);
    {
        std::vector<std::string> problems;
        ASSERT_TRUE(CheckSavedGame(sound, stride, &problems)) << problems.front();
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSavedGame g = sound;
        c.Change(g, stride);
        std::vector<std::string> problems;
        EXPECT_FALSE(CheckSavedGame(g, stride, &problems));
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&](const std::string& p) { return p.rfind(c.Problem, 0) == 0; }));

        // The saved-game reader: refused, the running game unchanged.
        TEngineFixture loader;
        const std::string before = StateText(loader.E);
        TRandom rng(7);
        std::string why;
        EXPECT_EQ(LoadSavedGame(loader.E, WriteSavedGame(g, rng), nullptr, &why), TSavedGameError::Unreadable);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(StateText(loader.E), before);

        // The same game sent by the partner (its states, mirrored): one warning, nothing applied.
        const TSavedGame sent = Mirrored(g);
        TGuestFixture f('0');
        const std::string guestBefore = StateText(f.E);
        f.Feed(Frame("LOADGAME", LoadGameTransferText(sent, stride, g.GameState, 0)));
        EXPECT_EQ(f.Host.Warnings.size(), 1u);
        EXPECT_EQ(StateText(f.E), guestBefore);
    }
}

namespace {

// A game the sender loads, set up by hand: its table, its hand, the pile; the
// sender to draw unless a state is given.
struct TSenderGame : TEngineFixture {
    TSenderGame(const char* table, const char* hand)
    {
        ClearTable(E);
        SetPlayerTable(E, table);
        RecordPlayerCanastas(E);
        SetPlayerHand(E, hand);
        SetOpponentHand(E, "4H 4D 6H 6D");
        SetDiscardPile(E, "4C 6S");
        FillStockWithRest(E);
        E.SetGameState(gsDraw);
        E.OpponentState = gsOtherToMove;
    }
    static void RecordPlayerCanastas(TVelEngine& e)
    {
        ClearMeldSummary(e.PlayerMelds);
        for (int col = 1; col < RankColumns; ++col) {
            int n = 0;
            for (int i = 0; i < e.PlayerTable.Count; ++i)
                n += e.MeldColumn(e.PlayerTable.At(i)) == col;
            if (col != 2 && n >= 7)
                e.CompleteCanasta(TTableSide::Player, col);
        }
    }
    TSavedGame Saved() const { return CaptureSavedGame(E); }
    std::string Transfer(const TSavedGame& g) const
    {
        return LoadGameTransferText(g, E.Layout.ColumnStride, g.OpponentState, E.MeldPoints(false));
    }
};

// The sender's pending take: the top card (last named of `taken`) went onto
// `before` (the column it joined, as it was), and `melded` went on since.
void PendingTake(TSenderGame& s, const char* before, const char* taken, const char* melded)
{
    TVelEngine& e = s.E;
    SetPlayerTable(e, before);
    const TCard top = Card(taken);
    TCard placed = top;
    placed.FaceUp = true;
    PilePlaceInColumn(e.PlayerTable, TDirection::Down, TOriginUpdate::Move, placed);
    PilePush(e.PlayerTable, placed);
    e.SaveUndoSnapshot();
    e.HandUndo = e.PlayerHand;
    for (TCard c : Cards(melded)) {
        PilePlaceInColumn(e.HandUndo, TDirection::Down, TOriginUpdate::Move, c);
        PilePush(e.HandUndo, c);
    }
    for (TCard c : Cards(melded)) {
        c.FaceUp = true;
        PilePlaceInColumn(e.PlayerTable, TDirection::Down, TOriginUpdate::Move, c);
        PilePush(e.PlayerTable, c);
    }
    // The cards named left the stock for the table.
    TPile stock = e.Stock;
    stock.Count = 0;
    for (int i = 0; i < e.Stock.Count; ++i) {
        bool onTable = false;
        for (int j = 0; j < e.PlayerTable.Count; ++j)
            onTable = onTable || SameCard(e.PlayerTable.At(j), e.Stock.At(i));
        if (!onTable)
            PilePush(stock, e.Stock.At(i));
    }
    e.Stock = stock;
    e.PileTopCard = placed;
    e.TakingPile = true;
    e.MustMeldTopCard = true;
    e.SetGameState(gsPileTakePending);
}

} // namespace

// Whole games crafted to pass every check but one: canasta records that do
// not fit their cards (read from a file too), a pending take whose snapshot
// shows a table no turn starts from, states from which no game goes on, and a
// wild-card canasta where the agreed rules allow none.
TEST(ImpossibleGames, CraftedTransfersAreRefusedWhole)
{
    struct TCase {
        const char* Name;
        std::function<TSavedGame()> Game;
        bool Refused;
        bool FileToo;  // the same game from a file is refused as well
        bool NoWildCanasta = false;  // the rules agreed: no wild-card canasta
    };
    const TCase cases[] = {
        {"a natural canasta of five naturals and two jokers",
         [] {
             TSenderGame s("7: 7S 7H 7D 7C 7S' JK JK'", "5C 5D 9S");
             TSavedGame g = s.Saved();
             g.PlayerMelds.Kind[Card("7S").Rank] = ckNatural;
             return g;
         },
         true, true},
        {"a mixed canasta without a wild card",
         [] {
             TSenderGame s("7: 7S 7H 7D 7C 7S' 7H' 7D'", "5C 5D 9S");
             TSavedGame g = s.Saved();
             g.PlayerMelds.Kind[Card("7S").Rank] = ckMixed;
             return g;
         },
         true, true},
        {"a natural canasta with a joker added later",
         [] {
             TSenderGame s("7: 7S 7H 7D 7C 7S' 7H' 7D'", "5C 5D 9S");
             TSavedGame g = s.Saved();
             TCard joker = Card("JK");
             joker.X = g.PlayerTable.At(0).X;
             joker.Y = g.PlayerTable.At(0).Y;
             joker.FaceUp = true;
             PilePush(g.PlayerTable, joker);
             for (int i = 0; i < g.Stock.Count; ++i)
                 if (SameCard(g.Stock.At(i), joker)) {
                     for (int j = i; j + 1 < g.Stock.Count; ++j)
                         g.Stock.Cards[j] = g.Stock.Cards[j + 1];
                     --g.Stock.Count;
                     break;
                 }
             return g;
         },
         false, false},
        {"a take onto a column of two jokers alone",
         [] {
             TSenderGame s("", "5C 5D 9S");
             PendingTake(s, "7: JK JK'", "7D", "7S 7H");
             return s.Saved();
         },
         true, true},
        {"a take beside two melds of two cards",
         [] {
             TSenderGame s("", "5C 5D 9S");
             PendingTake(s, "9: 9S' 9H | 8: 8S 8H", "7D", "7S 7H");
             return s.Saved();
         },
         true, true},
        {"a sound pending take",
         [] {
             TSenderGame s("", "5C 5D 9D");
             PendingTake(s, "9: 9S' 9H 9C", "7D", "7S 7H");
             return s.Saved();
         },
         false, false},
        {"both sides in the middle of a turn",
         [] {
             TSenderGame s("9: 9S' 9H 9C", "5C 5D 9D");
             TSavedGame g = s.Saved();
             g.GameState = gsMeldOrDiscard;
             g.OpponentState = gsMeldOrDiscard;
             return g;
         },
         true, true},
        {"the receiver in a keyboard selection",
         [] {
             TSenderGame s("9: 9S' 9H 9C", "5C 5D 9D");
             TSavedGame g = s.Saved();
             g.GameState = gsOtherToMove;
             g.OpponentState = gsSelectMeld;
             return g;
         },
         true, true},
        {"a wild-card canasta where the rules allow none",
         [] { return TSenderGame("W: JK JK' 2C 2D 2H 2S 2C'", "5C 5D 9S").Saved(); }, true, false, true},
        {"a wild-card canasta where the rules allow it",
         [] { return TSenderGame("W: JK JK' 2C 2D 2H 2S 2C'", "5C 5D 9S").Saved(); }, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSavedGame g = c.Game();
        TSenderGame layout("", "");
        TGuestFixture f('0');
        f.E.Rules.WildcardCanasta = !c.NoWildCanasta;
        const std::string before = StateText(f.E);
        f.Feed(Frame("LOADGAME", layout.Transfer(g)));
        EXPECT_EQ(f.Host.Warnings.size(), c.Refused ? 1u : 0u)
            << (f.Host.Warnings.empty() ? std::string() : f.Host.Warnings.front());
        if (c.Refused) {
            EXPECT_EQ(StateText(f.E), before);
            f.Feed(Frame("UNDOPILE"));
            EXPECT_EQ(StateText(f.E), before);
        }
        TEngineFixture reader;
        TRandom rng(4);
        std::string why;
        const TSavedGameError read = LoadSavedGame(reader.E, WriteSavedGame(g, rng), nullptr, &why);
        EXPECT_EQ(read != TSavedGameError::None, c.FileToo) << why;
    }
}

// The saved-game reader and the whole-game transfer share one check: a game
// that cannot go on, or a table that no running game shows, is refused by
// both, and nothing of it is applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/saved_game.h"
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

// Time of one whole computer turn per level, without pauses or animation.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.h"
#include "players/computer_players.h"

namespace {

// An IGameWindow that overrides nothing; the timed engine is given one so the computer turns have
// a window to call.
struct TQuietWindow : IGameWindow {};

// Positions to play from: deals advanced by up to 20 rounds in which the
// Expert plays and the player draws a card and discards one at random.
std::vector<TGameState> Positions(int count)
{
    std::vector<TGameState> out;
    // One generator serves every position, but it is re-locked per position, so each position
    // depends only on its index.
    TRandom random(1);
    TComputerPlayers players;
    for (int i = 0; i < count; ++i) {
        // Position 5, for example, is dealt and played from seed 1005 whatever came before it.
        random.LockSeed(1000 + static_cast<std::uint64_t>(i));
        TVelEngine e;
        e.SetRandom(&random);
        e.SetComputer(&players);
        e.ComputerLevel = clExpert;
        e.PlayerDrawsFirst = true;
        e.Aggression = 50;
        e.NewHand(false);
        // Position i gets i % 20 rounds, so positions 0 and 20 are fresh deals and position 19
        // gets up to 19 rounds. A round stops early once the stock holds two cards or fewer or the
        // hand is down to one card.
        for (int round = 0; round < i % 20 && e.Stock.Count > 2 && e.PlayerHand.Count > 1; ++round) {
            TCard drawn = e.DrawFromStock();
            drawn.FaceUp = true;
            PilePlaceInColumn(e.PlayerHand, TDirection::Down, TOriginUpdate::Move, drawn);
            PilePush(e.PlayerHand, drawn);
            TCard c = PileRemoveAt(e.PlayerHand, TDirection::Down, random.Random(e.PlayerHand.Count), 0, TOriginUpdate::Keep);
            c.X = LeftMargin;
            c.Y = e.Layout.DiscardY;
            PilePush(e.DiscardPile, c);
            e.OpponentToMove = true;
            e.ComputerPlayTurn();
        }
        // Each stored position waits for the computer to draw.
        e.OpponentToMove = true;
        e.GameState = gsOtherToMove;
        e.OpponentState = gsDraw;
        // Only the TGameState part of the engine is stored.
        out.push_back(e);
    }
    return out;
}

void ComputerTurn(benchmark::State& state)
{
    const auto level = static_cast<TComputerLevel>(state.range(0));
    // Static, so the 64 positions are built once, on the first call, before any timed loop.
    static const std::vector<TGameState> positions = Positions(64);
    TVelEngine e;
    TQuietWindow window;
    TComputerPlayers players;
    // Seeded once and never re-locked, so successive iterations draw different numbers from the
    // same position.
    TRandom random(7);
    random.LockSeed(7);
    e.SetWindow(&window);
    e.SetComputer(&players);
    e.SetRandom(&random);
    std::size_t i = 0;
    for (auto _ : state) {
        // Overwrites only the game state, so the window, computer and random links set above
        // survive while the position cycles through the 64.
        static_cast<TGameState&>(e) = positions[i++ % positions.size()];
        e.ComputerLevel = level;
        players.PlayTurn(e, level);
        benchmark::DoNotOptimize(e.DiscardPile.Count);
    }
    state.SetLabel(level == clBeginner ? "Beginner" : level == clAdvanced ? "Advanced" : "Expert");
}

} // namespace

// Each argument becomes a TComputerLevel through the cast at the top of ComputerTurn.
BENCHMARK(ComputerTurn)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

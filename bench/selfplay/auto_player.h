// The automatic local player of the self-play harness: a legal-move policy
// that plays one whole turn through the player's own entry points (clicks
// on the table and the undo menu), never touching the game state directly.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/engine.h"
#include "engine/random.h"

namespace SelfPlay {

// Thrown when the automatic player cannot finish its turn legally.
struct EPolicyStuck : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TAutoPlayerHooks {
    std::function<bool()> TurnOver;                       // the turn has passed or the hand ended
    std::function<void(const std::string&)> BeforeMove;   // names the move about to be made
    std::function<void()> AfterMove;                      // checks after every move
    std::function<void(const std::string&)> Report;       // a rule the engine broke
    std::function<void()> EndHand;                        // the End Hand button
};

class TAutoPlayer {
public:
    TAutoPlayer(TVelEngine& e, TRandom& policy, TAutoPlayerHooks hooks) : E(e), Policy(policy), Hooks(std::move(hooks))
    {
    }
    // Draw (or take the pile), meld, discard.
    void PlayTurn();
    // Also takes melds back now and then and discards red threes where the
    // rules allow it, so that every move command is played.
    bool Explore = false;
    // Clicks at random first (anywhere and on anything, any buttons and keys,
    // the undo and End Hand commands now and then); the plan ends the turns
    // that the clicks leave open.
    bool RandomClicks = false;

private:
    void Click(TMouseButton button, TShiftState shift, int x, int y, const std::string& what);
    void ClickHand(int index, TMouseButton button, TShiftState shift, const std::string& what);
    void ClickTableColumn(int column, TShiftState shift, const std::string& what);
    void ClickStock() { Click(TMouseButton::mbLeft, {}, LeftMargin + 1, E.Layout.StockY + 1, "draw from the stock"); }
    void ClickPile(const std::string& what) { Click(TMouseButton::mbLeft, {}, LeftMargin + 1, E.Layout.DiscardY + 1, what); }
    int HandIndexOfRank(int rank) const;
    void Draw();
    void CompletePendingTake();
    void Melds();
    void Discard();
    void LastCard();
    bool DiscardRedThree();
    void ClickAtRandom();
    void FinishTurn();
    int Pick(int n) { return n > 0 ? Policy.Random(n) : 0; }
    bool Chance(double p) { return Policy.RandomReal() < p; }

    TVelEngine& E;
    TRandom& Policy;
    TAutoPlayerHooks Hooks;
};

} // namespace SelfPlay

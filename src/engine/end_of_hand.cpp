#include "engine/engine.h"

// Placeholder until the end-of-hand rules land: reports a hand that is over
// without scoring it.
bool TVelEngine::EndOfHand()
{
    const int noc = OneOrTwo(Rules.NumberOfCanastas);
    return (PlayerHand.Count == 0 && PlayerMelds.Count >= noc) ||
           (OpponentHand.Count == 0 && OpponentMelds.Count >= noc) || (StockExhausted && HandOverRequested);
}

// Helpers shared by the Expert's source files.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace Expert::Detail {

// Points of one card of rank r: a joker 50, a two 20, a natural its spade's points.
inline int Points(int r)
{
    return r == 0 ? 50 : CardPoints(r);
}

inline int Noc(const TVelEngine& e)
{
    return OneOrTwo(e.Rules.NumberOfCanastas);
}

// Wild cards in the computer's hand.
inline int Wilds(const TVelEngine& e)
{
    int n = 0;
    for (int i = 0; i < e.OpponentHand.Count; ++i)
        if (e.OpponentHand.Cards[i].IsWild())
            ++n;
    return n;
}

inline int BlackThreesInHand(const TVelEngine& e)
{
    int n = 0;
    for (int i = 0; i < e.OpponentHand.Count; ++i)
        if (e.OpponentHand.Cards[i].IsBlackThree())
            ++n;
    return n;
}

} // namespace Expert::Detail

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

inline int Wilds(const TVelEngine& e)
{
    return e.OpponentHandCounts[0] + e.OpponentHandCounts[1];
}

inline int BlackThreesInHand(const TVelEngine& e)
{
    int n = 0;
    for (int i = 0; i < e.OpponentHand.Count; ++i)
        if (e.OpponentHand.Cards[i].IsBlackThree())
            ++n;
    return n;
}

// Every count table that CountVisibleCards writes, to put back after a trial.
struct TCountSnapshot {
    TRankCounts PlayerColumnCounts, OpponentColumnCounts, OpponentHandCounts, DiscardCounts, KnownByRank,
        PlayerTableByRank, OpponentTableByRank, VisibleByRank;

    explicit TCountSnapshot(const TVelEngine& e)
        : PlayerColumnCounts(e.PlayerColumnCounts), OpponentColumnCounts(e.OpponentColumnCounts),
          OpponentHandCounts(e.OpponentHandCounts), DiscardCounts(e.DiscardCounts), KnownByRank(e.KnownByRank),
          PlayerTableByRank(e.PlayerTableByRank), OpponentTableByRank(e.OpponentTableByRank),
          VisibleByRank(e.VisibleByRank)
    {
    }
    void Restore(TVelEngine& e) const
    {
        e.PlayerColumnCounts = PlayerColumnCounts;
        e.OpponentColumnCounts = OpponentColumnCounts;
        e.OpponentHandCounts = OpponentHandCounts;
        e.DiscardCounts = DiscardCounts;
        e.KnownByRank = KnownByRank;
        e.PlayerTableByRank = PlayerTableByRank;
        e.OpponentTableByRank = OpponentTableByRank;
        e.VisibleByRank = VisibleByRank;
    }
};

} // namespace Expert::Detail

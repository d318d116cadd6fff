// Routines that the Beginner and the Advanced player share.
#pragma once

#include <functional>

#include "players/computer_turn.h"

namespace PlayerCommon {

inline int Noc(const TVelEngine& e)
{
    return OneOrTwo(e.Rules.NumberOfCanastas);
}

// Points of a natural card of rank r (3..13).
inline int Pts(int r)
{
    return CardPoints(r);
}

// The initial meld the hand can make: naturals of ranks held three or more
// times from fours upwards, then pairs with one wild card each from aces down,
// until the required points are reached (counts retaken first).
struct TOpeningPlan {
    int Pts = 0;
    int Cards = 0;
    int Pairs = 0;
};
TOpeningPlan PlanOpening(TVelEngine& e, int required);

// The first steps of a take decision: the minimum of the first meld, raised by
// the top card's points unless it counts, and whether the rules let the
// computer take the whole pile (never where only the exhausted stock's forced
// take of the top card is allowed, which the draw phase makes).
bool MayTakeWholePile(TVelEngine& e, TTurnContext& ctx);

using TMeldRank = std::function<void(TVelEngine&, int)>;
// Melds the given number of pairs, from aces down, with meldAll (which adds the wild card).
void MeldOpeningPairs(TVelEngine& e, int pairs, const TMeldRank& meldAll);
// Melds ranks that make a meld of three with the table until the required points are reached.
void MeldOpeningNaturals(TVelEngine& e, const TTurnContext& ctx, const TMeldRank& meldAll);

// True when melds that empty the hand, leaving `cards` cards (`naturals` of
// them natural) in a column, would leave the computer without the canastas
// needed to go out. Not while the rest of a taken pile is still to join the
// hand, nor when the column becomes the canasta that brings enough.
bool EmptyHandFallsShort(TVelEngine& e, int column, int cards, int naturals);
// How many hand cards of a rank a meld of all of them may take: every one,
// unless they (with the wild card a new pair receives when pairGetsWild) are
// the whole hand and EmptyHandFallsShort; then one fewer, or none when the
// meld could not stand without that card.
int NaturalsToMeld(TVelEngine& e, int rank, bool pairGetsWild);

// Melds up to count hand cards of a rank (every one when count < 0), scanning
// from the hand's first card or from its last; stops when the rank runs out.
void MeldEveryCardOfRank(TVelEngine& e, int rank, bool fromEnd, int count = -1);
// One joker, else one two, onto a column of the computer's table. A last wild
// card stays in the hand when the column holds a meld without it and
// EmptyHandFallsShort.
void MeldWildcard(TVelEngine& e, int column);
void MeldRedThrees(TVelEngine& e);
void MeldTowardCanastas(TVelEngine& e);
// Wild cards still to place go to the rank columns holding 7 or more cards (by
// the counts given), each up to as many wild cards as it has naturals; the
// rest stay in the hand.
void PlaceLeftoverWilds(TVelEngine& e, const TRankCounts& columns, int count);

} // namespace PlayerCommon

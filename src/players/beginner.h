// The Beginner computer player (level 0): no random numbers, the same table
// always gives the same turn.
#pragma once

#include <cstdint>

#include "players/computer_turn.h"
#include "players/player_common.h"

namespace Beginner {

constexpr int NoRank = 14;

void PlayTurn(TVelEngine& e);

// Routines shared with the other level.
using PlayerCommon::MeldRedThrees;
using PlayerCommon::MeldTowardCanastas;
using PlayerCommon::MeldWildcard;

bool ShouldTakePile(TVelEngine& e, TTurnContext& ctx);
bool MayOpen(TVelEngine& e, const TTurnContext& ctx, int& pairs);
void Open(TVelEngine& e, const TTurnContext& ctx);
void MeldAllOfRank(TVelEngine& e, int rank);
// Before the rest of a taken pile joins the hand: the hand's wild cards that,
// with the rank's naturals still in the pile, make the column a canasta.
void LayWildsTowardCanasta(TVelEngine& e, int rank);
void MeldNaturals(TVelEngine& e);
void GoOut(TVelEngine& e);
bool ShouldFreeze(TVelEngine& e);
// First rank 3..13 held exactly n times whose player column holds at most m cards; NoRank when none.
int FindDiscardRank(const TRankCounts& hand, const TRankCounts& playerColumns, int n, int m);
// First rank 3..13 held exactly n times whose player column holds 7 or more; NoRank when none.
int FindCanastaDiscardRank(const TRankCounts& hand, const TRankCounts& playerColumns, int n);
TDiscardChoice ChooseDiscard(TVelEngine& e);

} // namespace Beginner

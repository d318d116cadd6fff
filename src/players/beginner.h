// The Beginner computer player (level 0): no random numbers, the same table
// always gives the same turn.
#pragma once

#include <cstdint>

#include "players/computer_turn.h"

namespace Beginner {

constexpr int NoRank = 14;

void PlayTurn(TVelEngine& e);

bool ShouldTakePile(TVelEngine& e, TTurnContext& ctx);
bool MayOpen(TVelEngine& e, const TTurnContext& ctx, int& pairs);
void Open(TVelEngine& e, const TTurnContext& ctx);
void MeldAllOfRank(TVelEngine& e, int rank);
void MeldWildcard(TVelEngine& e, int column);
void MeldRedThrees(TVelEngine& e);
void MeldTowardCanastas(TVelEngine& e);
void MeldNaturals(TVelEngine& e);
void GoOut(TVelEngine& e);
int ColumnWilds(TVelEngine& e, int column);
bool ShouldFreeze(TVelEngine& e);
// First rank 3..13 held exactly n times whose player column holds at most m cards; NoRank when none.
int FindDiscardRank(TVelEngine& e, int n, int m);
// First rank 3..13 held exactly n times whose player column holds 7 or more; NoRank when none.
int FindCanastaDiscardRank(TVelEngine& e, int n);
TDiscardChoice ChooseDiscard(TVelEngine& e);

} // namespace Beginner

// The Advanced computer player (level 1).
#pragma once

#include <cstdint>

#include "players/computer_turn.h"

namespace Advanced {

void PlayTurn(TVelEngine& e);

bool ShouldTakePile(TVelEngine& e, TTurnContext& ctx);
bool MayOpen(TVelEngine& e, const TTurnContext& ctx, int& pairs);
bool MayOpenWithCanasta(TVelEngine& e, const TTurnContext& ctx, int& rank);
void MeldCanastaNow(TVelEngine& e, int rank);
void Open(TVelEngine& e, const TTurnContext& ctx);
void MeldAllOfRank(TVelEngine& e, int rank);
// The first hand card of a rank; index -1 and card untouched when there is none.
void FindCardOfRank(TVelEngine& e, int rank, TCard& card, int& index);
bool PileHasMoreThan5(TVelEngine& e);
void MeldWildcard(TVelEngine& e, int column);
void MeldRedThrees(TVelEngine& e);
int ColumnWilds(TVelEngine& e, int column);
void MeldTowardCanastas(TVelEngine& e);
void MeldNaturals(TVelEngine& e);
void GoOut(TVelEngine& e);
// The meld phase of the turn (red threes, opening, canastas, going out).
void MeldPhase(TVelEngine& e, TTurnContext& ctx);
TDiscardChoice ChooseDiscard(TVelEngine& e);

} // namespace Advanced

// The Advanced computer player (level 1).
#pragma once

#include <cstdint>

#include "players/computer_turn.h"
#include "players/player_common.h"

namespace Advanced {

void PlayTurn(TVelEngine& e);

// Routines shared with the other level.
using PlayerCommon::MeldRedThrees;
using PlayerCommon::MeldTowardCanastas;
using PlayerCommon::MeldWildcard;

bool ShouldTakePile(TVelEngine& e, TTurnContext& ctx);
bool MayOpen(TVelEngine& e, const TTurnContext& ctx, int& pairs);
bool MayOpenWithCanasta(TVelEngine& e, const TTurnContext& ctx, int& rank);
void MeldCanastaNow(TVelEngine& e, int rank);
void Open(TVelEngine& e, const TTurnContext& ctx);
void MeldAllOfRank(TVelEngine& e, int rank);
// The first hand card of a rank; index -1 and card untouched when there is none.
void FindCardOfRank(TVelEngine& e, int rank, TCard& card, int& index);
bool PileHasMoreThan5(TVelEngine& e);
void MeldNaturals(TVelEngine& e);
void GoOut(TVelEngine& e);
// The meld phase of the turn (red threes, opening, canastas, going out).
void MeldPhase(TVelEngine& e, TTurnContext& ctx);
TDiscardChoice ChooseDiscard(TVelEngine& e);

} // namespace Advanced

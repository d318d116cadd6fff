// Consistency checks of a table: run after every move by the self-play harness,
// by the tests, and on any table read from outside before it is used.
#pragma once

#include <string>
#include <vector>

#include "engine/game_state.h"

// Every card once (108 in the piles, ids, ranks, points), every table card in
// a column that fits it, the meld summaries and the computer's meld points
// matching its table. Each problem in words; empty when the table is sound.
std::vector<std::string> ConsistencyProblems(const TGameState& state);
// The first problem of ConsistencyProblems, or an empty text.
std::string CheckConsistency(const TGameState& state);

// At a turn boundary of a running hand: no short melds, no more wild cards
// than naturals below a canasta, no black threes on the table, no empty hand,
// the turn with the player.
std::vector<std::string> TurnBoundaryProblems(const TGameState& state);
// What no running hand shows at any moment: a meld column (four to ace) that
// holds wild cards without a natural card; with turnEnded, also what the side
// could not have ended its turn with (short melds, too many wild cards, black threes).
std::vector<std::string> RunningTableProblems(const TGameState& state, TTableSide side, bool turnEnded);
// At the end of a hand, before the next deal: the table of the side that went out.
std::vector<std::string> HandEndProblems(const TGameState& state);

// How many cards a draw under these rules takes from this stock (top = last card).
int StockDrawCount(const TPile& stock, const TRuleSettings& rules);

// Parts of the game judge (engine/game_judge.h) asked alone: the census and
// columns of a table, the tables at a turn's boundary and at a hand's end.
#pragma once

#include <string>
#include <vector>

#include "engine/game_judge.h"

// Every card once (108 in the piles, ids, ranks, points), every table card in
// a column that fits it, the canasta records and the computer's meld points
// matching its table. Each problem in words; empty when the table is sound.
std::vector<std::string> ConsistencyProblems(const TGameState& state);
// The first problem of ConsistencyProblems, or an empty text.
std::string CheckConsistency(const TGameState& state);

// At a turn boundary of a running hand, the player to move: both tables as
// their turns end them (TurnEndProblems), no empty hand, the turn with the player.
std::vector<std::string> TurnBoundaryProblems(const TGameState& state);
// At the end of a hand, before the next deal: the table of the side that went out.
std::vector<std::string> HandEndProblems(const TGameState& state);

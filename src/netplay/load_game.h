// The whole-game transfer received from the partner ("LOADGAME"): parsed and
// checked as a possible game by the saved-game reader's check before anything
// of it is applied, then mirrored onto this side's table. The sender's payload
// is LoadGameTransferText (engine/saved_game.h).
#pragma once

#include <string>

#include "engine/engine.h"
#include "engine/saved_game.h"

class TOpponentReplay;

// Parses the thirteen fields into the partner's game as this side sees it
// (the partner's hand, table, melds, state and total become the opponent's,
// and the other way round). Table cards lie on their columns in a layout of
// the given column stride; the undo fields are read and dropped. False, with
// the reason, when a field is malformed or the mirrored game fails
// CheckSavedGame.
bool ParseLoadGame(const std::string& payload, int columnStride, TSavedGame& mirrored, std::string& reason);

// Replaces this side's hand by the game that ParseLoadGame accepted (with the
// engine's current column stride). The undo copies keep what they held.
void ApplyLoadGame(TVelEngine& e, TOpponentReplay& replay, const TSavedGame& mirrored);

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
// the given column stride. The undo fields are the partner's snapshot of its
// pending pile take, if any. False, with the reason, when a field is
// malformed, the mirrored game fails CheckSavedGame, a pending take of the
// partner's does not fit its snapshot, or a table holds a wild-card canasta
// the rules do not allow.
bool ParseLoadGame(const std::string& payload, int columnStride, const TRuleSettings& rules, TSavedGame& mirrored,
                   std::string& reason);

// Replaces this side's hand by the game that ParseLoadGame accepted (with the
// engine's current column stride). The undo copies keep what they held; the
// snapshot of a pending take of the partner's goes to the replay.
void ApplyLoadGame(TVelEngine& e, TOpponentReplay& replay, const TSavedGame& mirrored);

// The one judge of a game that can go on: is this a table a turn can start
// from, and, for the side whose turn is under way, one that turn can have
// reached? Every card once, every table card in a column that takes it,
// canasta records that fit their cards, melds of three or more and no more wild
// cards than naturals at a turn's boundary, black threes only when going out,
// and states from which the game goes on. The saved-game writer and reader,
// the whole-game transfer, the replay of the partner's turns, the fuzz targets
// and the self-play all ask it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/game_state.h"

// Where the judged game comes from, and so who may be in the middle of a turn.
enum class TJudgedGame : std::uint8_t {
    // The game as it stands between two steps: the side holding the turn may
    // be in the middle of it, and the hand may have ended.
    Running,
    // Read from a saved file: the hand runs, and only the player, who goes on
    // with it, may be in the middle of a turn.
    SavedFile,
    // Sent whole by the partner and mirrored here: the hand runs, and only the
    // partner, who goes on with it, may be in the middle of a turn; the undo
    // copies hold the partner's snapshot of a pending take.
    Received,
};

// Every problem in words; none when the game can go on. The table's columns
// are those of the game's layout (its column stride).
std::vector<std::string> GameProblems(const TGameState& game, TJudgedGame judged = TJudgedGame::Running);

// The table a side's turn ends with (a discard or a pass; going out when the
// hand is empty after it): melds of three or more, no more wild cards than
// naturals in a meld column, the wild-card canasta whole, black threes only
// three or more at a time and only when going out.
std::vector<std::string> TurnEndProblems(const TGameState& game, TTableSide side, bool goingOut);

// A side's pending take against its snapshot (the undo copies, taken right
// after the top card joined the table; top: the card taken, its index in
// TableUndo): the discard pile as it was, only melds and melds taken back
// since, and a game before the take that a turn could start from. Empty when sound.
std::string PendingTakeProblem(const TGameState& game, TTableSide side, int top);

// How many cards a draw under these rules takes from this stock (top = last card).
int StockDrawCount(const TPile& stock, const TRuleSettings& rules);

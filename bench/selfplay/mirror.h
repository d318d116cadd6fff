// The two sides of the table swapped: the player's side becomes the
// opponent's and back. Mirroring twice gives the same game again.
#pragma once

#include "engine/engine.h"

namespace SelfPlay {

// Swaps hands, tables, meld summaries, totals and the turn's meld points;
// the tables are reflected between the two table rows, the hands are laid
// out as each side lays out its hand. The turn flags are the caller's.
void MirrorSides(TVelEngine& e);

// True when two states hold the same game: every pile's cards in order
// (positions included), the summaries, totals and flags the mirror touches.
bool SameGame(const TGameState& a, const TGameState& b);

} // namespace SelfPlay

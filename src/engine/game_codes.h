// Numbers with a meaning: the turn phases and the error codes. The values are
// those that saved games store and the partner sends; only the names are new.
#pragma once

#include <cstdint>

// A side's phase of the turn: the player's GameState (set through
// SetGameState) and the opponent's OpponentState (0, 1, 3 or 8).
enum TGamePhase : std::uint8_t {
    gsDraw = 0,                // to draw
    gsMeldOrDiscard = 1,       // has drawn; discards by a single right click
    gsMeldOrDiscardTwice = 2,  // has drawn; discards by a double right click
    gsPileTakePending = 3,     // the pile's top card is taken, the rest not yet
    gsSecondDraw = 4,          // the first of two stock cards is drawn
    gsSelectMeld = 5,          // keyboard selection: meld
    gsSelectDiscard = 6,       // keyboard selection: discard
    gsSelectWildTarget = 7,    // keyboard selection: the column for a wild card
    gsOtherToMove = 8,         // the other side is to move
    gsHandEnded = 9,           // the hand is over, the next one not dealt yet
};
constexpr int GamePhaseCount = 10;
inline bool ValidGamePhase(int value)
{
    return value >= 0 && value < GamePhaseCount;
}
inline bool IsSelectionPhase(int phase)
{
    return phase >= gsSelectMeld && phase <= gsSelectWildTarget;
}

// The error shown in the status bar (ErrorCode, set through SetError).
enum TErrorCode : std::uint8_t {
    ecNone = 0,
    ecMeldBeforeDraw = 1,
    ecDiscardBeforeDraw = 2,
    ecAlreadyDrawn = 3,
    ecDiscardRefused = 4,  // the text goes on with MeldErrorReason
    ecTopCardNotMeldable = 5,
    ecBlackThreesLast = 6,
    ecTooFewWildCards = 7,
    ecWildCanastaNotAllowed = 8,
    ecOneCardPile = 9,  // a pile of one card with one card in hand
    ecMeldRefused = 10,  // the text goes on with MeldErrorReason
};
constexpr int ErrorCodeCount = 11;

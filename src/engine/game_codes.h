// Numbers with a meaning: turn phases, error codes, hit kinds, canasta kinds
// and computer levels. The values are those that saved games and the settings
// store keep and the partner sends; only the names are new.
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

// What a point of the table holds (HitTest).
enum THitKind : std::uint8_t {
    hitNothing = 0,
    hitStock = 1,
    hitDiscardPile = 2,
    hitHandNatural = 3,   // a natural card of the player's hand
    hitTableCard = 4,     // a card of the player's melds
    hitThreesColumn = 5,  // a card of the player's threes column
    hitHandWild = 6,      // a wild card of the player's hand
};

// A meld column's canasta (TMeldSummary::Kind).
enum TCanastaKind : std::uint8_t {
    ckNone = 0,  // no canasta (yet)
    ckMixed = 1,
    ckNatural = 2,
    ckWild = 3,  // the wild cards' own column
};
constexpr int CanastaKindCount = 4;

// The computer's level (ComputerLevel); a network game plays no computer.
enum TComputerLevel : std::int32_t {
    clBeginner = 0,
    clAdvanced = 1,
    clExpert = 2,
    clNetwork = 3,
};
constexpr int ComputerLevelCount = 3;  // the levels a computer plays

// The high-score list a result goes to.
enum THighscoreList : std::int32_t {
    hlHand = 0,
    hlMatch = 1,
};

// One side of the table: the local player or the opponent (computer or partner).
enum class TTableSide : std::uint8_t { Player, Opponent };

// Who went out in the last hand (WhoWentOut).
enum TWentOut : std::int32_t {
    woPlayer = 0,
    woOpponent = 1,
    woNobody = 2,
};
// The same result seen from the other seat.
inline TWentOut OtherSeat(TWentOut who)
{
    return who == woPlayer ? woOpponent : who == woOpponent ? woPlayer : woNobody;
}

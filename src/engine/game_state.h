// The whole game: piles, summaries, flags, totals, states and rule variants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cards.h"
#include "engine/game_codes.h"
#include "layout/layout.h"

struct TRuleSettings {
    bool CanastaRequired = false;
    std::int32_t NumberOfCanastas = 1;
    std::int32_t NumberOfCards = 1;
    bool AddToCanasta = true;
    bool TopCardCounts = true;
    bool InitialBlock = true;
    bool InitialBlockForBoth = true;
    bool NaturalPair = true;
    bool AddExistingMeld = false;
    bool DrawExtra = true;
    bool ThreeBlock = false;
    bool BonusCounts = false;
    bool WildcardCanasta = true;
    bool operator==(const TRuleSettings&) const = default;
};

// Rule values that must be 1 or 2: anything else reads as 1.
inline std::int32_t OneOrTwo(std::int32_t v)
{
    return v == 2 ? 2 : 1;
}

// Wins and losses of one player profile.
struct TWinRatio {
    std::int32_t Wins = 0;
    std::int32_t Losses = 0;
};
struct TPlayerProfile {
    std::string Name;
    TWinRatio Ratio;
};

struct TGameState {
    // Piles
    TPile Stock;
    TPile DiscardPile;
    TPile OpponentHand;
    TPile PlayerHand;
    TPile OpponentTable;
    TPile PlayerTable;
    TPile DiscardUndo;
    TPile HandUndo;
    TPile TableUndo;
    TPile KnownPlayerCards;
    TCard PileTopCard;
    TMeldSummary PlayerMelds;
    TMeldSummary OpponentMelds;
    TMeldSummary MeldsUndo;

    // Flags
    bool PileFrozen = false;
    bool HasDrawn = false;
    bool MayDraw = false;
    bool TakingPile = false;
    bool MustMeldTopCard = false;
    bool BlackThreesAllowed = false;
    bool GameInProgress = false;
    bool OpponentToMove = false;
    bool StockExhausted = false;
    bool HandOverRequested = false;
    bool PlayerDrawsFirst = false;
    bool DeferGameData = false;
    bool ScoringShown = false;  // the scoring dialog is open

    // Numbers
    std::int32_t PlayerTotal = 0;
    std::int32_t OpponentTotal = 0;
    std::int32_t OpponentMeldPoints = 0;
    TWentOut WhoWentOut = woNobody;
    std::int32_t PlayerMeldPointsAtTurn = 0;
    std::int32_t OpponentMeldPointsAtTurn = 0;
    std::int32_t FirstMeldRequired = 0;
    std::uint8_t DrawCount = 0;
    std::uint8_t PendingRank = 0;
    std::int32_t PendingColumnBefore = 0;
    std::int32_t PendingNaturalsBefore = 0;
    bool PendingNeedsNaturalPair = false;

    // States and texts
    TGamePhase GameState = gsDraw;
    TGamePhase OpponentState = gsDraw;
    TErrorCode ErrorCode = ecNone;
    std::uint8_t ConnectionStatus = 0;
    std::string MeldErrorReason;

    // Rule variants
    TRuleSettings Rules;

    // Options
    std::int32_t MoveDelay = 0;
    TComputerLevel ComputerLevel = clBeginner;
    std::int32_t MouseOptions = 0;   // 0 single right click, 1 double right click
    bool OpenComputerHand = false;
    std::uint8_t OpponentHandSpacing = 10;
    std::int32_t Aggression = 0;
    bool ShowTurns = false;
    bool WindowActive = true;  // the main or chat window is the active window

    // The right-click counter of the discard
    std::int32_t RightClickCount = 0;
    std::int32_t RightClickIndex = -1;
    TCard RightClickCard;  // the card that the counted clicks hit

    // Display state the engine steers
    bool DiscardPileSpread = false;
    // How far a spread discard pile reaches below its first card.
    std::int32_t DiscardSpreadHeight() const
    {
        return DiscardPileSpread && DiscardPile.Count > 0 ? (DiscardPile.Count - 1) * ColumnStep : 0;
    }
    bool HandFromSavedGame = false;
    bool NetworkHand = false;
    bool Animating = false;
    bool RuleDifferencesPending = false;

    std::string OpponentName;
    std::string OwnNickname;

    // Player profiles; CurrentPlayer is an index into Players or -1.
    std::vector<TPlayerProfile> Players;
    std::int32_t CurrentPlayer = -1;
    bool AutoSave = false;

    // Layout
    TScreenClass ScreenClass = 0;
    TLayout Layout;
    TOldLayout OldLayout;
};

// The Expert computer player (level 2).
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace Expert {

// The pile take an opening is weighed with; by default none.
struct TOpeningTake {
    std::uint8_t TopRank = 0;  // the taken top card's rank
    bool PileBringsCanasta = false;
    bool TakingPile = false;
};

// The plan of the last opening weighed (the values are kept as they were numbered).
enum class TOpeningMethod : std::int32_t {
    Short = 0,     // neither plan reaches the minimum
    Naturals = 1,  // ranks held three or more times, wild cards added
    Pairs = 2,     // pairs with a wild card each, then as Naturals
};

// How the Expert's turn began.
enum class TDrawn {
    Stock,    // drew from the stock
    Pile,     // took the pile (or its top card)
    HandEnd,  // took nothing and asked for the hand's end
};

// The Expert: its routines and what it remembers between them and between its turns.
class TPlayer {
public:
    // One whole computer turn at level Expert.
    void PlayTurn(TVelEngine& e);
    // A new hand was dealt: the black-three stop and the remembered discard rank are forgotten.
    void NewHand();

    // What the Expert remembers.
    bool Aggressive = false;              // drawn at the start of every turn from the aggression setting
    bool BlackThreeStops = false;         // discard black threes to stop the player taking the pile
    bool PileBringsCanasta = false;       // the pile being weighed completes a canasta
    std::uint8_t RememberedDiscardRank = 0;  // a rank it began discarding, 0 for none
    std::int32_t PairBudget = 0;          // pairs the opening after a pile take may lay
    TOpeningMethod OpeningMethod = TOpeningMethod::Short;
    std::int32_t RequiredOpening = 50;    // minimum of the initial meld this turn
    bool PlayerFarAhead = false;          // the player holds far more than its share, we have not melded

    // Position and hand estimates.
    bool EvaluateOpening(TVelEngine& e, std::int32_t& wildsUsed, const TOpeningTake& take = {});
    bool StillCanOpenWithout(TVelEngine& e, std::uint8_t rank);
    void FindCardOfRank(TVelEngine& e, std::uint8_t rank, TCard& card, std::int32_t& index);
    bool MayGoOut(TVelEngine& e, std::int32_t& leftover);
    bool ShouldFreeze(TVelEngine& e);

    // Turn, drawing and taking the pile.
    TDrawn DrawPhase(TVelEngine& e);
    bool ShouldTakePile(TVelEngine& e);
    bool PileCompletesCanasta(TVelEngine& e);
    void MeldAllOfRank(TVelEngine& e, std::uint8_t rank, std::uint8_t count);
    void Open(TVelEngine& e);
    void MeldWildcard(TVelEngine& e, std::int32_t column);

    // Melds, going out and discarding.
    void MeldPhase(TVelEngine& e);
    void MeldRedThrees(TVelEngine& e);
    void MeldNaturalCanastas(TVelEngine& e);
    void GoOutPlan(TVelEngine& e);
    void MeldTowardCanastas(TVelEngine& e);
    void MeldNaturals(TVelEngine& e, bool keepTwo);
    void GoOut(TVelEngine& e);
    std::int32_t CountPossibleCanastas(TVelEngine& e, std::int32_t& used);
    bool ShouldGoOutNow(TVelEngine& e);
    void DiscardPhase(TVelEngine& e);
    // Index is a hand position, or a table position when the card is a red three
    // that the choice has already taken off the computer's table; -1 when nothing.
    void ChooseDiscard(TVelEngine& e, std::int32_t& index, TCard& card);
};

} // namespace Expert

// The computer's side of the table: the three operations that change the
// opponent's hand and table, and the common frame of a computer turn.
// The Beginner and the Advanced player run the whole frame through
// PlayComputerTurn; a player with its own course (the Expert) calls the steps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/engine.h"

constexpr const char* RemoveFailureText = "Internal Failure removing card from computer's hand";
constexpr const char* ComputerPassesText = "The computer passes the discard.";
constexpr const char* WildcardNotFoundText = "Meld error: Wildcard not found.";

// Message boxes of a computer turn (OK button): information, and the error of a failed meld.
inline void ShowTurnInfo(TVelEngine& e, const std::string& text)
{
    e.Window().ShowInfo(text);
}
inline void ShowTurnError(TVelEngine& e, const std::string& text)
{
    e.Window().ShowWarning(text);
}

// Appends the card at the hand's right end; its position and FaceUp are rewritten.
void AddToOpponentHand(TVelEngine& e, TCard& card, bool animate);
// A bad index shows the fatal message and throws ERangeError: the turn never goes on.
void RemoveFromOpponentHand(TVelEngine& e, int index);
// Moves the hand card at index onto its rank column; card returns it as placed.
void MeldOpponentCard(TVelEngine& e, int index, TCard& card);
// Moves the hand card at index onto a column of the computer's table, above
// the column's cards or on its canasta row once it holds seven, and lands it
// there (LandOnOpponentTable); returns the card as placed.
TCard MeldOpponentCardOnColumn(TVelEngine& e, int index, int column);
// Pushes a hand card already placed onto the opponent's table: its points, the
// slide from the hand and the pause; a column that held six or more cards
// (before) is checked for a canasta.
void LandOnOpponentTable(TVelEngine& e, const TCard& card, int fromX, int fromY, int before);

// Values of the running turn that a player's routines share.
struct TTurnContext {
    std::int32_t RequiredOpening = 0;
};

// Where a discarded card comes from. Table: a red three that the chooser has
// already taken off the computer's table.
enum class TDiscardSource { Hand, Table };

struct TDiscardChoice {
    TDiscardSource Source = TDiscardSource::Hand;
    int Index = 0;
    TCard Card;
};

// The index of the first hand card of a rank, -1 when there is none.
int FirstHandCardOfRank(const TVelEngine& e, int rank);
// A hand discard of the first card of a rank; the hand's first card when the
// rank is not held (or is no rank at all).
TDiscardChoice HandDiscardOfRank(const TVelEngine& e, int rank);

// Steps of the frame, in their order.
// 1-3: the opponent is to move, hourglass, one message pass, the player's melded points.
void BeginComputerTurn(TVelEngine& e);
// The top card of the discard pile into the hand (animated); returns it as added.
TCard TakeTopOfPile(TVelEngine& e);
// Every card left on the discard pile into the hand, top first.
void TakeRestOfPile(TVelEngine& e);
// With the stock exhausted: may the computer take the top card alone?
bool ComputerForcedTake(TVelEngine& e);
// NumberOfCards cards from the stock, and one more per red three while DrawExtra holds.
void DrawForComputer(TVelEngine& e);
// True when the computer may discard (more than one card, or enough canastas).
bool ComputerMayDiscard(TVelEngine& e);
// Puts the chosen card on the discard pile; a hand card leaves the hand first.
void DiscardForComputer(TVelEngine& e, const TDiscardChoice& choice);
// Step 7 with the player's chooser: discard, nothing (empty hand) or the pass message.
void ComputerDiscardStep(TVelEngine& e, const std::function<TDiscardChoice()>& choose);
// 8-12: repaint, hourglass off, end-of-hand test, the turn goes back to the player.
void FinishComputerTurn(TVelEngine& e);

// True while the frame melds with the top card of a taken pile and the rest of
// the pile, with a card other than a red three, is still to join the hand: such
// a meld may empty the hand for a moment.
bool PileRestToCome();

// A take of the whole pile leaves the computer a card, as the player's take
// must: the top card alone joins its meld when the player's take of it is
// immediate, else two hand cards go with it; the rest of the pile refills the
// hand when it brings a card other than a red three (those go to the table);
// with the canastas to go out the hand may empty.
bool TakeKeepsACard(TVelEngine& e);

// Black threes go down as the player's do: only as the last cards of a hand
// that goes out (the canastas suffice, at most one other card is left for the
// discard).
bool BlackThreesGoOut(const TVelEngine& e);
// Lays every black three of the hand when BlackThreesGoOut holds; else nothing.
void MeldBlackThreesToGoOut(TVelEngine& e);

// The decisions a player supplies to the frame.
struct TTurnPlayer {
    virtual ~TTurnPlayer() = default;
    virtual bool ShouldTakePile(TVelEngine& e, TTurnContext& ctx) = 0;
    // Right after the taken top card joined the hand (the rest of the pile still lies).
    virtual void MeldTopCard(TVelEngine& e, TTurnContext& ctx, const TCard& top) = 0;
    // After the forced take of the top card alone.
    virtual void MeldForcedTopCard(TVelEngine& e, TTurnContext& ctx, const TCard& top) = 0;
    virtual void MeldPhase(TVelEngine& e, TTurnContext& ctx) = 0;
    virtual TDiscardChoice ChooseDiscard(TVelEngine& e, TTurnContext& ctx) = 0;
};

// The player's melds right after the taken top card joined the hand, while the
// rest of the pile waits (PileRestToCome says whether it refills the hand).
void MeldWithTopCard(TVelEngine& e, TTurnPlayer& player, TTurnContext& ctx, const TCard& top);
// Whether the first meld the player lays with the top card of the pile reaches
// the minimum before the rest of the pile joins (true once it has melded):
// tried on a copy of the game that reaches no window, partner or player.
bool TakeOpens(const TVelEngine& e, TTurnPlayer& player, const TTurnContext& ctx);

// The whole frame as the Beginner and the Advanced player play it.
void PlayComputerTurn(TVelEngine& e, TTurnPlayer& player);

// The player's take of the discard pile: forced, immediate or pending, and
// the undo of a pending take.
#include "engine/engine.h"

namespace {
const char* const RulesLockedHint = " Changing the rules is only possible when starting a new game";
const char* const UndoTakeFailedText =
    "An error occurred while undoing taking the discard pile. A new hand will be dealt.";
} // namespace

// Brings back only the hand, table, melds and discard pile from the undo copies; PileTopCard,
// FirstMeldRequired and the turn flags are left to the caller.
void TVelEngine::RestoreUndoSnapshot()
{
    PlayerHand = HandUndo;
    PlayerTable = TableUndo;
    PlayerMelds = MeldsUndo;
    DiscardPile = DiscardUndo;
}

void TVelEngine::TakeDiscardPile()
{
    // A click while a take is pending (pile not drawable, TakingPile set) undoes that take instead
    // of starting one.
    if (!MayDraw && TakingPile) {
        SetGameState(gsDraw);
        // The pending branch below raised FirstMeldRequired by the top card's points; this takes
        // them off again, e.g. 90 raised to 100 by a 10-point card goes back to 90.
        if (!Rules.TopCardCounts)
            FirstMeldRequired -= PileTopCard.Points;
        UndoTakePile();
        MustMeldTopCard = false;
        TakingPile = false;
        MayDraw = true;
        return;
    }
    if (!MayDraw) {
        SetError(ecAlreadyDrawn);
        return;
    }
    if (!PlayerMayTakePile(true)) {
        // A one-card pile with a one-card hand gets ecOneCardPile; any other refusal gets
        // ecTopCardNotMeldable.
        SetError(DiscardPile.Count == 1 && PlayerHand.Count == 1 ? ecOneCardPile : ecTopCardNotMeldable);
        return;
    }
    // The take is allowed because the call with true succeeded; when the call with false fails as
    // well, only the top card moves.
    const bool forcedOnly = !PlayerMayTakePile(false);

    Window().SetRulesHint(RulesLockedHint);
    MayDraw = false;
    if (DiscardPile.Count > 12)
        Window().PlayEventSound(seTakeHugePile);
    MustMeldTopCard = true;

    TCard top = PilePop(DiscardPile);
    Window().InvalidateArea(top.X, top.Y, Layout.CardWidth, Layout.CardHeight + 15);
    const int rank = top.Rank;
    // Read before the top card is placed; PileTakeComplete needs the column three above this, so
    // the top card plus two more.
    const int columnBefore = ColumnCounts(PlayerTable)[rank];
    const int fromX = top.X;
    const int fromY = top.Y;
    top.FaceUp = true;
    PlaceInPlayerTable(top, rank);
    PileTopCard = top;
    SendGameCommand(ntDrawPileTop);
    Window().AnimateCardMove(top, fromX, fromY, top.X, top.Y, true);
    if (!CompleteCanasta(TTableSide::Player, MeldColumn(top)))
        Window().InvalidateArea(top.X, top.Y, Layout.CardWidth, Layout.CardHeight);
    HasDrawn = true;

    if (forcedOnly) {
        // The rest of the pile stays.
        SetGameState(gsMeldOrDiscard);
        MustMeldTopCard = false;
        TakingPile = false;
        DrawCount = 0;
        SaveUndoSnapshot();
    } else if (!IsPileFrozenForMover() && columnBefore > 0 && !(Rules.NaturalPair && Rules.AddExistingMeld)) {
        SendGameCommand(ntDrawPileRest);
        SetGameState(gsMeldOrDiscard);
        PileFrozen = false;
        MustMeldTopCard = false;
        TakingPile = false;
        TakeRestOfPile();
    } else {
        SetGameState(gsPileTakePending);
        TakingPile = true;
        PendingRank = static_cast<std::uint8_t>(rank);
        if (!Rules.TopCardCounts)
            FirstMeldRequired += top.Points;
        PendingColumnBefore = columnBefore;
        // The top card is already on the table, so it is taken out of the count: two naturals
        // before the take read 3 here and are stored as 2.
        PendingNaturalsBefore = RankCounts(PlayerTable)[rank] - 1;
        PendingNeedsNaturalPair = IsPileFrozenForMover() || Rules.NaturalPair;
    }

    // When the discard must be passed, CheckPassDiscard has already handed over the turn and saved
    // its own snapshot.
    if (CheckPassDiscard())
        return;
    // This snapshot holds the top card on the table; UndoTakePile restores it and then looks that
    // card up.
    SaveUndoSnapshot();
    Window().InvalidateArea(LeftMargin, Layout.DiscardY, Layout.CardWidth,
                            Layout.CardHeight + 15 + DiscardSpreadHeight());
}

// The remaining pile cards leave from the top: red threes to the table, the
// others into the hand, where the opponent has seen them.
void TVelEngine::TakeRestOfPile()
{
    while (DiscardPile.Count > 0) {
        // Cards leave from the top of the pile, so the last card discarded moves first.
        TCard card = PilePop(DiscardPile);
        const int fromX = card.X;
        const int fromY = card.Y;
        card.FaceUp = true;
        if (card.IsRedThree()) {
            PilePlaceInColumn(PlayerTable, TDirection::Down, TOriginUpdate::Move, card);
            PilePush(PlayerTable, card);
        } else {
            PilePlaceInColumn(PlayerHand, TDirection::Down, TOriginUpdate::Move, card);
            PilePush(PlayerHand, card);
            PilePush(KnownPlayerCards, card);
        }
        Window().AnimateCardMove(card, fromX, fromY, card.X, card.Y, false);
        Window().InvalidateArea(card.X, card.Y, Layout.CardWidth, Layout.CardHeight);
        Window().InvalidateArea(LeftMargin, Layout.DiscardY, Layout.CardWidth, Layout.CardHeight + 15);
    }
}

bool TVelEngine::PileTakeComplete()
{
    if (!ValidateMelds())
        return false;
    // Example: with an empty column before the take, the top card makes 1, and two more melded
    // cards reach the required 3.
    if (ColumnCounts(PlayerTable)[PendingRank] < PendingColumnBefore + 3)
        return false;
    if (PendingNeedsNaturalPair) {
        if (RankCounts(PlayerTable)[PendingRank] < PendingNaturalsBefore + 3)
            return false;
    }
    return FirstMeldReached(MeldPoints(false), FirstMeldRequired, PlayerMelds);
}

void TVelEngine::FinishPileTake()
{
    if (!TakingPile || !PileTakeComplete())
        return;

    SetGameState(gsMeldOrDiscard);
    PileFrozen = false;
    TakingPile = false;
    MustMeldTopCard = false;
    // Once TakingPile is cleared, this makes a later click on the discard pile give ecAlreadyDrawn
    // instead of starting another take.
    MayDraw = false;
    SendGameCommand(ntDrawPileRest);
    TakeRestOfPile();
    ClearUndoStack();
    Window().SetUndoMenus(false);
}

void TVelEngine::UndoTakePile()
{
    MustMeldTopCard = false;
    TakingPile = false;
    HasDrawn = false;
    // Restoring first drops every meld made during the pending take and leaves the table as it was
    // just after the top card was placed.
    RestoreUndoSnapshot();

    // The top card by identity: a canasta it completed may have squared and
    // reordered its column, and a relayout may have moved it.
    int at = -1;
    for (int i = 0; i < PlayerTable.Count; ++i)
        if (SameCard(PlayerTable.Cards[i], PileTopCard))
            at = i;
    // If the top card can no longer be found, a warning is shown and a new hand is dealt.
    if (at < 0) {
        Window().ShowWarning(UndoTakeFailedText);
        NewHand(false);
        return;
    }

    const int column = MeldColumn(PlayerTable.Cards[at]);
    const auto col = static_cast<std::size_t>(column);
    const bool canasta = PlayerMelds.Kind[col] != ckNone;
    // A canasta that the top card completed is taken back with it.
    const bool completedByTop = canasta && PendingColumnBefore < 7;
    // A recorded canasta's cards lie squared on its origin, so that origin is not moved when the
    // card leaves.
    TCard card = PileRemoveAt(PlayerTable, TDirection::Down, at, column, KeepOriginIf(canasta));
    if (completedByTop) {
        DropCanasta(TTableSide::Player, column);
    } else if (canasta) {
        CompleteCanasta(TTableSide::Player, column);
    }

    card.X = LeftMargin;
    card.Y = Layout.DiscardY;
    PileTopCard = card;
    PilePush(DiscardPile, card);
    PlayerTotal -= 50;
    ClearUndoStack();
    Window().SetUndoMenus(false);
    Window().InvalidateArea(LeftMargin, Layout.DiscardY, Layout.CardWidth, Layout.CardHeight + 15);
    Window().InvalidateArea(LeftMargin, Layout.TableMiddleY, Layout.WindowWidth,
                            Layout.WindowHeight - Layout.TableMiddleY);
    SendGameCommand(ntUndoPile);
}

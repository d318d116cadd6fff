// The local player's moves: draws, melds, wild cards, discards and undo.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_judge.h"

namespace {
const char* const RulesLockedHint = " Changing the rules is only possible when starting a new game";
const char* const PassDiscardText =
    "You only have one card left, and not enough Canastas to go out.\r You have to pass the discard.";
const char* const RedThreeRefusedReason = "a Red Three cannot be discarded with the current rules";
const char* const TooFewCanastasReason = "you do not have enough Canastas to go out";
const char* const TopCardReason = "you have not melded the top card correctly";
} // namespace

void TVelEngine::FormMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OpponentToMove)
        return;
    if (RuleDifferencesPending) {
        Link().ShowRuleDifferences();
        return;
    }
    THitKind kind = hitNothing;
    int index = 0;
    HitTest(x, y, kind, index);

    if (button == TMouseButton::mbLeft) {
        CollapseDiscardPile();
        switch (kind) {
        case hitStock:
            DrawClick();
            break;
        case hitDiscardPile:
            TakeDiscardPile();
            break;
        case hitHandNatural:
            MeldClick(index, shift);
            break;
        case hitTableCard:
            AddWildCardsClick(index, shift);
            break;
        case hitHandWild:
            WildCanastaClick(shift);
            break;
        default:
            break;
        }
    } else if (button == TMouseButton::mbRight) {
        if (kind == hitHandNatural || kind == hitHandWild)
            DiscardFromHand(index);
        else if (kind == hitThreesColumn)
            DiscardRedThree(index);
    }
    Animating = false;
}

void TVelEngine::DrawClick()
{
    if (HasDrawn) {
        SetError(ecAlreadyDrawn);
        return;
    }
    if (Stock.Count == 0)
        return;
    Window().SetRulesHint(RulesLockedHint);

    const auto endDraw = [this] {
        SetGameState(gsMeldOrDiscard);
        MustMeldTopCard = false;
        HasDrawn = true;
        TakingPile = false;
        DrawCount = 0;
        SaveUndoSnapshot();
    };
    // One click draws the rules' whole count, as the computer does; a pass is
    // judged on the hand that the last card leaves.
    const int cards = StockDrawCount(Stock, Rules);
    bool lastRedThree = false;
    for (int drawn = 1; drawn <= cards; ++drawn) {
        TCard card = DrawFromStock();
        MayDraw = false;
        card.FaceUp = true;
        SendGameCommand(ntDrawNew);
        const int fromX = card.X;
        const int fromY = card.Y;
        const bool last = drawn == cards;
        const bool redThree = card.IsRedThree();
        // A red three with a card drawn in its place is not one of two.
        const bool replaced = redThree && Rules.DrawExtra && !last;
        TPile& to = redThree ? PlayerTable : PlayerHand;
        PilePlaceInColumn(to, TDirection::Down, TOriginUpdate::Move, card);
        PilePush(to, card);
        if (!replaced)
            ++DrawCount;
        if (!last && !replaced)
            SetGameState(gsSecondDraw);
        if (last && !redThree)
            endDraw();
        Window().AnimateCardMove(card, fromX, fromY, card.X, card.Y, redThree ? replaced : last);
        Window().InvalidateArea(card.X, card.Y, Layout.CardWidth, Layout.CardHeight);
        Animating = false;
        lastRedThree = last && redThree;
    }
    if (lastRedThree && !CheckPassDiscard())
        endDraw();
}

void TVelEngine::PlaceInPlayerTable(TCard& card, int column)
{
    // A recorded canasta keeps its origin: the card lies squared on it.
    const bool canasta = PlayerMelds.Kind[static_cast<std::size_t>(column)] != ckNone;
    TColumnOrigin& origin = PlayerTable.Column(column);
    card.X = origin.X;
    if (!canasta)
        origin.Y += ColumnStep;
    card.Y = origin.Y;
    PilePush(PlayerTable, card);
}

bool TVelEngine::AutomaticWildCard(int rank)
{
    const TRankCounts hand = RankCounts(PlayerHand);
    if (hand[rank] != 0)
        return false;
    // Black threes take no wild card: the threes column holds threes only.
    const bool pair = rank != 2 && ColumnCounts(PlayerTable)[rank] == 2;
    if (!pair || hand[0] + hand[1] == 0)
        return false;
    if (PlayerHand.Count > 1)
        return true;
    if (!(PlayerMelds.Count >= OneOrTwo(Rules.NumberOfCanastas) || (MustMeldTopCard && DiscardPile.Count != 0)))
        return false;
    // The last card joins the pair only when the hand may end that way.
    int wild = 0;
    while (PlayerHand.Cards[wild].Rank > 1)
        ++wild;
    return EmptyingMeldGoesOut({wild}, rank);
}

// True when the hand cards at handIndices (the whole hand) may go onto the
// column. A pending take's rest that joins the hand refills it: the take must
// be complete and the melds must stand with that hand. Otherwise the hand
// stays empty: the melds stand, a pending take is complete and the canastas
// are enough to go out. Otherwise MeldErrorReason says why not.
bool TVelEngine::EmptyingMeldGoesOut(const std::vector<int>& handIndices, int column)
{
    const TPile hand = PlayerHand;
    const TPile table = PlayerTable;
    for (int i : handIndices) {
        TCard card = hand.At(i);
        card.X = ColumnX(column);
        PilePush(PlayerTable, card);
    }
    PlayerHand.Count = 0;
    AddPileRestToHand(PlayerHand);
    const bool refilled = PlayerHand.Count > 0;

    const int canastas = CanastasWith(PlayerTable, PlayerMelds);
    bool ok = false;
    if (!refilled && canastas < OneOrTwo(Rules.NumberOfCanastas))
        MeldErrorReason = TooFewCanastasReason;
    else if (ValidateMelds()) {  // else with its reason
        ok = !TakingPile || PileTakeComplete();
        if (!ok)
            MeldErrorReason = TopCardReason;
    }

    PlayerHand = hand;
    PlayerTable = table;
    return ok;
}

void TVelEngine::MeldClick(int index, TShiftState shift)
{
    if (!HasDrawn) {
        SetError(ecMeldBeforeDraw);
        return;
    }
    if (GameState != gsPileTakePending)
        SetGameState(gsMeldOrDiscard);
    else
        ClearError();

    const TCard clicked = PlayerHand.At(index);
    const int rank = clicked.Rank;
    const int columnHeight = HandColumnHeight(rank);

    if (!shift.Shift && !shift.Ctrl) {
        UpdateBlackThreesAllowed();
        if (clicked.IsBlackThree() && !BlackThreesAllowed) {
            SetError(ecBlackThreesLast);
            return;
        }
        if (PlayerHand.Count == 1 && !EmptyingMeldGoesOut({index}, rank)) {
            SetError(ecMeldRefused);
            return;
        }
        TCard card = PileRemoveAt(PlayerHand, TDirection::Down, index, rank, TOriginUpdate::Move);
        const int fromX = card.X;
        const int fromY = card.Y;
        Window().InvalidateArea(fromX, fromY, Layout.CardWidth, columnHeight);
        PlaceInPlayerTable(card, rank);
        SendGameCommand(ntMeld, std::to_string(card.Id));
        PileRemoveCard(KnownPlayerCards, card);
        PushUndo(card);
        Window().SetUndoMenus(true);
        Window().AnimateCardMove(card, fromX, fromY, card.X, card.Y, false);
        Window().InvalidateArea(card.X, card.Y, Layout.CardWidth, Layout.CardHeight);

        // A pair whose last card left the hand gets a wild card at once; the
        // wild card ends the move itself.
        if (AutomaticWildCard(rank))
            return (void)AddWildCard(static_cast<std::uint8_t>(rank));

        CompleteCanasta(TTableSide::Player, rank);
        FinishPileTake();
        if (PlayerHand.Count == 0 && !MustMeldTopCard && IsMeldValid()) {
            EndOfHand();
            return;
        }
        CheckPassDiscard();
        return;
    }

    // Several cards of the clicked rank at once; black threes as one at a time.
    if (clicked.IsBlackThree()) {
        UpdateBlackThreesAllowed();
        if (!BlackThreesAllowed) {
            SetError(ecBlackThreesLast);
            return;
        }
    }
    // The counts before the first card goes.
    const int inHand = RankCounts(PlayerHand)[rank];
    const int inColumn = ColumnCounts(PlayerTable)[rank];
    int n = shift.Ctrl ? std::min(3 - inColumn, inHand) : inHand;
    if (n <= 0)
        return;
    // The whole hand goes only when the hand ends with it; else one card stays.
    if (n == PlayerHand.Count) {
        std::vector<int> all;
        for (int i = 0; i < PlayerHand.Count; ++i)
            all.push_back(i);
        if (!EmptyingMeldGoesOut(all, rank))
            --n;
    }
    const bool eachCheck = inColumn + inHand == 8 || rank >= 3;
    const int columnX = ColumnX(rank);
    int highestY = -1;
    for (int k = 0; k < n; ++k) {
        int at = -1;
        for (int i = 0; i < PlayerHand.Count && at < 0; ++i)
            if (PlayerHand.Cards[i].Rank == rank)
                at = i;
        if (at < 0)
            break;
        TCard card = PileRemoveAt(PlayerHand, TDirection::Down, at, rank, TOriginUpdate::Move);
        PlaceInPlayerTable(card, rank);
        if (highestY < 0 || card.Y < highestY)
            highestY = card.Y;
        SendGameCommand(ntMeld, std::to_string(card.Id));
        PileRemoveCard(KnownPlayerCards, card);
        PushUndo(card);
        Window().SetUndoMenus(true);
        if (eachCheck)
            CompleteCanasta(TTableSide::Player, rank);
    }
    Window().InvalidateArea(clicked.X, Layout.PlayerHandY, Layout.CardWidth, columnHeight);
    if (highestY >= 0)
        Window().InvalidateArea(columnX, highestY, Layout.CardWidth, Layout.CardHeight + 100);

    if (AutomaticWildCard(rank))
        return (void)AddWildCard(static_cast<std::uint8_t>(rank));
    if (!eachCheck)
        CompleteCanasta(TTableSide::Player, rank);
    FinishPileTake();
    if (PlayerHand.Count == 0 && !MustMeldTopCard && IsMeldValid()) {
        EndOfHand();
        return;
    }
    CheckPassDiscard();
}

void TVelEngine::AddWildCardsClick(int index, TShiftState shift)
{
    if (!HasDrawn) {
        SetError(ecMeldBeforeDraw);
        return;
    }
    ClearError();
    const int column = MeldColumn(PlayerTable.At(index));
    const int count = ColumnCounts(PlayerTable)[column];
    if (shift.Shift) {
        const TRankCounts hand = RankCounts(PlayerHand);
        if (count >= 4 && count <= 6 && count + hand[0] + hand[1] >= 7)
            for (int k = 0; k < 7 - count; ++k)
                if (!AddWildCard(static_cast<std::uint8_t>(column)))
                    break;
        return;
    }
    AddWildCard(static_cast<std::uint8_t>(column));
}

void TVelEngine::WildCanastaClick(TShiftState shift)
{
    if (!HasDrawn) {
        SetError(ecMeldBeforeDraw);
        return;
    }
    ClearError();
    if (!Rules.WildcardCanasta) {
        SetError(ecWildCanastaNotAllowed);
        return;
    }
    const int count = ColumnCounts(PlayerTable)[1];
    const TRankCounts hand = RankCounts(PlayerHand);
    if (hand[0] + hand[1] + count < 7) {
        SetError(ecTooFewWildCards);
        return;
    }
    const int n = shift.Shift ? 7 - count : shift.Ctrl ? 3 - count : 1;
    for (int k = 0; k < n; ++k)
        if (!AddWildCard(1))
            break;
}

bool TVelEngine::AddWildCard(std::uint8_t column)
{
    int at = -1;
    for (int wildRank = 0; wildRank < 2 && at < 0; ++wildRank)
        for (int i = 0; i < PlayerHand.Count && at < 0; ++i)
            if (PlayerHand.Cards[i].Rank == wildRank)
                at = i;
    if (at < 0)
        return true;
    if (PlayerHand.Count == 1 && !EmptyingMeldGoesOut({at}, column)) {
        SetError(ecMeldRefused);
        return false;
    }

    TColumnOrigin& origin = PlayerTable.Column(column);
    if (PlayerMelds.Kind[column] == ckNone)
        origin.Y += ColumnStep;
    TCard card = PileRemoveAt(PlayerHand, TDirection::Down, at, PlayerHand.At(at).Rank, TOriginUpdate::Move);
    const int fromX = card.X;
    const int fromY = card.Y;
    card.X = origin.X;
    card.Y = origin.Y;
    PilePush(PlayerTable, card);
    SendGameCommand(ntMeldWildcard, std::to_string(card.Id) + FieldSeparator + std::to_string(column));
    PushUndo(card);
    Window().SetUndoMenus(true);

    Window().InvalidateArea(fromX, fromY, Layout.CardWidth, Layout.CardHeight + 84);
    Window().AnimateCardMove(card, fromX, fromY, card.X, card.Y, false);
    if (!CompleteCanasta(TTableSide::Player, column))
        Window().InvalidateArea(card.X, card.Y, Layout.CardWidth, Layout.CardHeight);

    FinishPileTake();
    if (PlayerHand.Count == 0 && IsMeldValid() && !MustMeldTopCard) {
        // An empty hand ends the move whether or not the hand is over.
        EndOfHand();
        return false;
    }
    return !CheckPassDiscard();
}

void TVelEngine::DiscardFromHand(int index)
{
    if (!HasDrawn) {
        SetError(ecDiscardBeforeDraw);
        return;
    }
    // The count belongs to the card: a meld may have moved another card to this place.
    if (index != RightClickIndex || !SameCard(PlayerHand.At(index), RightClickCard)) {
        RightClickIndex = index;
        RightClickCard = PlayerHand.At(index);
        RightClickCount = 0;
    } else if (MouseOptions > RightClickCount) {
        ++RightClickCount;
    }
    if (RightClickCount != MouseOptions)
        return;
    RightClickCount = 0;
    RightClickIndex = -1;

    const TCard card = PlayerHand.At(index);
    // The melds are judged as if the card had already left the hand.
    --PlayerHand.Count;
    const bool valid = IsMeldValid();
    ++PlayerHand.Count;
    if (!valid) {
        SetError(ecDiscardRefused);
        return;
    }
    // The last card may leave the hand only by going out.
    if (PlayerHand.Count == 1 && PlayerMelds.Count < OneOrTwo(Rules.NumberOfCanastas)) {
        MeldErrorReason = TooFewCanastasReason;
        SetError(ecDiscardRefused);
        return;
    }
    if (!CheckDiscard(card)) {
        MeldErrorReason = RedThreeRefusedReason;
        SetError(ecDiscardRefused);
        return;
    }

    ClearUndoStack();
    SetGameState(gsDraw);
    Window().SetUndoMenus(false);
    HasDrawn = false;
    MayDraw = true;

    SendGameCommand(ntDiscard, std::to_string(card.Id));
    const int columnHeight = HandColumnHeight(card.Rank);
    TCard discarded = PileRemoveAt(PlayerHand, TDirection::Down, index, card.Rank, TOriginUpdate::Move);
    Window().InvalidateArea(discarded.X, Layout.PlayerHandY, Layout.CardWidth, columnHeight);
    const int fromX = discarded.X;
    const int fromY = discarded.Y;
    discarded.X = LeftMargin;
    discarded.Y = Layout.DiscardY;
    PilePush(DiscardPile, discarded);
    PileRemoveCard(KnownPlayerCards, discarded);
    Window().AnimateCardMove(discarded, fromX, fromY, discarded.X, discarded.Y, false);
    Window().InvalidateArea(LeftMargin, Layout.DiscardY, Layout.CardWidth, Layout.CardHeight + 15);

    HandTurnOver();
}

void TVelEngine::DiscardRedThree(int index)
{
    if (!Rules.ThreeBlock || !HasDrawn)
        return;
    // Only a red three may leave the threes column.
    if (!PlayerTable.At(index).IsRedThree())
        return;
    if (!IsMeldValid()) {
        SetError(ecDiscardRefused);
        return;
    }
    HasDrawn = false;
    SetGameState(gsDraw);
    MayDraw = true;
    PileFrozen = true;

    TCard card = PileRemoveAt(PlayerTable, TDirection::Down, index, 2, TOriginUpdate::Move);
    SendGameCommand(ntDiscardRedThree, std::to_string(card.Id));
    Window().InvalidateArea(card.X, card.Y, Layout.CardWidth, Layout.CardHeight + 100);
    const int fromX = card.X;
    const int fromY = card.Y;
    card.X = LeftMargin;
    card.Y = Layout.DiscardY;
    PilePush(DiscardPile, card);
    Window().AnimateCardMove(card, fromX, fromY, card.X, card.Y, false);
    Window().InvalidateArea(LeftMargin, Layout.DiscardY, Layout.CardWidth, Layout.CardHeight + 15);

    HandTurnOver();
}

// After a discard: the end-of-hand test, else the opponent's turn.
void TVelEngine::HandTurnOver()
{
    OpponentToMove = true;
    if (EndOfHand())
        return;
    ClearUndoStack();
    Window().SetUndoMenus(false);
    SetGameState(gsOtherToMove);
    OpponentState = gsDraw;
    if (!NetworkGameActive())
        ComputerPlayTurn();
}

bool TVelEngine::CheckPassDiscard()
{
    if (!MustPassDiscard())
        return false;
    Window().ShowInfo(PassDiscardText);
    ClearUndoStack();
    OpponentToMove = true;
    SendGameCommand(ntPassDiscard);
    SetGameState(gsOtherToMove);
    OpponentState = gsDraw;
    if (!NetworkGameActive())
        ComputerPlayTurn();

    MustMeldTopCard = false;
    HasDrawn = false;
    TakingPile = false;
    DrawCount = 0;
    MayDraw = true;
    Window().SetUndoMenus(false);
    SaveUndoSnapshot();
    return true;
}

// Lays out a column that stopped being a canasta: one card every 12 pixels
// from the table's edge outwards, the origin on the last.
void TVelEngine::SpreadColumn(TTableSide side, int column)
{
    const bool player = side == TTableSide::Player;
    TPile& table = player ? PlayerTable : OpponentTable;
    const int step = player ? ColumnStep : -ColumnStep;
    TColumnOrigin& origin = table.Column(column);
    origin.Y = (player ? Layout.PlayerTableY : Layout.ComputerTableY) + step;
    for (int i = 0; i < table.Count; ++i) {
        if (MeldColumn(table.Cards[i]) != column)
            continue;
        table.Cards[i].Y = origin.Y;
        origin.Y += step;
    }
    origin.Y -= step;
}

// The column's canasta record goes; its cards are laid out as a meld again.
void TVelEngine::DropCanasta(TTableSide side, int column)
{
    TMeldSummary& melds = side == TTableSide::Player ? PlayerMelds : OpponentMelds;
    const auto col = static_cast<std::size_t>(column);
    --melds.Count;
    melds.Kind[col] = ckNone;
    melds.Naturals[col] = 0;
    SpreadColumn(side, column);
}

bool TVelEngine::UndoMeld(bool /*last*/)
{
    if (Animating || UndoStackEmpty())
        return false;
    Animating = true;

    TCard entry;
    std::int32_t stride = Layout.ColumnStride;
    PopUndo(entry, stride);
    const int column = (entry.X - LeftMargin) / (stride > 0 ? stride : 1);

    // The card of that meld: the same physical card in the same column (two
    // jokers of one deck cannot be told apart otherwise); the last match counts.
    int at = -1;
    int anyColumn = -1;
    for (int i = 0; i < PlayerTable.Count; ++i) {
        if (!SameCard(PlayerTable.Cards[i], entry))
            continue;
        anyColumn = i;
        if (MeldColumn(PlayerTable.Cards[i]) == column)
            at = i;
    }
    if (at < 0)
        at = anyColumn;
    if (at < 0) {
        Animating = false;
        return false;
    }

    const int tableColumn = MeldColumn(PlayerTable.Cards[at]);
    // A recorded canasta that stops being one without this card: seven cards
    // become six, or (when it was recorded past seven) a natural card leaves
    // it with fewer than four.
    bool wasCanasta = false;
    if (PlayerMelds.Kind[static_cast<std::size_t>(tableColumn)] != ckNone) {
        const TColumnTally t = TallyColumn(PlayerTable, tableColumn);
        const int n = t.Cards;
        int k = t.Naturals;
        if (!PlayerTable.Cards[at].IsWild())
            --k;
        wasCanasta = n - 1 < 7 || (tableColumn != 1 && k < 4);
    }
    TCard card = PileRemoveAt(PlayerTable, TDirection::Down, at, tableColumn, KeepOriginIf(wasCanasta));
    bool listed = false;
    for (int i = 0; i < KnownPlayerCards.Count && !listed; ++i)
        listed = SameCard(KnownPlayerCards.Cards[i], card);
    if (!listed)
        PilePush(KnownPlayerCards, card);

    if (wasCanasta)
        DropCanasta(TTableSide::Player, tableColumn);
    CompleteCanasta(TTableSide::Player, tableColumn);
    if (wasCanasta)
        Window().InvalidateArea(card.X, Layout.PlayerTableY + 12, Layout.CardWidth, Layout.CardHeight + 150);
    else
        Window().InvalidateArea(card.X, card.Y, Layout.CardWidth, Layout.CardHeight + 12);

    const int fromX = card.X;
    const int fromY = card.Y;
    PilePlaceInColumn(PlayerHand, TDirection::Down, TOriginUpdate::Move, card);
    PilePush(PlayerHand, card);
    Window().AnimateCardMove(card, fromX, fromY, card.X, card.Y, false);
    Window().InvalidateArea(card.X, card.Y, Layout.CardWidth, Layout.CardHeight);

    if (UndoStackEmpty())
        Window().SetUndoMenus(false);

    std::string payload;
    EncodeCardByte(card, payload, tableColumn);
    SendGameCommand(ntUn, payload);
    Animating = false;
    return true;
}

void TVelEngine::miUndoMeldClick()
{
    UndoMeld(true);
}

void TVelEngine::miUndoAllClick()
{
    while (!UndoStackEmpty())
        if (!UndoMeld(UndoStackHasOne()))
            break;
}

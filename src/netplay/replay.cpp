#include "netplay/replay.h"

#include "players/computer_turn.h"

namespace {
constexpr int EndTurnSound = 14;  // "End Turn (network games)"
constexpr int HugePile = 12;

bool IsMoveToken(TNetToken t)
{
    switch (t) {
    case ntMeld:
    case ntUn:
    case ntDiscard:
    case ntDrawNew:
    case ntDrawPileTop:
    case ntDrawPileRest:
    case ntUndoPile:
    case ntMeldWildcard:
    case ntDiscardRedThree:
    case ntPassDiscard:
    case ntHandOver:
        return true;
    default:
        return false;
    }
}
} // namespace

bool TOpponentReplay::Handles(TNetToken token)
{
    return IsMoveToken(token) || token == ntDeal || token == ntNewGame;
}

int TOpponentReplay::FindInOpponentHand(int id) const
{
    for (int i = E.OpponentHand.Count - 1; i >= 0; --i)
        if (E.OpponentHand.Cards[static_cast<std::size_t>(i)].Id == id)
            return i;
    return -1;
}

int TOpponentReplay::FindOnOpponentTable(int id, int column) const
{
    for (int i = E.OpponentTable.Count - 1; i >= 0; --i) {
        const TCard& c = E.OpponentTable.Cards[static_cast<std::size_t>(i)];
        if (c.Id == id && (column < 0 || E.MeldColumn(c) == column))
            return i;
    }
    return -1;
}

int TOpponentReplay::NaturalsInColumn(int column) const
{
    int n = 0;
    for (int i = 0; i < E.OpponentTable.Count; ++i) {
        const TCard& c = E.OpponentTable.Cards[static_cast<std::size_t>(i)];
        n += !c.IsWild() && E.MeldColumn(c) == column;
    }
    return n;
}

bool TOpponentReplay::Check(const TGameCommand& c, std::string& reason) const
{
    if (IsMoveToken(c.Token) && (!E.OpponentToMove || E.GameState == gsHandEnded)) {
        reason = "not the partner's turn";
        return false;
    }
    auto fail = [&](const char* why) {
        reason = why;
        return false;
    };
    // A pending take ends by its rest or its undo; the turn cannot end before.
    switch (c.Token) {
    case ntDiscard:
    case ntDiscardRedThree:
    case ntPassDiscard:
    case ntHandOver:
        if (OpponentTakingPile())
            return fail("the turn ends before the pending pile take");
        break;
    default:
        break;
    }
    switch (c.Token) {
    case ntDeal:
        if (E.Link().IsNetworkHost())
            return fail("a deal sent to the dealer");
        return true;
    case ntMeld: {
        const int i = FindInOpponentHand(c.Id);
        if (i < 0)
            return fail("a card the partner does not hold");
        if (E.OpponentHand.Cards[static_cast<std::size_t>(i)].IsWild())
            return fail("a wild card without its column");
        return true;
    }
    case ntDiscard:
        if (FindInOpponentHand(c.Id) < 0)
            return fail("a card the partner does not hold");
        return true;
    case ntMeldWildcard: {
        const int i = FindInOpponentHand(c.Id);
        if (i < 0)
            return fail("a card the partner does not hold");
        if (!E.OpponentHand.Cards[static_cast<std::size_t>(i)].IsWild())
            return fail("a natural card as a wild card");
        if (c.Column == 0 || c.Column == 2)
            return fail("a wild card in a column that takes none");
        if (c.Column >= 3 && NaturalsInColumn(c.Column) == 0)
            return fail("a wild card in a meld without a natural card");
        return true;
    }
    case ntUn: {
        const int i = FindOnOpponentTable(c.Id, c.Column);
        if (i < 0)
            return fail("a card that is not on the partner's table");
        const TCard& card = E.OpponentTable.Cards[static_cast<std::size_t>(i)];
        if (c.Column >= 3 && !card.IsWild() && NaturalsInColumn(c.Column) == 1 &&
            E.ColumnCounts(E.OpponentTable)[static_cast<std::size_t>(c.Column)] > 1)
            return fail("the last natural card of a meld that holds wild cards");
        return true;
    }
    case ntDiscardRedThree: {
        if (!E.Rules.ThreeBlock)
            return fail("the rules keep red threes on the table");
        if (c.Id != RedThreeDiamond && c.Id != RedThreeHeart)
            return fail("no red three");
        if (FindOnOpponentTable(c.Id, -1) < 0)
            return fail("a card that is not on the partner's table");
        return true;
    }
    case ntDrawNew:
        if (Take_ != TTake::None)
            return fail("a draw after a pile take");
        if (E.Stock.Count == 0)
            return fail("a draw from an empty stock");
        return true;
    case ntDrawPileTop:
        if (Take_ != TTake::None)
            return fail("a second pile take");
        if (E.DiscardPile.Count == 0)
            return fail("a take of an empty pile");
        if (E.DiscardPile.Top().Rank < 3)
            return fail("a take of a pile topped by a wild card or a three");
        return true;
    case ntDrawPileRest:
        if (!OpponentTakingPile())
            return fail("no pile take is pending");
        return true;
    case ntUndoPile:
        if (Take_ != TTake::Pending && Take_ != TTake::Loaded)
            return fail("no pile take of this turn is pending");
        return true;
    case ntHandOver:
        if (!E.StockExhausted)
            return fail("the stock is not exhausted");
        return true;
    default:
        return true;
    }
}

void TOpponentReplay::Apply(const TGameCommand& c)
{
    switch (c.Token) {
    case ntDeal:
        ApplyDeal(c.Deal);
        break;
    case ntMeld:
        ApplyMeld(c.Id);
        break;
    case ntUn:
        ApplyUndoMeld(c.Id, c.Column);
        break;
    case ntDiscard:
        ApplyDiscard(c.Id);
        break;
    case ntDrawNew:
        ApplyDrawNew();
        break;
    case ntDrawPileTop:
        ApplyDrawPileTop();
        break;
    case ntDrawPileRest:
        ApplyDrawPileRest();
        break;
    case ntUndoPile:
        ApplyUndoPile();
        break;
    case ntMeldWildcard:
        ApplyMeldWildcard(c.Id, c.Column);
        break;
    case ntDiscardRedThree:
        ApplyDiscardRedThree(c.Id);
        break;
    case ntPassDiscard:
        ApplyPassDiscard();
        break;
    case ntNewGame:
        ApplyNewGame();
        break;
    case ntHandOver:
        ApplyHandOver();
        break;
    default:
        break;
    }
}

void TOpponentReplay::ResetHandState()
{
    if (IComputerPlayer* computer = E.Computer())
        computer->NewHand();
    E.Window().SetUndoMenus(false);
    E.ClearUndoStack();
    E.MustMeldTopCard = false;
    E.BlackThreesAllowed = false;
    E.MayDraw = true;
    E.OpponentMeldPoints = 0;
    E.PlayerMeldPointsAtTurn = 0;
    E.OpponentMeldPointsAtTurn = 0;
    E.DrawCount = 0;
    E.HasDrawn = false;
    E.TakingPile = false;
    ClearMeldSummary(E.PlayerMelds);
    ClearMeldSummary(E.OpponentMelds);
    for (TPile* p : {&E.KnownPlayerCards, &E.Stock, &E.DiscardPile, &E.OpponentHand, &E.PlayerHand, &E.PlayerTable,
                     &E.OpponentTable})
        p->Count = 0;
    E.SetStockExhausted(false);
    E.HandOverRequested = false;
    for (int k = 0; k < RankColumns; ++k) {
        const int x = E.ColumnX(k);
        E.PlayerHand.Columns[static_cast<std::size_t>(k)] = {x, E.Layout.PlayerHandY};
        E.PlayerTable.Columns[static_cast<std::size_t>(k)] = {x, E.Layout.PlayerTableY};
        E.OpponentTable.Columns[static_cast<std::size_t>(k)] = {x, E.Layout.ComputerTableY};
    }
    Take_ = TTake::None;
}

// Fifteen cards from the top of the stock; red threes go to the table at once
// and are replaced.
void TOpponentReplay::DealSide(bool toPlayer)
{
    int i = 0;
    while (i < 15) {
        TCard card = PilePop(E.Stock);
        if (card.IsRedThree()) {
            card.FaceUp = true;
            TPile& table = toPlayer ? E.PlayerTable : E.OpponentTable;
            PilePlaceInColumn(table, DirectionOf(toPlayer), TOriginUpdate::Move, card);
            PilePush(table, card);
            continue;
        }
        if (toPlayer) {
            card.FaceUp = true;
            PilePlaceInColumn(E.PlayerHand, TDirection::Down, TOriginUpdate::Move, card);
            PilePush(E.PlayerHand, card);
        } else {
            card.X = LeftMargin + E.OpponentHandSpacing * i;
            card.Y = 5;
            card.FaceUp = E.OpenComputerHand;
            PilePush(E.OpponentHand, card);
        }
        ++i;
    }
}

void TOpponentReplay::ApplyDeal(const std::string& deal)
{
    IGameWindow& w = E.Window();
    w.BeginWait();
    w.PlayEventSound(seDeal);
    E.PlayerDrawsFirst = ((deal[0] - '0') ^ 1) != 0;
    if (E.ShowTurns)
        w.ShowWhoseTurn(E.PlayerDrawsFirst ? std::string("It's your turn to draw first.")
                                           : "It's " + E.OpponentName + "'s turn to draw first.");
    w.SetRulesHint("|Adjust the rules of Canasta to your local variant");
    // The dealer's side draws the computer's aggression here; no computer plays a
    // network hand, but the draw keeps the generator's sequence as it was.
    static_cast<void>(E.Rng().Random(100));
    ResetHandState();
    // The agreed rule, as the dealer's side uses it.
    E.PileFrozen = E.Rules.InitialBlock;

    std::size_t k = 1;
    auto place = [&](int id, int deck) {
        const int slot = static_cast<unsigned char>(deal[k++]) - 32;
        TCard card = MakeCard(id, deck);
        card.X = LeftMargin;
        card.Y = E.Layout.StockY;
        E.Stock.Cards[static_cast<std::size_t>(slot)] = card;
    };
    for (int deck = 0; deck < 2; ++deck) {
        for (int suit = 0; suit < 4; ++suit)
            for (int face = 0; face < 13; ++face)
                place(suit * 13 + face + 1, deck);
        place(JokerId, deck);
        place(JokerId, deck);
    }
    E.Stock.Count = MaxPileCards;

    // The dealer dealt its opponent first.
    DealSide(true);
    DealSide(false);
    for (;;) {
        TCard up = PilePop(E.Stock);
        up.FaceUp = true;
        up.X = LeftMargin;
        up.Y = E.Layout.DiscardY;
        PilePush(E.DiscardPile, up);
        if (!up.IsWild() && !up.IsRedThree())
            break;
        E.PileFrozen = true;
    }

    E.SaveUndoSnapshot();
    E.FirstMeldRequired = TVelEngine::FirstMeldMinimum(E.PlayerTotal);
    E.DiscardPileSpread = true;
    w.InvalidateAll();
    E.OpponentToMove = !E.PlayerDrawsFirst;
    E.OpponentState = E.PlayerDrawsFirst ? gsOtherToMove : gsDraw;
    if (E.PlayerDrawsFirst) {
        E.SetGameState(gsDraw);
    } else {
        E.SetGameState(gsOtherToMove);
        w.InvalidateArea(0, E.Layout.DiscardY + E.Layout.CardHeight, E.Layout.CardWidth + LeftMargin + 10,
                         E.DiscardSpreadHeight() + 50);
    }
    E.PlayerDrawsFirst = !E.PlayerDrawsFirst;
    E.HandFromSavedGame = false;
    E.NetworkHand = true;
    w.EndWait();
}

void TOpponentReplay::ApplyMeld(int id)
{
    E.OpponentState = gsMeldOrDiscard;
    TCard placed;
    MeldOpponentCard(E, FindInOpponentHand(id), placed);
    if (OpponentHasGoneOut())
        E.EndOfHand();
}

void TOpponentReplay::ApplyMeldWildcard(int id, int column)
{
    const int index = FindInOpponentHand(id);
    TColumnOrigin& origin = E.OpponentTable.Column(column);
    if (E.OpponentMelds.Kind[static_cast<std::size_t>(column)] == ckNone)
        origin.Y -= ColumnStep;
    TCard card = E.OpponentHand.At(index);
    const int oldX = card.X;
    const int oldY = card.Y;
    card.FaceUp = true;
    RemoveFromOpponentHand(E, index);
    const int before = E.ColumnCounts(E.OpponentTable)[static_cast<std::size_t>(column)];
    card.X = origin.X;
    card.Y = before >= 7 ? E.Layout.ComputerTableY - ColumnStep : origin.Y;
    LandOnOpponentTable(E, card, oldX, oldY, before);
    if (OpponentHasGoneOut())
        E.EndOfHand();
}

void TOpponentReplay::ApplyUndoMeld(int id, int column)
{
    const int at = FindOnOpponentTable(id, column);
    const auto col = static_cast<std::size_t>(column);
    // The partner's own undo: a recorded canasta that stops being one
    // without this card (seven become six, or too few naturals are left).
    const TColumnTally tally = E.TallyColumn(E.OpponentTable, column);
    const int n = tally.Cards;
    int naturals = tally.Naturals;
    const bool recorded = E.OpponentMelds.Kind[col] != ckNone;
    if (!E.OpponentTable.Cards[static_cast<std::size_t>(at)].IsWild())
        --naturals;
    const bool wasCanasta = recorded && (n - 1 < 7 || (column != 1 && naturals < 4));

    TCard card = PileRemoveAt(E.OpponentTable, TDirection::Up, at, column, KeepOriginIf(recorded));
    if (wasCanasta)
        E.DropCanasta(TTableSide::Opponent, column);
    E.CompleteCanasta(TTableSide::Opponent, column);
    if (!card.IsRedThree())
        E.OpponentMeldPoints -= card.Points;
    if (wasCanasta)
        E.Window().InvalidateArea(card.X, E.Layout.ComputerTableY - 72, E.Layout.CardWidth, E.Layout.CardHeight + 72);
    else
        E.Window().InvalidateArea(card.X, card.Y - 24, E.Layout.CardWidth, E.Layout.CardHeight + 24);
    AddToOpponentHand(E, card, true);
}

void TOpponentReplay::ApplyDiscard(int id)
{
    const int index = FindInOpponentHand(id);
    TCard card = E.OpponentHand.At(index);
    const int oldX = card.X;
    const int oldY = card.Y;
    RemoveFromOpponentHand(E, index);
    card.FaceUp = true;
    card.X = LeftMargin;
    card.Y = E.Layout.DiscardY;
    PilePush(E.DiscardPile, card);
    IGameWindow& w = E.Window();
    w.AnimateCardMove(card, oldX, oldY, card.X, card.Y, false);
    if (card.IsWild() || card.IsRedThree())
        E.PileFrozen = true;
    w.InvalidateArea(oldX, oldY, RowWidthFrom(E.Layout, oldX), E.Layout.CardHeight);
    if (E.DiscardPileSpread)
        E.CollapseDiscardPile();
    else
        w.InvalidateArea(LeftMargin, E.Layout.DiscardY, E.Layout.CardWidth, E.Layout.CardHeight + 15);

    E.OpponentToMove = false;
    E.OpponentState = gsOtherToMove;
    E.SetGameState(gsDraw);
    Take_ = TTake::None;
    w.PlayEventSound(EndTurnSound);
    if (OpponentHasGoneOut())
        E.EndOfHand();
}

void TOpponentReplay::ApplyDiscardRedThree(int id)
{
    E.OpponentState = gsOtherToMove;
    const int index = FindOnOpponentTable(id, -1);
    E.PileFrozen = true;
    TCard card = E.OpponentTable.At(index);
    const int oldX = card.X;
    const int oldY = card.Y;
    PileRemoveAt(E.OpponentTable, TDirection::Up, index, card.Rank, KeepOriginIf(E.OpponentMelds.Kind[card.Rank] != ckNone));
    IGameWindow& w = E.Window();
    w.InvalidateArea(oldX, oldY, E.Layout.CardWidth, E.Layout.CardHeight + 100);
    card.X = LeftMargin;
    card.Y = E.Layout.DiscardY;
    PilePush(E.DiscardPile, card);
    w.AnimateCardMove(card, oldX, oldY, card.X, card.Y, false);
    w.InvalidateArea(LeftMargin, E.Layout.DiscardY, E.Layout.CardWidth, E.Layout.CardHeight + 15);

    E.SetGameState(gsDraw);
    E.OpponentToMove = false;
    Take_ = TTake::None;
    w.PlayEventSound(EndTurnSound);
    if (OpponentHasGoneOut())
        E.EndOfHand();
}

void TOpponentReplay::ApplyDrawNew()
{
    TCard card = E.DrawFromStock();
    AddToOpponentHand(E, card, true);
    if (card.IsRedThree()) {
        TCard placed;
        MeldOpponentCard(E, E.OpponentHand.Count - 1, placed);
    }
    E.PlayerMeldPointsAtTurn = E.MeldPoints(false);
    E.OpponentMeldPointsAtTurn = E.OpponentMeldPoints;
}

// Whether the partner's own test lets it take the pile only as a forced take
// (the stock exhausted, the top card fits a meld, the rules allow no take):
// the mirror of the local player's test, on the partner's side of the table.
bool TOpponentReplay::PartnerMayOnlyForceTake()
{
    const TRankCounts hand = RankCounts(E.OpponentHand);
    const TRankCounts columns = E.ColumnCounts(E.OpponentTable);
    if (!E.StockExhausted || !E.IsForced(static_cast<std::uint8_t>(E.OpponentHand.Count), columns))
        return false;
    std::int32_t meldPoints = 0;
    for (int i = 0; i < E.OpponentTable.Count; ++i) {
        const TCard& c = E.OpponentTable.Cards[static_cast<std::size_t>(i)];
        if (columns[static_cast<std::size_t>(E.MeldColumn(c))] >= 3)
            meldPoints += c.Points;
    }
    const bool frozen = E.PileFrozen || (E.Rules.InitialBlock && E.Rules.InitialBlockForBoth && meldPoints == 0);
    const int r = E.DiscardPile.Top().Rank;
    bool mayTake = r >= 3 && E.RuleVerdict(r, hand, columns, frozen);
    if (columns[static_cast<std::size_t>(r)] == 0 && E.OpponentMelds.Count < OneOrTwo(E.Rules.NumberOfCanastas))
        mayTake = mayTake && E.OpponentHand.Count + E.DiscardPile.Count > 3;
    if (E.DiscardPile.Count == 1 && E.OpponentHand.Count == 1)
        mayTake = false;
    return !mayTake;
}

void TOpponentReplay::ApplyDrawPileTop()
{
    Take_ = PartnerMayOnlyForceTake() ? TTake::Forced : TTake::Pending;
    E.OpponentState = gsPileTakePending;
    IGameWindow& w = E.Window();
    if (E.DiscardPile.Count > HugePile)
        w.PlayEventSound(seTakeHugePile);
    HandUndo_ = E.OpponentHand;
    TableUndo_ = E.OpponentTable;
    MeldsUndo_ = E.OpponentMelds;
    DiscardUndo_ = E.DiscardPile;
    E.PlayerMeldPointsAtTurn = E.MeldPoints(false);
    E.OpponentMeldPointsAtTurn = E.OpponentMeldPoints;

    TCard card = PilePop(E.DiscardPile);
    const int oldX = card.X;
    const int oldY = card.Y;
    card.FaceUp = true;
    const int before = E.ColumnCounts(E.OpponentTable)[card.Rank];
    TColumnOrigin& origin = E.OpponentTable.Column(card.Rank);
    card.X = origin.X;
    if (before >= 7) {
        card.Y = E.Layout.ComputerTableY - ColumnStep;
    } else {
        origin.Y -= ColumnStep;
        card.Y = origin.Y;
    }
    PilePush(E.OpponentTable, card);
    if (!card.IsRedThree())
        E.OpponentMeldPoints += card.Points;
    w.InvalidateArea(oldX, oldY, E.Layout.CardWidth, E.Layout.CardHeight + 15);
    w.AnimateCardMove(card, oldX, oldY, card.X, card.Y, false);
    w.InvalidateArea(card.X, card.Y, E.Layout.CardWidth, E.Layout.CardHeight);
    if (before >= 6)
        E.CompleteCanasta(TTableSide::Opponent, E.MeldColumn(card));
}

void TOpponentReplay::ApplyDrawPileRest()
{
    E.OpponentState = gsMeldOrDiscard;
    E.PileFrozen = false;
    while (E.DiscardPile.Count > 0) {
        TCard card = PilePop(E.DiscardPile);
        AddToOpponentHand(E, card, true);
        if (card.IsRedThree()) {
            TCard placed;
            MeldOpponentCard(E, E.OpponentHand.Count - 1, placed);
        }
        E.Window().InvalidateArea(LeftMargin, E.Layout.DiscardY, E.Layout.CardWidth, E.Layout.CardHeight + 15);
    }
    Take_ = TTake::None;
    // A take of a one-card pile completed by melding the last hand cards
    // goes out with this command.
    if (OpponentHasGoneOut())
        E.EndOfHand();
}

void TOpponentReplay::ApplyUndoPile()
{
    E.OpponentState = gsDraw;
    E.OpponentHand = HandUndo_;
    E.OpponentTable = TableUndo_;
    E.OpponentMelds = MeldsUndo_;
    E.DiscardPile = DiscardUndo_;
    E.OpponentTotal -= 50;
    if (Take_ == TTake::Loaded)
        ReturnLoadedTopCard();
    else
        E.OpponentMeldPoints = E.OpponentMeldPointsAtTurn;
    IGameWindow& w = E.Window();
    w.InvalidateArea(LeftMargin, E.Layout.DiscardY, E.Layout.CardWidth, E.Layout.CardHeight + 15);
    w.InvalidateArea(LeftMargin, 0, E.Layout.WindowWidth, E.Layout.WindowHeight - E.Layout.TableMiddleY);
    Take_ = TTake::None;
}

void TOpponentReplay::PendingTakeLoaded(const TPile& hand, const TPile& table, const TMeldSummary& melds,
                                        const TPile& discard)
{
    HandUndo_ = hand;
    TableUndo_ = table;
    MeldsUndo_ = melds;
    DiscardUndo_ = discard;
    Take_ = TTake::Loaded;
}

// A loaded take's snapshot was made with the top card on the table, as its
// last card: it goes back onto the pile, and a canasta it completed goes with it.
void TOpponentReplay::ReturnLoadedTopCard()
{
    const int at = E.OpponentTable.Count - 1;
    const int column = E.MeldColumn(E.OpponentTable.At(at));
    const auto col = static_cast<std::size_t>(column);
    const bool canasta = E.OpponentMelds.Kind[col] != ckNone;
    const bool completedByTop = canasta && E.ColumnCounts(E.OpponentTable)[col] <= 7;
    TCard card = PileRemoveAt(E.OpponentTable, TDirection::Up, at, column, KeepOriginIf(canasta));
    if (completedByTop)
        E.DropCanasta(TTableSide::Opponent, column);
    else if (canasta)
        E.CompleteCanasta(TTableSide::Opponent, column);
    card.X = LeftMargin;
    card.Y = E.Layout.DiscardY;
    PilePush(E.DiscardPile, card);
    E.OpponentMeldPoints = TableMeldPoints(E.OpponentTable);
}

void TOpponentReplay::ApplyPassDiscard()
{
    Take_ = TTake::None;
    E.OpponentToMove = false;
    E.OpponentState = gsOtherToMove;
    E.SetGameState(gsDraw);
    E.Window().ShowInfo(E.OpponentName + " passes the discard.");
}

void TOpponentReplay::ApplyNewGame()
{
    E.OpponentTotal = 0;
    E.PlayerTotal = 0;
    E.GameInProgress = false;
}

void TOpponentReplay::ApplyHandOver()
{
    Take_ = TTake::None;
    E.HandOverRequested = true;
    E.EndOfHand();
}

bool TOpponentReplay::OpponentHasGoneOut()
{
    if (E.OpponentHand.Count != 0 || E.OpponentMelds.Count < OneOrTwo(E.Rules.NumberOfCanastas) ||
        OpponentTakingPile())
        return false;
    TRankCounts naturals{};
    TRankCounts wilds{};
    int blackThrees = 0;
    for (int i = 0; i < E.OpponentTable.Count; ++i) {
        const TCard& c = E.OpponentTable.Cards[static_cast<std::size_t>(i)];
        if (c.IsBlackThree()) {
            ++blackThrees;
            continue;
        }
        const auto col = static_cast<std::size_t>(E.MeldColumn(c));
        if (c.IsWild())
            ++wilds[col];
        else
            ++naturals[col];
    }
    const TRankCounts columns = E.ColumnCounts(E.OpponentTable);
    for (int col = 3; col <= 13; ++col) {
        const auto k = static_cast<std::size_t>(col);
        if (columns[k] != 0 && columns[k] < 3)
            return false;
        if (naturals[k] < wilds[k])
            return false;
    }
    if (blackThrees != 0 && blackThrees < 3)
        return false;
    return columns[1] == 0 || columns[1] >= 7;
}

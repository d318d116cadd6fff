/*
 * Deals a hand of Canasta from two decks of 52 cards and two jokers each, and keeps the numbers
 * that go with it. NewHand resets the turn flags and piles, then fills the stock by putting each
 * card into a random free slot. It records the slots in order as a deal text and sends that text
 * to the partner. DealCards then gives each side 15 cards, moving red threes to the table, and
 * NewHand turns up the discard pile. NewHand then hands the first turn to the player or to the
 * computer, whose turn may end the hand before NewHand returns.
 */
#include <array>

#include "engine/engine.h"

void TVelEngine::SaveUndoSnapshot()
{
    HandUndo = PlayerHand;
    TableUndo = PlayerTable;
    MeldsUndo = PlayerMelds;
    DiscardUndo = DiscardPile;
}

// The first-meld minimum by the side's total so far, e.g. 2000 falls below 3000 and gives 90; a
// negative total gives 15.
std::int32_t TVelEngine::FirstMeldMinimum(std::int32_t total)
{
    if (total < 0)
        return 15;
    if (total < 1500)
        return 50;
    if (total < 3000)
        return 90;
    return 120;
}

// With allColumns false, only columns holding three or more cards count, so a lone pair of kings
// on the table adds nothing.
std::int32_t TVelEngine::MeldPoints(bool allColumns) const
{
    const TRankCounts columns = ColumnCounts(PlayerTable);
    std::int32_t sum = 0;
    for (int i = 0; i < PlayerTable.Count; ++i) {
        const TCard& c = PlayerTable.Cards[i];
        if (!allColumns && columns[static_cast<std::size_t>(MeldColumn(c))] < 3)
            continue;
        sum += c.Points;
    }
    return sum;
}

void TVelEngine::SetStockExhausted(bool flag)
{
    StockExhausted = flag;
    // The end-hand button gets both the exhausted flag and whether the player is in the draw
    // phase.
    Window().SetEndHandButton(flag, GameState == gsDraw);
}

TCard TVelEngine::DrawFromStock()
{
    TCard card = PilePop(Stock);
    // The flag is raised as soon as the last card leaves, not on the next draw.
    SetStockExhausted(Stock.Count == 0);
    // The repaint area starts 15 pixels above the stock so the raised top card is redrawn too.
    Window().InvalidateArea(LeftMargin, Layout.StockY - 15, Layout.CardWidth, Layout.CardHeight + 15);
    return card;
}

void TVelEngine::DealCards(bool toPlayer)
{
    int i = 0;
    // i counts only cards kept in hand, so each side holds 15 whatever number of red threes it
    // drew.
    while (i < 15) {
        TCard card = PilePop(Stock);
        if (card.IsRedThree()) {
            card.FaceUp = true;
            TPile& table = toPlayer ? PlayerTable : OpponentTable;
            PilePlaceInColumn(table, DirectionOf(toPlayer), TOriginUpdate::Move, card);
            PilePush(table, card);
            // The red three goes face up to that side's table and is replaced without advancing i.
            continue;
        }
        if (toPlayer) {
            card.FaceUp = true;
            PilePlaceInColumn(PlayerHand, TDirection::Down, TOriginUpdate::Move, card);
            PilePush(PlayerHand, card);
        } else {
            // The opponent's cards are placed in a row by their hand index i, face up only when
            // the computer's hand is shown open.
            card.X = LeftMargin + OpponentHandSpacing * i;
            card.Y = 5;
            card.FaceUp = OpenComputerHand;
            PilePush(OpponentHand, card);
        }
        ++i;
    }
}

void TVelEngine::NewGame()
{
    // Totals are cleared before NewHand so the first meld minimum comes out as FirstMeldMinimum(0)
    // = 50.
    PlayerTotal = 0;
    OpponentTotal = 0;
    SendGameCommand(ntNewGame);
    GameInProgress = false;
    NewHand(false);
}

void TVelEngine::NewHand(bool startSound)
{
    IGameWindow& w = Window();
    w.BeginWait();
    w.PlayEventSound(startSound ? seStart : seDeal);

    if (ShowTurns && WindowActive) {
        std::string text;
        if (PlayerDrawsFirst)
            text = "It's your turn to draw first.";
        else if (NetworkGameActive())
            text = "It's " + OpponentName + "'s turn to draw first.";
        else
            text = "It's the computer's turn to draw first.";
        w.ShowWhoseTurn(text);
    }
    w.SetRulesHint("|Adjust the rules of Canasta to your local variant");

    if (Computer_)
        Computer_->NewHand();

    w.SetUndoMenus(false);
    ClearUndoStack();

    MustMeldTopCard = false;
    // The rule in memory: the agreed one in a network game, the stored one otherwise.
    PileFrozen = Rules.InitialBlock;
    BlackThreesAllowed = false;
    MayDraw = true;
    OpponentMeldPoints = 0;
    PlayerMeldPointsAtTurn = 0;
    OpponentMeldPointsAtTurn = 0;
    DrawCount = 0;
    HasDrawn = false;
    TakingPile = false;

    ClearMeldSummary(PlayerMelds);
    ClearMeldSummary(OpponentMelds);
    KnownPlayerCards.Count = 0;
    SetStockExhausted(false);
    HandOverRequested = false;

    Rng().Randomize();

    // Marks the stock slots already filled, so each card lands in a different slot.
    std::array<bool, MaxPileCards> used{};
    Stock.Count = MaxPileCards;
    DiscardPile.Count = 0;
    OpponentHand.Count = 0;
    PlayerHand.Count = 0;
    PlayerTable.Count = 0;
    OpponentTable.Count = 0;
    std::string deal(1, PlayerDrawsFirst ? '1' : '0');
    auto place = [&](int id, int deck) {
        int slot;
        do
            slot = Rng().Random(MaxPileCards);
        while (used[static_cast<std::size_t>(slot)]);
        used[static_cast<std::size_t>(slot)] = true;
        // Each card adds its slot offset by 32, one character per card, after the starter
        // character.
        deal += static_cast<char>(32 + slot);
        TCard card = MakeCard(id, deck);
        card.X = LeftMargin;
        card.Y = Layout.StockY;
        Stock.Cards[static_cast<std::size_t>(slot)] = card;
    };
    // Card ids run 1..52 as suit * 13 + face + 1, e.g. suit 2, face 0 gives 27; each deck then
    // adds two jokers.
    for (int deck = 0; deck < 2; ++deck) {
        for (int suit = 0; suit < 4; ++suit)
            for (int face = 0; face < 13; ++face)
                place(suit * 13 + face + 1, deck);
        place(JokerId, deck);
        place(JokerId, deck);
    }
    LastDealText_ = deal;
    SendGameCommand(ntDeal, deal);

    for (int k = 0; k < RankColumns; ++k) {
        const int x = LeftMargin + k * Layout.ColumnStride;
        PlayerHand.Columns[k] = {x, Layout.PlayerHandY};
        PlayerTable.Columns[k] = {x, Layout.PlayerTableY};
        OpponentTable.Columns[k] = {x, Layout.ComputerTableY};
    }

    // The opponent's 15 come off the stock before the player's, so this order fixes who gets which
    // cards from a given stock.
    DealCards(false);
    DealCards(true);

    // Cards are turned up until one is neither wild nor a red three; each skipped card stays under
    // it and freezes the pile.
    for (;;) {
        TCard up = PilePop(Stock);
        up.FaceUp = true;
        up.X = LeftMargin;
        up.Y = Layout.DiscardY;
        PilePush(DiscardPile, up);
        if (!up.IsWild() && !up.IsRedThree())
            break;
        PileFrozen = true;
    }

    // The snapshot is taken after the deal, so restoring it returns to the dealt hand.
    SaveUndoSnapshot();
    FirstMeldRequired = FirstMeldMinimum(PlayerTotal);
    DiscardPileSpread = true;
    OpponentToMove = !PlayerDrawsFirst;

    // The starter alternates before the computer plays: its turn may end this
    // hand and deal the next one inside this call.
    const bool opponentBegins = OpponentToMove;
    PlayerDrawsFirst = !PlayerDrawsFirst;
    HandFromSavedGame = false;
    NetworkHand = NetworkGameActive();

    if (opponentBegins) {
        SetGameState(gsOtherToMove);
        OpponentState = gsDraw;
        // The new deal is shown before the computer plays on it.
        w.InvalidateAll();
        // In a network game the partner's moves arrive over the link, so no computer turn is
        // played here.
        if (!NetworkGameActive())
            ComputerPlayTurn();
    } else {
        SetGameState(gsDraw);
        OpponentState = gsOtherToMove;
    }

    w.InvalidateAll();
    w.EndWait();
}

/*
 * Plays the local player's turn by sending mouse clicks and undo commands to the engine, never by
 * editing the piles. Every click goes through Click, which wraps FormMouseUp in the hooks'
 * BeforeMove and AfterMove, so the harness can name and check each move. PlayTurn chains Draw,
 * Melds and Discard and asks Hooks.TurnOver after each step, because any click may pass the turn
 * or end the hand. With RandomClicks it first makes up to 40 random clicks and lets FinishTurn
 * complete the turn. All choices come from Policy through Pick and Chance, and EPolicyStuck is
 * thrown when no legal way on is found.
 */
#include "auto_player.h"

#include "engine/consistency.h"

#include "harness.h"

namespace SelfPlay {

void TAutoPlayer::Click(TMouseButton button, TShiftState shift, int x, int y, const std::string& what)
{
    Hooks.BeforeMove(what);
    E.FormMouseUp(button, shift, x, y);
    Hooks.AfterMove();
}

void TAutoPlayer::ClickHand(int index, TMouseButton button, TShiftState shift, const std::string& what)
{
    const TCard& c = E.PlayerHand.At(index);
    const int x = c.X + 1;
    const int y = c.Y + 1;
    THitKind kind = hitNothing;
    int hit = -1;
    E.HitTest(x, y, kind, hit);
    // The point one pixel inside the card's corner must hit this very card as a hand card. If
    // another card covers it, a click would act on a different card, so the player gives up
    // instead.
    if ((kind != hitHandNatural && kind != hitHandWild) || hit != index)
        throw EPolicyStuck("hand card " + std::to_string(index) + " cannot be clicked");
    Click(button, shift, x, y, what + " " + std::to_string(c.Id) + "/" + std::to_string(c.Deck));
}

void TAutoPlayer::ClickTableColumn(int column, TShiftState shift, const std::string& what)
{
    for (int i = 0; i < E.PlayerTable.Count; ++i) {
        const TCard& c = E.PlayerTable.Cards[i];
        // A column's cards are those at the column's X; the first one the hit test reports as a
        // table card takes the click, which skips covered cards.
        if (c.X != E.ColumnX(column))
            continue;
        THitKind kind = hitNothing;
        int hit = -1;
        E.HitTest(c.X + 1, c.Y + 1, kind, hit);
        if (kind == hitTableCard) {
            Click(TMouseButton::mbLeft, shift, c.X + 1, c.Y + 1, what + " column " + std::to_string(column));
            return;
        }
    }
    throw EPolicyStuck("table column " + std::to_string(column) + " cannot be clicked");
}

int TAutoPlayer::HandIndexOfRank(int rank) const
{
    // Returns the first hand index of that rank, or -1 when the hand holds none.
    for (int i = 0; i < E.PlayerHand.Count; ++i)
        if (E.PlayerHand.Cards[i].Rank == rank)
            return i;
    return -1;
}

void TAutoPlayer::CompletePendingTake()
{
    // Finishes a pile take in stages, stopping as soon as the turn ends or TakingPile clears. It
    // melds the pile's rank from the hand, may add a wild card to that column, melds other triples
    // toward the opening, and finally clicks the pile to undo the take.
    const int rank = E.PendingRank;
    if (HandIndexOfRank(rank) >= 0) {
        ClickHand(HandIndexOfRank(rank), TMouseButton::mbLeft, {true, false, false}, "meld the pile's rank");
        if (Hooks.TurnOver() || !E.TakingPile)
            return;
    }
    const TRankCounts hand = RankCounts(E.PlayerHand);
    // A wild card is added only while the column is short of three cards above
    // PendingColumnBefore. For example, with PendingColumnBefore 0 and two cards in the column, 2
    // < 3, so a wild card is added. It also needs a wild card in the hand and must leave at least
    // one card.
    if (!E.PendingNeedsNaturalPair && E.ColumnCounts(E.PlayerTable)[rank] < E.PendingColumnBefore + 3 &&
        hand[0] + hand[1] > 0 && E.PlayerHand.Count > 1) {
        ClickTableColumn(rank, {}, "add a wild card to the pile's rank");
        if (Hooks.TurnOver() || !E.TakingPile)
            return;
    }
    for (int r = 3; r <= 13 && E.TakingPile && !Hooks.TurnOver(); ++r) {
        const int held = RankCounts(E.PlayerHand)[r];
        // held < hand count keeps a card to discard; three sevens in a hand of three are not
        // melded.
        if (r != rank && held >= 3 && held < E.PlayerHand.Count)
            ClickHand(HandIndexOfRank(r), TMouseButton::mbLeft, {true, false, false}, "meld for the opening");
    }
    if (E.TakingPile && !Hooks.TurnOver())
        ClickPile("undo the pile take");
}

void TAutoPlayer::Draw()
{
    // Takes the pile four times in five when allowed. If the take leaves MayDraw set, the code
    // goes on to the stock draw below.
    if (E.PlayerMayTakePile(true) && Chance(0.8)) {
        ClickPile("take the discard pile");
        if (Hooks.TurnOver())
            return;
        if (E.TakingPile)
            CompletePendingTake();
        if (Hooks.TurnOver() || !E.MayDraw)
            return;
    }
    if (!E.StockExhausted) {
        // A copy of the stock from before the click, so the number of cards drawn can be compared
        // with StockDrawCount.
        const TPile stock = E.Stock;
        ClickStock();
        if (!Hooks.TurnOver() && stock.Count - E.Stock.Count != StockDrawCount(stock, E.Rules))
            Hooks.Report("the player drew " + std::to_string(stock.Count - E.Stock.Count) + " cards, the rules give " +
                   std::to_string(StockDrawCount(stock, E.Rules)));
        // One turn in twenty tries a second stock click and reports it if the stock shrinks again.
        if (!Hooks.TurnOver() && Chance(0.05)) {
            // A second draw in the same turn must be refused.
            const int before = E.Stock.Count;
            ClickStock();
            if (E.Stock.Count != before)
                Hooks.Report("a second draw in one turn was allowed");
        }
        return;
    }
    // The stock is exhausted: the forced take, or the End Hand button.
    if (E.IsForced(E.PlayerHand.Count, E.ColumnCounts(E.PlayerTable))) {
        ClickPile("forced take of the top card");
        // MayDraw still set after the forced take means the engine refused it.
        if (!Hooks.TurnOver() && E.MayDraw)
            throw EPolicyStuck("the forced take was refused");
        return;
    }
    Hooks.BeforeMove("end the hand");
    Hooks.EndHand();
    Hooks.AfterMove();
}

void TAutoPlayer::Melds()
{
    // The number of canastas the rules ask for, used below to allow melds that empty the hand.
    const int noc = OneOrTwo(E.Rules.NumberOfCanastas);
    if (E.MeldPoints(false) == 0) {
        // The opening: every rank held three times or more, when that reaches the minimum.
        const TRankCounts hand = RankCounts(E.PlayerHand);
        int pts = 0;
        int cards = 0;
        for (int r = 3; r <= 13; ++r)
            if (hand[r] >= 3) {
                pts += CardPoints(r) * hand[r];
                cards += hand[r];
            }
        // Skips the opening when it falls short of the minimum, when it would use the whole hand
        // and leave nothing to discard, or when no rank is held three times.
        if (pts < E.FirstMeldRequired || cards >= E.PlayerHand.Count || cards == 0)
            return;
        for (int r = 3; r <= 13 && !Hooks.TurnOver(); ++r) {
            if (RankCounts(E.PlayerHand)[r] >= 3)
                ClickHand(HandIndexOfRank(r), TMouseButton::mbLeft, {true, false, false}, "open with");
        }
        return;
    }
    // Naturals onto melds and new melds of three.
    for (int r = 3; r <= 13 && !Hooks.TurnOver(); ++r) {
        const int h = RankCounts(E.PlayerHand)[r];
        const int c = E.ColumnCounts(E.PlayerTable)[r];
        const bool onto = h > 0 && c >= 3;
        // Melds when a rank can go onto a column of three or more or forms a new meld of three.
        // The hand may only be emptied once PlayerMelds.Count has reached noc, and one meld in ten
        // is skipped at random.
        if ((onto || h >= 3) && (h < E.PlayerHand.Count || E.PlayerMelds.Count >= noc) && Chance(0.9))
            ClickHand(HandIndexOfRank(r), TMouseButton::mbLeft, {true, false, false}, "meld");
    }
    // Wild cards that complete a canasta and keep the naturals ahead.
    for (int r = 3; r <= 13 && !Hooks.TurnOver(); ++r) {
        const int c = E.ColumnCounts(E.PlayerTable)[r];
        if (c < 4 || c > 6 || !Chance(0.7))
            continue;
        int naturals = 0;
        for (int i = 0; i < E.PlayerTable.Count; ++i)
            if (E.PlayerTable.Cards[i].X == E.ColumnX(r) && !E.PlayerTable.Cards[i].IsWild())
                ++naturals;
        // A column of c cards needs 7 - c wild cards to reach seven. Example: c = 5 with 4
        // naturals gives need 2, and 4 >= 1 + 2 holds, so the naturals stay ahead. The hand must
        // also keep a card after the wild cards go.
        const int need = 7 - c;
        const TRankCounts hand = RankCounts(E.PlayerHand);
        const int wilds = hand[0] + hand[1];
        if (naturals >= c - naturals + need && wilds >= need && E.PlayerHand.Count > need)
            ClickTableColumn(r, {true, false, false}, "complete a canasta");
    }
}

void TAutoPlayer::LastCard()
{
    // One card left and too few canastas: it goes out only by completing a canasta.
    const TRankCounts columns = E.ColumnCounts(E.PlayerTable);
    const TCard last = E.PlayerHand.At(0);
    if (!last.IsWild()) {
        // A natural last card goes out only onto its own column of six, making seven.
        if (last.Rank >= 3 && columns[last.Rank] == 6)
            ClickHand(0, TMouseButton::mbLeft, {}, "meld the last card");
        return;
    }
    for (int r = 3; r <= 13; ++r) {
        if (columns[r] != 6)
            continue;
        int wilds = 0;
        for (int i = 0; i < E.PlayerTable.Count; ++i)
            if (E.PlayerTable.Cards[i].X == E.ColumnX(r) && E.PlayerTable.Cards[i].IsWild())
                ++wilds;
        // A wild last card goes onto the first column of six that holds fewer than three wild
        // cards.
        if (wilds < 3) {
            ClickTableColumn(r, {}, "add the last wild card");
            return;
        }
    }
}

void TAutoPlayer::Discard()
{
    // With one card left and too few canastas, it cannot be discarded. If LastCard does not end
    // the turn, the player is stuck.
    if (E.PlayerHand.Count == 1 && E.PlayerMelds.Count < OneOrTwo(E.Rules.NumberOfCanastas)) {
        LastCard();
        if (!Hooks.TurnOver())
            throw EPolicyStuck("one card left and no canasta to complete with it");
        return;
    }
    for (int attempt = 0; attempt < 3 && !Hooks.TurnOver(); ++attempt) {
        const TRankCounts hand = RankCounts(E.PlayerHand);
        // A three first, then a single natural, then any natural, then anything.
        int best = -1;
        int bestScore = 1 << 30;
        for (int i = 0; i < E.PlayerHand.Count; ++i) {
            const TCard& c = E.PlayerHand.Cards[i];
            // A lower score is discarded first. Rank-2 cards score 0 and wild cards 1000. Naturals
            // score 100 plus 10 per copy held plus their points, so a single natural goes before
            // one of a pair.
            int score = c.IsWild() ? 1000 : c.Rank == 2 ? 0 : 100 + 10 * hand[c.Rank] + c.Points;
            score += static_cast<int>(Policy.Random(5));
            // After a refusal, every non-wild score is redrawn at random so that another card is
            // tried, while wild cards stay last.
            if (attempt > 0 && score < 1000)
                score = static_cast<int>(Policy.Random(100));
            if (score < bestScore) {
                bestScore = score;
                best = i;
            }
        }
        if (best < 0)
            throw EPolicyStuck("no card to discard");
        ClickHand(best, TMouseButton::mbRight, {}, "discard");
        if (Hooks.TurnOver())
            return;
        // Refused: take this turn's melds back and try again.
        Hooks.BeforeMove("undo all");
        // A refused discard is followed by taking back all of this turn's melds, and up to three
        // attempts are made.
        E.miUndoAllClick();
        Hooks.AfterMove();
    }
    if (!Hooks.TurnOver())
        throw EPolicyStuck("every discard was refused: " + E.ErrorText(E.ErrorCode));
}


bool TAutoPlayer::DiscardRedThree()
{
    // Right-clicks the first red three that the hit test places in the threes column. It returns
    // whether that ended the turn, and false when no red three can be clicked.
    for (int i = 0; i < E.PlayerTable.Count; ++i) {
        const TCard& c = E.PlayerTable.Cards[i];
        if (!c.IsRedThree())
            continue;
        THitKind kind = hitNothing;
        int hit = -1;
        E.HitTest(c.X + 1, c.Y + 1, kind, hit);
        if (kind == hitThreesColumn) {
            Click(TMouseButton::mbRight, {}, c.X + 1, c.Y + 1, "discard a red three");
            return Hooks.TurnOver();
        }
    }
    return false;
}

void TAutoPlayer::ClickAtRandom()
{
    // Ranges of what: below 4 undo, 4–6 undo all, 7–8 End Hand, 9–29 anywhere in the window, 30–39
    // stock or pile, 40–79 a hand card, and the rest a table card.
    const int what = Pick(100);
    if (what < 4) {
        Hooks.BeforeMove("undo");
        E.miUndoMeldClick();
        Hooks.AfterMove();
        return;
    }
    if (what < 7) {
        Hooks.BeforeMove("undo all");
        E.miUndoAllClick();
        Hooks.AfterMove();
        return;
    }
    if (what < 9) {
        // The End Hand button shows only while the exhausted stock waits for a draw.
        if (E.StockExhausted && E.GameState == gsDraw) {
            Hooks.BeforeMove("end the hand");
            Hooks.EndHand();
            Hooks.AfterMove();
        }
        return;
    }
    const TMouseButton button = Chance(0.7) ? TMouseButton::mbLeft : TMouseButton::mbRight;
    const TShiftState keys{Chance(0.15), false, Chance(0.1)};
    int x = 0;
    int y = 0;
    std::string name;
    if (what < 30) {
        x = Pick(E.Layout.WindowWidth);
        y = Pick(E.Layout.WindowHeight);
        name = "anywhere";
    } else if (what < 40) {
        x = LeftMargin + 1 + Pick(E.Layout.CardWidth);
        y = (Chance(0.5) ? E.Layout.StockY : E.Layout.DiscardY) + 1 + Pick(E.Layout.CardHeight);
        name = "stock or pile";
    } else {
        // Falls back to the hand when the table is empty.
        const TPile& pile = what < 80 || E.PlayerTable.Count == 0 ? E.PlayerHand : E.PlayerTable;
        if (pile.Count == 0)
            return;
        const TCard& c = pile.Cards[Pick(pile.Count)];
        x = c.X + 1;
        y = c.Y + 1;
        name = std::string(&pile == &E.PlayerHand ? "hand" : "table") + " card " + std::to_string(c.Id) + "/" +
               std::to_string(c.Deck);
    }
    name += button == TMouseButton::mbLeft ? " left" : " right";
    if (keys.Shift)
        name += "+shift";
    if (keys.Ctrl)
        name += "+ctrl";
    Click(button, keys, x, y, "random click on " + name);
}

// The plan takes over a turn that the random clicks left open.
void TAutoPlayer::FinishTurn()
{
    if (E.TakingPile) {
        CompletePendingTake();
        if (Hooks.TurnOver())
            return;
    }
    // A turn not yet drawn is drawn by the plan. If the engine no longer allows a fresh draw, one
    // stock click takes the missing card.
    if (!E.HasDrawn) {
        if (E.MayDraw)
            Draw();
        else
            ClickStock();  // the second card of a draw of two
        if (Hooks.TurnOver())
            return;
    }
    // Takes back whatever the random clicks melded this turn, so Melds and Discard plan from the
    // whole hand.
    Hooks.BeforeMove("undo all");
    E.miUndoAllClick();
    Hooks.AfterMove();
    Melds();
    if (!Hooks.TurnOver())
        Discard();
}

void TAutoPlayer::PlayTurn()
{
    if (RandomClicks) {
        for (int k = 0; k < 40 && !Hooks.TurnOver(); ++k)
            ClickAtRandom();
        if (!Hooks.TurnOver())
            FinishTurn();
        return;
    }
    Draw();
    if (!Hooks.TurnOver())
        Melds();
    // With Explore, one turn in about seven undoes a meld when there is one to undo.
    if (Explore && !Hooks.TurnOver() && !E.UndoStackEmpty() && Chance(0.15)) {
        Hooks.BeforeMove("undo a meld");
        E.miUndoMeldClick();
        Hooks.AfterMove();
    }
    // Under the ThreeBlock rule, three turns in ten try to end the turn by discarding a red three
    // instead of a hand card.
    if (Explore && !Hooks.TurnOver() && E.Rules.ThreeBlock && Chance(0.3) && DiscardRedThree())
        return;
    if (!Hooks.TurnOver())
        Discard();
}

} // namespace SelfPlay

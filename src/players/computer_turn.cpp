/*
 * Carries out a computer turn on the engine. PlayComputerTurn begins the turn and takes the
 * discard pile when TakeKeepsACard and the player's ShouldTakePile agree; otherwise it makes a
 * forced take or draws from the stock. It then runs the player's meld phase, the discard step and
 * the end of the turn. The TTurnPlayer supplies the decisions, while these routines move cards
 * between hand, pile and table, keep hand X positions and meld points in step, and drive redraws
 * and animations. RestToCome is set only inside MeldWithTopCard, and player code reads it through
 * PileRestToCome.
 */
#include "players/computer_turn.h"

#include <algorithm>

#include "engine/game_judge.h"

namespace {

// Shared flag read by PileRestToCome; TRestToComeScope restores the earlier value on exit, so
// nested scopes unwind in order.
bool RestToCome = false;

// Marks the melds made with a taken top card while the rest of the pile waits.
class TRestToComeScope {
public:
    explicit TRestToComeScope(bool toCome) : Previous_(RestToCome) { RestToCome = toCome; }
    ~TRestToComeScope() { RestToCome = Previous_; }
    TRestToComeScope(const TRestToComeScope&) = delete;
    TRestToComeScope& operator=(const TRestToComeScope&) = delete;

private:
    bool Previous_;
};

// Whether the first count cards of the pile bring a card into the hand; red
// threes go to the table.
bool RestJoinsHand(const TPile& pile, int count)
{
    // count is taken from the bottom of the pile; the scan stops at the first card that is not a
    // red three.
    for (int i = 0; i < count; ++i)
        if (!pile.Cards[i].IsRedThree())
            return true;
    return false;
}

} // namespace

bool PileRestToCome()
{
    return RestToCome;
}

bool TakeKeepsACard(TVelEngine& e)
{
    if (e.DiscardPile.Count == 0)
        return false;
    // Either enough canastas are down, so emptying the hand is allowed, or a card below the top
    // that is not a red three will join the hand.
    if (e.OpponentMelds.Count >= OneOrTwo(e.Rules.NumberOfCanastas) ||
        RestJoinsHand(e.DiscardPile, e.DiscardPile.Count - 1))
        return true;
    // The top card alone joins the meld of its rank when the player's take of
    // it is immediate; otherwise two hand cards go with it, a natural pair
    // where the rules ask for one.
    const int rank = e.DiscardPile.Top().Rank;
    const bool alone = !e.IsPileFrozenForMover() && e.ColumnCounts(e.OpponentTable)[rank] >= 3 &&
                       !(e.Rules.NaturalPair && e.Rules.AddExistingMeld);
    // Adding to an own meld takes only the top card, so any hand card stays; otherwise two hand
    // cards leave with the top card and a third must remain.
    return e.OpponentHand.Count > (alone ? 0 : 2);
}

bool BlackThreesGoOut(const TVelEngine& e)
{
    int threes = 0;
    for (int i = 0; i < e.OpponentHand.Count; ++i)
        if (e.OpponentHand.Cards[i].IsBlackThree())
            ++threes;
    // Needs the canastas for going out, at least three black threes, and at most one other card,
    // which is left for the discard.
    return e.OpponentMelds.Count >= OneOrTwo(e.Rules.NumberOfCanastas) && threes >= 3 &&
           e.OpponentHand.Count - threes <= 1;
}

void MeldBlackThreesToGoOut(TVelEngine& e)
{
    if (!BlackThreesGoOut(e))
        return;
    // Walks backwards so that removing a card does not shift the cards still to be visited.
    for (int i = e.OpponentHand.Count - 1; i >= 0; --i) {
        if (e.OpponentHand.Cards[i].IsBlackThree()) {
            TCard card;
            MeldOpponentCard(e, i, card);
        }
    }
}

void AddToOpponentHand(TVelEngine& e, TCard& card, bool animate)
{
    e.OpponentState = gsMeldOrDiscard;
    const int fromX = card.X;
    const int fromY = card.Y;
    // Starting one spacing left of LeftMargin puts the first card of an empty hand at LeftMargin;
    // otherwise the card lands one spacing right of the rightmost card.
    int x = LeftMargin - e.OpponentHandSpacing;
    for (int i = 0; i < e.OpponentHand.Count; ++i)
        x = std::max<int>(x, e.OpponentHand.Cards[i].X);
    card.FaceUp = e.OpenComputerHand;
    card.Y = 5;
    card.X = x + e.OpponentHandSpacing;
    PilePush(e.OpponentHand, card);
    if (animate) {
        TCard back = card;
        back.Id = static_cast<std::uint8_t>(54 + card.Deck);
        e.Window().AnimateCardMove(back, fromX, fromY, card.X, 5, false);
        e.Window().InvalidateArea(card.X, 5, e.Layout.CardWidth, e.Layout.CardHeight);
    }
}

void RemoveFromOpponentHand(TVelEngine& e, int index)
{
    TPile& hand = e.OpponentHand;
    // An index outside the hand shows a fatal message and throws ERangeError.
    if (index < 0 || index >= hand.Count) {
        e.Window().FatalMessage(RemoveFailureText);
        throw ERangeError(RemoveFailureText);
    }
    const int x0 = hand.Cards[index].X;
    for (int j = index; j + 1 < hand.Count; ++j)
        hand.Cards[j] = hand.Cards[j + 1];
    --hand.Count;
    // Cards to the right of the removed one move left by one spacing, closing the gap.
    for (int j = 0; j < hand.Count; ++j)
        if (hand.Cards[j].X > x0)
            hand.Cards[j].X -= e.OpponentHandSpacing;
}

void MeldOpponentCard(TVelEngine& e, int index, TCard& card)
{
    card = MeldOpponentCardOnColumn(e, index, e.OpponentHand.At(index).Rank);
}

TCard MeldOpponentCardOnColumn(TVelEngine& e, int index, int column)
{
    TCard card = e.OpponentHand.At(index);
    card.FaceUp = true;
    const int oldX = card.X;
    const int oldY = card.Y;
    RemoveFromOpponentHand(e, index);

    // before is the column's card count without this card; below seven the column grows upward by
    // ColumnStep, and from seven on the card goes to a fixed height.
    const int before = e.ColumnCounts(e.OpponentTable)[column];
    TColumnOrigin& origin = e.OpponentTable.Column(column);
    card.X = origin.X;
    if (before < 7) {
        origin.Y -= ColumnStep;
        card.Y = origin.Y;
    } else {
        card.Y = e.Layout.ComputerTableY - ColumnStep;
    }
    LandOnOpponentTable(e, card, oldX, oldY, before);
    return card;
}

void LandOnOpponentTable(TVelEngine& e, const TCard& card, int fromX, int fromY, int before)
{
    PilePush(e.OpponentTable, card);
    // Red threes add no meld points.
    if (!card.IsRedThree())
        e.OpponentMeldPoints += CardPoints(card.Id);

    IGameWindow& w = e.Window();
    w.InvalidateArea(fromX, fromY, RowWidthFrom(e.Layout, fromX), e.Layout.CardHeight);
    w.AnimateCardMove(card, fromX, fromY, card.X, card.Y, false);
    w.InvalidateArea(card.X, card.Y, e.Layout.CardWidth, e.Layout.CardHeight);
    w.Delay(e.MoveDelay);
    // A column that held six reaches seven with this card, completing a canasta.
    if (before >= 6)
        e.CompleteCanasta(TTableSide::Opponent, e.MeldColumn(card));
}

int FirstHandCardOfRank(const TVelEngine& e, int rank)
{
    for (int i = 0; i < e.OpponentHand.Count; ++i)
        if (e.OpponentHand.Cards[i].Rank == rank)
            return i;
    return -1;
}

TDiscardChoice HandDiscardOfRank(const TVelEngine& e, int rank)
{
    TDiscardChoice c;
    c.Source = TDiscardSource::Hand;
    c.Index = FirstHandCardOfRank(e, rank);
    // With no card of the rank the index falls back to 0; Card is filled only when the hand is not
    // empty.
    if (c.Index < 0)
        c.Index = 0;
    if (e.OpponentHand.Count > 0)
        c.Card = e.OpponentHand.Cards[c.Index];
    return c;
}

void BeginComputerTurn(TVelEngine& e)
{
    e.OpponentToMove = true;
    e.OpponentState = gsDraw;
    e.Window().BeginWait();
    e.Window().ProcessMessages();
    // Snapshot of the player's meld points at the start of this computer turn.
    e.PlayerMeldPointsAtTurn = e.MeldPoints(false);
}

TCard TakeTopOfPile(TVelEngine& e)
{
    TCard top = PilePop(e.DiscardPile);
    e.Window().InvalidateArea(top.X, top.Y, e.Layout.CardWidth, e.Layout.CardHeight + 15);
    AddToOpponentHand(e, top, true);
    e.Window().InvalidateArea(LeftMargin, e.Layout.DiscardY, e.Layout.CardWidth, e.Layout.CardHeight + 15);
    return top;
}

void TakeRestOfPile(TVelEngine& e)
{
    // The computer service is told before any card moves, while the cards are still in the pile.
    if (IComputerPlayer* computer = e.Computer())
        computer->PileRestJoins(e);
    // The count is fixed first because each PilePop shrinks the pile.
    const int n = e.DiscardPile.Count;
    for (int i = 0; i < n; ++i) {
        TCard card = PilePop(e.DiscardPile);
        e.Window().InvalidateArea(LeftMargin, e.Layout.DiscardY, e.Layout.CardWidth, e.Layout.CardHeight + 15);
        AddToOpponentHand(e, card, true);
    }
}

bool ComputerForcedTake(TVelEngine& e)
{
    return e.IsForced(e.OpponentHand.Count, e.ColumnCounts(e.OpponentTable));
}

void DrawForComputer(TVelEngine& e)
{
    // The count the player's draw takes, by the same judge.
    const int cards = StockDrawCount(e.Stock, e.Rules);
    for (int i = 0; i < cards; ++i) {
        TCard card = e.DrawFromStock();
        AddToOpponentHand(e, card, true);
    }
}

bool ComputerMayDiscard(TVelEngine& e)
{
    return e.OpponentHand.Count > 1 || e.OpponentMelds.Count >= OneOrTwo(e.Rules.NumberOfCanastas);
}

void DiscardForComputer(TVelEngine& e, const TDiscardChoice& choice)
{
    TCard card = choice.Card;
    if (choice.Source == TDiscardSource::Hand) {
        // The card is the one at that place in the hand, whatever the chooser copied.
        if (choice.Index >= 0 && choice.Index < e.OpponentHand.Count)
            card = e.OpponentHand.Cards[choice.Index];
        RemoveFromOpponentHand(e, choice.Index);
    }
    const int fromX = card.X;
    const int fromY = card.Y;
    card.X = LeftMargin;
    card.Y = e.Layout.DiscardY;
    card.FaceUp = true;
    PilePush(e.DiscardPile, card);
    e.Window().AnimateCardMove(card, fromX, fromY, LeftMargin, e.Layout.DiscardY, false);
    // Discarding a wild card or a red three freezes the pile.
    if (card.IsWild() || card.IsRedThree())
        e.PileFrozen = true;
}

void ComputerDiscardStep(TVelEngine& e, const std::function<TDiscardChoice()>& choose)
{
    // With one card left and too few canastas, the computer may not discard, so it passes.
    if (!ComputerMayDiscard(e)) {
        e.Window().ShowInfo(ComputerPassesText);
        return;
    }
    // An empty hand skips the chooser.
    if (e.OpponentHand.Count > 0)
        DiscardForComputer(e, choose());
}

void FinishComputerTurn(TVelEngine& e)
{
    IGameWindow& w = e.Window();
    w.InvalidateArea(LeftMargin, e.Layout.DiscardY, e.Layout.CardWidth, e.Layout.CardHeight + 15);
    w.InvalidateArea(LeftMargin, 5, e.OpponentHand.Count * e.OpponentHandSpacing + e.Layout.CardWidth,
                     e.Layout.CardHeight);
    w.EndWait();
    e.EndOfHand();
    e.OpponentMeldPointsAtTurn = e.OpponentMeldPoints;
    e.OpponentToMove = false;
    e.SetGameState(gsDraw);
    e.OpponentState = gsOtherToMove;
}

void MeldWithTopCard(TVelEngine& e, TTurnPlayer& player, TTurnContext& ctx, const TCard& top)
{
    // At this point the top card has been popped, so the flag tells whether pile cards that are
    // not red threes still wait to join the hand; it resets once the melds are done.
    const TRestToComeScope rest(RestJoinsHand(e.DiscardPile, e.DiscardPile.Count));
    player.MeldTopCard(e, ctx, top);
}

bool TakeOpens(const TVelEngine& e, TTurnPlayer& player, const TTurnContext& ctx)
{
    if (e.OpponentMeldPoints > 0)
        return true;
    // The player melds the top card on a copy of the game state, leaving the real game untouched;
    // only the copy's meld points and melds are judged.
    TVelEngine trial;
    static_cast<TGameState&>(trial) = e;
    TCard top = PilePop(trial.DiscardPile);
    PilePush(trial.OpponentHand, top);
    TTurnContext trialContext = ctx;
    MeldWithTopCard(trial, player, trialContext, top);
    return e.FirstMeldReached(trial.OpponentMeldPoints, ctx.RequiredOpening, trial.OpponentMelds);
}

void PlayComputerTurn(TVelEngine& e, TTurnPlayer& player)
{
    TTurnContext ctx;
    BeginComputerTurn(e);
    ctx.RequiredOpening = TVelEngine::FirstMeldMinimum(e.OpponentTotal);

    // TakeKeepsACard is checked first, so ShouldTakePile is asked only when taking would leave a
    // card in the hand.
    if (TakeKeepsACard(e) && player.ShouldTakePile(e, ctx)) {
        // Taking unfreezes the pile; the top card is melded before the rest of the pile joins the
        // hand.
        e.PileFrozen = false;
        e.Window().Delay(e.MoveDelay);
        const TCard top = TakeTopOfPile(e);
        MeldWithTopCard(e, player, ctx, top);
        TakeRestOfPile(e);
    } else if (e.StockExhausted) {
        if (ComputerForcedTake(e)) {
            const TCard top = TakeTopOfPile(e);
            player.MeldForcedTopCard(e, ctx, top);
        } else {
            // With neither a draw nor a take possible, the hand ends and the meld and discard
            // steps are skipped.
            e.HandOverRequested = true;
            e.Window().EndWait();
            e.EndOfHand();
            return;
        }
    } else {
        DrawForComputer(e);
    }

    // After any take or draw the computer is in its meld-or-discard state for MeldPhase and the
    // discard.
    e.OpponentState = gsMeldOrDiscard;
    player.MeldPhase(e, ctx);
    ComputerDiscardStep(e, [&] { return player.ChooseDiscard(e, ctx); });
    FinishComputerTurn(e);
}

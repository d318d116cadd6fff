// Whole hands played through the player's clicks against a stand-in opponent
// that draws one card and discards one.
#include <gtest/gtest.h>

#include "move_helpers.h"

namespace {
void StandInTurn(TVelEngine& e)
{
    e.OpponentToMove = true;
    e.OpponentState = gsDraw;
    if (e.Stock.Count == 0) {
        e.HandOverRequested = true;
        e.EndOfHand();
        return;
    }
    // Red threes drawn are laid on its table and replaced by another draw; the first other card
    // joins the hand.
    while (e.Stock.Count > 0) {
        TCard c = e.DrawFromStock();
        c.FaceUp = true;
        if (c.IsRedThree()) {
            PilePlaceInColumn(e.OpponentTable, TDirection::Up, TOriginUpdate::Move, c);
            PilePush(e.OpponentTable, c);
            continue;
        }
        c.Y = 5;
        PilePush(e.OpponentHand, c);
        break;
    }
    // It discards the first card whose rank is above 2, or the first card if there is none.
    int at = 0;
    for (int i = 0; i < e.OpponentHand.Count; ++i)
        if (e.OpponentHand.Cards[i].Rank > 2) {
            at = i;
            break;
        }
    TCard d = e.OpponentHand.Cards[at];
    for (int j = at; j + 1 < e.OpponentHand.Count; ++j)
        e.OpponentHand.Cards[j] = e.OpponentHand.Cards[j + 1];
    --e.OpponentHand.Count;
    d.X = LeftMargin;
    d.Y = e.Layout.DiscardY;
    PilePush(e.DiscardPile, d);
    // A wild discard freezes the pile, as a real discard would.
    if (d.IsWild())
        e.PileFrozen = true;
    // When the hand ended, a new deal or the end-of-match state is already set up, so the turn
    // must not be handed back.
    if (e.EndOfHand())
        return;
    e.OpponentToMove = false;
    e.OpponentState = gsOtherToMove;
    e.SetGameState(gsDraw);
}

struct FullHands : ::testing::Test {
    TEngineFixture f;
    TVelEngine& e = f.E;
    int Takes = 0;
    int UndoneTakes = 0;
    int Melds = 0;
    // What changed the totals, in order: a hand's scores or an undone take.
    struct Change {
        std::int32_t Player;
        std::int32_t Opponent;
        bool Hand;
    };
    std::vector<Change> Changes;

    void SetUp() override { f.Computer.Play = StandInTurn; }

    // The engine clears HasDrawn once a discard ends the turn.
    bool TurnOver() const { return !e.HasDrawn; }

    // Shift-clicks the first hand card of a rank.
    void MeldRank(int rank)
    {
        for (int i = 0; i < e.PlayerHand.Count; ++i) {
            const TCard& c = e.PlayerHand.Cards[i];
            if (c.Rank == rank) {
                // The +2 offset lands inside the card's visible area.
                e.FormMouseUp(TMouseButton::mbLeft, ShiftKey, c.X + 2, c.Y + 2);
                ++Melds;
                return;
            }
        }
    }

    bool TryDiscard()
    {
        // Right-clicks from the last card backwards until one discard is accepted.
        for (int i = e.PlayerHand.Count - 1; i >= 0 && !TurnOver(); --i) {
            const TCard c = e.PlayerHand.Cards[i];
            e.FormMouseUp(TMouseButton::mbRight, NoKeys, c.X + 2, c.Y + 2);
        }
        return TurnOver();
    }

    // One turn of the player: draw or take, meld triples, discard.
    void PlayerTurn()
    {
        if (e.StockExhausted && !e.PlayerMayTakePile(true)) {
            e.HandOverRequested = true;  // the End Hand button
            e.EndOfHand();
            return;
        }
        if (e.PlayerMayTakePile(true)) {
            ClickDiscardPile(e);
            ++Takes;
        } else {
            ClickStock(e);
        }
        if (TurnOver())
            return;
        // A pending take needs a meld of the pile's rank; if that fails, clicking the pile again
        // undoes the take, which the totals charge at 50 points.
        if (e.GameState == gsPileTakePending)
            MeldRank(e.PendingRank);
        if (e.GameState == gsPileTakePending) {
            ClickDiscardPile(e);  // undo the take
            ++UndoneTakes;
            if (e.StockExhausted) {
                e.HandOverRequested = true;
                e.EndOfHand();
                return;
            }
            ClickStock(e);
        }
        for (int rank = 3; rank < RankColumns && !TurnOver(); ++rank) {
            if (RankCounts(e.PlayerHand)[rank] >= 3)
                MeldRank(rank);
        }
        if (TurnOver())
            return;
        if (!TryDiscard()) {
            // If every discard was refused, the melds are undone and a discard must then succeed.
            e.miUndoAllClick();
            ASSERT_TRUE(TryDiscard()) << Describe(e.PlayerHand) << " / " << Describe(e.PlayerTable);
        }
    }

    void Play(std::size_t hands)
    {
        e.PlayerDrawsFirst = true;
        e.NewHand(true);
        // The guard stops a game that never produces the wanted number of scored hands.
        for (int guard = 0; f.Dialogs.Scorings.size() < hands && guard < 5000; ++guard) {
            ASSERT_FALSE(e.OpponentToMove);
            ASSERT_EQ(e.GameState, gsDraw);
            // Each of the player's turns must begin with all cards in play and an empty undo
            // stack.
            ASSERT_EQ(CardsInPlay(e), MaxPileCards);
            ASSERT_TRUE(e.UndoStackEmpty());
            const int undone = UndoneTakes;
            const std::size_t scored = f.Dialogs.Scorings.size();
            PlayerTurn();
            if (HasFatalFailure())
                return;
            // An undone take comes before any end of hand in the same turn.
            for (int k = undone; k < UndoneTakes; ++k)
                Changes.push_back({-50, 0, false});
            for (std::size_t k = scored; k < f.Dialogs.Scorings.size(); ++k)
                Changes.push_back({f.Dialogs.Scorings[k].Player, f.Dialogs.Scorings[k].Opponent, true});
        }
        ASSERT_EQ(f.Dialogs.Scorings.size(), hands);
    }
};
} // namespace

// The totals follow the hands' scores and the undone takes, and start again
// after every match.
TEST_F(FullHands, HandsArePlayedScoredAndDealtAgain)
{
    Play(6);
    EXPECT_GT(Melds, 0);
    EXPECT_GT(Takes, 0);
    std::int32_t player = 0;
    std::int32_t opponent = 0;
    std::size_t matches = 0;
    for (const Change& c : Changes) {
        player += c.Player;
        opponent += c.Opponent;
        // Only a hand's score can end a match: once either total reaches 5000, that game over's
        // totals must match and counting starts from 0.
        if (c.Hand && (player >= 5000 || opponent >= 5000)) {
            ASSERT_LT(matches, f.Dialogs.GameOvers.size());
            EXPECT_EQ(f.Dialogs.GameOvers[matches].PlayerTotal, player);
            EXPECT_EQ(f.Dialogs.GameOvers[matches].OpponentTotal, opponent);
            ++matches;
            player = opponent = 0;
        }
    }
    EXPECT_EQ(matches, f.Dialogs.GameOvers.size());
    EXPECT_EQ(e.PlayerTotal, player);
    EXPECT_EQ(e.OpponentTotal, opponent);
}

TEST_F(FullHands, AMatchEndsAndTheNextBegins)
{
    // Starting at 9000 lets the first scored hand end the match in the player's favour.
    e.PlayerTotal = 9000;
    Play(2);
    ASSERT_EQ(f.Dialogs.GameOvers.size(), 1u);
    EXPECT_GT(f.Dialogs.GameOvers[0].Difference, 0);
    EXPECT_GE(f.Dialogs.GameOvers[0].PlayerTotal, 5000);
}

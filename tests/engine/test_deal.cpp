/*
 * Checks how the engine deals a hand and reports its state. A new hand must hold all 108 cards
 * across six piles, give each side 15 cards, lay red threes out face up and bury wild cards and
 * red threes under a frozen upcard. The same seed must give the same deal, and only a network game
 * sends a deal text. Further tests cover who begins, the first-meld minimum, meld points, the
 * status text for each state and the error messages, each on a fresh TEngineFixture.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fakes.h"
#include "notation.h"

namespace {
// Every physical card once: ids 1..52 once per deck, the joker twice per deck.
void ExpectFullPack(const TVelEngine& e)
{
    // Counts are keyed by (Id, Deck), so the two copies of a card are told apart; the joker shares
    // one key per deck and so must count 2.
    std::map<std::pair<int, int>, int> seen;
    int total = 0;
    for (const TPile* p : {&e.Stock, &e.DiscardPile, &e.OpponentHand, &e.PlayerHand, &e.OpponentTable,
                           &e.PlayerTable}) {
        for (int i = 0; i < p->Count; ++i) {
            ++seen[{p->Cards[i].Id, p->Cards[i].Deck}];
            ++total;
            // Besides the count, every card's cached rank and points must agree with the values
            // derived from its id.
            EXPECT_EQ(p->Cards[i].Rank, RankOf(p->Cards[i].Id));
            EXPECT_EQ(p->Cards[i].Points, CardPoints(p->Cards[i].Id));
        }
    }
    // 108 is two decks of 52 cards plus two jokers each.
    EXPECT_EQ(total, 108);
    for (int deck = 0; deck < 2; ++deck) {
        for (int id = 1; id <= 52; ++id)
            EXPECT_EQ((seen[{id, deck}]), 1) << id << "/" << deck;
        EXPECT_EQ((seen[{JokerId, deck}]), 2);
    }
}
} // namespace

TEST(Deal, ManySeedsGiveFullHandsRedThreesOutAndAFrozenUpcardRun)
{
    bool sawUpcardRun = false;
    bool sawRedThreeOnTable = false;
    // 300 seeds make it very likely that at least one deal puts a red three on a table and one
    // buries cards under the upcard, which the flags below require.
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        TEngineFixture f;
        f.Random.LockSeed(seed);
        f.E.PlayerDrawsFirst = true;
        // With the initial block off, a single upcard leaves the pile unfrozen, so PileFrozen
        // below can only come from buried cards.
        f.E.Rules.InitialBlock = false;
        f.E.NewHand(false);
        const TVelEngine& e = f.E;
        ExpectFullPack(e);
        ASSERT_EQ(e.PlayerHand.Count, 15);
        ASSERT_EQ(e.OpponentHand.Count, 15);
        for (const TPile* table : {&e.PlayerTable, &e.OpponentTable})
            for (int i = 0; i < table->Count; ++i) {
                // Only red threes may reach a table during the deal, all in the column at
                // ColumnX(2).
                EXPECT_TRUE(table->Cards[i].IsRedThree());
                EXPECT_TRUE(table->Cards[i].FaceUp);
                EXPECT_EQ(table->Cards[i].X, e.ColumnX(2));
            }
        for (int i = 0; i < e.PlayerHand.Count; ++i) {
            const TCard& c = e.PlayerHand.Cards[i];
            EXPECT_FALSE(c.IsRedThree());
            // Each hand card sits in the column of its own rank.
            EXPECT_EQ(c.X, e.ColumnX(c.Rank));
        }
        sawRedThreeOnTable |= e.PlayerTable.Count + e.OpponentTable.Count > 0;

        // Upcards: wild cards and red threes stay under the first other card.
        const TCard& top = e.DiscardPile.Top();
        // The top card must be an ordinary card, and every card under it a wild card or red three;
        // a pile of more than one card must be frozen.
        EXPECT_FALSE(top.IsWild() || top.IsRedThree());
        for (int i = 0; i + 1 < e.DiscardPile.Count; ++i)
            EXPECT_TRUE(e.DiscardPile.Cards[i].IsWild() || e.DiscardPile.Cards[i].IsRedThree());
        EXPECT_EQ(e.PileFrozen, e.DiscardPile.Count > 1);
        sawUpcardRun |= e.DiscardPile.Count > 1;
        // 30 is the two 15-card hands; the rest of the pack is in the stock, the discard pile and
        // the red threes on the tables.
        EXPECT_EQ(e.Stock.Count + e.DiscardPile.Count + 30 + e.PlayerTable.Count + e.OpponentTable.Count, 108);
    }
    EXPECT_TRUE(sawUpcardRun);
    EXPECT_TRUE(sawRedThreeOnTable);
}

TEST(Deal, SameSeedSameDealAndTheDealTextNamesEverySlotOnce)
{
    TEngineFixture a, b;
    a.Link.Active = b.Link.Active = true;  // the deal text is sent only in a network game
    a.E.PlayerDrawsFirst = b.E.PlayerDrawsFirst = true;
    a.Random.LockSeed(99);
    b.Random.LockSeed(99);
    a.E.NewHand(false);
    b.E.NewHand(false);
    // Two fixtures with seed 99 must deal the same player hand, so the deal depends only on the
    // seed.
    EXPECT_EQ(Describe(a.E.PlayerHand), Describe(b.E.PlayerHand));
    ASSERT_EQ(a.Link.Sent.size(), 1u);
    EXPECT_EQ(a.Link.Sent[0].first, ntDeal);
    const std::string& text = a.Link.Sent[0].second;
    // The text is a leading '1' and then one byte per card, 108 in all.
    ASSERT_EQ(text.size(), 109u);
    EXPECT_EQ(text[0], '1');
    std::set<int> slots;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const int code = static_cast<unsigned char>(text[i]);
        // Each byte lies in 32..139, so code - 32 is in 0..107; 108 distinct values mean every
        // slot appears exactly once.
        EXPECT_GE(code, 32);
        EXPECT_LE(code, 139);
        slots.insert(code - 32);
    }
    EXPECT_EQ(slots.size(), 108u);

    // A fixture whose link is inactive sends nothing at all.
    TEngineFixture local;
    local.E.NewHand(false);
    EXPECT_TRUE(local.Link.Sent.empty());
}

TEST(Deal, InitialFreezeFollowsTheRuleInMemory)
{
    for (bool block : {false, true}) {
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            TEngineFixture f;
            f.Random.LockSeed(seed);
            f.E.Rules.InitialBlock = block;
            f.E.PlayerDrawsFirst = true;
            f.E.NewHand(false);
            // With one upcard the freeze follows Rules.InitialBlock; with a buried run the pile is
            // frozen whatever the rule says.
            if (f.E.DiscardPile.Count == 1)
                EXPECT_EQ(f.E.PileFrozen, block) << seed;
            else
                EXPECT_TRUE(f.E.PileFrozen) << seed;
        }
    }
}

TEST(Deal, PlayerBeginsOrComputerPlaysItsTurnInsideTheDeal)
{
    TEngineFixture f;
    // A total of 1600 falls in the 1500..2999 band, so the first meld needs 90 points.
    f.E.PlayerTotal = 1600;
    f.E.PlayerDrawsFirst = true;
    // NewHand(true) plays seStart first; the player begins, so the computer is told of the hand
    // but takes no turn.
    f.E.NewHand(true);
    EXPECT_EQ(f.Window.Sounds.front(), seStart);
    EXPECT_EQ(f.E.GameState, gsDraw);
    EXPECT_EQ(f.E.OpponentState, gsOtherToMove);
    EXPECT_FALSE(f.E.OpponentToMove);
    // PlayerDrawsFirst is flipped by the deal, so the next hand goes to the other side.
    EXPECT_FALSE(f.E.PlayerDrawsFirst);
    EXPECT_EQ(f.E.FirstMeldRequired, 90);
    EXPECT_TRUE(f.E.DiscardPileSpread);
    EXPECT_EQ(f.Computer.Turns, 0);
    EXPECT_EQ(f.Computer.NewHands, 1);

    f.E.ComputerLevel = clExpert;
    int stateDuringTurn = -1;
    int newHandsBeforeTurn = -1;  // the computer hears of the hand before it plays in it
    // The stub records the state and the number of NewHands calls seen during its turn, then hands
    // the move back to the player as the engine would.
    f.Computer.Play = [&](TVelEngine& e) {
        stateDuringTurn = e.GameState;
        newHandsBeforeTurn = f.Computer.NewHands;
        e.OpponentToMove = false;
        e.SetGameState(gsDraw);
    };
    f.E.NewHand(false);
    EXPECT_EQ(f.Window.Sounds.back(), seDeal);
    EXPECT_EQ(f.Computer.Turns, 1);
    EXPECT_EQ(f.Computer.Levels.back(), 2);
    // State 8 is the computer's-turn state, the same value the status-text test pairs with "It's
    // the computer's turn".
    EXPECT_EQ(stateDuringTurn, 8);
    // Two means the second hand was announced to the computer before its turn in that hand.
    EXPECT_EQ(newHandsBeforeTurn, 2);
    EXPECT_EQ(f.E.GameState, gsDraw);
    EXPECT_TRUE(f.E.PlayerDrawsFirst);
}

TEST(Deal, StarterAlternatesWhenTheComputersFirstTurnEndsTheHand)
{
    TEngineFixture f;
    f.E.PlayerDrawsFirst = false;
    int deals = 0;
    f.Computer.Play = [&](TVelEngine& e) {
        // The computer's opening turn ends the hand; the next deal follows at once.
        if (++deals == 1)
            e.NewHand(false);
        e.OpponentToMove = false;
        e.SetGameState(gsDraw);
    };
    f.E.NewHand(false);
    // Hand 1: computer began; hand 2 (dealt inside): player begins; next: computer.
    EXPECT_EQ(f.Computer.Turns, 1);
    EXPECT_FALSE(f.E.PlayerDrawsFirst);
}

TEST(Deal, WhoseTurnNoticeTexts)
{
    TEngineFixture f;
    f.E.ShowTurns = true;
    f.E.PlayerDrawsFirst = true;
    // The first deal flips PlayerDrawsFirst, so the second call announces the computer; the third
    // turns the network on and names the opponent.
    f.E.NewHand(false);
    f.E.NewHand(false);
    f.Link.Active = true;
    f.E.OpponentName = "Mara";
    f.E.PlayerDrawsFirst = false;
    f.E.NewHand(false);
    ASSERT_EQ(f.Window.WhoseTurn.size(), 3u);
    EXPECT_EQ(f.Window.WhoseTurn[0], "It's your turn to draw first.");
    EXPECT_EQ(f.Window.WhoseTurn[1], "It's the computer's turn to draw first.");
    EXPECT_EQ(f.Window.WhoseTurn[2], "It's Mara's turn to draw first.");
}

TEST(Deal, FirstMeldMinimumBoundaries)
{
    // Thresholds: below 0 needs 15, 0..1499 needs 50, 1500..2999 needs 90 and from 3000 on 120.
    const std::pair<int, int> cases[] = {{-1, 15}, {0, 50}, {1499, 50}, {1500, 90}, {2999, 90}, {3000, 120}};
    for (auto [total, minimum] : cases)
        EXPECT_EQ(TVelEngine::FirstMeldMinimum(total), minimum) << total;
}

TEST(Deal, MeldPointsSkipShortColumnsUnlessAllAreAsked)
{
    TVelEngine e;
    ClearTable(e);
    SetPlayerTable(e, "5: 5S 5H");
    // A two-card column is skipped unless MeldPoints(true) asks for all; two fives count 10, three
    // kings 30, and a lone red three nothing.
    EXPECT_EQ(e.MeldPoints(false), 0);
    EXPECT_EQ(e.MeldPoints(true), 10);
    SetPlayerTable(e, "K: KS KH KD");
    EXPECT_EQ(e.MeldPoints(false), 30);
    SetPlayerTable(e, "3: 3H");
    EXPECT_EQ(e.MeldPoints(false), 0);
}

TEST(GameStates, TextsByStateAndMouseOption)
{
    struct Case {
        int state;
        int mouse;
        bool exhausted;
        bool network;
        int stored;
        const char* text;
    } cases[] = {
        {1, 1, false, false, 2, "Meld by clicking a card, discard by right-clicking it twice"},
        {2, 0, false, false, 1, "Meld a card by clicking it, discard a card by right-clicking it"},
        {0, 0, true, false, 0, "Stock exhausted; take discard pile or end hand"},
        {0, 0, false, false, 0, "Draw a card by clicking on the stock or the discard pile"},
        {8, 0, false, false, 8, "It's the computer's turn"},
        {8, 0, false, true, 8, "It's Mara's turn"},
        {9, 0, false, false, 9, "Please wait for the next hand to be dealt"},
    };
    for (const auto& c : cases) {
        TEngineFixture f;
        f.E.MouseOptions = c.mouse;
        f.E.StockExhausted = c.exhausted;
        f.Link.Active = c.network;
        f.E.OpponentName = "Mara";
        // The stored state can differ from the requested one: with mouse option 1 state 1 is
        // stored as 2, and with option 0 state 2 is stored as 1.
        f.E.SetGameState(static_cast<TGamePhase>(c.state));
        EXPECT_EQ(f.E.GameState, c.stored) << c.state;
        EXPECT_EQ(f.Window.LastStatus(), c.text) << c.state;
        EXPECT_FALSE(f.Window.LastStatusIsError());
        EXPECT_EQ(f.E.ErrorCode, ecNone);
        // End Hand is enabled only in stored state 0.
        EXPECT_EQ(f.Window.EndHandEnabled, c.stored == 0);
    }
}

TEST(GameStates, ErrorsShowTheirTextInRedAndBeep)
{
    TEngineFixture f;
    f.E.SetGameState(gsOtherToMove);
    // ecNone shows the current state's text again rather than an error.
    f.E.SetError(ecNone);
    EXPECT_EQ(f.Window.LastStatus(), "It's the turn of your opponent now");

    f.E.MeldErrorReason = "every melded rank must contain at least three cards";
    // A refusal puts MeldErrorReason after its fixed prefix, shows it in red and beeps once.
    f.E.SetError(ecDiscardRefused);
    EXPECT_EQ(f.Window.LastStatus(),
              "Discarding is not possible now: every melded rank must contain at least three cards");
    EXPECT_TRUE(f.Window.LastStatusIsError());
    EXPECT_EQ(f.Window.Beeps, 1);
    EXPECT_EQ(f.E.ErrorCode, ecDiscardRefused);

    f.E.SetError(ecOneCardPile);
    EXPECT_EQ(f.Window.LastStatus(), "You cannot take a pile with one card if you only have one card in hand");
    f.E.MeldErrorReason = "you do not have enough Canastas to go out";
    f.E.SetError(ecMeldRefused);
    EXPECT_EQ(f.Window.LastStatus(), "Melding is not possible now: you do not have enough Canastas to go out");
    // A code at or past ErrorCodeCount throws ERangeError.
    EXPECT_THROW(f.E.SetError(static_cast<TErrorCode>(ErrorCodeCount)), ERangeError);
}

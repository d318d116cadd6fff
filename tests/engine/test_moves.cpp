/*
 * Drives whole player moves through the click helpers against a TVelEngine fixture: drawing from
 * the stock, melding from the hand, adding wild cards, discarding, passing the discard, undo and
 * going out. Each test starts a player turn, lays out stock, table, hand and pile, and usually
 * calls AfterDraw to reach the meld-or-discard state. It then clicks and checks the engine fields
 * along with what the fake link sent, what the fake window showed or played, how many computer
 * turns ran and which scoring dialogs opened. With the link active a discard leaves the turn
 * waiting for the partner; tests that switch it off see the computer move instead.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "move_helpers.h"

namespace {
struct Moves : ::testing::Test {
    TEngineFixture f;
    TVelEngine& e = f.E;
    void SetUp() override
    {
        // Recorded commands land in Link.Sent, which SentTokens turns into the space-separated
        // names checked below.
        f.Link.Active = true;  // record the game commands
        StartPlayerTurn(f);
    }
};
} // namespace

// ---- Drawing from the stock -------------------------------------------------

TEST_F(Moves, DrawsFromTheStock)
{
    // A red three drawn goes to the threes column, and with DrawExtra each one brings a
    // replacement, so sent counts every card taken from the stock.
    struct Case {
        const char* stock;  // last card is the top
        int cards;          // NumberOfCards
        bool drawExtra;
        const char* hand;   // after the click
        const char* threes; // the threes column after the click
        const char* sent;
        bool sawSecondCardState;
    } cases[] = {
        {"4C 5C KS", 1, true, "KS", "", "DRAWNEW", false},
        {"4C 5C KS", 2, true, "KS 5C", "", "DRAWNEW DRAWNEW", true},
        {"4C 5C 3D", 1, true, "5C", "3D", "DRAWNEW DRAWNEW", false},   // replacement of a red three
        {"4C 5C 3D", 1, false, "", "3D", "DRAWNEW", false},            // no replacement
        {"4C 3H 3D", 1, true, "4C", "3D 3H", "DRAWNEW DRAWNEW DRAWNEW", false},
        {"4C 3D 5C", 2, true, "5C 4C", "3D", "DRAWNEW DRAWNEW DRAWNEW", true},
        {"3D", 1, true, "", "3D", "DRAWNEW", false},                   // the stock ends with the red three
        {"KS", 2, true, "KS", "", "DRAWNEW", false},                   // the stock ends after one of two
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock + std::string(" / cards ") + std::to_string(c.cards));
        // Each row restarts the turn and clears the link, so the draws of earlier rows are not
        // counted.
        StartPlayerTurn(f);
        f.Link.Sent.clear();
        e.Rules.NumberOfCards = c.cards;
        e.Rules.DrawExtra = c.drawExtra;
        SetStock(e, c.stock);
        SetPlayerTable(e, "A: AS AH AD");
        SetPlayerHand(e, "6D 7D");
        ClickStock(e);
        std::string hand;
        // The hand starts as 6D 7D, so from index 2 on only the drawn cards remain, in draw order.
        for (int i = 2; i < e.PlayerHand.Count; ++i)
            hand += (hand.empty() ? "" : " ") + CardCode(e.PlayerHand.Cards[i]);
        EXPECT_EQ(hand, c.hand);
        std::string threes;
        // Cards at ColumnX(2) form the threes column.
        for (int i = 0; i < e.PlayerTable.Count; ++i)
            if (e.PlayerTable.Cards[i].X == e.ColumnX(2))
                threes += (threes.empty() ? "" : " ") + CardCode(e.PlayerTable.Cards[i]);
        EXPECT_EQ(threes, c.threes);
        EXPECT_EQ(SentTokens(f.Link), c.sent);
        EXPECT_EQ(e.GameState, gsMeldOrDiscard);
        EXPECT_TRUE(e.HasDrawn);
        EXPECT_FALSE(e.MayDraw);
        EXPECT_EQ(e.DrawCount, 0);
        EXPECT_EQ(e.StockExhausted, e.Stock.Count == 0);
        bool second = false;
        // GameStateTexts[4] is expected only in two-card rows that reach a second draw; in the KS
        // row the stock ends first.
        for (const auto& s : f.Window.StatusTexts)
            second = second || s.Text == GameStateTexts[4];
        EXPECT_EQ(second, c.sawSecondCardState);
        // The snapshot is the state after the draw.
        EXPECT_EQ(e.HandUndo.Count, e.PlayerHand.Count);
    }
}

TEST_F(Moves, SecondDrawIsRefused)
{
    SetStock(e, "4C 5C");
    SetPlayerHand(e, "6D 7D");
    AfterDraw(f);
    // AfterDraw has already taken the turn past the draw, so this click is refused with
    // ecAlreadyDrawn, takes nothing and sends nothing.
    ClickStock(e);
    EXPECT_EQ(e.ErrorCode, ecAlreadyDrawn);
    EXPECT_EQ(e.Stock.Count, 2);
    EXPECT_EQ(e.PlayerHand.Count, 2);
    EXPECT_TRUE(f.Link.Sent.empty());
}

TEST_F(Moves, ClicksWhileTheOpponentMovesAreIgnored)
{
    SetStock(e, "4C 5C");
    SetPlayerHand(e, "6D 7D");
    e.OpponentToMove = true;
    f.Window.StatusTexts.clear();
    // While OpponentToMove is set both clicks are dropped with no status text and no beep.
    ClickStock(e);
    ClickHand(e, "6D", TMouseButton::mbRight);
    EXPECT_EQ(e.Stock.Count, 2);
    EXPECT_EQ(e.PlayerHand.Count, 2);
    EXPECT_TRUE(f.Window.StatusTexts.empty());
    EXPECT_EQ(f.Window.Beeps, 0);
}

// ---- Melding from the hand -------------------------------------------------

TEST_F(Moves, MeldBeforeDrawingIsRefused)
{
    SetPlayerHand(e, "KS KH KD 5C");
    ClickHand(e, "KS");
    EXPECT_EQ(e.ErrorCode, ecMeldBeforeDraw);
    EXPECT_EQ(e.PlayerTable.Count, 0);
    // The Shift click that melds several cards is refused before the draw as well.
    ClickHand(e, "KS", TMouseButton::mbLeft, ShiftKey);
    EXPECT_EQ(e.PlayerTable.Count, 0);
    EXPECT_TRUE(f.Link.Sent.empty());
}

TEST_F(Moves, SingleMeldMovesTheCardAndRecordsIt)
{
    SetPlayerHand(e, "KS KH KD 5C 6C");
    SetKnownPlayerCards(e, "KS 5C");
    AfterDraw(f);
    // The king lands in column 12 one 12-pixel step below the column origin. It leaves the
    // known-cards list, pushes one undo entry and sends ntMeld with the card's Id in decimal.
    ClickHand(e, "KS");
    ASSERT_EQ(e.PlayerTable.Count, 1);
    EXPECT_EQ(CardCode(e.PlayerTable.Cards[0]), "KS");
    EXPECT_EQ(int{e.PlayerTable.Cards[0].X}, e.ColumnX(12));
    EXPECT_EQ(int{e.PlayerTable.Cards[0].Y}, e.Layout.PlayerTableY + 12);
    EXPECT_EQ(Describe(e.KnownPlayerCards), "5C");
    EXPECT_EQ(e.UndoStackSize(), 1u);
    ASSERT_EQ(f.Link.Sent.size(), 1u);
    EXPECT_EQ(f.Link.Sent[0].first, ntMeld);
    EXPECT_EQ(f.Link.Sent[0].second, std::to_string(Card("KS").Id));
}

TEST_F(Moves, PairAddsAWildCardAutomatically)
{
    SetPlayerTable(e, "K: KD");
    SetPlayerHand(e, "KS 2C 5C 6D");
    AfterDraw(f);
    // KS joining a lone KD makes a pair, and the 2C from the hand is added to reach three. There
    // are two sends, the second carrying the wild card's Id, FieldSeparator and column 12, and one
    // undo entry per card.
    ClickHand(e, "KS");
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 12), 3);
    EXPECT_EQ(Describe(e.PlayerHand), "5C 6D");
    EXPECT_EQ(SentTokens(f.Link), "MELD MELDWILDCARD");
    EXPECT_EQ(f.Link.Sent[1].second, std::to_string(Card("2C").Id) + FieldSeparator + "12");
    EXPECT_EQ(e.UndoStackSize(), 2u);
}

TEST_F(Moves, BlackThreeNeedsPermission)
{
    // Shift and Ctrl meld black threes under the same rule as a single click:
    // two of them on the table would draw a wild card into the threes column.
    for (TShiftState keys : {NoKeys, ShiftKey, CtrlKey}) {
        StartPlayerTurn(f);
        SetPlayerHand(e, "3S 3C JK 5C 6D");
        AfterDraw(f);
        ClickHand(e, "3S", TMouseButton::mbLeft, keys);
        EXPECT_EQ(e.ErrorCode, ecBlackThreesLast);
        EXPECT_EQ(e.PlayerTable.Count, 0);
        EXPECT_EQ(e.PlayerHand.Count, 5);
    }

    // Allowed black threes never draw a wild card into their column.
    StartPlayerTurn(f);
    // A recorded aces canasta and BlackThreesAllowed make the meld legal; the second three joins
    // 3S in column 2 and the joker stays in hand.
    SetPlayerTable(e, "A: AS AH AD AC AS' AH' AD' | 3: 3S");
    RecordPlayerCanastas(e);
    SetPlayerHand(e, "3C JK 5C");
    AfterDraw(f);
    e.BlackThreesAllowed = true;
    ClickHand(e, "3C");
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 2), 2);
    EXPECT_EQ(Describe(e.PlayerHand), "JK 5C");
}

TEST_F(Moves, MultipleMelds)
{
    struct Case {
        const char* table;
        const char* hand;
        TShiftState keys;
        int canastas;
        int column;  // kings after the click
        const char* handAfter;
    } cases[] = {
        {"", "KS KH KD 5C", ShiftKey, 0, 3, "5C"},
        {"", "KS KH KD", ShiftKey, 0, 2, "KD"},       // one card stays for the discard
        {"K: KC", "KS KH KD 5C", CtrlKey, 0, 3, "KD 5C"},  // just enough for three
        {"K: KC KC' KS'", "KS KH", CtrlKey, 0, 3, "KS KH"}, // nothing to do
    };
    // Shift melds every king in hand but keeps one card back for the discard. Ctrl adds only what
    // the column needs to reach three, and a column already at three gets nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hand);
        StartPlayerTurn(f);
        SetPlayerTable(e, c.table);
        SetPlayerHand(e, c.hand);
        AfterDraw(f);
        ClickHand(e, "KS", TMouseButton::mbLeft, c.keys);
        EXPECT_EQ(ColumnCount(e, e.PlayerTable, 12), c.column);
        EXPECT_EQ(Describe(e.PlayerHand), c.handAfter);
    }
}

TEST_F(Moves, ShiftMeldCompletesACanasta)
{
    SetPlayerTable(e, "K: KS KH KD KC");
    SetPlayerHand(e, "KS' KH' KD' 5C");
    AfterDraw(f);
    // Shift adds three kings to the four on the table, reaching seven: one natural canasta, its
    // sound, and one undo entry per card.
    ClickHand(e, "KS'", TMouseButton::mbLeft, ShiftKey);
    EXPECT_EQ(e.PlayerMelds.Count, 1);
    EXPECT_EQ(e.PlayerMelds.Kind[12], ckNatural);
    EXPECT_EQ(f.Window.Sounds, std::vector<int>{seNaturalCanasta});
    EXPECT_EQ(e.UndoStackSize(), 3u);
}

// A meld that would empty the hand stands only when the hand goes out with it.
TEST_F(Moves, MeldThatEmptiesTheHand)
{
    struct Case {
        const char* table;
        const char* hand;
        const char* clicks;  // clicks in this order: a hand card, "+" and one: Shift-click, "@": the kings
        int canastasNeeded;
        bool goesOut;
        const char* handAfter;
        const char* status;  // the last status text when refused
    } cases[] = {
        {"A: AS AH AD", "5C 5D 5H", "5C 5D 5H", 1, false, "5H",
         "Melding is not possible now: you do not have enough Canastas to go out"},
        {"A: AS AH AD AC AS' AH' AD'", "5C 5D 5H", "5C 5D 5H", 1, true, "", ""},
        {"A: AS AH AD AC AS' AH' AD'", "5C 5D 5H", "5C 5D 5H", 2, false, "5H",
         "Melding is not possible now: you do not have enough Canastas to go out"},
        // The last card completes the canasta that lets the hand go out.
        {"K: KS KH KD KC KS' KH'", "KD'", "KD'", 1, true, "", ""},
        {"K: KS KH KD KC KS' KH'", "JK", "@", 1, true, "", ""},
        {"K: KS KH KD KC KS' KH'", "JK", "@", 2, false, "JK",
         "Melding is not possible now: you do not have enough Canastas to go out"},
        // Shift: the whole hand goes when it completes the canasta.
        {"K: KS KH KD KC", "KS' KH' KD'", "+KS'", 1, true, "", ""},
        // Going out needs valid melds: a lone pair on the table refuses the last card.
        {"A: AS AH AD AC AS' AH' AD' | Q: QS QH", "5C", "5C", 1, false, "5C",
         "Melding is not possible now: every melded rank must contain at least three cards"},
    };
    // In the first row 5C and 5D go to the table, then 5H would empty the hand with no canasta and
    // is refused, leaving 5H. With an aces canasta recorded the same clicks go out and open one
    // scoring dialog.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " / " + c.clicks);
        StartPlayerTurn(f);
        f.Dialogs.Scorings.clear();
        e.Rules.NumberOfCanastas = c.canastasNeeded;
        SetStock(e, "4C 5C' 6C 7C 8C 9C 10C JC QC KC 4D 5D' 6D 7D 8D 9D 10D JD QD KD' 4H 5H' 6H 7H 8H");
        SetPlayerTable(e, c.table);
        RecordPlayerCanastas(e);
        SetPlayerHand(e, c.hand);
        AfterDraw(f);
        std::istringstream clicks(c.clicks);
        for (std::string click; clicks >> click;) {
            // Once the hand has ended or a scoring dialog has opened, any remaining clicks would
            // act on the next deal, so they are dropped.
            if (e.GameState == gsHandEnded || !f.Dialogs.Scorings.empty())
                break;
            if (click == "@")
                ClickTableColumn(e, 12);
            else if (click[0] == '+')
                ClickHand(e, click.substr(1), TMouseButton::mbLeft, ShiftKey);
            else
                ClickHand(e, click);
        }
        EXPECT_EQ(f.Dialogs.Scorings.size(), c.goesOut ? 1u : 0u);
        // Refused rows keep the turn with the player: the refused card stays in hand and the last
        // status names the reason.
        if (!c.goesOut) {
            EXPECT_EQ(Describe(e.PlayerHand), c.handAfter);
            EXPECT_EQ(f.Window.LastStatus(), *c.status ? c.status : GameStateTexts[1]);
            EXPECT_TRUE(e.HasDrawn);  // the turn goes on
            EXPECT_FALSE(e.OpponentToMove);
        }
    }
}

// Taking a one-card pile and melding the whole hand used to leave an empty hand
// that nothing could end; the last meld is refused and the take can be undone.
TEST_F(Moves, PileTakeThatWouldEmptyTheHand)
{
    SetPlayerTable(e, "A: AS AH AD");
    SetPlayerHand(e, "5C 5D 5H KS KH");
    SetDiscardPile(e, "KD");
    // Clicking the pile starts a take, and the five melds follow while TakingPile is set.
    ClickDiscardPile(e);
    ASSERT_TRUE(e.TakingPile);
    for (const char* code : {"5C", "5D", "5H", "KS", "KH"})
        ClickHand(e, code);
    // The fifth meld would empty the hand and is refused with ecMeldRefused, while the take stays
    // open.
    EXPECT_EQ(Describe(e.PlayerHand), "KH");
    EXPECT_EQ(e.ErrorCode, ecMeldRefused);
    EXPECT_EQ(f.Window.LastStatus(), "Melding is not possible now: you do not have enough Canastas to go out");
    EXPECT_TRUE(e.TakingPile);
    ClickDiscardPile(e);  // the take is undone
    EXPECT_FALSE(e.TakingPile);
    // Undoing the take puts KD back on the pile, restores the five cards to the hand and restores
    // the right to draw.
    EXPECT_EQ(Describe(e.DiscardPile), "KD");
    EXPECT_EQ(e.PlayerHand.Count, 5);
    EXPECT_TRUE(e.MayDraw);
}

// ---- Wild cards ------------------------------------------------------------

TEST_F(Moves, AddingWildCards)
{
    struct Case {
        const char* table;
        const char* hand;
        TShiftState keys;
        int canastasNeeded;
        int kings;  // after the click
        int canastas;
    } cases[] = {
        {"K: KS KH KD", "JK 5C 6C", NoKeys, 1, 4, 0},
        {"K: KS KH KD", "JK", NoKeys, 1, 3, 0},                   // would empty the hand: refused
        {"K: KS KH KD KC KS' KH'", "JK", NoKeys, 2, 6, 0},        // completes one of two canastas: refused
        {"K: KS KH KD KC", "JK 2C 2D 5C", ShiftKey, 1, 7, 1},     // fills up to seven
        {"K: KS KH KD", "JK 2C 2D 2H 5C", ShiftKey, 1, 3, 0},     // fewer than four: nothing
    };
    // Each row clicks the kings column once with the hand's wild cards; Shift may add several, a
    // plain click at most one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " / " + c.hand);
        StartPlayerTurn(f);
        e.Rules.NumberOfCanastas = c.canastasNeeded;
        SetPlayerTable(e, c.table);
        SetPlayerHand(e, c.hand);
        AfterDraw(f);
        ClickTableColumn(e, 12, TMouseButton::mbLeft, c.keys);
        EXPECT_EQ(ColumnCount(e, e.PlayerTable, 12), c.kings);
        EXPECT_EQ(e.PlayerMelds.Count, c.canastas);
    }
}

TEST_F(Moves, WildCardCanasta)
{
    struct Case {
        bool rule;
        const char* hand;
        TShiftState keys;
        int error;
        int column;
    } cases[] = {
        {false, "JK JK 2C 2D 2H 2S 2C' 5C", ShiftKey, 8, 0},
        {true, "JK JK 2C 2D 2H 2S 5C", ShiftKey, 7, 0},
        {true, "JK JK 2C 2D 2H 2S 2C' 5C", ShiftKey, 0, 7},
        {true, "JK JK 2C 2D 2H 2S 2C' 5C", CtrlKey, 0, 3},
        {true, "JK JK 2C 2D 2H 2S 2C' 5C", NoKeys, 0, 1},
    };
    // Without WildcardCanasta the joker meld fails with code 8, and with it six wild cards fail
    // with code 7. With seven wild cards, Shift melds all seven into column 1, Ctrl three and a
    // plain click one.
    for (const auto& c : cases) {
        StartPlayerTurn(f);
        e.Rules.WildcardCanasta = c.rule;
        SetPlayerHand(e, c.hand);
        AfterDraw(f);
        ClickHand(e, "JK", TMouseButton::mbLeft, c.keys);
        EXPECT_EQ(e.ErrorCode, c.error);
        EXPECT_EQ(ColumnCount(e, e.PlayerTable, 1), c.column);
    }
    // Checked once after the loop, on the state the last row left.
    EXPECT_EQ(e.PlayerMelds.Count, 0);
}

// ---- Discards --------------------------------------------------------------

TEST_F(Moves, DiscardHandsTheTurnToTheComputer)
{
    SetPlayerTable(e, "A: AS AH AD");
    SetPlayerHand(e, "5C 6D");
    SetDiscardPile(e, "9S");
    SetKnownPlayerCards(e, "5C");
    AfterDraw(f);
    // An extra undo entry is pushed so the test can show that the discard empties the undo stack.
    e.PushUndo(Card("AD"));
    // The discard lands at LeftMargin and DiscardY, removes 5C from the known cards and sends
    // DISCARD. With the link active no computer turn runs and the state becomes gsOtherToMove.
    ClickHand(e, "5C", TMouseButton::mbRight);
    EXPECT_EQ(Describe(e.DiscardPile), "9S 5C");
    EXPECT_EQ(int{e.DiscardPile.Top().X}, LeftMargin);
    EXPECT_EQ(int{e.DiscardPile.Top().Y}, e.Layout.DiscardY);
    EXPECT_EQ(Describe(e.PlayerHand), "6D");
    EXPECT_EQ(e.KnownPlayerCards.Count, 0);
    EXPECT_EQ(SentTokens(f.Link), "DISCARD");
    EXPECT_EQ(f.Computer.Turns, 0);  // a network game waits for the partner
    EXPECT_EQ(e.GameState, gsOtherToMove);
    EXPECT_TRUE(e.OpponentToMove);
    EXPECT_TRUE(e.UndoStackEmpty());
    EXPECT_FALSE(e.HasDrawn);
    EXPECT_TRUE(e.MayDraw);

    StartPlayerTurn(f);
    // Without the link the computer moves at once and the turn comes back in gsDraw.
    f.Link.Active = false;
    SetPlayerTable(e, "A: AS AH AD");
    SetPlayerHand(e, "5C 6D");
    AfterDraw(f);
    ClickHand(e, "5C", TMouseButton::mbRight);
    EXPECT_EQ(f.Computer.Turns, 1);
    EXPECT_EQ(e.GameState, gsDraw);
}

TEST_F(Moves, DoubleRightClick)
{
    // MouseOptions 1 asks for two right clicks on the same card in a row, shown as the
    // gsMeldOrDiscardTwice state.
    e.MouseOptions = 1;
    SetPlayerTable(e, "A: AS AH AD");
    SetPlayerHand(e, "5C 6D 7H");
    AfterDraw(f);
    EXPECT_EQ(e.GameState, gsMeldOrDiscardTwice);
    // Trace: 5C, then 6D, then 5C discard nothing, because 6D restarted the count; only the second
    // 5C in a row discards.
    ClickHand(e, "5C", TMouseButton::mbRight);
    EXPECT_EQ(e.PlayerHand.Count, 3);
    ClickHand(e, "6D", TMouseButton::mbRight);  // another card starts the count anew
    EXPECT_EQ(e.PlayerHand.Count, 3);
    ClickHand(e, "5C", TMouseButton::mbRight);
    EXPECT_EQ(e.PlayerHand.Count, 3);
    ClickHand(e, "5C", TMouseButton::mbRight);
    EXPECT_EQ(Describe(e.PlayerHand), "6D 7H");
    // A completed discard clears both click fields.
    EXPECT_EQ(e.RightClickIndex, -1);
    EXPECT_EQ(e.RightClickCount, 0);

    // The first click marks the card: after a meld another card lies at its place.
    StartPlayerTurn(f);
    SetPlayerTable(e, "A: AS AH AD");
    SetPlayerHand(e, "AC 9D 9H 6C 7C");
    AfterDraw(f);
    // 9D's place is noted so the test can confirm that 9H slides into it after AC is melded. A
    // click on 9H there still counts only as a first click.
    const int place = IndexOf(e.PlayerHand, "9D");
    ClickHand(e, "9D", TMouseButton::mbRight);
    ClickHand(e, "AC");
    ASSERT_EQ(IndexOf(e.PlayerHand, "9H"), place);
    ClickHand(e, "9H", TMouseButton::mbRight);
    EXPECT_EQ(Describe(e.PlayerHand), "9D 9H 6C 7C");
    ClickHand(e, "9H", TMouseButton::mbRight);
    EXPECT_EQ(Describe(e.PlayerHand), "9D 6C 7C");
}

TEST_F(Moves, DiscardingAWildCardFreezesThePile)
{
    SetPlayerTable(e, "A: AS AH AD");
    SetPlayerHand(e, "2C 6D");
    AfterDraw(f);
    // A wild discard freezes the pile and stays on top.
    ClickHand(e, "2C", TMouseButton::mbRight);
    EXPECT_TRUE(e.PileFrozen);
    EXPECT_EQ(CardCode(e.DiscardPile.Top()), "2C");
}

TEST_F(Moves, RefusedDiscards)
{
    struct Case {
        const char* table;
        const char* hand;
        const char* card;
        bool mustMeldTop;
        int error;
        const char* text;
    } cases[] = {
        {"K: KS KH", "5C 6D", "5C", false, 4,
         "Discarding is not possible now: every melded rank must contain at least three cards"},
        {"A: AS AH AD", "5C 6D", "5C", true, 4,
         "Discarding is not possible now: you have not melded the top card correctly"},
        // A red three in the hand reports its own reason, not the stale one.
        {"A: AS AH AD", "3D 6D", "3D", false, 4,
         "Discarding is not possible now: a Red Three cannot be discarded with the current rules"},
        // The last card cannot be thrown away without the canastas to go out.
        {"A: AS AH AD", "6D", "6D", false, 4,
         "Discarding is not possible now: you do not have enough Canastas to go out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StartPlayerTurn(f);
        // A stale reason is seeded so each row shows that the status text comes from the current
        // failure.
        e.MeldErrorReason = "every melded rank must contain at least three cards";
        SetPlayerTable(e, c.table);
        SetPlayerHand(e, c.hand);
        AfterDraw(f);
        e.MustMeldTopCard = c.mustMeldTop;
        ClickHand(e, c.card, TMouseButton::mbRight);
        EXPECT_EQ(e.ErrorCode, c.error);
        EXPECT_EQ(f.Window.LastStatus(), c.text);
        // A refused discard leaves the hand whole and the turn with the player.
        EXPECT_EQ(e.PlayerHand.Count, static_cast<int>(Cards(c.hand).size()));
        EXPECT_TRUE(e.HasDrawn);
        EXPECT_FALSE(e.OpponentToMove);
    }
    // The last row's lone 6D is refused again, and the refusal leaves the pile unfrozen.
    ClickHand(e, "6D", TMouseButton::mbRight);
    EXPECT_EQ(e.PlayerHand.Count, 1);
    EXPECT_FALSE(e.PileFrozen);

    StartPlayerTurn(f);
    SetPlayerHand(e, "5C 6D");
    // Without AfterDraw the discard is refused with ecDiscardBeforeDraw.
    ClickHand(e, "5C", TMouseButton::mbRight);
    EXPECT_EQ(e.ErrorCode, ecDiscardBeforeDraw);
}

TEST_F(Moves, RedThreeFromTheTable)
{
    for (bool threeBlock : {false, true}) {
        StartPlayerTurn(f);
        e.Rules.ThreeBlock = threeBlock;
        SetPlayerTable(e, "A: AS AH AD | 3: 3D 3H");
        SetPlayerHand(e, "5C 6D");
        AfterDraw(f);
        // Right-clicking the threes column discards a red three only under ThreeBlock, which
        // freezes the pile and shrinks the column from 2 to 1. Without the rule nothing moves, and
        // neither case sets an error code.
        ClickTableColumn(e, 2, TMouseButton::mbRight);
        EXPECT_EQ(e.PileFrozen, threeBlock);
        EXPECT_EQ(ColumnCount(e, e.PlayerTable, 2), threeBlock ? 1 : 2);
        EXPECT_EQ(e.ErrorCode, ecNone);
    }
    // After the ThreeBlock row 3D is on the pile, ntDiscardRedThree was sent last and the turn
    // passed.
    EXPECT_EQ(CardCode(e.DiscardPile.Top()), "3D");
    EXPECT_EQ(f.Link.Sent.back().first, ntDiscardRedThree);
    EXPECT_EQ(e.GameState, gsOtherToMove);

    // A melded black three in that column stays.
    StartPlayerTurn(f);
    e.Rules.ThreeBlock = true;
    SetPlayerTable(e, "A: AS AH AD | 3: 3S");
    SetPlayerHand(e, "5C 6D");
    AfterDraw(f);
    // A black three there is not discarded: the column keeps it and the pile stays empty.
    ClickTableColumn(e, 2, TMouseButton::mbRight);
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 2), 1);
    EXPECT_EQ(e.DiscardPile.Count, 0);
}

// ---- Passing the discard ---------------------------------------------------

TEST_F(Moves, ForcedPassAfterAMeld)
{
    f.Link.Active = false;
    SetPlayerTable(e, "A: AS AH AD | K: KD KC KH");
    SetPlayerHand(e, "KS 5C");
    AfterDraw(f);
    // Melding KS leaves only 5C and no canasta, so the engine shows the pass message, hands over
    // to the computer and resets the turn. HandUndo holds the one card left.
    ClickHand(e, "KS");
    ASSERT_EQ(f.Window.Infos.size(), 1u);
    EXPECT_EQ(f.Window.Infos[0],
              "You only have one card left, and not enough Canastas to go out.\r You have to pass the discard.");
    EXPECT_EQ(f.Computer.Turns, 1);
    EXPECT_FALSE(e.HasDrawn);
    EXPECT_TRUE(e.MayDraw);
    EXPECT_TRUE(e.UndoStackEmpty());
    EXPECT_EQ(Describe(e.PlayerHand), "5C");
    EXPECT_EQ(Describe(e.HandUndo), "5C");
}

// One card in hand and too few canastas: a red three drawn does not end the
// draw early; the pass is judged on the hand that the last card leaves.
TEST_F(Moves, PassAfterARedThreeDrawComesAfterTheLastCard)
{
    struct Case {
        const char* name;
        int cards;           // NumberOfCards
        bool drawExtra;
        const char* stock;   // last card is the top
        const char* table;
        const char* sent;
        const char* hand;    // after the click
        int stockLeft;
    } cases[] = {
        {"one card, a red three", 1, false, "4C 3D", "A: AS AH AD", "DRAWNEW PASSDISCARD", "5C", 1},
        {"two cards, a red three first", 2, false, "6S 4C 3D", "A: AS AH AD", "DRAWNEW DRAWNEW", "5C 4C", 1},
        {"two cards, a red three second", 2, false, "6S 3D 4C", "A: AS AH AD", "DRAWNEW DRAWNEW", "5C 4C", 1},
        {"two cards, two red threes", 2, false, "6S 3H 3D", "A: AS AH AD", "DRAWNEW DRAWNEW PASSDISCARD", "5C", 1},
        {"two cards, the stock ends with a red three", 2, false, "3D", "A: AS AH AD", "DRAWNEW PASSDISCARD", "5C",
         0},
        {"two cards with replacement", 2, true, "6S 4C 3D", "A: AS AH AD", "DRAWNEW DRAWNEW DRAWNEW", "5C 4C 6S",
         0},
        {"two cards, a canasta on the table", 2, false, "6S 4C 3D", "A: AS AH AD AC AS' AH' AD'", "DRAWNEW DRAWNEW",
         "5C 4C", 1},
    };
    // With one card per draw, a red three without DrawExtra leaves only 5C and passes. With two
    // cards, one red three among them still brings 4C and no pass, two red threes pass, and a
    // stock holding one red three ends the draw and passes. DrawExtra draws 6S as a replacement. A
    // recorded canasta gives the same result as no canasta here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartPlayerTurn(f);
        f.Link.Sent.clear();
        f.Window.Infos.clear();
        e.Rules.NumberOfCards = c.cards;
        e.Rules.DrawExtra = c.drawExtra;
        SetStock(e, c.stock);
        SetPlayerTable(e, c.table);
        RecordPlayerCanastas(e);
        SetPlayerHand(e, "5C");
        ClickStock(e);
        EXPECT_EQ(SentTokens(f.Link), c.sent);
        EXPECT_EQ(Describe(e.PlayerHand), c.hand);
        EXPECT_EQ(e.Stock.Count, c.stockLeft);
        EXPECT_EQ(e.DrawCount, 0);
        // A pass shows up as the last sent token.
        const bool passed = std::string(c.sent).ends_with("PASSDISCARD");
        EXPECT_EQ(f.Window.Infos.size(), passed ? 1u : 0u);
        if (passed) {
            EXPECT_EQ(e.GameState, gsOtherToMove);  // the partner moves; nothing of the draw carries on
            EXPECT_FALSE(e.HasDrawn);
            EXPECT_TRUE(e.MayDraw);
        } else {
            EXPECT_EQ(e.GameState, gsMeldOrDiscard);
            EXPECT_TRUE(e.HasDrawn);
            // When no pass happens, the undo snapshot is the hand as the draw left it.
            EXPECT_EQ(Describe(e.HandUndo), c.hand);
        }
    }
}

TEST_F(Moves, PassInAMultiCardAdditionEndsTheMove)
{
    f.Link.Active = false;
    SetPlayerTable(e, "K: KS KH KD JK 2C");
    SetPlayerHand(e, "JK JK'");
    AfterDraw(f);
    // The kings already hold two wild cards. The first joker makes three and leaves one card in
    // hand, which forces a pass: the column stops at six and the computer moves.
    ClickTableColumn(e, 12, TMouseButton::mbLeft, ShiftKey);
    EXPECT_EQ(f.Computer.Turns, 1);
    EXPECT_EQ(e.PlayerHand.Count, 1);
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 12), 6);
    EXPECT_FALSE(e.HasDrawn);
}

// ---- Undo ------------------------------------------------------------------

TEST_F(Moves, UndoAllTakesMeldsBackNewestFirst)
{
    SetPlayerTable(e, "A: AS AH AD");
    SetPlayerHand(e, "KS KH KD 5C 6D JK");
    AfterDraw(f);
    ClickHand(e, "KS");
    ClickHand(e, "KH");
    ClickHand(e, "KD");
    ClickTableColumn(e, 12);  // the joker
    ASSERT_EQ(e.UndoStackSize(), 4u);
    f.Link.Sent.clear();
    // Undo all removes the four entries newest first and sends ntUn with each card encoded for
    // column 12. The cards return to the hand in that order, after 5C 6D.
    e.miUndoAllClick();
    EXPECT_TRUE(e.UndoStackEmpty());
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 12), 0);
    EXPECT_EQ(Describe(e.PlayerHand), "5C 6D JK KD KH KS");
    ASSERT_EQ(f.Link.Sent.size(), 4u);
    const char* order[] = {"JK", "KD", "KH", "KS"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.Link.Sent[i].first, ntUn);
        std::string expected;
        EncodeCardByte(Card(order[i]), expected, 12);
        EXPECT_EQ(f.Link.Sent[i].second, expected);
    }
    // The column origin is back at its start.
    EXPECT_EQ(e.PlayerTable.Column(12).Y, e.Layout.PlayerTableY);
}

TEST_F(Moves, UndoOfTheSeventhCardSpreadsTheColumn)
{
    SetPlayerTable(e, "K: KS KH KD KC KS' KH'");
    SetPlayerHand(e, "KD' 5C 6D");
    AfterDraw(f);
    ClickHand(e, "KD'");
    ASSERT_EQ(e.PlayerMelds.Count, 1);
    // Undoing KD' unrecords the canasta and spreads the six kings again at 12-pixel steps from
    // PlayerTableY + 12, so the column origin ends at PlayerTableY + 72, six steps of 12.
    e.miUndoMeldClick();
    EXPECT_EQ(e.PlayerMelds.Count, 0);
    EXPECT_EQ(e.PlayerMelds.Kind[12], ckNone);
    int y = e.Layout.PlayerTableY + 12;
    for (int i = 0; i < e.PlayerTable.Count; ++i, y += 12)
        EXPECT_EQ(int{e.PlayerTable.Cards[i].Y}, y);
    EXPECT_EQ(e.PlayerTable.Column(12).Y, e.Layout.PlayerTableY + 72);
    EXPECT_EQ(Describe(e.PlayerHand), "5C 6D KD'");
    // A further undo finds nothing; the menus were switched off.
    e.miUndoMeldClick();
    EXPECT_EQ(e.PlayerHand.Count, 3);
}

TEST_F(Moves, UndoOfTheNaturalThatMadeACanastaPastSevenUnrecordsIt)
{
    // Three fives and four wild cards are no canasta; a fourth five records
    // one at eight cards, and taking that five back must unrecord it.
    SetPlayerTable(e, "A: AS AH AD | 5: 5D 5D' 5H' 2D 2C 2C'");
    SetPlayerHand(e, "2H 5C 6D 7D");
    AfterDraw(f);
    // The 2H brings the fives to seven cards, three natural and four wild, which is no canasta; 5C
    // then makes eight and records a mixed one.
    ClickTableColumn(e, 4);
    ASSERT_EQ(ColumnCount(e, e.PlayerTable, 4), 7);
    ASSERT_EQ(e.PlayerMelds.Count, 0);
    ClickHand(e, "5C");
    ASSERT_EQ(e.PlayerMelds.Kind[4], ckMixed);
    // The first undo takes back 5C and the second 2H. After each, the canasta stays unrecorded and
    // the column is spread at 12-pixel steps, with its origin at the last card's offset.
    for (int undone = 1; undone <= 2; ++undone) {
        SCOPED_TRACE(undone);
        e.miUndoMeldClick();
        EXPECT_EQ(e.PlayerMelds.Count, 0);
        EXPECT_EQ(e.PlayerMelds.Kind[4], ckNone);
        int y = e.Layout.PlayerTableY;
        for (int i = 0; i < e.PlayerTable.Count; ++i)
            if (e.PlayerTable.Cards[i].X == e.ColumnX(4)) {
                y += 12;
                EXPECT_EQ(int{e.PlayerTable.Cards[i].Y}, y);
            }
        EXPECT_EQ(e.PlayerTable.Column(4).Y, y);
    }
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 4), 6);
    // Undone cards return to the hand after 6D 7D, newest first.
    EXPECT_EQ(Describe(e.PlayerHand), "6D 7D 5C 2H");
}

TEST_F(Moves, UndoTakesBackTheJokerOfItsOwnColumn)
{
    SetPlayerTable(e, "A: AS AH AD | K: KS KH KD KC KS' KH'");
    RecordPlayerCanastas(e);
    SetPlayerHand(e, "JK JK 5C 6D 7D");
    AfterDraw(f);
    ClickTableColumn(e, 13);  // a joker to the aces
    ClickTableColumn(e, 12);  // the other joker completes the kings and is moved in the pile
    ASSERT_EQ(e.PlayerMelds.Count, 1);
    // The undo must take back the joker that completed the kings even though it was moved inside
    // the pile, leaving six kings and the four aces' cards.
    e.miUndoMeldClick();
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 12), 6);
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 13), 4);
    EXPECT_EQ(e.PlayerMelds.Count, 0);
}

TEST_F(Moves, UndoListsACardAsSeenOnce)
{
    SetPlayerTable(e, "K: KS KH KD");
    SetPlayerHand(e, "JK 5C 6D");
    SetKnownPlayerCards(e, "JK");  // taken from the pile earlier
    AfterDraw(f);
    ClickTableColumn(e, 12);
    EXPECT_EQ(Describe(e.KnownPlayerCards), "JK");  // an added wild card stays listed
    e.miUndoMeldClick();
    EXPECT_EQ(Describe(e.KnownPlayerCards), "JK");
    // A melded card is listed again when it comes back.
    ClickHand(e, "5C", TMouseButton::mbLeft);
    ASSERT_EQ(ColumnCount(e, e.PlayerTable, 4), 1);
    e.miUndoMeldClick();
    // The melded 5C returns to the list behind JK, and JK is still listed once.
    EXPECT_EQ(Describe(e.KnownPlayerCards), "JK 5C");
}

TEST_F(Moves, UndoAllStopsWhenNothingIsUndone)
{
    SetPlayerTable(e, "K: KS KH KD");
    SetPlayerHand(e, "5C 6D");
    // One undo entry is pushed for the third king, KD.
    e.PushUndo(e.PlayerTable.Cards[2]);
    e.Animating = true;  // an animation is still running
    // While Animating is set nothing is undone and undo all returns at once. Once it is clear the
    // king comes back, leaving two in column 12.
    e.miUndoAllClick();
    EXPECT_EQ(e.UndoStackSize(), 1u);
    e.Animating = false;
    e.miUndoAllClick();
    EXPECT_TRUE(e.UndoStackEmpty());
    EXPECT_EQ(ColumnCount(e, e.PlayerTable, 12), 2);
}

// What the exit autosave writes for an incorrect meld: the turn undone on a copy
// that sends, paints and animates nothing, with the game itself left as it was.
TEST_F(Moves, CopyWithMeldsUndoneLeavesTheGameAlone)
{
    SetPlayerTable(e, "A: AS AH AD");
    SetPlayerHand(e, "KS 5C 6D JK");
    AfterDraw(f);
    ClickHand(e, "KS");
    ClickTableColumn(e, 13);  // the joker to the aces
    ASSERT_FALSE(e.IsMeldValid());
    e.Animating = true;  // closing during a card's slide
    f.Link.Sent.clear();
    // The window counters are saved so the test can show that the copy caused no painting,
    // animation or area update.
    const int invalidations = f.Window.Invalidations;
    const int animations = f.Window.Animations;
    const std::size_t areas = f.Window.Areas.size();

    // The copy has the turn undone, with KS and JK back in hand and a valid table. The original
    // keeps its two entries and its animation flag and sends nothing.
    const std::unique_ptr<TVelEngine> copy = e.CopyWithMeldsUndone();
    EXPECT_EQ(Describe(copy->PlayerHand), "5C 6D JK KS");
    EXPECT_EQ(Describe(copy->PlayerTable), "AS AH AD");
    EXPECT_TRUE(copy->UndoStackEmpty());
    EXPECT_TRUE(copy->IsMeldValid());

    EXPECT_EQ(Describe(e.PlayerHand), "5C 6D");
    EXPECT_EQ(e.UndoStackSize(), 2u);
    EXPECT_TRUE(e.Animating);
    EXPECT_TRUE(f.Link.Sent.empty());
    EXPECT_EQ(f.Window.Invalidations, invalidations);
    EXPECT_EQ(f.Window.Animations, animations);
    EXPECT_EQ(f.Window.Areas.size(), areas);
}

// ---- Going out -------------------------------------------------------------

TEST_F(Moves, GoingOut)
{
    f.Link.Active = false;
    struct Case {
        const char* hand;
        const char* card;
        TMouseButton button;
    } cases[] = {
        {"5C", "5C", TMouseButton::mbRight},  // by the discard
        {"AC", "AC", TMouseButton::mbLeft},   // by the last meld
    };
    for (const auto& c : cases) {
        StartPlayerTurn(f);
        f.Dialogs.Scorings.clear();
        SetStock(e, "4C 5C 6C");
        SetPlayerTable(e, "A: AS AH AD | K: KS KH KD KC KS' KH' KD'");
        RecordPlayerCanastas(e);
        SetPlayerHand(e, c.hand);
        SetOpponentHand(e, "9S 9H");
        AfterDraw(f);
        // With PlayerMeldPointsAtTurn at 100, both ways out expect a finish bonus of 100 and a
        // total change equal to the srTotal row, and a next deal of 15 cards.
        e.PlayerMeldPointsAtTurn = 100;
        const std::int32_t before = e.PlayerTotal;
        ClickHand(e, c.card, c.button);
        ASSERT_EQ(f.Dialogs.Scorings.size(), 1u);
        EXPECT_EQ(e.WhoWentOut, woPlayer);
        EXPECT_EQ(e.PlayerDetails().Rows[srFinishBonus].Value, 100);
        EXPECT_EQ(e.PlayerTotal - before, e.PlayerDetails().Rows[srTotal].Value);
        EXPECT_EQ(e.PlayerHand.Count, 15);  // the next hand is dealt
    }
}

/*
 * Exercises the meld-rule checks of TVelEngine directly, without clicks: ValidateMelds and
 * IsMeldValid, CheckDiscard, UpdateBlackThreesAllowed, MustPassDiscard, CompleteCanasta and the
 * pile-take deciders. Each test builds a fresh Table and lays out hands, table columns and the
 * discard pile with the notation helpers. It then sets the rule and state fields the check reads,
 * calls one engine method, and compares its return value with the fields it writes. Most tests
 * loop over case tables and stream the table text or a row name into the failure message, so a
 * failing row can be found.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "notation.h"

namespace {
// One engine with an empty table per case. The fixture is declared before the reference, so f.E is
// constructed when e binds to it; swapping the two fields would bind e to a member of an object
// not yet constructed.
struct Table {
    TEngineFixture f;
    TVelEngine& e = f.E;
    // ClearTable runs on every construction, so no row sees cards left by an earlier row.
    Table() { ClearTable(e); }
};
} // namespace

TEST(ValidateMelds, ReasonsInOrder)
{
    // A null reason means the table must validate. required goes to FirstMeldRequired and canastas
    // to PlayerMelds.Count.
    struct Case {
        const char* hand;
        const char* table;
        int required;
        bool bonusCounts;
        int canastas;
        const char* reason;  // nullptr: valid
    } cases[] = {
        {"5S", "K: KS KH", 50, false, 0, "every melded rank must contain at least three cards"},
        {"5S", "K: KS KH KD JK 2C", 50, false, 0, nullptr},
        {"5S", "K: KS KH KD JK JK 2C 2D", 50, false, 0, "there are too many wildcards within one rank"},
        {"5S", "8: 8S 8H 8D | 7: 7S 7H 7D", 50, false, 0, "your first meld must be at least 50 points (currently 45 points)"},
        {"", "8: 8S 8H 8D | 7: 7S 7H 7D", 50, false, 0, nullptr},       // going out
        {"5S", "8: 8S 8H 8D | 7: 7S 7H 7D", 50, true, 1, nullptr},      // a canasta counts
        {"5S", "8: 8S 8H 8D | 7: 7S 7H 7D", 50, true, 0, "your first meld must be at least 50 points (currently 45 points)"},
        {"5S", "3: 3H", 50, false, 0, nullptr},                         // red threes only: T = 0
        {"", "3: 3S 3C | K: KS KH KD KC", 15, false, 0, "the Black Threes have not been melded correctly"},
        {"", "3: 3S 3C 3S' | K: KS KH KD KC", 15, false, 0, nullptr},
        {"5S", "3: 3S | K: KS KH KD KC", 15, false, 0, "the Black Threes have not been melded correctly"},
        {"5S", "W: JK JK 2S 2S' 2H 2D", 15, false, 0, "wildcards must be melded as a canasta"},
        {"5S", "W: JK JK 2S 2S' 2H 2D 2C", 15, false, 0, nullptr},
    };
    // The two tables of eights and sevens fail at 45 points against 50. They pass when the hand is
    // empty and goes out, or when BonusCounts is on and one canasta is recorded. With BonusCounts
    // on and no canasta they still report 45. Black threes pass only as three of them with an
    // empty hand, and the wild column passes only at seven cards.
    for (const auto& c : cases) {
        Table t;
        SetPlayerHand(t.e, c.hand);
        SetPlayerTable(t.e, c.table);
        t.e.FirstMeldRequired = c.required;
        t.e.Rules.BonusCounts = c.bonusCounts;
        t.e.PlayerMelds.Count = c.canastas;
        // Seeding a sentinel shows that a valid table leaves the reason exactly as it was.
        t.e.MeldErrorReason = "unchanged";
        const bool ok = t.e.ValidateMelds();
        EXPECT_EQ(ok, c.reason == nullptr) << c.table;
        EXPECT_EQ(t.e.MeldErrorReason, c.reason ? c.reason : "unchanged") << c.table;
    }
}

TEST(ValidateMelds, TopCardNotMeldedIsItsOwnReason)
{
    // Three kings against a 15-point requirement pass the other checks, so MustMeldTopCard is the
    // only failing rule, and IsMeldValid reports its own reason.
    Table t;
    SetPlayerHand(t.e, "5S");
    SetPlayerTable(t.e, "K: KS KH KD");
    t.e.FirstMeldRequired = 15;
    t.e.MustMeldTopCard = true;
    EXPECT_FALSE(t.e.IsMeldValid());
    EXPECT_EQ(t.e.MeldErrorReason, "you have not melded the top card correctly");
}

TEST(CheckDiscard, RedThreesAndWildCards)
{
    // allowed is CheckDiscard's return value and freezes is PileFrozen afterwards.
    struct Case {
        const char* card;
        bool threeBlock;
        bool allowed;
        bool freezes;
    } cases[] = {
        {"JK", false, true, true}, {"2C", false, true, true}, {"3H", false, false, false},
        {"3H", true, true, true},  {"3S", false, true, false}, {"KS", false, true, false},
    };
    // Jokers and twos are allowed and freeze the pile. A red three is refused without ThreeBlock
    // and leaves the pile unfrozen; with ThreeBlock it is allowed and freezes it. A black three
    // and a king are allowed without freezing.
    for (const auto& c : cases) {
        Table t;
        t.e.Rules.ThreeBlock = c.threeBlock;
        // PileFrozen is reset each row, so a freeze can only come from this CheckDiscard call.
        t.e.PileFrozen = false;
        EXPECT_EQ(t.e.CheckDiscard(Card(c.card)), c.allowed) << c.card;
        EXPECT_EQ(t.e.PileFrozen, c.freezes) << c.card;
    }
}

TEST(BlackThrees, AllowedOnlyWhenGoingOutWithThem)
{
    struct Case {
        const char* hand;
        int canastas;
        bool allowed;
    } cases[] = {
        {"3S 3C 3S'", 1, true}, {"3S 3C 3S' KH", 1, true}, {"3S 3C 3S' KH KD", 1, false},
        {"3S 3C", 1, false},     {"3S 3C 3S'", 0, false},
    };
    // Permission needs three black threes, at most one other card and a recorded canasta. With KH
    // it passes, with KH KD it fails, two threes fail, and no canasta fails.
    for (const auto& c : cases) {
        Table t;
        SetPlayerHand(t.e, c.hand);
        t.e.PlayerMelds.Count = c.canastas;
        t.e.UpdateBlackThreesAllowed();
        EXPECT_EQ(t.e.BlackThreesAllowed, c.allowed) << c.hand;
    }
    // A later hand holding no threes must not clear a flag that is already set.
    Table t;  // once set it stays set
    t.e.BlackThreesAllowed = true;
    SetPlayerHand(t.e, "KS KH KD");
    t.e.UpdateBlackThreesAllowed();
    EXPECT_TRUE(t.e.BlackThreesAllowed);
}

TEST(MustPassDiscard, LastCardThatCannotGoOut)
{
    struct Case {
        const char* hand;
        const char* table;
        int noc;
        int canastas;
        bool mustPass;
    } cases[] = {
        {"5S", "K: KS KH KD", 1, 0, true},
        {"KC", "K: KS KH KD KS' KH' KD'", 1, 0, false},          // the king completes a canasta
        {"JK", "K: KS KH KD KS' KH' KD'", 1, 0, false},          // so does a joker
        {"JK", "K: KS KH KD JK 2H 2C", 1, 0, true},              // three wild cards already
        {"KC", "K: KS KH KD KS' KH' KD'", 2, 0, true},           // two canastas needed, none yet
        {"5S", "K: KS KH KD KS' KH' KD' KC", 1, 1, false},       // enough canastas: may go out
        {"5S 6S", "K: KS KH KD", 1, 0, false},
    };
    // A pass is expected when the last card cannot go out. That covers a lone 5S with no canasta,
    // a joker on kings that already hold three wild cards, and a king completing a canasta when
    // two are required. A second card in hand, a recorded canasta with noc at 1, or a king or
    // joker that makes the seventh card needs no pass.
    for (const auto& c : cases) {
        Table t;
        SetPlayerHand(t.e, c.hand);
        SetPlayerTable(t.e, c.table);
        t.e.FirstMeldRequired = 15;
        t.e.Rules.NumberOfCanastas = c.noc;
        t.e.PlayerMelds.Count = c.canastas;
        EXPECT_EQ(t.e.MustPassDiscard(), c.mustPass) << c.hand << " / " << c.table;
    }
}

TEST(CompleteCanasta, KindsSquaringAndTheTopCard)
{
    struct Case {
        const char* table;
        int column;
        bool canasta;
        TCanastaKind kind;
        const char* top;  // the card last in pile order afterwards
        int sound;
    } cases[] = {
        {"8: 8H 8S 8D 8C JK 2S 2H", 7, true, ckMixed, "8C", seMixedCanasta},
        {"8: 8H 8S 8D JK 2S 2H 2C", 7, false, ckNone, "2C", -1},
        {"8: 8S 8C 8D 8H 8S' 8C' 8H'", 7, true, ckNatural, "8H'", seNaturalCanasta},
        {"8: 8H 8D 8S 8C 8H' 8D' 8C'", 7, true, ckNatural, "8D'", seNaturalCanasta},
        {"8: 8H 8D 8H' 8D' JK 2S 2H", 7, true, ckMixed, "8D'", seMixedCanasta},  // no black natural
        {"W: JK JK 2S 2S' 2H 2D 2C", 1, true, ckWild, "2C", seNaturalCanasta},
        {"3: 3H 3D 3H' 3D'", 2, false, ckNone, "3D'", -1},
    };
    // Expected top cards after a canasta: the last red natural of a natural canasta, a black
    // natural of a mixed one (8C), or the last natural when none is black (8D'). A wild canasta
    // and a non-canasta keep their last card. Four red threes in column 2 are no canasta.
    for (const auto& c : cases) {
        Table t;
        SetPlayerTable(t.e, c.table);
        // In this notation column 7 holds the eights, 1 the wild cards, 2 the threes and 12 the
        // kings.
        const bool result = t.e.CompleteCanasta(TTableSide::Player, c.column);
        EXPECT_EQ(result, c.canasta) << c.table;
        EXPECT_EQ(t.e.PlayerMelds.Kind[c.column], c.kind) << c.table;
        EXPECT_EQ(t.e.PlayerMelds.Count, c.canasta ? 1 : 0) << c.table;
        EXPECT_EQ(CardCode(t.e.PlayerTable.Top()), c.top) << c.table;
        // A canasta squares every card of the column to PlayerTableY + 12 and plays exactly one
        // sound; a wild canasta plays seNaturalCanasta.
        if (c.sound >= 0) {
            ASSERT_EQ(t.f.Window.Sounds.size(), 1u);
            EXPECT_EQ(t.f.Window.Sounds[0], c.sound);
            for (int i = 0; i < t.e.PlayerTable.Count; ++i)
                EXPECT_EQ(t.e.PlayerTable.Cards[i].Y, t.e.Layout.PlayerTableY + 12);
        } else {
            // Without a canasta no sound plays.
            EXPECT_TRUE(t.f.Window.Sounds.empty());
        }
    }
}

TEST(CompleteCanasta, AnEighthCardSquaresAgainWithoutRecountingAndColumnsPastSevenAreRecorded)
{
    Table t;
    SetPlayerTable(t.e, "8: 8H 8S 8D 8C 8H' 8S' 8D'");
    // An eighth natural is pushed after the first recording. The second call still returns true,
    // but Count stays 1, no second sound plays, and Naturals[7] counts 8.
    ASSERT_TRUE(t.e.CompleteCanasta(TTableSide::Player, 7));
    TCard extra = Card("8C'");
    PilePlaceInColumn(t.e.PlayerTable, TDirection::Down, TOriginUpdate::Keep, extra);
    PilePush(t.e.PlayerTable, extra);
    ASSERT_TRUE(t.e.CompleteCanasta(TTableSide::Player, 7));
    EXPECT_EQ(t.e.PlayerMelds.Count, 1);
    EXPECT_EQ(t.e.PlayerMelds.Naturals[7], 8);
    EXPECT_EQ(t.f.Window.Sounds.size(), 1u);

    // A column that jumps from six to eight cards is recorded when first asked.
    Table u;
    // Six naturals and two wild cards reach a mixed canasta at eight cards without ever being
    // checked at seven, and the first call records it.
    SetPlayerTable(u.e, "9: 9H 9S 9D 9C 9H' 9S' JK 2C");
    ASSERT_TRUE(u.e.CompleteCanasta(TTableSide::Player, 8));
    EXPECT_EQ(u.e.PlayerMelds.Count, 1);
    EXPECT_EQ(u.e.PlayerMelds.Kind[8], ckMixed);

    // The opponent's canastas are silent and pause afterwards.
    Table o;
    // The opponent side plays no sound, adds MoveDelay once to the delay list, and squares the
    // column origin to ComputerTableY - 12.
    o.e.MoveDelay = 300;
    SetOpponentTable(o.e, "K: KS KH KD KC KS' KH' KD'");
    ASSERT_TRUE(o.e.CompleteCanasta(TTableSide::Opponent, 12));
    EXPECT_EQ(o.e.OpponentMelds.Kind[12], ckNatural);
    EXPECT_TRUE(o.f.Window.Sounds.empty());
    EXPECT_EQ(o.f.Window.Delays, std::vector<int>{300});
    EXPECT_EQ(o.e.OpponentTable.Columns[12].Y, o.e.Layout.ComputerTableY - 12);
}

TEST(PileTake, PlayerDecisionTable)
{
    // allowForced is the argument to PlayerMayTakePile; only with StockExhausted set does it turn
    // the existing-meld refusal into a take.
    struct Case {
        const char* name;
        const char* hand;
        const char* table;
        const char* pile;
        bool frozen;
        bool naturalPair;
        bool addExisting;
        bool addToCanasta;
        bool exhausted;
        bool allowForced;
        bool expected;
    } cases[] = {
        {"natural pair takes a frozen pile", "KS KH 5D 6D", "", "4C KD", true, true, false, true, false, false, true},
        {"one natural and a joker, unfrozen, no pair rule", "KS JK 5D 6D", "", "4C KD", false, false, false, true, false, false, true},
        {"one natural and a joker, pair rule on", "KS JK 5D 6D", "", "4C KD", false, true, false, true, false, false, false},
        {"one natural and a joker, frozen", "KS JK 5D 6D", "", "4C KD", true, false, false, true, false, false, false},
        {"existing meld, unfrozen", "5D 6D 7D", "K: KS KH KC", "4C KD", false, true, false, true, false, false, true},
        {"existing meld, add-existing rule", "5D 6D 7D", "K: KS KH KC", "4C KD", false, true, true, true, false, false, false},
        {"canasta of the rank, add-to-canasta on", "KS KH 5D", "K: KS KH KC KD KS' KH' KC'", "4C KD'", true, true, false, true, false, false, true},
        {"canasta of the rank, add-to-canasta off", "KS KH 5D", "K: KS KH KC KD KS' KH' KC'", "4C KD'", true, true, false, false, false, false, false},
        {"wild top card", "KS KH 5D", "", "4C JK", false, false, false, true, false, false, false},
        {"three on top", "3S 3C 5D", "", "4C 3S'", false, false, false, true, false, false, false},
        {"one card each", "KS", "K: KH KD KC", "KS'", false, false, false, true, false, false, false},
        {"two in hand, pile of one, no meld, no canasta", "KS KH", "", "KD", false, false, false, true, false, false, false},
        {"forced take with the stock exhausted", "5D 6D 7D", "K: KS KH KC", "4C KD", false, true, true, true, true, true, true},
        {"forced take not allowed by the caller", "5D 6D 7D", "K: KS KH KC", "4C KD", false, true, true, true, true, false, false},
    };
    // A frozen pile needs a natural pair of the top rank in hand, and NaturalPair asks the same on
    // an unfrozen pile. AddExistingMeld refuses taking onto a melded rank, and a top card matching
    // a canasta needs AddToCanasta. A wild card or three on top is refused, as is a lone card
    // matched by one hand card or a pile of one with no meld.
    for (const auto& c : cases) {
        Table t;
        SetPlayerHand(t.e, c.hand);
        SetPlayerTable(t.e, c.table);
        SetDiscardPile(t.e, c.pile);
        t.e.PileFrozen = c.frozen;
        t.e.Rules.InitialBlockForBoth = false;  // tested on its own below
        t.e.Rules.NaturalPair = c.naturalPair;
        t.e.Rules.AddExistingMeld = c.addExisting;
        t.e.Rules.AddToCanasta = c.addToCanasta;
        t.e.StockExhausted = c.exhausted;
        EXPECT_EQ(t.e.PlayerMayTakePile(c.allowForced), c.expected) << c.name;
    }
}

TEST(PileTake, InitialBlockForBothFreezesUntilTheSideHasMelded)
{
    // PileFrozen is false, yet with InitialBlockForBoth at its starting value the mover's pile
    // counts as frozen until that side has melded. The queens unfreeze it for the player, and
    // switching the rule off unfreezes it with an empty table. For the opponent,
    // OpponentMeldPoints of 60 unfreezes it and 0 does not.
    Table t;
    t.e.PileFrozen = false;
    SetPlayerHand(t.e, "KS 5D 6D JK");
    SetDiscardPile(t.e, "4C KD");
    t.e.Rules.NaturalPair = false;
    EXPECT_TRUE(t.e.IsPileFrozenForMover());
    EXPECT_FALSE(t.e.PlayerMayTakePile(false));
    SetPlayerTable(t.e, "Q: QS QH QD");
    EXPECT_FALSE(t.e.IsPileFrozenForMover());
    EXPECT_TRUE(t.e.PlayerMayTakePile(false));
    t.e.Rules.InitialBlockForBoth = false;
    SetPlayerTable(t.e, "");
    EXPECT_FALSE(t.e.IsPileFrozenForMover());
    t.e.Rules.InitialBlockForBoth = true;
    t.e.OpponentToMove = true;
    t.e.OpponentMeldPoints = 0;
    EXPECT_TRUE(t.e.IsPileFrozenForMover());
    t.e.OpponentMeldPoints = 60;
    EXPECT_FALSE(t.e.IsPileFrozenForMover());
}

TEST(PileTake, ComputerDecisionTable)
{
    struct Case {
        const char* name;
        const char* hand;
        const char* table;
        const char* pile;
        bool frozen;
        int canastas;
        bool exhausted;
        bool expected;
    } cases[] = {
        {"natural pair", "KS KH 5D", "", "4C KD", true, 0, false, true},
        {"frozen, one natural", "KS JK 5D", "", "4C KD", true, 0, false, false},
        {"pile of one, two cards, no meld, enough canastas", "KS KH", "Q: QS QH QD QC QS' QH' QD'", "KD", false, 1, false, false},
        {"existing meld", "5D 6D", "K: KS KH KC", "4C KD", false, 0, false, true},
        {"forced with the stock exhausted", "5D 6D", "K: KS KH KC", "4C KD", true, 0, true, true},
        {"one card each", "5D", "K: KS KH KC", "KD", false, 0, false, false},
    };
    for (const auto& c : cases) {
        Table t;
        SetOpponentHand(t.e, c.hand);
        SetOpponentTable(t.e, c.table);
        SetDiscardPile(t.e, c.pile);
        t.e.OpponentMelds.Count = c.canastas;
        t.e.StockExhausted = c.exhausted;
        // With the stock exhausted the engine flag is cleared while the frozen argument still
        // passes true, so the forced row is decided by the argument.
        t.e.PileFrozen = c.exhausted && c.frozen ? false : c.frozen;
        EXPECT_EQ(t.e.ComputerMayTakePile(t.e.DiscardPile.Top(), c.frozen), c.expected) << c.name;
    }
}

TEST(PileTake, IsForcedTable)
{
    struct Case {
        const char* pile;
        int column;
        int handCount;
        bool frozen;
        bool addToCanasta;
        bool expected;
    } cases[] = {
        {"", 3, 5, false, true, false},      {"KD", 3, 5, false, true, true},    {"KD", 2, 5, false, true, false},
        {"KD", 6, 5, false, true, true},     {"KD", 7, 5, false, true, true},    {"KD", 8, 5, false, false, false},
        {"KD", 9, 5, false, true, false},    {"KD", 4, 5, true, true, false},    {"JK", 4, 5, false, true, false},
        {"3S", 4, 5, false, true, false},    {"KD", 4, 1, false, true, false},   {"4C KD", 4, 1, false, true, true},
    };
    // With a king on top, counts of 3, 6 and 7 force the take while 2 and 9 do not, and 8 with
    // AddToCanasta off does not. A frozen pile, a wild card or three on top, and an empty pile
    // never force. With one card in hand a pile of one does not force, but a pile of two does.
    for (const auto& c : cases) {
        Table t;
        SetDiscardPile(t.e, c.pile);
        t.e.PileFrozen = c.frozen;
        t.e.Rules.AddToCanasta = c.addToCanasta;
        // Only the top card's rank gets a count; every other rank stays zero, and an empty pile
        // sets none.
        TRankCounts columns{};
        if (t.e.DiscardPile.Count)
            columns[t.e.DiscardPile.Top().Rank] = c.column;
        EXPECT_EQ(t.e.IsForced(static_cast<std::uint8_t>(c.handCount), columns), c.expected)
            << c.pile << " column " << c.column << " hand " << c.handCount;
    }
}

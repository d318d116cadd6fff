/*
 * Rule checks for melding, discarding and taking the discard pile. ValidateMelds and IsMeldValid
 * judge the player's table and store the first failure's text in MeldErrorReason. CompleteCanasta
 * records a column that reached canasta size and rearranges its cards for display.
 * PlayerMayTakePile and ComputerMayTakePile decide a pile take through the shared RuleVerdict.
 * CheckDiscard and CompleteCanasta also change engine state: the frozen flag, meld summaries and
 * card positions.
 */
#include "engine/engine.h"

bool TVelEngine::ValidateMelds()
{
    const TRankCounts c = ColumnCounts(PlayerTable);

    for (int col = 3; col < RankColumns; ++col) {
        // The order of the checks decides which reason is shown when several fail.
        if (c[col] != 0 && c[col] < 3) {
            MeldErrorReason = "every melded rank must contain at least three cards";
            return false;
        }
    }

    // The first-meld test uses the points of every table card. It passes when FirstMeldReached
    // holds, when nothing is on the table, or when the hand is empty.
    std::int32_t total = 0;
    for (int i = 0; i < PlayerTable.Count; ++i)
        total += PlayerTable.Cards[i].Points;
    const bool firstMeldOk =
        FirstMeldReached(total, FirstMeldRequired, PlayerMelds) || total == 0 || PlayerHand.Count == 0;
    if (!firstMeldOk) {
        MeldErrorReason = "your first meld must be at least " + std::to_string(FirstMeldRequired) +
                          " points (currently " + std::to_string(total) + " points)";
        return false;
    }

    TRankCounts naturals{};
    TRankCounts wilds{};
    int blackThrees = 0;
    for (int i = 0; i < PlayerTable.Count; ++i) {
        const TCard& card = PlayerTable.Cards[i];
        const int col = MeldColumn(card);
        // Black threes are counted apart and never as naturals, so they cannot balance the wild
        // cards of a column.
        if (card.IsWild())
            ++wilds[col];
        else if (card.IsBlackThree())
            ++blackThrees;
        else
            ++naturals[col];
    }
    for (int col = 3; col < RankColumns; ++col) {
        if (naturals[col] < wilds[col]) {
            MeldErrorReason = "there are too many wildcards within one rank";
            return false;
        }
    }

    // While cards remain in hand, no black three may be on the table; going out allows none, or
    // three or more.
    const bool threesOk = PlayerHand.Count > 0 ? blackThrees == 0 : (blackThrees == 0 || blackThrees >= 3);
    if (!threesOk) {
        MeldErrorReason = "the Black Threes have not been melded correctly";
        return false;
    }

    if (c[1] != 0 && c[1] < 7) {
        MeldErrorReason = "wildcards must be melded as a canasta";
        return false;
    }
    return true;
}

bool TVelEngine::IsMeldValid()
{
    if (!ValidateMelds())
        return false;
    // Valid melds still fail while the top card taken from the pile has not been melded.
    if (MustMeldTopCard) {
        MeldErrorReason = "you have not melded the top card correctly";
        return false;
    }
    return true;
}

bool TVelEngine::CheckDiscard(const TCard& card)
{
    // A red three may be discarded only under ThreeBlock. A wild card or red three discard freezes
    // the pile.
    if (card.IsRedThree() && !Rules.ThreeBlock)
        return false;
    if (card.IsWild() || card.IsRedThree())
        PileFrozen = true;
    return true;
}

void TVelEngine::UpdateBlackThreesAllowed()
{
    // Once set, the flag is not cleared here.
    if (BlackThreesAllowed)
        return;
    // A pending take's rest counts: it joins the hand before the hand can end.
    TPile hand = PlayerHand;
    AddPileRestToHand(hand);
    const int threes = RankCounts(hand)[2];
    // Black threes become allowed once the required canastas are made, at least three threes are
    // held, and at most one other card remains. Example: with one canasta required and made, three
    // black threes plus one card qualify.
    BlackThreesAllowed = PlayerMelds.Count >= OneOrTwo(Rules.NumberOfCanastas) && threes >= 3 &&
                         hand.Count - threes <= 1;
}

void TVelEngine::AddPileRest(const TPile& rest, TPile& hand)
{
    // Red threes in the pile rest are left out of the hand.
    for (int i = 0; i < rest.Count; ++i)
        if (!rest.Cards[i].IsRedThree())
            PilePush(hand, rest.Cards[i]);
}

// True when the player's last card must be passed rather than discarded. That holds when the
// canastas are short, the melds are valid, and placing the last card would not complete a canasta.
bool TVelEngine::MustPassDiscard()
{
    const int noc = OneOrTwo(Rules.NumberOfCanastas);
    if (PlayerHand.Count != 1 || PlayerMelds.Count >= noc)
        return false;
    if (MustMeldTopCard && DiscardPile.Count != 0)
        return false;
    if (!IsMeldValid())
        return false;
    return !LastCardCompletesCanasta(PlayerTable, PlayerMelds, PlayerHand.Cards[0]);
}

bool TVelEngine::LastCardCompletesCanasta(const TPile& table, const TMeldSummary& melds, const TCard& last) const
{
    // A side that needs two canastas and has none cannot go out with one.
    if (melds.Count == 0 && OneOrTwo(Rules.NumberOfCanastas) == 2)
        return false;
    const TRankCounts columns = ColumnCounts(table);
    // A natural completes a canasta when its column holds six cards.
    if (!last.IsWild())
        return columns[last.Rank] == 6;
    // A wild card completes any column 3 and up of six cards with fewer than three wild cards.
    // With at most two wild cards, six cards hold four or more naturals, so three wild cards after
    // the addition still stay below the naturals.
    for (int col = 3; col < RankColumns; ++col)
        if (columns[col] == 6 && ColumnWilds(table, col) < 3)
            return true;
    return false;
}

namespace {
// By id range alone: 1 to 26 for IsBlackNatural and 27 to 52 for IsRedNatural, wild cards
// excluded.
bool IsBlackNatural(const TCard& c)
{
    return !c.IsWild() && c.Id >= 1 && c.Id <= 26;
}
bool IsRedNatural(const TCard& c)
{
    return !c.IsWild() && c.Id >= 27 && c.Id <= 52;
}
} // namespace

bool TVelEngine::CompleteCanasta(TTableSide side, int column)
{
    const int col = column;
    CheckRank(col);
    if (col == 2)
        return false;
    const bool isPlayer = side == TTableSide::Player;
    TPile& pile = isPlayer ? PlayerTable : OpponentTable;
    const int columnX = ColumnX(col);

    const TColumnTally tally = TallyColumn(pile, col);
    const int n = tally.Cards;
    const int k = tally.Naturals;
    // The last pile index in the column, found before any swap below.
    int lastIndex = -1;
    for (int i = 0; i < pile.Count; ++i)
        if (MeldColumn(pile.Cards[i]) == col)
            lastIndex = i;
    // The same threshold CheckColumns uses: seven cards, and four naturals except in the wild-card
    // column.
    if (n < 7 || (k < 4 && col != 1))
        return false;

    TMeldSummary& s = isPlayer ? PlayerMelds : OpponentMelds;
    const TCanastaKind kind = col == 1 ? ckWild : (k == n ? ckNatural : ckMixed);
    // A column is recorded the first time it holds seven or more cards, even
    // when a wild-card addition took it from six to eight at once.
    const bool isNew = s.Kind[col] == ckNone;
    const int baseY = isPlayer ? Layout.PlayerTableY + 12 : Layout.ComputerTableY - 12;

    // The count rises and the sound plays only when the column is first recorded.
    if (isNew) {
        ++s.Count;
        if (isPlayer)
            Window().PlayEventSound(kind == ckMixed ? seMixedCanasta : seNaturalCanasta);
    }

    bool reordered = false;
    // Every card of the column is set to the same Y, stacking the canasta flat.
    for (int i = 0; i < pile.Count; ++i)
        if (MeldColumn(pile.Cards[i]) == col)
            pile.Cards[i].Y = baseY;
    // In a rank column, a black natural (for a mixed canasta) or else a red natural is swapped
    // into the column's last pile position. Example: the mixed column's last card is a wild card
    // and a black seven sits earlier; the two trade places.
    if (col != 1) {
        int show = -1;
        if (kind == ckMixed)
            for (int i = 0; i < pile.Count; ++i)
                if (MeldColumn(pile.Cards[i]) == col && IsBlackNatural(pile.Cards[i]))
                    show = i;
        if (show < 0)
            for (int i = 0; i < pile.Count; ++i)
                if (MeldColumn(pile.Cards[i]) == col && IsRedNatural(pile.Cards[i]))
                    show = i;
        if (show >= 0 && show != lastIndex) {
            std::swap(pile.Cards[show], pile.Cards[lastIndex]);
            reordered = true;
        }
    }
    pile.Column(col).Y = baseY;

    if (isNew)
        s.Kind[col] = kind;
    // Naturals is refreshed on every call, while Kind keeps its first value.
    s.Naturals[col] = static_cast<std::uint8_t>(k);

    // Half the space between cards, so the repaint area spans the column's whole stride.
    const int gap = (Layout.ColumnStride - Layout.CardWidth) / 2;
    const int left = columnX - gap;
    if (isPlayer) {
        if (isNew || reordered)
            Window().InvalidateArea(left, baseY, Layout.ColumnStride, Layout.CardHeight + 100);
        else
            Window().InvalidateArea(left, Layout.PlayerTableY + Layout.CardHeight + 5, Layout.ColumnStride, 70);
    } else {
        if (isNew || reordered)
            Window().InvalidateArea(left, baseY - 60 - Layout.SmallCardHeight, Layout.ColumnStride,
                                    Layout.CardHeight + 150);
        else
            Window().InvalidateArea(left, Layout.ComputerTableY - 45, Layout.ColumnStride, 45);
        Window().Delay(MoveDelay);
    }
    return true;
}

bool TVelEngine::IsPileFrozenForMover()
{
    if (PileFrozen)
        return true;
    // With both initial-block rules on, the pile is frozen for whichever side is to move until
    // that side has meld points.
    if (Rules.InitialBlock && Rules.InitialBlockForBoth)
        return OpponentToMove ? OpponentMeldPoints == 0 : MeldPoints(false) == 0;
    return false;
}

bool TVelEngine::IsForced(std::uint8_t handCount, const TRankCounts& columns)
{
    // A forced take needs an unfrozen pile topped by rank 3 or above, must not be the last card
    // onto the last card, and needs a column of that rank holding three to six cards. A column of
    // seven or eight also counts under AddToCanasta.
    if (DiscardPile.Count == 0 || PileFrozen)
        return false;
    const int r = DiscardPile.Top().Rank;
    if (r < 3)
        return false;
    if (DiscardPile.Count == 1 && handCount == 1)
        return false;
    const int n = columns[r];
    return (n >= 3 && n <= 6) || ((n == 7 || n == 8) && Rules.AddToCanasta);
}

bool TVelEngine::RuleVerdict(int r, const TRankCounts& h, const TRankCounts& c, bool frozen) const
{
    // Ranks 0 and 1 are the wild cards.
    const int wild = h[0] + h[1];
    // A natural pair in hand allows the take regardless of the frozen flag, unless it would add to
    // a canasta without AddToCanasta. A frozen pile stops every other case. Example: no pair,
    // unfrozen, column of four under AddExistingMeld gives false.
    if (h[r] >= 2)
        return c[r] >= 7 ? Rules.AddToCanasta : true;
    if (frozen)
        return false;
    if (c[r] >= 3) {
        if (Rules.AddExistingMeld)
            return false;
        return c[r] >= 7 ? Rules.AddToCanasta : true;
    }
    if (Rules.NaturalPair)
        return false;
    return h[r] == 1 && wild > 0;
}

bool TVelEngine::PlayerMayTakePile(bool allowForced)
{
    if (DiscardPile.Count == 0)
        return false;
    const bool frozen = IsPileFrozenForMover();
    const TRankCounts hand = RankCounts(PlayerHand);
    const TRankCounts columns = ColumnCounts(PlayerTable);
    const int r = DiscardPile.Top().Rank;
    const bool verdict = RuleVerdict(r, hand, columns, frozen);
    const bool forced = allowForced && StockExhausted && IsForced(PlayerHand.Count, columns);
    // Wild cards and threes on top are never taken.
    bool result = (verdict || forced) && r >= 3;
    // Starting a new column before the canastas are complete needs more than three cards in hand
    // and pile together.
    if (columns[r] == 0 && PlayerMelds.Count < OneOrTwo(Rules.NumberOfCanastas))
        result = result && PlayerHand.Count + DiscardPile.Count > 3;
    if (DiscardPile.Count == 1 && PlayerHand.Count == 1)
        result = false;
    return result;
}

bool TVelEngine::ComputerMayTakePile(const TCard& top, bool frozen, bool allowForced)
{
    const TRankCounts hand = RankCounts(OpponentHand);
    const TRankCounts columns = ColumnCounts(OpponentTable);
    const int r = top.Rank;
    CheckRank(r);
    const bool verdict = RuleVerdict(r, hand, columns, frozen);
    const bool forced = allowForced && StockExhausted && IsForced(OpponentHand.Count, columns);
    // Unlike the player's check, frozen comes from the caller, and the size test applies to every
    // empty column whatever the canasta count.
    bool result = r >= 3 && (verdict || forced) && !(DiscardPile.Count == 1 && OpponentHand.Count == 1);
    if (columns[r] == 0)
        result = result && OpponentHand.Count + DiscardPile.Count > 3;
    return result;
}

/*
 * Shared computer-player moves: planning and making the first meld, then melding naturals, wild
 * cards and red threes, and building columns toward canastas. Each routine works on the engine's
 * opponent hand and table and recounts ranks after every meld, since a meld shifts hand indices
 * and counts. NaturalsToMeld and MeldWildcard consult EmptyHandFallsShort before a meld could
 * empty the hand too early. Opening melds go through the caller's meldAll, which decides how a
 * rank is melded.
 */
#include "players/player_common.h"

#include <algorithm>

namespace PlayerCommon {

TOpeningPlan PlanOpening(TVelEngine& e, int required)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    TOpeningPlan p;
    p.Pts = e.OpponentMeldPoints;
    // Sets of three or more are counted from the lowest rank up, stopping as soon as the required
    // points are reached.
    for (int r = 3; r <= 13 && p.Pts < required; ++r) {
        if (h[r] >= 3) {
            p.Pts += Pts(r) * h[r];
            p.Cards += h[r];
        }
    }
    int j = h[0];
    int t = h[1];
    // Exact pairs then take one wild card each, highest rank first and jokers before twos: a pair
    // with a joker adds its two naturals' points plus 50, with a two plus 20, and counts three
    // cards.
    for (int r = 13; r >= 3 && p.Pts < required && (j > 0 || t > 0); --r) {
        if (h[r] != 2)
            continue;
        p.Pts += 2 * Pts(r);
        if (j > 0) {
            p.Pts += 50;
            --j;
        } else {
            p.Pts += 20;
            --t;
        }
        p.Cards += 3;
        ++p.Pairs;
    }
    return p;
}

bool MayTakeWholePile(TVelEngine& e, TTurnContext& ctx)
{
    if (e.DiscardPile.Count == 0)
        return false;
    const TCard& top = e.DiscardPile.Top();
    // Unless the rules count the top card toward the first meld, the hand must reach the minimum
    // without it, so its points raise the target.
    ctx.RequiredOpening = TVelEngine::FirstMeldMinimum(e.OpponentTotal) + (e.Rules.TopCardCounts ? 0 : top.Points);
    return e.ComputerMayTakePile(top, e.IsPileFrozenForMover(), false);
}

void MeldOpeningPairs(TVelEngine& e, int pairs, const TMeldRank& meldAll)
{
    // r is kept across pairs: a melded pair no longer counts 2, so each search goes on below it.
    int r = 13;
    for (int i = 0; i < pairs; ++i) {
        const TRankCounts h = RankCounts(e.OpponentHand);
        while (r >= 3 && h[r] != 2)
            --r;
        if (r < 3)
            return;
        meldAll(e, r);
    }
}

void MeldOpeningNaturals(TVelEngine& e, const TTurnContext& ctx, const TMeldRank& meldAll)
{
    int i = 0;
    while (i < e.OpponentHand.Count && e.OpponentMeldPoints < ctx.RequiredOpening) {
        const TRankCounts h = RankCounts(e.OpponentHand);
        const TRankCounts m = e.ColumnCounts(e.OpponentTable);
        // Steps to the next hand card whose rank, with the table's column, reaches three.
        while (i < e.OpponentHand.Count) {
            const int r = e.OpponentHand.Cards[i].Rank;
            if (h[r] + m[r] >= 3)
                break;
            ++i;
        }
        // Ranks below 3 are never melded here as naturals.
        if (i < e.OpponentHand.Count && e.OpponentHand.Cards[i].Rank >= 3) {
            // A rank held back for the last card is passed over.
            const int held = e.OpponentHand.Count;
            meldAll(e, e.OpponentHand.Cards[i].Rank);
            // A meld shortens the hand and shifts indices, so the scan restarts; when nothing was
            // melded the card is stepped over so the loop cannot stall on it.
            i = e.OpponentHand.Count < held ? 0 : i + 1;
        } else {
            ++i;
        }
    }
}

bool EmptyHandFallsShort(TVelEngine& e, int column, int cards, int naturals)
{
    const int noc = Noc(e);
    const int melds = e.OpponentMelds.Count;
    if (PileRestToCome() || melds >= noc)
        return false;
    // The column turns into a new canasta only with seven or more cards and no canasta kind yet,
    // and, outside column 1, at least four naturals.
    const bool completes =
        column != 2 && cards >= 7 && e.OpponentMelds.Kind[column] == ckNone && (column == 1 || naturals >= 4);
    // With two canastas needed and one made, completing this one gives 2 >= 2, so emptying the
    // hand is allowed.
    return !(completes && melds + 1 >= noc);
}

int NaturalsToMeld(TVelEngine& e, int rank, bool pairGetsWild)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    const int before = e.ColumnCounts(e.OpponentTable)[rank];
    // A new pair (column plus hand exactly 2) counts its wild card only when one is held.
    const int wild = pairGetsWild && before + h[rank] == 2 && h[0] + h[1] > 0 ? 1 : 0;
    const int cards = before + h[rank] + wild;
    if (h[rank] + wild < e.OpponentHand.Count ||
        !EmptyHandFallsShort(e, rank, cards, RankCounts(e.OpponentTable)[rank] + h[rank]))
        return h[rank];
    // Holding back one card: with 2 on the table and 2 in hand, 3 remain, so 1 is melded; with
    // none on the table and 3 in hand only 2 would remain, so none.
    return before + h[rank] - 1 >= 3 ? h[rank] - 1 : 0;
}

void MeldEveryCardOfRank(TVelEngine& e, int rank, bool fromEnd, int count)
{
    // Every pass searches anew, because melding shifts the remaining hand cards.
    for (int melded = 0; count < 0 || melded < count; ++melded) {
        int index = -1;
        if (fromEnd) {
            for (int i = e.OpponentHand.Count - 1; i >= 0 && index < 0; --i)
                if (e.OpponentHand.Cards[i].Rank == rank)
                    index = i;
        } else {
            index = FirstHandCardOfRank(e, rank);
        }
        if (index < 0)
            return;
        TCard card;
        MeldOpponentCard(e, index, card);
    }
}

void MeldWildcard(TVelEngine& e, int column)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    const int wildRank = h[0] > 0 ? 0 : (h[1] > 0 ? 1 : -1);
    if (wildRank < 0) {
        e.Window().ShowWarning(WildcardNotFoundText);
        return;
    }
    const int before = e.ColumnCounts(e.OpponentTable)[column];
    // A last wild card stays in hand when the column already stands with three or more cards and
    // going out would fall short.
    if (e.OpponentHand.Count == 1 && before >= 3 &&
        EmptyHandFallsShort(e, column, before + 1, RankCounts(e.OpponentTable)[column]))
        return;
    MeldOpponentCardOnColumn(e, FirstHandCardOfRank(e, wildRank), column);
}

void MeldRedThrees(TVelEngine& e)
{
    for (int i = 0; i < e.OpponentHand.Count;) {
        if (!e.OpponentHand.Cards[i].IsRedThree()) {
            ++i;
            continue;
        }
        TCard card;
        MeldOpponentCard(e, i, card);
        e.Window().InvalidateArea(card.X, card.Y, e.Layout.CardWidth, e.Layout.CardHeight);
        e.Window().Delay(e.MoveDelay);
        // The meld shifted the hand, so the scan restarts; the delay shows each three as it is
        // placed.
        i = 0;
    }
}

void MeldTowardCanastas(TVelEngine& e)
{
    for (int r = 13; r > 2; --r) {
        const TRankCounts h = RankCounts(e.OpponentHand);
        const TRankCounts m = e.ColumnCounts(e.OpponentTable);
        const int wilds = h[0] + h[1];
        // Skips ranks that cannot reach seven even with every held wild card, and columns already
        // holding seven.
        while (r > 2 && !(h[r] + m[r] + wilds >= 7 && m[r] < 7))
            --r;
        if (r == 2)
            return;
        const int w = m[r] == 0 ? 0 : e.ColumnWilds(e.OpponentTable, r);
        const int need = std::max(0, 7 - h[r] - m[r]);
        // At most three wild cards per column, counting those already there, and at least one hand
        // card must remain; four tens in hand and one on the table need two wilds.
        if (wilds >= need && need <= 3 - w && h[r] + need < e.OpponentHand.Count) {
            MeldEveryCardOfRank(e, r, false);
            for (int i = 0; i < need; ++i)
                MeldWildcard(e, r);
        }
    }
}

void PlaceLeftoverWilds(TVelEngine& e, const TRankCounts& columns, int count)
{
    const TRankCounts naturals = RankCounts(e.OpponentTable);
    for (int r = 3; r <= 13 && count > 0; ++r) {
        if (columns[r] < 7)
            continue;
        // No more wild cards than naturals, as the player's melds.
        const int room = std::min(count, naturals[r] - e.ColumnWilds(e.OpponentTable, r));
        for (int i = 0; i < room; ++i)
            MeldWildcard(e, r);
        // When a column already has more wilds than naturals, room is negative: nothing is placed
        // and count is unchanged.
        count -= std::max(room, 0);
    }
}

} // namespace PlayerCommon

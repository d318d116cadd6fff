/*
 * Plays the Beginner level's turn. TBeginnerTurn answers the hooks that PlayComputerTurn calls in
 * order: whether to take the discard pile, the melds made with a taken or forced top card, the
 * meld phase, and the discard. Every decision is recomputed from rank counts of the hand, the pile
 * and both tables. These counts are indexed 0 for jokers, 1 for twos, 2 for threes and 3..13 for
 * natural ranks. ShouldTakePile estimates in advance what MeldTopCard, Open and
 * LayWildsTowardCanasta will later lay, so the two must change together.
 */
#include "players/beginner.h"

#include <algorithm>

#include "players/player_common.h"

namespace Beginner {

using namespace PlayerCommon;

namespace {

// The hooks PlayComputerTurn calls during the turn; each one forwards to the Beginner routines
// below or combines them.
struct TBeginnerTurn : TTurnPlayer {
    bool ShouldTakePile(TVelEngine& e, TTurnContext& ctx) override { return Beginner::ShouldTakePile(e, ctx); }
    void MeldTopCard(TVelEngine& e, TTurnContext& ctx, const TCard& top) override
    {
        // Captured before melding, because MeldAllOfRank and Open raise the meld points, and
        // afterwards zero no longer tells whether this take was the opening.
        const bool opening = e.OpponentMeldPoints == 0;
        MeldAllOfRank(e, top.Rank);
        Open(e, ctx);
        // An opening still short of the required points gets the wild cards that ShouldTakePile
        // counted toward a canasta of the top card's rank.
        if (opening && e.OpponentMeldPoints < ctx.RequiredOpening)
            LayWildsTowardCanasta(e, top.Rank);
    }
    void MeldForcedTopCard(TVelEngine& e, TTurnContext&, const TCard& top) override { MeldAllOfRank(e, top.Rank); }
    void MeldPhase(TVelEngine& e, TTurnContext& ctx) override
    {
        MeldRedThrees(e);
        int pairs = 0;
        if (e.OpponentMeldPoints == 0 && MayOpen(e, ctx, pairs))
            Open(e, ctx);
        if (e.OpponentMeldPoints > 0)
            MeldTowardCanastas(e);
        // Only once the canastas Noc asks for are down does the player lay its remaining naturals
        // and try to go out.
        if (e.OpponentMelds.Count >= Noc(e)) {
            MeldNaturals(e);
            GoOut(e);
        }
    }
    TDiscardChoice ChooseDiscard(TVelEngine& e, TTurnContext&) override { return Beginner::ChooseDiscard(e); }
};

} // namespace

void PlayTurn(TVelEngine& e)
{
    TBeginnerTurn turn;
    PlayComputerTurn(e, turn);
}

bool ShouldTakePile(TVelEngine& e, TTurnContext& ctx)
{
    if (!MayTakeWholePile(e, ctx))
        return false;
    const TCard top = e.DiscardPile.Top();

    // Counted as if the top card were already in the hand, so h[tr] includes it.
    TRankCounts h = RankCounts(e.OpponentHand);
    ++h[top.Rank];
    const TRankCounts m = e.ColumnCounts(e.OpponentTable);
    const TRankCounts d = RankCounts(e.DiscardPile);
    const int tr = top.Rank;
    const int jokers = h[0];
    const int twos = h[1];

    // With enough canastas no opening is needed: take for three of the rank in hand, or for an own
    // meld of three or more when the pile holds at least three cards.
    if (e.OpponentMelds.Count >= Noc(e))
        return h[tr] >= 3 || (m[tr] >= 3 && e.DiscardPile.Count >= 3);

    int wildUsed = 0;
    bool openingPossible = true;
    if (e.OpponentMeldPoints == 0) {
        // Only what the opening lays counts: the top card's rank (a pair of it
        // with a wild card), then ranks held three times or more, then pairs
        // with one wild card each from aces down.
        int j = jokers;
        int t = twos;
        // Spends jokers first, worth 50, then twos, worth 20, and counts each one in wildUsed for
        // the canasta check at the end.
        auto wild = [&]() {
            ++wildUsed;
            if (j > 0) {
                --j;
                return 50;
            }
            --t;
            return 20;
        };
        int pts = Pts(tr) * h[tr];
        int laid = h[tr];  // cards the opening takes from the hand
        // Fewer than two of the rank counting the top card, or a pair with no wild card, cannot
        // meld the top card; -1000 drives the total far below zero.
        if (h[tr] < 2 || (h[tr] == 2 && j + t == 0))
            pts = -1000;  // the top card cannot be laid
        else if (h[tr] == 2) {
            pts += wild();
            ++laid;
        }
        for (int r = 3; r <= 13 && pts < ctx.RequiredOpening; ++r) {
            if (r != tr && h[r] >= 3) {
                pts += Pts(r) * h[r];
                laid += h[r];
            }
        }
        for (int r = 13; r >= 3 && pts < ctx.RequiredOpening && j + t > 0; --r) {
            if (r != tr && h[r] == 2) {
                pts += 2 * Pts(r) + wild();
                laid += 3;
            }
        }
        // Wild cards of the hand go onto the top card's rank before the rest of
        // the pile joins, toward the canasta that the rest's naturals complete
        // (LayWildsTowardCanasta); the rest itself never counts.
        const int rest = d[tr] - 1;
        const int paired = h[tr] == 2 ? 1 : 0;  // the pair's wild card
        // Example: three of the rank in hand counting the top card and two more below it in the
        // pile give missing = 7 - 3 - 2 - 0 = 2 wild cards.
        const int missing = std::max(0, 7 - h[tr] - rest - paired);
        // Wild cards are added only to an opening that is still short and not ruled out, on at
        // least four naturals, and never beyond the naturals laid from the hand, matching the
        // limits LayWildsTowardCanasta checks.
        if (pts >= 0 && pts < ctx.RequiredOpening && h[tr] + rest >= 4 && missing > 0 && j + t >= missing &&
            h[tr] >= paired + missing) {
            for (int i = 0; i < missing; ++i)
                pts += wild();
            laid += missing;
        }
        // The rest of the pile joins the hand once the opening lies, red threes
        // excepted; the opening cannot count on it.
        int handAfterTake = e.OpponentHand.Count;
        for (int i = 0; i < e.DiscardPile.Count; ++i)
            if (!e.DiscardPile.Cards[i].IsRedThree())
                ++handAfterTake;
        // A card stays in the hand: the meld that would take the last one is held back.
        openingPossible = pts >= ctx.RequiredOpening && laid < handAfterTake;
    }

    // The top card lies in the pile and, for the decision, in the hand: count it once.
    auto n = [&](int r) { return h[r] + d[r] + m[r] - (r == tr ? 1 : 0); };
    int target = 0;
    // The highest rank that has four naturals across hand, pile and own table, and that the wild
    // cards could lift to seven, becomes the canasta target.
    for (int r = 13; r >= 3 && target == 0; --r)
        if (n(r) >= 4 && n(r) + jokers + twos >= 7)
            target = r;
    bool reach = target != 0;
    // Without three of the target in hand, the wild cards the opening spends no longer help: n =
    // 5, two wilds with one used gives 5 - 1 + 2 = 6, too few.
    if (reach && h[target] < 3)
        reach = n(target) - wildUsed + jokers + twos >= 7;
    return openingPossible && reach;
}

bool MayOpen(TVelEngine& e, const TTurnContext& ctx, int& pairs)
{
    const TOpeningPlan plan = PlanOpening(e, ctx.RequiredOpening);
    pairs = plan.Pairs;
    // The hand must hold more cards than the plan lays, so at least one card stays.
    return plan.Pts >= ctx.RequiredOpening && e.OpponentHand.Count > plan.Cards;
}

void Open(TVelEngine& e, const TTurnContext& ctx)
{
    int pairs = 0;
    // The result is ignored because callers decide to open; this call only recomputes the pair
    // count for MeldOpeningPairs.
    MayOpen(e, ctx, pairs);
    MeldOpeningPairs(e, pairs, MeldAllOfRank);
    MeldOpeningNaturals(e, ctx, MeldAllOfRank);
}

void MeldAllOfRank(TVelEngine& e, int rank)
{
    MeldEveryCardOfRank(e, rank, false, NaturalsToMeld(e, rank, true));
    // A column left at two cards gets one wild card so that it reaches three.
    if (e.ColumnCounts(e.OpponentTable)[rank] == 2)
        MeldWildcard(e, rank);
}

void LayWildsTowardCanasta(TVelEngine& e, int rank)
{
    const int cards = e.ColumnCounts(e.OpponentTable)[rank];
    const int naturals = RankCounts(e.OpponentTable)[rank];
    const int rest = RankCounts(e.DiscardPile)[rank];
    // The rank's cards still in the pile count toward seven because they join later; a column of 3
    // cards with 2 more in the pile leaves 2 to lay.
    const int missing = std::max(0, 7 - cards - rest);
    const TRankCounts h = RankCounts(e.OpponentHand);
    // Nothing is laid without a column, with fewer than four naturals on table and pile together,
    // with nothing missing, with too few wild cards in hand, or when wild cards would outnumber
    // the column's naturals.
    if (cards == 0 || naturals + rest < 4 || missing == 0 || h[0] + h[1] < missing ||
        cards - naturals + missing > naturals)
        return;
    for (int i = 0; i < missing; ++i)
        MeldWildcard(e, rank);
}

void MeldNaturals(TVelEngine& e)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts m = e.ColumnCounts(e.OpponentTable);
    // budget counts the hand cards not yet given to a meld; when a rank would use the last of
    // them, one card is held back.
    int budget = e.OpponentHand.Count;
    for (int r = 13; r >= 3; --r) {
        const bool candidate = h[r] >= 3 || (m[r] > 0 && h[r] > 0);
        if (!candidate || h[r] > budget)
            continue;
        budget -= h[r];
        const int k = budget == 0 ? h[r] - 1 : h[r];
        // One card extends an existing column; a new meld needs three naturals. Example: four
        // nines and no column leave budget 0, so three are melded and one kept.
        const int min = m[r] > 0 ? 1 : 3;
        if (k >= min)
            MeldEveryCardOfRank(e, r, false, k);
    }
}

void GoOut(TVelEngine& e)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    int pairs = 0;
    for (int r = 3; r <= 13; ++r)
        if (h[r] == 2)
            ++pairs;
    // Each pair takes one wild card to become a meld; spare is the wild cards left after that, and
    // rest is the cards that are neither wild nor in a pair.
    const int spare = h[0] + h[1] - pairs;
    const int rest = e.OpponentHand.Count - 3 * pairs - spare;
    // Going out needs a wild card for every pair and at most one other card, which becomes the
    // discard.
    if (spare < 0 || rest >= 2)
        return;

    for (int r = 13; r >= 3; --r)
        if (h[r] == 2)
            MeldAllOfRank(e, r);

    // Room for wild cards in a meld: as many as it has natural cards, less
    // the wild cards it holds already.
    const TRankCounts columns = e.ColumnCounts(e.OpponentTable);
    const TRankCounts naturals = RankCounts(e.OpponentTable);
    TRankCounts slack{};
    for (int r = 3; r <= 13; ++r)
        slack[r] = columns[r] >= 7 ? 0 : std::max(0, 2 * naturals[r] - columns[r]);

    // With rest 0 one wild card is held back to discard. Example: two sevens, two jokers and a
    // four give spare 1 and rest 1, so the sevens take a joker, the other joker is laid, and the
    // four is discarded.
    const int total = spare - 1 + rest;
    int placed = 0;
    for (int r = 3; r <= 13 && placed < total; ++r) {
        const int k = std::min(slack[r], total - placed);
        for (int i = 0; i < k; ++i)
            MeldWildcard(e, r);
        if (k > 0)
            placed += k;
    }
    // Wild cards that found no room under the one-wild-per-natural limit go to PlaceLeftoverWilds,
    // along with the column counts taken before this loop.
    PlaceLeftoverWilds(e, columns, total - placed);
}

bool ShouldFreeze(TVelEngine& e)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts p = e.ColumnCounts(e.PlayerTable);
    bool rank = false;
    for (int r = 3; r <= 13; ++r)
        if (h[r] > 0 && (p[r] == 5 || p[r] == 6))
            rank = true;
    // Freezing needs a wild card in hand to discard and a pile that is not already frozen for the
    // mover.
    return rank && h[0] + h[1] > 0 && !e.IsPileFrozenForMover();
}

int FindDiscardRank(const TRankCounts& hand, const TRankCounts& playerColumns, int n, int m)
{
    for (int r = 3; r <= 13; ++r)
        if (hand[r] == n && playerColumns[r] <= m)
            return r;
    return NoRank;
}

int FindCanastaDiscardRank(const TRankCounts& hand, const TRankCounts& playerColumns, int n)
{
    for (int r = 3; r <= 13; ++r)
        if (hand[r] == n && playerColumns[r] >= 7)
            return r;
    return NoRank;
}

TDiscardChoice ChooseDiscard(TVelEngine& e)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts p = e.ColumnCounts(e.PlayerTable);
    int rank = NoRank;
    const int threes = h[2];
    const int wilds = h[0] + h[1];
    // When freezing, or when only wild cards and threes are left, the discard is a three (index 2)
    // first, then a two, then a joker.
    if (ShouldFreeze(e) || wilds + threes == e.OpponentHand.Count) {
        for (int r : {2, 1, 0})
            if (rank == NoRank && h[r] > 0)
                rank = r;
    } else {
        // Fewest held copies first; within each count, ranks whose player column holds at most 2
        // cards, then up to 5, come before ranks the player has a canasta of. A rank whose player
        // column holds exactly six is never picked here.
        for (int n = 1; n <= 9 && rank == NoRank; ++n) {
            for (int m = 2; m <= 5 && rank == NoRank; ++m)
                rank = FindDiscardRank(h, p, n, m);
            if (rank == NoRank)
                rank = FindCanastaDiscardRank(h, p, n);
        }
        // A three replaces the choice when nothing was found, when the choice would break up two
        // or more of a rank, or when only one card besides the threes is left.
        if (threes > 0 &&
            (rank == NoRank || h[rank] >= 2 || e.OpponentHand.Count - threes == 1))
            rank = 2;
    }
    // The last fallback is the first card in hand; HandDiscardOfRank also falls back to index 0.
    if (rank == NoRank && e.OpponentHand.Count > 0)
        rank = e.OpponentHand.Cards[0].Rank;
    return HandDiscardOfRank(e, rank);
}

} // namespace Beginner

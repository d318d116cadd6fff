/*
 * Plays the advanced computer opponent's turn: PlayTurn hands a TAdvancedTurn to the shared turn
 * driver, which calls back for the pile decision, the top card's meld, the meld phase and the
 * discard. Each decision reads rank counts of the opponent's hand and columns, the player's table
 * and the discard pile. Several are drawn at random against bars that drop as the pile or the
 * player's hand grows.
 */
#include "players/advanced.h"

#include <algorithm>

#include "players/player_common.h"

namespace Advanced {

using namespace PlayerCommon;

namespace {

struct TAdvancedTurn : TTurnPlayer {
    bool ShouldTakePile(TVelEngine& e, TTurnContext& ctx) override { return Advanced::ShouldTakePile(e, ctx); }
    void MeldTopCard(TVelEngine& e, TTurnContext& ctx, const TCard& top) override
    {
        // MayOpenWithCanasta reports the lowest qualifying rank, so a canasta is melded at once
        // only when that rank is the top card's; otherwise the top card's rank is melded and Open
        // lays the rest.
        int rank = 0;
        if (e.OpponentMeldPoints == 0 && MayOpenWithCanasta(e, ctx, rank) && rank == top.Rank)
            MeldCanastaNow(e, rank);
        else
            MeldAllOfRank(e, top.Rank);
        Open(e, ctx);
    }
    void MeldForcedTopCard(TVelEngine& e, TTurnContext&, const TCard& top) override { MeldAllOfRank(e, top.Rank); }
    void MeldPhase(TVelEngine& e, TTurnContext& ctx) override { Advanced::MeldPhase(e, ctx); }
    TDiscardChoice ChooseDiscard(TVelEngine& e, TTurnContext&) override { return Advanced::ChooseDiscard(e); }
};

// The top card joins the hand for the length of a decision only.
struct TTrialCard {
    TVelEngine& E;
    explicit TTrialCard(TVelEngine& e, const TCard& card) : E(e) { PilePush(e.OpponentHand, card); }
    ~TTrialCard() { --E.OpponentHand.Count; }
    TTrialCard(const TTrialCard&) = delete;
    TTrialCard& operator=(const TTrialCard&) = delete;
};

} // namespace

void PlayTurn(TVelEngine& e)
{
    TAdvancedTurn turn;
    PlayComputerTurn(e, turn);
}

namespace {

// The decision on the counts, the top card in the hand.
bool WantsPile(TVelEngine& e, TTurnContext& ctx, const TCard& top)
{
    TTrialCard trial(e, top);
    int pairs = 0;
    const bool openingPossible = e.OpponentMeldPoints > 0 || MayOpen(e, ctx, pairs);
    // A side that has not opened spends one wild card per pair of its opening plan, so those wild
    // cards cannot also go to a canasta.
    const int wildUsed = e.OpponentMeldPoints > 0 ? 0 : pairs;
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts m = e.ColumnCounts(e.OpponentTable);
    const TRankCounts d = RankCounts(e.DiscardPile);
    const int tr = top.Rank;
    const int wilds = h[0] + h[1];
    const double size = e.DiscardPile.Count;
    // The top card counts twice, once in the hand through the trial and once on the pile, so one
    // copy comes off its rank's total.
    auto n = [&](int r) { return h[r] + d[r] + m[r] - (r == tr ? 1 : 0); };

    if (e.OpponentMelds.Count < Noc(e) && e.Rules.CanastaRequired) {
        int target = 0;
        // The target is the highest rank with four or more known cards that the wild cards could
        // bring to seven; with fewer than three in hand, the opening's wild cards are taken out
        // first.
        for (int r = 13; r >= 3 && target == 0; --r)
            if (n(r) >= 4 && n(r) + wilds >= 7)
                target = r;
        bool reach = target != 0;
        if (reach && h[target] < 3)
            reach = n(target) - wildUsed + wilds >= 7;
        if (!openingPossible)
            return false;
        if (reach)
            return true;
        // With no canasta in reach, the take is left to chance, and it is likelier on a big pile:
        // the draw must exceed 1 with 5 cards and 0.25 with 10.
        return e.Rng().RandomReal() > 25.0 / (size * size);
    }

    const double x = e.Rng().RandomReal();
    const bool usable = openingPossible && (h[tr] >= 3 || m[tr] >= 3);
    if (n(tr) >= 4 && n(tr) + wilds >= 7)
        return usable;
    if (x > 16.0 / (size * size))
        return usable;
    // A small pile that loses the draw (with 8 cards the bar is 0.25) is taken only with three of
    // the top card's rank in hand.
    return openingPossible && h[tr] >= 3;
}

} // namespace

bool ShouldTakePile(TVelEngine& e, TTurnContext& ctx)
{
    if (!MayTakeWholePile(e, ctx))
        return false;
    const TCard top = e.DiscardPile.Top();
    // The opening counts a wild card for a pair that the top card's own meld
    // may spend first: the take must open as the player's would have to.
    TAdvancedTurn turn;
    return WantsPile(e, ctx, top) && TakeOpens(e, turn, ctx);
}

bool MayOpen(TVelEngine& e, const TTurnContext& ctx, int& pairs)
{
    const TOpeningPlan plan = PlanOpening(e, ctx.RequiredOpening);
    pairs = plan.Pairs;
    bool wildsFit = true;
    // Minimums below 90 allow no wild-card pairs, minimums below 120 allow one, and higher ones
    // allow any number.
    if (ctx.RequiredOpening < 90)
        wildsFit = plan.Pairs == 0;
    else if (ctx.RequiredOpening < 120)
        wildsFit = plan.Pairs <= 1;
    // At least seven cards must stay in hand: with 15 cards, a plan of 8 passes and a plan of 9
    // fails.
    return e.OpponentHand.Count - 6 > plan.Cards && plan.Pts >= ctx.RequiredOpening && wildsFit;
}

bool MayOpenWithCanasta(TVelEngine& e, const TTurnContext& ctx, int& rank)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    bool found = false;
    for (int r = 13; r >= 3; --r) {
        if (h[r] < 4 || h[r] + h[0] + h[1] < 7)
            continue;
        int pts = Pts(r) * h[r];
        int jokers = h[0];
        // Each card missing up to seven counts 50 while h[0] lasts and 20 after that: five
        // naturals and one h[0] give Pts(r)*5 + 50 + 20.
        for (int k = h[r]; k < 7; ++k) {
            if (jokers > 0) {
                pts += 50;
                --jokers;
            } else {
                pts += 20;
            }
        }
        if (pts >= ctx.RequiredOpening) {
            found = true;
            rank = r;
        }
    }
    return found;
}

void MeldCanastaNow(TVelEngine& e, int rank)
{
    MeldAllOfRank(e, rank);
    // MeldAllOfRank may already have added one wild card; a column at seven or more gives a
    // negative count, and then nothing is added.
    const int missing = 7 - e.ColumnCounts(e.OpponentTable)[rank];
    for (int i = 0; i < missing; ++i)
        MeldWildcard(e, rank);
}

void Open(TVelEngine& e, const TTurnContext& ctx)
{
    int pairs = 0;
    MayOpen(e, ctx, pairs);
    MeldOpeningPairs(e, pairs, MeldAllOfRank);
    MeldOpeningNaturals(e, ctx, MeldAllOfRank);
}

void MeldAllOfRank(TVelEngine& e, int rank)
{
    MeldEveryCardOfRank(e, rank, true, NaturalsToMeld(e, rank, rank > 2));
    if (rank > 2 && e.ColumnCounts(e.OpponentTable)[rank] == 2)
        MeldWildcard(e, rank);
}

void FindCardOfRank(TVelEngine& e, int rank, TCard& card, int& index)
{
    index = FirstHandCardOfRank(e, rank);
    if (index >= 0)
        card = e.OpponentHand.Cards[index];
}

bool PileHasMoreThan5(TVelEngine& e)
{
    return e.DiscardPile.Count > 5;
}

void MeldNaturals(TVelEngine& e)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts m = e.ColumnCounts(e.OpponentTable);
    int budget = e.OpponentMelds.Count >= Noc(e) ? e.OpponentHand.Count : e.OpponentHand.Count - 6;
    for (int r = 13; r >= 3; --r) {
        const bool candidate = h[r] >= 3 || (m[r] > 0 && h[r] > 0);
        // A rank that no longer fits the budget is skipped without ending the loop, so a lower
        // rank may still be melded; the counts are taken once, before any meld.
        if (!candidate || h[r] > budget)
            continue;
        budget -= h[r];
        MeldEveryCardOfRank(e, r, false);
    }
}

void GoOut(TVelEngine& e)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    int blackThrees = 0;
    for (int i = 0; i < e.OpponentHand.Count; ++i)
        if (e.OpponentHand.Cards[i].IsBlackThree())
            ++blackThrees;
    int pairs = 0;
    for (int r = 3; r <= 13; ++r)
        if (h[r] == 2)
            ++pairs;
    // Each pair takes one wild card, and the rest of the wild cards are spare.
    const int spare = h[0] + h[1] - pairs;
    int rest = e.OpponentHand.Count - 3 * pairs - spare;
    if (blackThrees >= 3)
        rest -= blackThrees;
    // At most one card may be left over: 9 cards made of two pairs, three wild cards and two
    // others give spare 1 and rest 2, so nothing is melded.
    if (spare < 0 || rest >= 2)
        return;

    for (int r = 13; r >= 3; --r)
        if (h[r] == 2)
            MeldAllOfRank(e, r);

    const TRankCounts columns = e.ColumnCounts(e.OpponentTable);
    const TRankCounts naturals = RankCounts(e.OpponentTable);
    TRankCounts slack{};
    for (int r = 3; r <= 13; ++r)
        slack[r] = columns[r] >= 7 ? 0 : 2 * naturals[r] - columns[r];

    int placed = 0;
    for (int r = 3; r <= 13 && placed != spare; ++r) {
        const int k = std::min(slack[r], spare - placed);
        if (k <= 0)
            continue;
        for (int i = 0; i < k; ++i)
            MeldWildcard(e, r);
        placed += k;
    }
    // Wild cards that found no room are placed using the column counts from before this placement.
    PlaceLeftoverWilds(e, columns, spare - placed);
    // The black threes last: a wild card that found no room keeps them in the hand.
    MeldBlackThreesToGoOut(e);
}

void MeldPhase(TVelEngine& e, TTurnContext& ctx)
{
    MeldRedThrees(e);
    int pairs = 0;
    if (e.OpponentMeldPoints == 0 && MayOpen(e, ctx, pairs))
        Open(e, ctx);
    if (e.OpponentMeldPoints > 0)
        MeldTowardCanastas(e);

    const int noc = Noc(e);
    if (e.OpponentMelds.Count >= noc) {
        const double x = e.Rng().RandomReal();
        const double n = e.PlayerHand.Count;
        // Going out is tried when the player holds over 30 cards in hand and on the table, when a
        // draw falls below a bar that rises as the player's hand shrinks (1.6 with 3 cards, about
        // 0.25 with 8), or when two cards remain here.
        if (e.PlayerTable.Count + e.PlayerHand.Count > 30 || x < 16.0 / (n * n + 1) || e.OpponentHand.Count == 2) {
            MeldNaturals(e);
            GoOut(e);
        }
    } else if (!e.Rules.CanastaRequired) {
        if (e.PlayerMelds.Count >= noc && e.OpponentMeldPoints > 0 && e.PlayerHand.Count < 7)
            MeldNaturals(e);
    }
}

TDiscardChoice ChooseDiscard(TVelEngine& e)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts p = e.ColumnCounts(e.PlayerTable);
    const int count = e.OpponentHand.Count;
    if (count == 1)
        return HandDiscardOfRank(e, e.OpponentHand.Cards[0].Rank);

    const int wilds = h[0] + h[1];
    const int wildRank = h[1] > 0 ? 1 : 0;
    const bool frozen = e.IsPileFrozenForMover();
    // Many wild cards in a small hand are thrown while the pile is frozen for the mover or the
    // canastas are still short.
    if (wilds > 2 && wilds >= count - 4 && (frozen || e.OpponentMelds.Count < Noc(e)))
        return HandDiscardOfRank(e, wildRank);

    // A rank the player cannot use: few cards of it on the player's table, or
    // a closed canasta while cards may not be added to one.
    auto unusable = [&](int r, int level) { return p[r] <= level || (p[r] >= 7 && !e.Rules.AddToCanasta); };

    if (PileHasMoreThan5(e)) {
        if (h[2] > 0)
            return HandDiscardOfRank(e, 2);
        for (int r = 3; r <= 13; ++r)
            if ((h[r] == 1 || h[r] == 4 || h[r] == 5) && unusable(r, 2))
                return HandDiscardOfRank(e, r);
        for (int level = 0; level <= 15; ++level) {
            int best = -1;
            for (int r = 3; r <= 13; ++r)
                if (h[r] > 0 && unusable(r, level) && (best < 0 || h[r] < h[best]))
                    best = r;
            if (best < 0)
                continue;
            // When the chosen rank already has two on the player's table and the pile is not
            // frozen, a wild card goes instead, as long as the player holds fewer than ten cards.
            if (wilds > 0 && e.PlayerHand.Count < 10 && p[best] >= 2 && !frozen)
                return HandDiscardOfRank(e, wildRank);
            return HandDiscardOfRank(e, best);
        }
        return HandDiscardOfRank(e, e.OpponentHand.Cards[0].Rank);
    }

    const TRankCounts m = e.ColumnCounts(e.OpponentTable);
    for (int level = 1; level <= 15; ++level) {
        const bool up = e.Rng().RandomReal() < 0.8;
        for (int i = 0; i <= 10; ++i) {
            const int r = up ? 3 + i : 13 - i;
            // Level is the rank's count in hand plus on its own table, so the thinnest ranks are
            // discarded first, and a new scan direction is drawn at each level.
            if (h[r] == 0 || h[r] + m[r] != level)
                continue;
            if (h[r] >= 2 && h[2] > 0)
                return HandDiscardOfRank(e, 2);
            if (p[r] == 6)
                continue;
            return HandDiscardOfRank(e, r);
        }
    }
    if (h[2] > 0)
        return HandDiscardOfRank(e, 2);
    return HandDiscardOfRank(e, e.OpponentHand.Cards[0].Rank);
}

} // namespace Advanced

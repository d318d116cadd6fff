// The Expert's read-only estimates of the position and of its hand.
#include "players/expert.h"
#include "players/expert_internal.h"

namespace Expert {

using namespace Detail;

namespace {

// Running totals of one opening evaluation.
struct TOpeningTotals {
    // Points of the plan so far, starting from the points already melded.
    std::int32_t Pts = 0;
    std::int32_t Naturals = 0;
    std::int32_t Wilds = 0;
    // Jokers and twos of the hand that the plan has not spent.
    std::int32_t j = 0;
    std::int32_t t = 0;

    // A joker adds 50 while one is left; otherwise a two adds 20. Callers check j + t > 0 first.
    void TakeWild()
    {
        if (j > 0) {
            --j;
            Pts += 50;
        } else {
            --t;
            Pts += 20;
        }
        ++Wilds;
    }
};

// Wild cards onto the ranks held three or more times, at most three each,
// until the minimum req is reached.
void AddWildsToOpening(const TRankCounts& h, int req, TOpeningTotals& s)
{
    for (int r = 13; r >= 3 && s.Pts < req && s.j + s.t > 0; --r) {
        if (h[r] < 3)
            continue;
        for (int added = 0; added < 3 && s.j + s.t > 0 && s.Pts < req; ++added)
            s.TakeWild();
    }
}

// How many wild cards beyond those in the discard pile a one-canasta opening may use.
int WildAllowance(int req, int d)
{
    // A minimum of 50 allows one wild card beyond the pile's from 15 pile cards. A minimum of 100
    // allows one above 6 pile cards. A minimum of 120 or more allows one from 6 and two above 10.
    if (req < 90)
        return d >= 15 ? 1 : 0;
    if (req < 120)
        return d > 6 ? 1 : 0;
    if (d > 10)
        return 2;
    return d >= 6 ? 1 : 0;
}

} // namespace

// Finds the leftmost card of the rank. With none, index is -1 and card is untouched.
void TPlayer::FindCardOfRank(TVelEngine& e, std::uint8_t rank, TCard& card, std::int32_t& index)
{
    index = -1;
    for (int i = 0; i < e.OpponentHand.Count; ++i) {
        if (e.OpponentHand.Cards[i].Rank == rank) {
            index = i;
            card = e.OpponentHand.Cards[i];
            return;
        }
    }
}

// Weighs two plans on the hand's rank counts without moving a card. It records the chosen plan in
// OpeningMethod and returns that plan's wild cards in wildsUsed.
bool TPlayer::EvaluateOpening(TVelEngine& e, std::int32_t& wildsUsed, const TOpeningTake& take)
{
    const std::uint8_t topRank = take.TopRank;
    const bool takingPile = take.TakingPile;
    CheckRank(topRank);
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts p = RankCounts(e.DiscardPile);
    const int req = RequiredOpening;
    const int noc = Noc(e);

    TOpeningTotals s;
    s.Pts = e.OpponentMeldPoints;
    s.j = h[0];
    s.t = h[1];

    // The top rank counts in full, and a pair of it (top card included) takes a wild card to make
    // three.
    if (topRank > 0) {
        s.Pts += Points(topRank) * h[topRank];
        s.Naturals += h[topRank];
        if (h[topRank] == 2 && s.j + s.t > 0)
            s.TakeWild();
    }
    // Ranks held three times or more are added from the lowest up until the minimum is met.
    for (int r = 3; r <= 13 && s.Pts < req; ++r) {
        if (h[r] >= 3 && r != topRank) {
            s.Pts += Points(r) * h[r];
            s.Naturals += h[r];
        }
    }
    const std::int32_t basePts = s.Pts;
    const std::int32_t baseWilds = s.Wilds;
    const std::int32_t baseJ = s.j;
    const std::int32_t baseT = s.t;

    AddWildsToOpening(h, req, s);
    const std::int32_t pts1 = s.Pts;
    const std::int32_t wilds1 = s.Wilds;

    // The second plan pairs naturals with a wild card. A wild card that the
    // top card's pair took stays spent: no card counts twice.
    s.Pts = basePts;
    s.Wilds = baseWilds;
    s.j = baseJ;
    s.t = baseT;
    for (int r = 13; r >= 3 && s.Pts < req && s.j + s.t > 0; --r) {
        if (h[r] == 2 && r != topRank) {
            s.Pts += 2 * Points(r);
            s.Naturals += 2;
            s.TakeWild();
        }
    }
    AddWildsToOpening(h, req, s);
    const std::int32_t pts2 = s.Pts;
    const std::int32_t wilds2 = s.Wilds;

    const bool ok1 = pts1 >= req;
    const bool ok2 = pts2 >= req;
    std::int32_t points = 0;
    // Plan 1 is kept when it reaches the minimum with no more wild cards than plan 2.
    if (ok1 && (!ok2 || wilds1 <= wilds2)) {
        OpeningMethod = TOpeningMethod::Naturals;
        points = pts1;
    } else if (ok2) {
        OpeningMethod = TOpeningMethod::Pairs;
        points = pts2;
    } else {
        // Neither plan reaches the minimum: the pair plan's points are weighed,
        // so an opening a few points short can still count when not taking.
        OpeningMethod = TOpeningMethod::Short;
        points = pts2;
    }
    wildsUsed = OpeningMethod == TOpeningMethod::Naturals ? wilds1 : wilds2;

    // A take must leave cards. A hand of 10 and a pile of 8 with two canastas needed give 10 + 8 -
    // 9 - 6 = 3, which must cover the naturals and wild cards counted. With one canasta needed, a
    // pile that completes one passes anyway.
    const bool budgetOk = !takingPile ||
                          e.OpponentHand.Count + e.DiscardPile.Count - 9 - 3 * noc >= s.Naturals + wildsUsed ||
                          (noc == 1 && take.PileBringsCanasta);
    // Without a take, an opening five points short still passes: a minimum of 50 accepts 45.
    const bool pointsOk = points >= (takingPile ? req : req - 5);

    const int d = e.DiscardPile.Count;
    // Wild cards beyond the pile's jokers and twos are limited only with one canasta needed and
    // under 20 pile cards.
    const int spare = wildsUsed - p[0] - p[1];
    const bool wildsOk = noc == 2 || spare <= WildAllowance(req, d) || d >= 20;

    return budgetOk && pointsOk && wildsOk;
}

// Removes the leftmost card of the rank by shifting the later cards left, then weighs the opening
// without a take. The hand and OpeningMethod are restored afterward.
bool TPlayer::StillCanOpenWithout(TVelEngine& e, std::uint8_t rank)
{
    if (e.OpponentMeldPoints > 0)
        return true;
    TCard card;
    std::int32_t index = -1;
    FindCardOfRank(e, rank, card, index);
    if (index < 0)
        return false;

    // Trial on a copy: the hand and the opening plan are put back.
    const TPile hand = e.OpponentHand;
    const TOpeningMethod method = OpeningMethod;
    TPile& h = e.OpponentHand;
    for (int i = index; i + 1 < h.Count; ++i)
        h.Cards[static_cast<std::size_t>(i)] = h.Cards[static_cast<std::size_t>(i + 1)];
    --h.Count;
    std::int32_t wilds = 0;
    const bool result = EvaluateOpening(e, wilds);
    e.OpponentHand = hand;
    OpeningMethod = method;
    return result;
}

// A rank with a total of two needs a wild card and removes three cards; a rank with three or more
// removes its hand cards. Spare wild cards go too, and black threes count only three or more at
// once. Example: 7 7 K K K, a joker, a two and a 5 give 8 - 3 - 3 - 1 = 1, so the answer is true.
// Each missing wild card adds two to leftover.
bool TPlayer::MayGoOut(TVelEngine& e, std::int32_t& leftover)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts c = e.ColumnCounts(e.OpponentTable);
    const int b = BlackThreesInHand(e);
    int pairs = 0;
    int meldable = 0;
    for (int r = 13; r >= 3; --r) {
        if (h[r] + c[r] == 2)
            ++pairs;
        else if (h[r] + c[r] >= 3)
            meldable += h[r];
    }
    const int wildsLeft = h[0] + h[1] - pairs;
    leftover = e.OpponentHand.Count - 3 * pairs - meldable - wildsLeft;
    if (b >= 3)
        leftover -= b;
    const bool result = wildsLeft >= 0 && (leftover == 0 || leftover == 1);
    if (wildsLeft < 0)
        leftover -= 2 * wildsLeft;
    return result;
}

// Never freezes with an empty pile or a player far ahead. It also refuses when the player holds
// over 25 cards, counting its cards of ranks 0 to 2 again, or when there is no meld and no
// remembered rank and the opening is out of reach.
bool TPlayer::ShouldFreeze(TVelEngine& e)
{
    if (e.DiscardPile.Count == 0)
        return false;
    const TVisibleCounts seen = e.VisibleCounts();
    const TRankCounts& h = seen.OpponentHand;
    const TRankCounts& c = seen.OpponentColumns;
    const int w = Wilds(e);
    const int noc = Noc(e);
    int pairs = 0;
    int four = 0;
    int three = 0;
    for (int r = 3; r <= 13; ++r) {
        if (h[r] >= 2)
            ++pairs;
        if (h[r] + c[r] >= 4)
            ++four;
        else if (h[r] + c[r] == 3)
            ++three;
    }
    const bool building = (three >= 1 && three + w >= 3) || (four >= 1 && four + w >= 2);
    const int top = e.DiscardPile.Top().Rank;
    const int canastas = e.OpponentMelds.Count;

    if (PlayerFarAhead)
        return false;
    if (e.OpponentMeldPoints == 0 && RememberedDiscardRank == 0) {
        // Only a look ahead: the opening plan of the take decision stays.
        const TOpeningMethod method = OpeningMethod;
        std::int32_t wilds = 0;
        const bool canOpen = EvaluateOpening(e, wilds);
        OpeningMethod = method;
        if (!canOpen)
            return false;
    }
    const TRankCounts ph = RankCounts(e.PlayerHand);
    if (e.PlayerHand.Count + e.PlayerTable.Count + ph[0] + ph[1] + ph[2] > 25)
        return false;
    if (noc == 2 && pairs >= 5)
        return true;
    if (!building && canastas == 0)
        return true;
    if (e.DiscardPile.Count >= 20)
        return true;
    if (e.OpponentHand.Count >= 20 && canastas >= noc)
        return true;
    const TRankCounts& k = seen.Known;
    const TRankCounts& pc = seen.PlayerColumns;
    const TRankCounts& p = seen.Discard;
    // The player's known cards and columns of the top rank fall short of seven but reach it with
    // the pile.
    if (k[top] + pc[top] + p[top] >= 7 && k[top] + pc[top] < 7)
        return true;
    return false;
}

} // namespace Expert

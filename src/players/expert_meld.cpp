// The Expert's melds, its going out and its discard.
#include <algorithm>
#include <array>
#include <optional>

#include "players/computer_turn.h"
#include "players/expert.h"
#include "players/expert_internal.h"

namespace Expert {

using namespace Detail;

namespace {

// Lays every hand card of a rank, scanning from the left and starting again after each.
void LayAllOfRank(TVelEngine& e, int rank)
{
    // Unlike MeldAllOfRank it has no count and adds no wild card. The scan restarts at 0 because
    // each meld shifts the hand.
    for (int i = 0; i < e.OpponentHand.Count;) {
        if (e.OpponentHand.Cards[static_cast<std::size_t>(i)].Rank == rank) {
            TCard placed;
            MeldOpponentCard(e, i, placed);
            i = 0;
        } else {
            ++i;
        }
    }
}

int RedThreesOnPlayerTable(const TVelEngine& e)
{
    int n = 0;
    for (int i = 0; i < e.PlayerTable.Count; ++i)
        if (e.PlayerTable.Cards[i].IsRedThree())
            ++n;
    return n;
}

int TablePoints(const TPile& table)
{
    int sum = 0;
    for (int i = 0; i < table.Count; ++i)
        sum += table.Cards[i].Points;
    return sum;
}

// The choice of a discard as it is being made.
class TDiscardChooser {
public:
    TDiscardChooser(TPlayer& expert, TVelEngine& e) : Expert_(expert), E_(e) {}

    TDiscardChoice Choose();

private:
    // Takes the first hand card of the rank; false (nothing chosen) when the hand holds none.
    bool Pick(int rank)
    {
        TCard card;
        std::int32_t index = -1;
        Expert_.FindCardOfRank(E_, static_cast<std::uint8_t>(rank), card, index);
        if (index < 0)
            return false;
        Choice_ = TDiscardChoice{TDiscardSource::Hand, index, card};
        Rank_ = rank;
        return true;
    }
    bool PickWild() { return Pick(Pref_) || Pick(Other_); }
    // Rank_ stays -1 until a Pick succeeds, and LastCheck reads it as the chosen rank.
    bool Chosen() const { return Rank_ >= 0; }
    bool PickRedThreeFromTable();
    bool FreezeChoice();
    bool SafeRankSearch();
    bool GeneralChoice();
    void PickHighestHeld()
    {
        for (int r = 13; r >= 0; --r)
            if (Pick(r))
                return;
    }
    void LastCheck();

    TPlayer& Expert_;
    TVelEngine& E_;
    // The table as counted when the choice begins; no card moves while choosing.
    TVisibleCounts Seen_;
    const TRankCounts& H_ = Seen_.OpponentHand;
    int Pref_ = 1;
    int Other_ = 0;
    bool Frozen_ = false;
    // For each rank, the player's columns (left out while the pile is frozen) plus the player's
    // known cards.
    std::array<int, RankColumns> Exposure_{};
    TDiscardChoice Choice_;
    int Rank_ = -1;
};

// The first five rules return at once. After them, the freeze choice, the wild-card discard, the
// general choice and the fallback may each run, and LastCheck may still change the result.
TDiscardChoice TDiscardChooser::Choose()
{
    TVelEngine& e = E_;
    // The two (rank 1) is tried first when Random(10) returns below 8; otherwise the joker is
    // tried first.
    Pref_ = e.Rng().Random(10) < 8 ? 1 : 0;
    Other_ = 1 - Pref_;
    Seen_ = e.VisibleCounts();
    Frozen_ = e.IsPileFrozenForMover();
    for (int r = 0; r < RankColumns; ++r)
        Exposure_[r] = (Frozen_ ? 0 : Seen_.PlayerColumns[r]) + Seen_.Known[r];
    const int noc = Noc(e);
    const int w = Wilds(e);
    const int canastas = e.OpponentMelds.Count;

    if (Expert_.BlackThreeStops && H_[2] > 0 && Pick(2))
        return Choice_;
    if (e.OpponentHand.Count == 1) {
        Choice_ = TDiscardChoice{TDiscardSource::Hand, 0, e.OpponentHand.Cards[0]};
        return Choice_;
    }
    // More than 2 × noc + 2 wild cards (over 6 with two canastas needed) are thinned while the
    // pile is frozen or the canastas are short.
    if (w > 2 * noc + 2 && (Frozen_ || canastas < noc) && PickWild())
        return Choice_;
    // A red three is taken back from the table only when the computer's columns show rank 2, two
    // canastas are needed, nothing is melded, the hand holds under 14 cards and ThreeBlock is on.
    if (Seen_.OpponentColumns[2] > 0 && noc == 2 && e.OpponentMeldPoints == 0 && e.OpponentHand.Count < 14 &&
        e.Rules.ThreeBlock && PickRedThreeFromTable())
        return Choice_;
    // A rank discarded before is discarded again while it is held and while the opening survives
    // without its card. Otherwise it is forgotten below.
    const int remembered = Expert_.RememberedDiscardRank;
    if (remembered > 0 && H_[remembered] > 0 && Expert_.StillCanOpenWithout(e, Expert_.RememberedDiscardRank) &&
        Pick(remembered))
        return Choice_;
    Expert_.RememberedDiscardRank = 0;

    if (Expert_.ShouldFreeze(e))
        FreezeChoice();
    // A wild card goes when the player's hand, less its known cards of ranks 0 to 2, is down to 7
    // with 20 table cards. This is tried even after a freeze choice, and a wild card found here
    // replaces that choice.
    if ((w >= 4 || (w > 0 && canastas >= noc)) &&
        e.PlayerHand.Count - Seen_.Known[0] - Seen_.Known[1] - Seen_.Known[2] <= 7 &&
        e.PlayerTable.Count >= 20 && !Frozen_ && !Expert_.BlackThreeStops)
        PickWild();
    if (!Chosen())
        GeneralChoice();
    // The fallback is a rank-2 card while the stock is below 70; otherwise it is the highest rank
    // held.
    if (!Chosen() && !(H_[2] > 0 && e.Stock.Count < 70 && Pick(2)))
        PickHighestHeld();
    LastCheck();
    return Choice_;
}

// The card leaves the computer's table at once, before the discard, and its area is repainted.
// Index is its table position.
bool TDiscardChooser::PickRedThreeFromTable()
{
    TVelEngine& e = E_;
    TPile& table = e.OpponentTable;
    for (int i = 0; i < table.Count; ++i) {
        if (!table.Cards[i].IsRedThree())
            continue;
        // The red threes above it close the gap.
        const TCard card = PileRemoveAt(table, TDirection::Up, i, 2, TOriginUpdate::Move);
        e.Window().InvalidateArea(card.X, card.Y - 36, e.Layout.ColumnStride, e.Layout.CardHeight + 48);
        Choice_ = TDiscardChoice{TDiscardSource::Table, i, card};
        Rank_ = 2;
        return true;
    }
    return false;
}

// A rank-2 card goes first. A hand of 12 or more with wild cards, against a player hand of 20 or
// less, gives up a wild card whose loss keeps the opening. When neither wild card passes, it
// returns false without the rank search.
bool TDiscardChooser::FreezeChoice()
{
    TVelEngine& e = E_;
    if (H_[2] > 0 && Pick(2))
        return true;
    if (e.OpponentHand.Count >= 12 && e.PlayerHand.Count <= 20 && Wilds(e) > 0) {
        if (H_[Pref_] > 0 && Expert_.StillCanOpenWithout(e, static_cast<std::uint8_t>(Pref_)) && Pick(Pref_))
            return true;
        return H_[Other_] > 0 && Expert_.StillCanOpenWithout(e, static_cast<std::uint8_t>(Other_)) && Pick(Other_);
    }
    return SafeRankSearch();
}

// Each pass takes the largest hand count below limit, tries the ranks with that count whose
// exposure is below 2 and whose loss keeps the opening, then lowers limit to that count. Pairs are
// kept while the pile is frozen. Example: counts 4, 2 and 1 are tried in that order.
bool TDiscardChooser::SafeRankSearch()
{
    TVelEngine& e = E_;
    int limit = 9;
    for (;;) {
        int largest = 0;
        for (int r = 3; r <= 13; ++r)
            if (H_[r] > 0 && H_[r] < limit && !(Frozen_ && H_[r] == 2) && H_[r] > largest)
                largest = H_[r];
        if (largest == 0)
            return false;
        for (int r = 3; r <= 13; ++r) {
            if (H_[r] != largest || (Frozen_ && H_[r] == 2))
                continue;
            if (Exposure_[r] < 2 && Expert_.StillCanOpenWithout(e, static_cast<std::uint8_t>(r)) && Pick(r)) {
                Expert_.RememberedDiscardRank = static_cast<std::uint8_t>(r);
                return true;
            }
        }
        limit = largest;
    }
}

// Groups ranks by their total in hand and on the computer's columns, smallest first, and goes
// through each group by rising exposure. A rank goes only when safe: canastas short with the
// player holding over 25 cards (takeFirst), a frozen pile with under two known, fewer than six
// reachable by the player, or seven already reached.
bool TDiscardChooser::GeneralChoice()
{
    TVelEngine& e = E_;
    const TRankCounts& c = Seen_.OpponentColumns;
    const TRankCounts& pc = Seen_.PlayerColumns;
    const TRankCounts& k = Seen_.Known;
    const TRankCounts& p = Seen_.Discard;
    const int noc = Noc(e);
    const bool takeFirst = e.OpponentMelds.Count < noc &&
                           e.PlayerHand.Count + (Frozen_ ? 0 : e.PlayerTable.Count) > 25;
    auto choose = [&](int r) {
        if (!Pick(r))
            return false;
        Expert_.RememberedDiscardRank = static_cast<std::uint8_t>(r);
        return true;
    };

    // floor is the last total tried, so the groups rise until a rank is chosen or the totals pass
    // 8. minTot stays 100 when no higher total is left.
    int floor = 0;
    int minTot = 100;
    do {
        minTot = 100;
        for (int r = 3; r <= 13; ++r)
            if (const int tot = H_[r] + c[r]; tot > floor && tot < minTot)
                minTot = tot;
        std::array<bool, RankColumns> group{};
        for (int r = 3; r <= 13; ++r)
            group[r] = minTot < 100 && H_[r] + c[r] == minTot;

        // From a total of two up, a rank-2 card is preferred while the stock is below 70, but
        // single cards still go first.
        if (minTot >= 2 && H_[2] > 0 && e.Stock.Count < 70) {
            choose(2);
            break;
        }
        // By exposure, the least wanted by the player first; stops when no
        // value is left below the bound.
        int upper = 1;
        std::optional<int> best;
        do {
            best.reset();
            for (int r = 3; r <= 13; ++r)
                if (group[r] && -Exposure_[r] < upper && (!best || -Exposure_[r] > *best))
                    best = -Exposure_[r];
            if (!best)
                break;
            for (int r = 3; r <= 13; ++r) {
                if (!group[r] || -Exposure_[r] != *best)
                    continue;
                const bool safe = takeFirst || (Frozen_ && k[r] < 2) || pc[r] + k[r] + p[r] < 6 ||
                                  pc[r] + k[r] >= 7;
                if (safe) {
                    // A rank held only on the table gives no card: nothing chosen here.
                    choose(r);
                    break;
                }
            }
            upper = *best;
        } while (!Chosen() && *best >= -8);
        floor = minTot;
    } while (!Chosen() && minTot <= 8);

    // Past a total of 8 a rank of a mixed meld of the player is the better
    // discard, also over a choice of that last pass.
    if (minTot > 8) {
        for (int r = 3; r <= 13; ++r)
            if (H_[r] > 0 && Seen_.PlayerTableByRank[r] != pc[r] && choose(r))
                break;
    }
    return Chosen();
}

// Acts only on an empty pile with the player holding one card. A chosen rank that the player has a
// column of gives way to a held rank 3..13 without one; failing that, to the highest rank held.
void TDiscardChooser::LastCheck()
{
    TVelEngine& e = E_;
    const TRankCounts& pc = Seen_.PlayerColumns;
    if (!Chosen() || e.DiscardPile.Count != 0 || e.PlayerHand.Count != 1 || pc[Rank_] == 0)
        return;
    for (int r = 3; r <= 13; ++r)
        if (H_[r] > 0 && pc[r] == 0 && Pick(r))
            return;
    PickHighestHeld();
}

} // namespace

// Lays red threes and natural canastas first. Then, as the stock, the canastas and the player's
// nearness to going out allow, it melds toward canastas, lays naturals and tries to go out. Each
// step recounts the hand, so the order decides which cards remain.
void TPlayer::MeldPhase(TVelEngine& e)
{
    const int noc = Noc(e);
    MeldRedThrees(e);
    MeldNaturalCanastas(e);
    GoOutPlan(e);

    // Melding is forced when the stock is nearly gone. Unless the player is far ahead, it is also
    // forced when the player has its canastas and under 10 cards, or has nothing melded with one
    // canasta needed, under 55 stock cards and at most four table cards.
    if (e.Stock.Count < 6 ||
        (!PlayerFarAhead && ((e.PlayerMelds.Count >= noc && e.PlayerHand.Count < 10) ||
                             (e.PlayerMelds.Count == 0 && noc == 1 && e.Stock.Count < 55 && e.PlayerTable.Count <= 4)))) {
        MeldTowardCanastas(e);
        if (e.OpponentMelds.Count >= noc) {
            MeldNaturals(e, false);
            GoOut(e);
        }
    }

    if (noc == 2) {
        std::int32_t used = 0;
        const std::int32_t possible = CountPossibleCanastas(e, used);
        // used counts every wild card plus the hand cards of the ranks projected as canastas, so
        // hand minus used is what would stay in the hand.
        if (e.Stock.Count < 5 || (possible >= 2 && e.OpponentHand.Count - used != 2))
            MeldTowardCanastas(e);
        if (e.OpponentHand.Count - used < 2 && possible >= 2) {
            MeldNaturals(e, false);
            GoOut(e);
        }
    }

    const bool skip = e.OpponentMelds.Count < noc && e.Rules.CanastaRequired;
    if (!skip && e.OpponentMelds.Count >= noc) {
        const bool frozen = e.IsPileFrozenForMover();
        const int own = e.OpponentHand.Count + (frozen ? 0 : e.OpponentTable.Count);
        const int playerCards = e.PlayerHand.Count + e.PlayerTable.Count;
        // An aggressive computer tries to go out once the player is within one canasta, the player
        // holds 35 cards, or its own count is under 15. Otherwise it waits for 35 player cards,
        // its own count under 7, or a player with its canastas and three cards or fewer.
        const bool tryOut = Aggressive ? (e.PlayerMelds.Count >= noc - 1 || playerCards >= 35 || own < 15)
                                         : (playerCards >= 35 || own < 7 ||
                                            (e.PlayerMelds.Count >= noc && e.PlayerHand.Count <= 3));
        std::int32_t leftover = 0;
        if (tryOut && MayGoOut(e, leftover) && ShouldGoOutNow(e)) {
            MeldNaturals(e, false);
            MeldTowardCanastas(e);
            GoOut(e);
        } else if (e.PlayerHand.Count <= 5 || e.Stock.Count <= 4 ||
                   (e.Stock.Count < 60 && e.PlayerTable.Count == RedThreesOnPlayerTable(e) && Aggressive)) {
            MeldTowardCanastas(e);
            if (e.Stock.Count <= 4 || (e.PlayerHand.Count <= 5 && e.PlayerMelds.Count >= noc))
                MeldNaturals(e, true);
        }
    } else if (!skip) {
        // Reached only when canastas are short and not required. With two needed and one made, the
        // bound is 14 + 10 - 7 = 17 own cards.
        const int canastas = e.OpponentMelds.Count;
        if (e.PlayerMelds.Count >= noc && e.PlayerHand.Count < 5 && !PlayerFarAhead &&
            e.OpponentHand.Count + e.OpponentTable.Count >= 7 * noc + 10 - 7 * canastas && e.OpponentMeldPoints > 0)
            MeldNaturals(e, true);
    }

    // The stop is set from 71 stock cards down with one canasta needed (74 with two) once two
    // rank-2 cards are held. NewHand clears it.
    if (e.Stock.Count <= 3 * noc + 68 && RankCounts(e.OpponentHand)[2] >= 2)
        BlackThreeStops = true;
}

void TPlayer::MeldRedThrees(TVelEngine& e)
{
    for (int i = e.OpponentHand.Count - 1; i >= 0;) {
        if (e.OpponentHand.Cards[static_cast<std::size_t>(i)].IsRedThree()) {
            TCard placed;
            MeldOpponentCard(e, i, placed);
            e.Window().Delay(e.MoveDelay);
            i = e.OpponentHand.Count - 1;
        } else {
            --i;
        }
    }
}

// A rank goes down in full when hand and column reach seven and its column holds no wild card.
// Before any meld, seven times its points must also reach the minimum.
void TPlayer::MeldNaturalCanastas(TVelEngine& e)
{
    // Melding one rank leaves the counts of the other ranks as they were.
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts c = e.ColumnCounts(e.OpponentTable);
    const TRankCounts n = RankCounts(e.OpponentTable);
    const int noc = Noc(e);
    for (int r = 3; r <= 13; ++r) {
        if (h[r] + c[r] < 7 || n[r] != c[r] || (e.OpponentMeldPoints == 0 && 7 * Points(r) < RequiredOpening))
            continue;
        // The last cards go only when this canasta is the last one needed.
        if (h[r] == e.OpponentHand.Count && e.OpponentMelds.Count + (c[r] < 7 ? 1 : 0) < noc)
            continue;
        MeldAllOfRank(e, static_cast<std::uint8_t>(r), 0);
    }
}

// Projects going out without moving a card. Totals of four or more become canastas while canastas
// are short and the wild cards cover 7 - n, and each pair needs a wild card. At most one single
// may stay, and rank-2 cards must number none, three or more, or one beside the single.
void TPlayer::GoOutPlan(TVelEngine& e)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts c = e.ColumnCounts(e.OpponentTable);
    const int noc = Noc(e);
    bool ok = true;
    int w = Wilds(e);
    int projected = e.OpponentMelds.Count;
    int singles = 0;
    for (int n = 8; n >= 1; --n) {
        for (int r = 3; r <= 13 && ok; ++r) {
            if (h[r] + c[r] != n)
                continue;
            if (noc > projected && n >= 4 && w - 7 + n >= 0) {
                w -= 7 - n;
                ++projected;
            }
            if (n == 2) {
                if (w > 0)
                    --w;
                else
                    ok = false;
            }
            if (n == 1)
                ++singles;
        }
    }
    ok = ok && singles <= 1 && (h[2] == 0 || h[2] >= 3 || (singles == 1 && h[2] == 1));
    if (projected >= noc && ok && Aggressive) {
        MeldTowardCanastas(e);
        MeldNaturals(e, false);
        GoOut(e);
    }
}

namespace {
// A first meld of the hand must reach the minimum: the naturals of the rank
// with k wild cards, jokers first (unless the canasta's bonus counts toward it).
bool ReachesOpening(const TVelEngine& e, const TRankCounts& h, int rank, int k, int required)
{
    // Example: four naturals worth 10 each with two wild cards, one of them a joker, give 40 + 50
    // + 20 = 110.
    if (e.OpponentMeldPoints > 0 || e.Rules.BonusCounts)
        return true;
    int pts = h[rank] * Points(rank);
    for (int i = 0; i < k; ++i)
        pts += i < h[0] ? 50 : 20;
    return pts >= required;
}
} // namespace

// need[r] is the number of wild cards a rank lacks for seven. Ranks needing none go first, then
// one, two and three, each round from the highest rank down.
void TPlayer::MeldTowardCanastas(TVelEngine& e)
{
    constexpr int None = -1;
    std::array<int, RankColumns> need;
    need.fill(None);
    const int noc = Noc(e);
    {
        const TRankCounts h = RankCounts(e.OpponentHand);
        const TRankCounts c = e.ColumnCounts(e.OpponentTable);
        const int w = Wilds(e);
        for (int r = 13; r >= 3; --r) {
            if (h[r] + c[r] + w >= 7 && h[r] + c[r] >= 4 && c[r] < 7) {
                // Example: 4 in hand and 1 on the column, with two wild cards held, need 2. With
                // one wild card already in that column the limit is 3 - 1 = 2, so the rank
                // qualifies.
                const int m = std::max(0, 7 - h[r] - c[r]);
                if (m <= 3 - (c[r] > 0 ? e.ColumnWilds(e.OpponentTable, r) : 0))
                    need[r] = m;
            }
        }
    }
    for (int k = 0; k <= 3; ++k) {
        for (int r = 13; r >= 3; --r) {
            if (need[r] != k)
                continue;
            const TRankCounts h = RankCounts(e.OpponentHand);
            // The last cards go only when this canasta is the last one needed.
            const bool emptiesHand = h[r] + k == e.OpponentHand.Count;
            if (Wilds(e) >= k && h[r] + k <= e.OpponentHand.Count &&
                !(emptiesHand && e.OpponentMelds.Count + 1 < noc) && ReachesOpening(e, h, r, k, RequiredOpening)) {
                LayAllOfRank(e, r);
                for (int i = 0; i < k; ++i)
                    MeldWildcard(e, r);
            }
        }
        const int canastas = e.OpponentMelds.Count;
        std::int32_t leftover = 0;
        // Further rounds, which need more wild cards, run only while the computer is aggressive,
        // is short of canastas or of the player's count, holds over five wild cards, or can go
        // out.
        if (!(Aggressive || canastas < noc || canastas < e.PlayerMelds.Count || Wilds(e) > 5 ||
              MayGoOut(e, leftover)))
            return;
    }
}

// Picks ranks from the highest down that can join a column or make three, within a budget of hand
// cards. The budget is the whole hand (less two with keepTwo) once the canastas are made;
// otherwise it is hand minus 6 × noc + 2, which is 6 for a hand of 20 with two needed.
void TPlayer::MeldNaturals(TVelEngine& e, bool keepTwo)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts c = e.ColumnCounts(e.OpponentTable);
    const int noc = Noc(e);
    int budget = e.OpponentMelds.Count >= noc ? e.OpponentHand.Count - (keepTwo ? 2 : 0)
                                              : e.OpponentHand.Count - (6 * noc + 2);
    std::array<bool, RankColumns> lay{};
    int points = e.OpponentMeldPoints;
    int left = e.OpponentHand.Count;
    for (int r = 13; r >= 3; --r) {
        if (((c[r] > 0 && h[r] > 0) || h[r] >= 3) && h[r] <= budget) {
            budget -= h[r];
            left -= h[r];
            lay[r] = true;
            points += h[r] * Points(r);
        }
    }
    // A first meld of the hand goes down only when it reaches the minimum,
    // with wild cards (jokers first, at most three a rank) where the naturals
    // fall short; two cards at least stay in the hand.
    std::array<int, RankColumns> wilds{};
    if (e.OpponentMeldPoints == 0) {
        int j = h[0];
        int t = h[1];
        for (int r = 13; r >= 3; --r) {
            while (lay[r] && points < RequiredOpening && wilds[r] < 3 && j + t > 0 && left > 2) {
                if (j > 0) {
                    points += 50;
                    --j;
                } else {
                    points += 20;
                    --t;
                }
                ++wilds[r];
                --left;
            }
        }
        if (points < RequiredOpening)
            return;
    }
    for (int r = 13; r >= 3; --r) {
        if (lay[r])
            LayAllOfRank(e, r);
        for (int i = 0; i < wilds[r]; ++i)
            MeldWildcard(e, r);
    }
}

// Goes out only when the arithmetic leaves at most one card and the canastas are made. Pairs go
// first, each getting its wild card from MeldAllOfRank on an empty column. Wild cards then go onto
// open columns, then onto canastas, and the black threes go last.
void TPlayer::GoOut(TVelEngine& e)
{
    // Melding one rank leaves the counts of the other ranks as they were.
    const TRankCounts h = RankCounts(e.OpponentHand);
    const int b = BlackThreesInHand(e);
    int pairs = 0;
    for (int r = 3; r <= 13; ++r)
        if (h[r] == 2)
            ++pairs;
    const int wildsLeft = Wilds(e) - pairs;
    int left = e.OpponentHand.Count - 3 * pairs - wildsLeft;
    if (b >= 3)
        left -= b;
    if (wildsLeft < 0 || (left != 0 && left != 1))
        return;
    // Without the canastas the hand may not be melded away.
    if (e.OpponentMelds.Count < Noc(e))
        return;

    for (int r = 13; r >= 3; --r)
        if (h[r] == 2)
            MeldAllOfRank(e, static_cast<std::uint8_t>(r), 0);

    const TRankCounts columns = e.ColumnCounts(e.OpponentTable);
    const TRankCounts naturals = RankCounts(e.OpponentTable);
    std::array<int, RankColumns> room{};
    for (int r = 3; r <= 13; ++r)
        room[r] = columns[r] >= 7 ? 0 : 2 * naturals[r] - columns[r];
    int placed = 0;
    for (int r = 3; r <= 13 && placed < wildsLeft; ++r) {
        const int n = std::min(room[r], wildsLeft - placed);
        for (int i = 0; i < n; ++i)
            MeldWildcard(e, r);
        if (n > 0)
            placed += n;
    }
    // The rest go onto canastas, each up to as many wild cards as it has
    // naturals; what finds no room stays in the hand.
    const TRankCounts columnsNow = e.ColumnCounts(e.OpponentTable);
    for (int r = 3; r <= 13 && placed < wildsLeft; ++r) {
        if (columnsNow[r] < 7)
            continue;
        const int n = std::min(wildsLeft - placed, naturals[r] - e.ColumnWilds(e.OpponentTable, r));
        for (int i = 0; i < n; ++i)
            MeldWildcard(e, r);
        placed += std::max(n, 0);
    }
    // The black threes last: a wild card that found no room keeps them in the hand.
    MeldBlackThreesToGoOut(e);
}

// Projects canastas from totals of 8 down to 4, each taking 7 - n wild cards while they last. used
// starts at all wild cards held and adds each projected rank's hand cards.
std::int32_t TPlayer::CountPossibleCanastas(TVelEngine& e, std::int32_t& used)
{
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts c = e.ColumnCounts(e.OpponentTable);
    int possible = e.OpponentMelds.Count;
    int w = Wilds(e);
    used = w;
    for (int n = 8; n >= 4 && w >= 0; --n) {
        for (int r = 3; r <= 13; ++r) {
            if (h[r] + c[r] == n && c[r] < 7 && 7 - n <= w) {
                w -= 7 - n;
                ++possible;
                used += h[r];
            }
        }
    }
    return possible;
}

bool TPlayer::ShouldGoOutNow(TVelEngine& e)
{
    // A side's score is its total, plus 300 per canasta, plus its table's points. Going out is
    // chosen while the player trails or stays below 5000; a player at 4000 + 600 + 200 = 4800 is
    // enough on its own.
    const int playerScore = e.PlayerTotal + 300 * e.PlayerMelds.Count + TablePoints(e.PlayerTable);
    const int computerScore = e.OpponentTotal + 300 * e.OpponentMelds.Count + TablePoints(e.OpponentTable);
    return playerScore < computerScore || playerScore < 5000;
}

// The source is dropped, so Index is a table position when the choice took a red three off the
// table.
void TPlayer::ChooseDiscard(TVelEngine& e, std::int32_t& index, TCard& card)
{
    const TDiscardChoice choice = TDiscardChooser(*this, e).Choose();
    index = choice.Index;
    card = choice.Card;
}

void TPlayer::DiscardPhase(TVelEngine& e)
{
    // Each call builds a fresh chooser, so its counts are taken at the moment the frame asks for a
    // discard.
    ComputerDiscardStep(e, [this, &e] { return TDiscardChooser(*this, e).Choose(); });
}

} // namespace Expert

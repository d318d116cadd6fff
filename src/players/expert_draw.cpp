// The Expert's turn, its draw and its decision to take the discard pile.
#include "players/computer_turn.h"
#include "players/expert.h"
#include "players/expert_internal.h"

namespace Expert {

using namespace Detail;

// Runs the steps in a fixed order: the frame's opening, the draw, melds and discard, then the
// frame's close. FinishComputerTurn runs on every path, so the turn goes back to the player even
// when the hand ends.
void TPlayer::PlayTurn(TVelEngine& e)
{
    BeginComputerTurn(e);
    if (DrawPhase(e) != TDrawn::HandEnd) {
        e.OpponentState = gsMeldOrDiscard;
        MeldPhase(e);
        DiscardPhase(e);
    }
    FinishComputerTurn(e);
}

void TPlayer::NewHand()
{
    BlackThreeStops = false;
    RememberedDiscardRank = 0;
}

TDrawn TPlayer::DrawPhase(TVelEngine& e)
{
    const TLayout& l = e.Layout;
    // Aggressive holds when 0.6 × Aggression + 10 beats a random draw bounded by the stock count.
    // With Aggression 50 the threshold is 40, so a draw of 39 or less makes the turn aggressive.
    const double threshold = 0.6 * e.Aggression + 10;
    Aggressive = threshold > static_cast<double>(e.Rng().Random(e.Stock.Count));
    e.PlayerMeldPointsAtTurn = e.MeldPoints(false);
    RequiredOpening = TVelEngine::FirstMeldMinimum(e.OpponentTotal);

    // With a pile of one card the remembered discard rank is dropped. The black-three stop
    // survives only while two or more rank-2 cards stay in the hand.
    if (e.DiscardPile.Count == 1) {
        BlackThreeStops = BlackThreeStops && RankCounts(e.OpponentHand)[2] >= 2;
        RememberedDiscardRank = 0;
    }
    const int s = e.Stock.Count;
    const int d = e.DiscardPile.Count;
    // With s + d = 50 the bound is (77 - 50) / 2 + 21 = 34. The player counts as far ahead when
    // its hand and table hold 34 cards or more while the computer has melded nothing. This is
    // tested only while stock and pile hold under 62 cards.
    PlayerFarAhead = s + d < 62 && e.PlayerHand.Count + e.PlayerTable.Count >= (77 - s - d) / 2 + 21 &&
                     e.OpponentMeldPoints == 0;
    const int handBefore = e.OpponentHand.Count;

    if (ShouldTakePile(e)) {
        RememberedDiscardRank = 0;
        const TCard top = TakeTopOfPile(e);
        const std::uint8_t r = top.Rank;
        // A column of three or more takes up to three cards when the pile is frozen or the rules
        // allow a natural pair on an existing meld; otherwise it takes one card.
        if (e.ColumnCounts(e.OpponentTable)[r] >= 3) {
            const bool frozen = e.IsPileFrozenForMover();
            MeldAllOfRank(e, r, frozen || (e.Rules.NaturalPair && e.Rules.AddExistingMeld) ? 3 : 1);
        } else if (e.OpponentMeldPoints > 0) {
            MeldAllOfRank(e, r, 3);
        } else {
            // Not yet melded: a pair of the rank, the top card included, will take a wild card, so
            // one fewer pair is left for Open. The whole rank goes down before Open completes the
            // first meld.
            if (RankCounts(e.OpponentHand)[r] == 2)
                --PairBudget;
            MeldAllOfRank(e, r, 0);
            Open(e);
        }
        PileBringsCanasta = false;
        e.Window().InvalidateArea(LeftMargin, 5, handBefore * e.OpponentHandSpacing, l.CardHeight);
        TakeRestOfPile(e);
        e.PileFrozen = false;
        return TDrawn::Pile;
    }

    if (e.StockExhausted) {
        if (ComputerForcedTake(e)) {
            const TCard top = TakeTopOfPile(e);
            MeldAllOfRank(e, top.Rank, 1);
            return TDrawn::Pile;
        }
        e.HandOverRequested = true;
        return TDrawn::HandEnd;
    }

    DrawForComputer(e);
    return TDrawn::Stock;
}

// Tries the hand with the top card pushed (and, for the go-out counts, with the whole pile) and
// puts it back before every answer. RequiredOpening, PileBringsCanasta, PairBudget and
// OpeningMethod keep the values set here.
bool TPlayer::ShouldTakePile(TVelEngine& e)
{
    if (e.DiscardPile.Count == 0)
        return false;
    const TCard top = e.DiscardPile.Top();
    const int d = e.DiscardPile.Count;
    const int noc = Noc(e);
    // Without TopCardCounts the top card's points raise the minimum: 50 with a top card worth 10
    // becomes 60.
    RequiredOpening = TVelEngine::FirstMeldMinimum(e.OpponentTotal);
    if (!e.Rules.TopCardCounts)
        RequiredOpening += top.Points;

    const bool frozen = e.IsPileFrozenForMover();
    // A take that only the exhausted stock allows is the forced take of the top
    // card alone: the draw makes that one, never a take of the whole pile. The
    // take leaves a card in the hand, as the player's must.
    if (!e.ComputerMayTakePile(top, frozen, false) || !TakeKeepsACard(e))
        return false;
    PileBringsCanasta = PileCompletesCanasta(e);
    std::int32_t before = 0;
    MayGoOut(e, before);

    // The take is tried on a copy: the hand is put back exactly as it was.
    const TPile savedHand = e.OpponentHand;
    auto putBack = [&](bool take) {
        e.OpponentHand = savedHand;
        return take;
    };
    PilePush(e.OpponentHand, top);

    // The counts with the top card in the hand.
    const TRankCounts h = RankCounts(e.OpponentHand);
    const TRankCounts c = e.ColumnCounts(e.OpponentTable);
    const TRankCounts p = RankCounts(e.DiscardPile);
    const int r = top.Rank;
    const int canastas = e.OpponentMelds.Count;
    std::int32_t budget = 0;
    // A hand that has already melded passes. Otherwise EvaluateOpening weighs the opening as a
    // pile take, and its wild cards become the pair budget that Open may spend.
    bool openOk = e.OpponentMeldPoints > 0;
    if (!openOk) {
        openOk = EvaluateOpening(e, budget, {.TopRank = top.Rank, .PileBringsCanasta = PileBringsCanasta, .TakingPile = true});
        PairBudget = budget;
    }

    // With a freeze wanted, a hand of 25 or more against a player hand of 20 or less leaves the
    // pile when a two or a joker could go without losing the opening. Otherwise the pile is taken
    // when the opening holds and either the stock is down to 70 with three pile cards, or the pile
    // holds a wild card.
    if (ShouldFreeze(e)) {
        const int j = h[0];
        const int t = h[1];
        bool take;
        if (e.OpponentHand.Count >= 25 && e.PlayerHand.Count <= 20 &&
            ((t > 0 && StillCanOpenWithout(e, 1)) || (j > 0 && StillCanOpenWithout(e, 0))))
            take = false;
        else
            take = openOk && ((e.Stock.Count <= 70 && d >= 3) || p[0] + p[1] > 0);
        return putBack(take);
    }

    // The hand as it would be with the whole pile.
    for (int i = 0; i + 1 < e.DiscardPile.Count; ++i)
        PilePush(e.OpponentHand, e.DiscardPile.Cards[static_cast<std::size_t>(i)]);
    std::int32_t after = 0;
    MayGoOut(e, after);
    e.OpponentHand = savedHand;
    PilePush(e.OpponentHand, top);
    const int w = Wilds(e);

    // With the black-three stop on, the pile is taken by a hand with no rank-2 card and no
    // remembered rank, or when the pile completes a canasta of a rank that fits. d >= 8 / noc asks
    // for 8 pile cards with one canasta needed and 4 with two.
    if (BlackThreeStops) {
        bool goOutOk = true;
        if (Aggressive && canastas >= noc && before <= 2)
            goOutOk = after <= before + 1;
        bool take = false;
        if (openOk) {
            const bool fits = h[r] >= 3 || (c[r] > 0 && !frozen);
            const bool a = h[2] == 0 && RememberedDiscardRank == 0 && goOutOk &&
                           (fits || (canastas >= noc && d >= 8 / noc));
            const bool b = PileBringsCanasta && fits;
            take = a || b;
        }
        return putBack(take);
    }

    bool take = false;
    // A rank is in reach when hand, pile and column hold four or more and the wild cards make
    // seven; the top card sits in both h and p, so it is subtracted once. For the highest such
    // rank held fewer than three times, the opening's wild cards (budget) must be spared as well.
    if (canastas < noc && e.Rules.CanastaRequired) {
        bool reach = false;
        int target = 0;
        for (int k = 13; k >= 3; --k) {
            const int n = h[k] + p[k] + c[k] - (k == r ? 1 : 0);
            if (n >= 4 && n + w >= 7) {
                reach = true;
                if (target == 0)
                    target = k;
            }
        }
        if (target > 0 && h[target] < 3)
            reach = reach && h[target] + p[target] + c[target] - budget - (target == r ? 1 : 0) + w >= 7;
        take = openOk && reach;
        // When an opening is possible but no canasta is in reach, the take is random and likelier
        // with a big pile: the bound 25 / d² is 1 at d = 5 and 0.25 at d = 10.
        if (openOk && !reach)
            take = 25.0 / (static_cast<double>(d) * d) < e.Rng().RandomReal();
    } else if (Aggressive && canastas >= noc && before <= 2) {
        take = openOk && after <= before + 1;
    } else if (const int sum = h[r] + c[r] + p[r]; sum >= 5 && c[r] < 7 && sum + w >= 8) {
        take = openOk;
    } else if (noc == 2 && ((d >= 3 && (c[r] > 0 || h[r] >= 3)) || (d >= 6 && h[r] == 2 && w > 0))) {
        take = openOk;
    } else if (c[r] > 0 && !frozen) {
        take = openOk && d >= 4;
    } else if (h[r] >= 4) {
        take = openOk && e.Stock.Count <= 15 * noc + 46;
    } else if (h[r] == 3) {
        // h[r] == 3 is the top card and a pair. The pile then needs 8 cards with one canasta
        // needed and 1 with two; the stock bound is 61 or 76.
        take = openOk && d >= 15 - 7 * noc && e.Stock.Count <= 15 * noc + 46;
    }
    if (noc == 1)
        take = take && e.Stock.Count < 68;
    return putBack(take);
}

// True when some rank 3..13 reaches seven with the wild cards only through the pile's cards, and
// its column is not a canasta yet. Example: 3 in hand, 2 in the pile and 2 wild cards give 5 + 2 =
// 7, but without the pile only 3 + 2 = 5.
bool TPlayer::PileCompletesCanasta(TVelEngine& e)
{
    const TVisibleCounts seen = e.VisibleCounts();
    const TRankCounts& h = seen.OpponentHand;
    const TRankCounts& n = seen.OpponentTableByRank;
    const TRankCounts& p = seen.Discard;
    const TRankCounts& c = seen.OpponentColumns;
    const int w = Wilds(e);
    for (int r = 3; r <= 13; ++r) {
        const int k = h[r] + n[r] + p[r];
        if (k >= 4 && k + w >= 7 && k + w - p[r] < 7 && c[r] < 7)
            return true;
    }
    return false;
}

// Lays up to count cards of the rank, 0 meaning all. It scans from the hand's right end and
// restarts there after each meld, because the hand closes up. A column left with exactly two cards
// gets a wild card.
void TPlayer::MeldAllOfRank(TVelEngine& e, std::uint8_t rank, std::uint8_t count)
{
    int melded = 0;
    int i = e.OpponentHand.Count - 1;
    while (i >= 0 && (count == 0 || melded < count)) {
        if (e.OpponentHand.Cards[static_cast<std::size_t>(i)].Rank == rank) {
            TCard placed;
            MeldOpponentCard(e, i, placed);
            ++melded;
            i = e.OpponentHand.Count - 1;
        } else {
            --i;
        }
    }
    if (rank >= 3 && e.ColumnCounts(e.OpponentTable)[rank] == 2)
        MeldWildcard(e, rank);
}

// Lays the first meld greedily from the highest rank down until the melded points reach
// RequiredOpening. The order is three of each rank held three times or more, then the rest of
// those ranks, then pairs with a wild card under the pair plan, then wild cards on columns.
void TPlayer::Open(TVelEngine& e)
{
    const int req = RequiredOpening;
    // Melding one rank leaves the counts of the other ranks as they were.
    const TRankCounts h = RankCounts(e.OpponentHand);
    std::array<bool, RankColumns> big{};
    for (int r = 13; r >= 3 && e.OpponentMeldPoints < req; --r) {
        big[r] = h[r] >= 3;
        if (big[r])
            MeldAllOfRank(e, static_cast<std::uint8_t>(r), 3);
    }
    for (int r = 13; r >= 3 && e.OpponentMeldPoints < req; --r)
        if (big[r])
            MeldAllOfRank(e, static_cast<std::uint8_t>(r), 0);
    if (OpeningMethod == TOpeningMethod::Pairs) {
        int pairs = 0;
        for (int r = 13; r >= 3 && e.OpponentMeldPoints < req && pairs < PairBudget; --r) {
            // A pair goes down only with a wild card to go with it, counted
            // afresh: the last pair took one.
            const TRankCounts now = RankCounts(e.OpponentHand);
            if (now[r] == 2 && now[0] + now[1] > 0) {
                MeldAllOfRank(e, static_cast<std::uint8_t>(r), 0);
                ++pairs;
            }
        }
    }
    // Wild cards join the columns in order of size as counted here; a wild
    // card changes neither another column nor the naturals.
    const TVisibleCounts seen = e.VisibleCounts();
    int j = seen.OpponentHand[0];
    int t = seen.OpponentHand[1];
    const TRankCounts& c = seen.OpponentColumns;
    const TRankCounts& p = seen.Discard;
    // Columns are taken by size with the pile's cards counted in, from 8 down to 3. A larger
    // column gets no wild card here, and no column gets more than four.
    for (int size = 8; size >= 3; --size) {
        for (int r = 13; r >= 3 && e.OpponentMeldPoints < req; --r) {
            if (c[r] == 0 || c[r] + p[r] != size)
                continue;
            for (int added = 0; added < 4 && j + t > 0 && e.OpponentMeldPoints < req; ++added) {
                // Never more wild cards than naturals in one column.
                if (e.ColumnWilds(e.OpponentTable, r) + 1 > seen.OpponentTableByRank[r])
                    break;
                MeldWildcard(e, r);
                if (j > 0)
                    --j;
                else
                    --t;
            }
        }
    }
}

// Plays a joker, or a two when no joker is held. With neither, the error box is shown and nothing
// moves.
void TPlayer::MeldWildcard(TVelEngine& e, std::int32_t column)
{
    CheckRank(column);
    const TRankCounts h = RankCounts(e.OpponentHand);
    const std::uint8_t wildRank = h[0] > 0 ? 0 : (h[1] > 0 ? 1 : 2);
    if (wildRank == 2) {
        ShowTurnError(e, WildcardNotFoundText);
        return;
    }
    MeldOpponentCardOnColumn(e, FirstHandCardOfRank(e, wildRank), column);
}

} // namespace Expert

/*
 * Judges the computer's turns by setting its side in the player's seat on a copy of the game state
 * and running the player's own meld and pile-take checks there. Begin records the stock, the pile,
 * the first-meld minimum and, on a mirrored copy, the player's take of that same pile. RestJoins,
 * Pause, HandEnded and Ended then compare what the computer did with that record. Each problem
 * found is appended to the caller's list as a sentence, and no check writes to the game it is
 * given.
 */
#include "judge.h"

#include "engine/consistency.h"
#include "mirror.h"

namespace SelfPlay {

namespace {

// The computer's side, with the given hand, in the player's place; nothing of
// a take is pending for it.
bool JudgeComputerMelds(const TVelEngine& e, const TPile& hand, std::int32_t required, std::string& reason)
{
    // Only the TGameState base is copied, so the judge engine has the same cards and rules. The
    // computer's hand, table and melds then replace the player's so that ValidateMelds judges the
    // computer's side.
    TVelEngine judge;
    static_cast<TGameState&>(judge) = e;
    judge.PlayerHand = hand;
    judge.PlayerTable = e.OpponentTable;
    judge.PlayerMelds = e.OpponentMelds;
    judge.TakingPile = false;
    judge.MustMeldTopCard = false;
    judge.FirstMeldRequired = required;
    const bool valid = judge.ValidateMelds();
    reason = judge.MeldErrorReason;
    return valid;
}

void JudgeComputerSide(const TVelEngine& e, const TPile& hand, std::int32_t required, const std::string& when,
                       std::vector<std::string>& problems)
{
    std::string reason;
    // The melds are first checked with no minimum, so a fault of form is reported as such. Only
    // melds that pass are checked again against required, so each call adds at most one problem.
    if (!JudgeComputerMelds(e, hand, 0, reason))
        problems.push_back("the computer's melds break the player's rules" + when + ": " + reason);
    else if (required > 0 && !JudgeComputerMelds(e, hand, required, reason))
        problems.push_back("the computer's first meld of the hand is below the minimum" + when + ": " + reason);
}

// What a pending take that PileTakeComplete refuses still lacks, in words.
std::string TakeShortfall(TVelEngine& take)
{
    // The order follows the take's conditions: valid melds, then the top card's column grown by
    // three, then the naturals, and only then the points. For example, PendingColumnBefore 2 with
    // 4 cards in the column gives "holds 4 cards, the take needs 5".
    if (!take.ValidateMelds())
        return take.MeldErrorReason;
    const int rank = take.PendingRank;
    const int cards = take.ColumnCounts(take.PlayerTable)[rank];
    if (cards < take.PendingColumnBefore + 3)
        return "the top card's column holds " + std::to_string(cards) + " cards, the take needs " +
               std::to_string(take.PendingColumnBefore + 3);
    const int naturals = RankCounts(take.PlayerTable)[rank];
    if (take.PendingNeedsNaturalPair && naturals < take.PendingNaturalsBefore + 3)
        return "the top card's rank has " + std::to_string(naturals) +
               " naturals on the table, the take needs a natural pair from the hand (" +
               std::to_string(take.PendingNaturalsBefore + 3) + ")";
    return "its melds count " + std::to_string(take.MeldPoints(false)) + " points, the take needs " +
           std::to_string(take.FirstMeldRequired);
}

} // namespace

void CheckComputerMelds(const TVelEngine& e, std::int32_t required, std::vector<std::string>& problems)
{
    JudgeComputerSide(e, e.OpponentHand, required, "", problems);
}

TComputerTurnJudge::TComputerTurnJudge() = default;
TComputerTurnJudge::~TComputerTurnJudge() = default;

void TComputerTurnJudge::Begin(const TVelEngine& e)
{
    Begun_ = true;
    // A minimum applies only while the computer has no meld points in this hand. Otherwise
    // Minimum_ is 0, and Required returns that 0 unchanged.
    Minimum_ = e.OpponentMeldPoints == 0 ? TVelEngine::FirstMeldMinimum(e.OpponentTotal) : 0;
    PileCount_ = e.DiscardPile.Count;
    PileTopKnown_ = PileCount_ > 0;
    if (PileTopKnown_)
        PileTop_ = e.DiscardPile.Top();
    Stock_ = e.Stock;
    Take_ = TTake::Refused;
    RestJoined_ = false;
    PlayerTake_.reset();
    // With an empty pile there is no top card to take, so no take is made and RestJoins returns at
    // once.
    if (!PileTopKnown_)
        return;

    // The player's own take, made from the computer's seat on a copy that
    // reaches no window, partner or computer player.
    auto take = std::make_unique<TVelEngine>();
    // After mirroring, these flags put the copy at the start of a draw with no take under way, so
    // TakeDiscardPile answers as it would for the player opening a turn.
    static_cast<TGameState&>(*take) = e;
    MirrorSides(*take);
    take->OpponentToMove = false;
    take->GameState = gsDraw;
    take->MayDraw = true;
    take->HasDrawn = false;
    take->TakingPile = false;
    take->MustMeldTopCard = false;
    take->DrawCount = 0;
    take->TakeDiscardPile();
    // The take's kind is read from its result. An unchanged pile count means refused, and a
    // TakingPile still set means a pending take. Cards left in the pile mean the top card moved
    // alone, and an empty pile means the whole pile joined the hand.
    if (take->DiscardPile.Count == PileCount_)
        Take_ = TTake::Refused;
    else if (take->TakingPile)
        Take_ = TTake::Pending;
    else if (take->DiscardPile.Count > 0)
        Take_ = TTake::TopCardOnly;
    else
        Take_ = TTake::Whole;
    PlayerTake_ = std::move(take);
}

std::int32_t TComputerTurnJudge::Required(const TVelEngine& e) const
{
    // The taken top card's points are added only when a minimum applies and the rules do not count
    // that card toward it. For example, a minimum of 50 with a taken top card worth 10 gives 60.
    if (Minimum_ == 0 || !PileTopKnown_ || e.Rules.TopCardCounts)
        return Minimum_;
    // Whether the pile was taken, not where the top card lies: a deck's two
    // jokers are the same card to SameCard.
    return Minimum_ + (RestJoined_ || TookPile(e) ? PileTop_.Points : 0);
}

void TComputerTurnJudge::RestJoins(const TVelEngine& e, std::vector<std::string>& problems)
{
    if (!PileTopKnown_)
        return;
    // RestJoined_ is set before any problem is reported. Required then counts the pile as taken,
    // and Ended does not report the refused take a second time.
    RestJoined_ = true;
    // This is the hand the computer will hold once the rest joins: its current hand plus each pile
    // card that is not a red three.
    TPile hand = e.OpponentHand;
    for (int i = 0; i < e.DiscardPile.Count; ++i)
        if (!e.DiscardPile.Cards[i].IsRedThree())
            PilePush(hand, e.DiscardPile.Cards[i]);

    switch (Take_) {
    case TTake::Refused:
        problems.push_back("the computer takes a pile that the player may not take");
        return;
    case TTake::TopCardOnly:
        problems.push_back("the rest of the pile joins the computer's hand where the player's take moves the top "
                           "card alone");
        return;
    case TTake::Pending: {
        // The computer's melds in the player's pending take, the rest of the
        // pile about to join the hand.
        TVelEngine take;
        // The pending take is rebuilt with the computer's present table, melds and future hand and
        // the pile as it is now. PileTakeComplete then judges it as the player's take would be
        // judged.
        static_cast<TGameState&>(take) = *PlayerTake_;
        take.PlayerTable = e.OpponentTable;
        take.PlayerMelds = e.OpponentMelds;
        take.PlayerHand = hand;
        take.DiscardPile = e.DiscardPile;
        if (!take.PileTakeComplete()) {
            problems.push_back("the computer's pile take is not complete when the rest joins its hand: " +
                               TakeShortfall(take));
            return;
        }
        break;
    }
    case TTake::Whole:
        break;
    }
    // Refused and TopCardOnly have already returned, so only a whole take or a complete pending
    // take reaches the meld check with the joined hand.
    JudgeComputerSide(e, hand, Required(e), " when the rest of the pile joins its hand", problems);
}

void TComputerTurnJudge::Pause(const TVelEngine& e, std::vector<std::string>& problems)
{
    int total = 0;
    // Every place a card can be is summed, so a card lost or doubled during the turn makes the
    // total differ from MaxPileCards.
    for (const TPile* p : {&e.Stock, &e.DiscardPile, &e.OpponentHand, &e.PlayerHand, &e.OpponentTable, &e.PlayerTable})
        total += p->Count;
    if (total != MaxPileCards)
        problems.push_back("during the computer's turn " + std::to_string(total) + " cards on the table");
    int points = 0;
    for (int i = 0; i < e.OpponentTable.Count; ++i)
        if (!e.OpponentTable.Cards[i].IsRedThree())
            points += e.OpponentTable.Cards[i].Points;
    if (points != e.OpponentMeldPoints)
        problems.push_back("during the computer's turn its meld points are " + std::to_string(e.OpponentMeldPoints) +
                           ", its table holds " + std::to_string(points));
}

void TComputerTurnJudge::HandEnded(const TVelEngine& e, std::vector<std::string>& problems) const
{
    CheckComputerMelds(e, Required(e), problems);
}

bool TComputerTurnJudge::TookPile(const TVelEngine& e) const
{
    // The result is false when the pile was empty at Begin. It is also false while the card at the
    // old top position is still the same card, even if discards were added above it.
    return PileCount_ > 0 &&
           !(e.DiscardPile.Count >= PileCount_ && SameCard(e.DiscardPile.Cards[PileCount_ - 1], PileTop_));
}

void TComputerTurnJudge::Ended(const TVelEngine& e, std::vector<std::string>& problems) const
{
    // The checks are ordered so that at most one of them is reported per turn, and the meld check
    // always runs after them. For example, a stock of 40 at Begin and 38 now gives drawn 2, which
    // is compared with StockDrawCount of the starting stock.
    const int drawn = Stock_.Count - e.Stock.Count;
    const bool took = TookPile(e);
    if (drawn > 0 && took)
        problems.push_back("the computer drew from the stock and took the pile");
    else if (took && !RestJoined_ && Take_ == TTake::Refused)
        problems.push_back("the computer takes the top card of a pile that the player may not take");
    else if (drawn == 0 && !took && !e.HandOverRequested)
        problems.push_back("the computer neither drew nor took the pile");
    else if (drawn > 0 && drawn != StockDrawCount(Stock_, e.Rules))
        problems.push_back("the computer drew " + std::to_string(drawn) + " cards, the rules give " +
                           std::to_string(StockDrawCount(Stock_, e.Rules)));
    CheckComputerMelds(e, Required(e), problems);
}

} // namespace SelfPlay

// Hand scoring: six rows per side, the totals and the scoring dialogs.
#include "engine/engine.h"

namespace {
// Counts a pile's red threes by checking each card.
int RedThreesIn(const TPile& pile)
{
    int n = 0;
    for (int i = 0; i < pile.Count; ++i)
        if (pile.Cards[i].IsRedThree())
            ++n;
    return n;
}

// Fills one side's rows, adding to them on a positive side and subtracting on a negative one. On
// entry, the red-three Number must already hold the table's red-three count, and the hand lambda
// adds red threes still in hand to it.
void ScoreSide(TScoreDetails& d, const TPile& table, const TPile& hand, const TMeldSummary& melds, bool negative)
{
    auto& rows = d.Rows;
    const int redOnTable = RedThreesIn(table);
    auto scoreHand = [&] {
        for (int i = 0; i < hand.Count; ++i) {
            const TCard& c = hand.Cards[i];
            if (c.IsRedThree()) {
                rows[srRedThrees].Value -= 500;
                ++rows[srRedThrees].Number;
            } else {
                rows[srHand].Value -= c.Points;
                ++rows[srHand].Number;
            }
        }
    };
    if (!negative) {
        for (int col = 1; col < RankColumns; ++col) {
            // Bonuses are indexed by canasta kind; kind 0 (none) and kinds out of range add
            // nothing.
            static const int bonus[CanastaKindCount] = {0, 300, 500, 1000};
            const int kind = melds.Kind[static_cast<std::size_t>(col)];
            if (kind > ckNone && kind < CanastaKindCount) {
                rows[srCanastas].Value += bonus[kind];
                ++rows[srCanastas].Number;
            }
        }
        rows[srRedThrees].Value = 100 * redOnTable;
        for (int i = 0; i < table.Count; ++i) {
            const TCard& c = table.Cards[i];
            if (c.IsRedThree())
                continue;
            rows[srTable].Value += c.Points;
            ++rows[srTable].Number;
        }
        // The Number here is still only the table count, so the 400 extra needs all four red
        // threes on the table. Four on the table gives 4 * 100 + 400 = 800.
        if (rows[srRedThrees].Number == 4)
            rows[srRedThrees].Value += 400;
        // Every card left in hand counts against the side, and a red three in hand costs 500.
        scoreHand();
    } else {
        rows[srRedThrees].Value = -100 * redOnTable;
        for (int i = 0; i < table.Count; ++i) {
            const TCard& c = table.Cards[i];
            if (c.IsRedThree())
                continue;
            rows[srTable].Value -= c.Points;
            ++rows[srTable].Number;
        }
        scoreHand();
        // This check runs after the hand is scored, so red threes in hand count too. Two on the
        // table and two in hand give -200 - 1000 - 400 = -1600.
        if (rows[srRedThrees].Number == 4)
            rows[srRedThrees].Value -= 400;
    }
}
} // namespace

void TVelEngine::CountHandScores(TScoreDetails& player, TScoreDetails& opponent)
{
    player = TScoreDetails{};
    opponent = TScoreDetails{};
    // A side that went out with no meld points at its turn gets 200; otherwise it gets 100.
    if (WhoWentOut == woPlayer)
        player.Rows[srFinishBonus].Value = PlayerMeldPointsAtTurn == 0 ? 200 : 100;
    else if (WhoWentOut == woOpponent)
        opponent.Rows[srFinishBonus].Value = OpponentMeldPointsAtTurn == 0 ? 200 : 100;
    player.Rows[srRedThrees].Number = RedThreesIn(PlayerTable);
    opponent.Rows[srRedThrees].Number = RedThreesIn(OpponentTable);

    const int noc = OneOrTwo(Rules.NumberOfCanastas);
    // A side scores negatively when it lacks the required canastas, or when it did not go out and
    // its table holds nothing but red threes.
    auto isNegative = [&](const TPile& table, const TMeldSummary& melds, TWentOut side) {
        if (Rules.CanastaRequired && melds.Count < noc)
            return true;
        return WhoWentOut != side && table.Count == RedThreesIn(table);
    };
    ScoreSide(player, PlayerTable, PlayerHand, PlayerMelds, isNegative(PlayerTable, PlayerMelds, woPlayer));
    ScoreSide(opponent, OpponentTable, OpponentHand, OpponentMelds, isNegative(OpponentTable, OpponentMelds, woOpponent));

    for (TScoreDetails* d : {&player, &opponent}) {
        std::int32_t sum = 0;
        // The total sums rows 0 to 4 and leaves the Number of row 5 unset.
        for (int row = srTable; row <= srFinishBonus; ++row)
            sum += d->Rows[static_cast<std::size_t>(row)].Value;
        d->Rows[srTotal].Value = sum;
    }
}

void TVelEngine::ScoreHand(std::int32_t& playerScore, std::int32_t& opponentScore)
{
    CountHandScores(PlayerDetails_, OpponentDetails_);
    const std::int32_t mine = PlayerDetails_.Rows[srTotal].Value;
    const std::int32_t theirs = OpponentDetails_.Rows[srTotal].Value;
    // A tie plays the win sound.
    Window().PlayEventSound(theirs > mine ? seLoseHand : seWinHand);
    PlayerTotal += mine;
    OpponentTotal += theirs;
    Window().InvalidateArea(1, 1, 2, 2);

    const bool network = NetworkGameActive();
    ScoringShown = true;
    const std::string caption = network ? OpponentName + "'s Score:" : "Computer's Score:";
    if (Dialogs().ShowScoring(caption, mine, theirs)) {
        // The computer's remaining cards are shown while the details are read.
        const bool opened = !OpenComputerHand && !network;
        if (opened)
            Window().ToggleOpenComputerHand();
        Dialogs().ShowDetails(network ? OpponentName : "Computer", PlayerDetails_, OpponentDetails_);
        if (opened)
            Window().ToggleOpenComputerHand();
    }
    ScoringShown = false;

    playerScore = mine;
    opponentScore = theirs;
}

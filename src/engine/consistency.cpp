/*
 * Checks a game state against the card census, the column layout and the meld rules, and collects
 * each problem as a sentence instead of stopping at the first. ConsistencyProblems runs the
 * census, both sides' columns and the computer's meld points. TurnBoundaryProblems,
 * RunningTableProblems and HandEndProblems apply CheckMeldShapes at the moment that fits.
 * StockDrawCount counts the cards one draw takes, without changing the stock.
 */
#include "engine/consistency.h"

#include <array>

namespace {

// The column of a table card; -1 when it lies in none.
int TableColumn(const TGameState& s, const TCard& c)
{
    // A stride of zero or less means there is no column layout, and every card counts as lying in
    // none.
    if (s.Layout.ColumnStride <= 0)
        return -1;
    const int col = ColumnAt(s.Layout, c.X);
    // A column is found only when the card's X also equals that column's left edge.
    return col >= 0 && col < RankColumns && c.X == ColumnLeft(s.Layout, col) ? col : -1;
}

void CheckCards(const TGameState& s, std::vector<std::string>& problems)
{
    // Ids 1..52 once per deck, the joker twice per deck.
    std::array<std::array<int, JokerId + 1>, 2> seen{};
    int total = 0;
    for (const TPile* p : {&s.Stock, &s.DiscardPile, &s.OpponentHand, &s.PlayerHand, &s.OpponentTable, &s.PlayerTable}) {
        total += p->Count;
        for (int i = 0; i < p->Count; ++i) {
            const TCard& c = p->Cards[i];
            // A bad id or deck is reported and kept out of seen, which it could not index; seen
            // counts by deck, then id.
            if (c.Id < 1 || c.Id > JokerId || c.Deck > 1) {
                problems.push_back("card with id " + std::to_string(c.Id) + " deck " + std::to_string(c.Deck));
                continue;
            }
            ++seen[c.Deck][c.Id];
            if (c.Rank != RankOf(c.Id) || c.Points != CardPoints(c.Id))
                problems.push_back("card " + std::to_string(c.Id) + " has rank " + std::to_string(c.Rank) +
                                   " and points " + std::to_string(c.Points));
        }
    }
    // The total includes cards with bad ids, so 108 cards with one bad id pass here but fail the
    // per-id count below.
    if (total != MaxPileCards)
        problems.push_back(std::to_string(total) + " cards in the piles");
    // Example: card 7 of deck 1 missing from every pile reports "appears 0 times"; a duplicate
    // reports "2 times".
    for (int d = 0; d < 2; ++d)
        for (int id = 1; id <= JokerId; ++id)
            if (seen[d][id] != (id == JokerId ? 2 : 1))
                problems.push_back("card " + std::to_string(id) + " of deck " + std::to_string(d) + " appears " +
                                   std::to_string(seen[d][id]) + " times");
}

void CheckColumns(const TGameState& s, TTableSide side, std::vector<std::string>& problems)
{
    const bool player = side == TTableSide::Player;
    const TPile& table = player ? s.PlayerTable : s.OpponentTable;
    const TMeldSummary& melds = player ? s.PlayerMelds : s.OpponentMelds;
    const char* who = player ? "player" : "computer";
    TRankCounts n{};
    TRankCounts naturals{};
    for (int i = 0; i < table.Count; ++i) {
        const TCard& c = table.Cards[i];
        const int col = TableColumn(s, c);
        // Only columns 1 to 13 hold melds; a card in column 0, or in no column, is reported and
        // not counted.
        if (col < 1 || col > 13) {
            problems.push_back(std::string(who) + " table card " + std::to_string(c.Id) + " at x " +
                               std::to_string(c.X) + " lies in no column");
            continue;
        }
        ++n[col];
        if (!c.IsWild())
            ++naturals[col];
        // Column 1 takes wild cards only, column 2 takes rank 2 only, and the others take their
        // own rank or a wild card.
        const bool fits = col == 1 ? c.IsWild() : col == 2 ? c.Rank == 2 : (c.Rank == col || c.IsWild());
        if (!fits)
            problems.push_back(std::string(who) + " card " + std::to_string(c.Id) + " in column " +
                               std::to_string(col));
    }
    int recorded = 0;
    for (int col = 1; col <= 13; ++col) {
        const int kind = melds.Kind[col];
        if (kind != ckNone) {
            ++recorded;
            // A recorded canasta needs seven cards or more, may not lie in column 2, and is ckWild
            // exactly when it lies in column 1.
            if (n[col] < 7 || col == 2 || (kind == ckWild) != (col == 1))
                problems.push_back(std::string(who) + " canasta of kind " + std::to_string(kind) +
                                   " recorded in column " + std::to_string(col) + " of " + std::to_string(n[col]) +
                                   " cards");
        } else if (col != 2 && n[col] >= 7 && (naturals[col] >= 4 || col == 1)) {
            // An unrecorded column of seven or more is flagged only when it has four naturals or
            // more, or is column 1; seven cards with three naturals pass.
            problems.push_back(std::string(who) + " column " + std::to_string(col) + " of " +
                               std::to_string(n[col]) + " cards is no recorded canasta");
        }
    }
    if (recorded != melds.Count)
        problems.push_back(std::string(who) + " canasta count " + std::to_string(melds.Count) + ", recorded " +
                           std::to_string(recorded));
}

// Melds of three or more, no more wild cards than naturals below a canasta,
// black threes only three or more at a time when going out.
enum class TMeldMoment { RunningHand, GoingOut };

void CheckMeldShapes(const TGameState& s, TTableSide side, TMeldMoment moment, std::vector<std::string>& problems)
{
    const bool player = side == TTableSide::Player;
    const bool goingOut = moment == TMeldMoment::GoingOut;
    const TPile& table = player ? s.PlayerTable : s.OpponentTable;
    const char* who = player ? "player" : "computer";
    TRankCounts n{};
    TRankCounts wild{};
    int blackThrees = 0;
    for (int i = 0; i < table.Count; ++i) {
        const TCard& c = table.Cards[i];
        const int col = TableColumn(s, c);
        // Columns 0 to 13 are all counted; only cards that lie in no column are skipped.
        if (col < 0)
            continue;
        ++n[col];
        if (c.IsWild())
            ++wild[col];
        if (c.IsBlackThree())
            ++blackThrees;
    }
    for (int col = 3; col <= 13; ++col) {
        if (n[col] != 0 && n[col] < 3)
            problems.push_back(std::string(who) + " meld of " + std::to_string(n[col]) + " cards in column " +
                               std::to_string(col));
        // Below seven cards, wild cards may not outnumber naturals: 5 cards with 3 wild are
        // flagged, while a 7-card column with 4 wild passes.
        if (n[col] < 7 && wild[col] > n[col] - wild[col])
            problems.push_back(std::string(who) + " meld in column " + std::to_string(col) + " holds " +
                               std::to_string(wild[col]) + " wild cards and " + std::to_string(n[col] - wild[col]) +
                               " naturals");
    }
    if (n[1] != 0 && n[1] < 7)
        problems.push_back(std::string(who) + " wild-card meld of " + std::to_string(n[1]) + " cards");
    // In a running hand, even one black three on the table is a problem.
    if (!goingOut && blackThrees > 0)
        problems.push_back(std::string(who) + " has black threes on the table in a running hand");
    if (goingOut && blackThrees > 0 && blackThrees < 3)
        problems.push_back(std::string(who) + " went out with " + std::to_string(blackThrees) + " black threes");
}

} // namespace

std::vector<std::string> ConsistencyProblems(const TGameState& s)
{
    std::vector<std::string> problems;
    CheckCards(s, problems);
    CheckColumns(s, TTableSide::Player, problems);
    CheckColumns(s, TTableSide::Opponent, problems);
    int points = 0;
    // This is the same sum as TableMeldPoints, but only the computer's side is compared with a
    // stored total.
    for (int i = 0; i < s.OpponentTable.Count; ++i)
        if (!s.OpponentTable.Cards[i].IsRedThree())
            points += s.OpponentTable.Cards[i].Points;
    if (points != s.OpponentMeldPoints)
        problems.push_back("computer meld points " + std::to_string(s.OpponentMeldPoints) + ", its table holds " +
                           std::to_string(points));
    return problems;
}

std::string CheckConsistency(const TGameState& s)
{
    std::vector<std::string> problems = ConsistencyProblems(s);
    // The first problem follows the order of the checks: census, player columns, computer columns,
    // then points.
    return problems.empty() ? std::string() : problems.front();
}

std::vector<std::string> TurnBoundaryProblems(const TGameState& s)
{
    std::vector<std::string> problems;
    CheckMeldShapes(s, TTableSide::Player, TMeldMoment::RunningHand, problems);
    CheckMeldShapes(s, TTableSide::Opponent, TMeldMoment::RunningHand, problems);
    if (s.PlayerHand.Count == 0)
        problems.push_back("the player's hand is empty in a running hand");
    if (s.OpponentHand.Count == 0)
        problems.push_back("the computer's hand is empty in a running hand");
    // At a boundary the player is to move, so a set OpponentToMove is reported.
    if (s.OpponentToMove)
        problems.push_back("the computer still holds the turn");
    return problems;
}

std::vector<std::string> RunningTableProblems(const TGameState& s, TTableSide side, bool turnEnded)
{
    std::vector<std::string> problems;
    const bool player = side == TTableSide::Player;
    const TPile& table = player ? s.PlayerTable : s.OpponentTable;
    TRankCounts n{};
    TRankCounts naturals{};
    for (int i = 0; i < table.Count; ++i) {
        const int col = TableColumn(s, table.Cards[i]);
        if (col < 0)
            continue;
        ++n[col];
        if (!table.Cards[i].IsWild())
            ++naturals[col];
    }
    // Wild cards alone in columns 3 to 13 are a problem at any moment; meld shapes are checked
    // only once turnEnded is set.
    for (int col = 3; col <= 13; ++col)
        if (n[col] > 0 && naturals[col] == 0)
            problems.push_back(std::string(player ? "player" : "computer") + " column " + std::to_string(col) +
                               " holds wild cards only");
    if (turnEnded)
        CheckMeldShapes(s, side, TMeldMoment::RunningHand, problems);
    return problems;
}

std::vector<std::string> HandEndProblems(const TGameState& s)
{
    std::vector<std::string> problems;
    // Nothing is checked when nobody went out.
    if (s.WhoWentOut != woNobody)
        CheckMeldShapes(s, s.WhoWentOut == woPlayer ? TTableSide::Player : TTableSide::Opponent, TMeldMoment::GoingOut, problems);
    return problems;
}

int StockDrawCount(const TPile& stock, const TRuleSettings& rules)
{
    int left = stock.Count;
    int drawn = 0;
    // Each of the OneOrTwo(rules.NumberOfCards) draws takes the top card, which is the last one in
    // Cards, and drawing stops early when the stock runs out.
    for (int i = 0; i < OneOrTwo(rules.NumberOfCards) && left > 0; ++i) {
        bool redThree = stock.Cards[--left].IsRedThree();
        ++drawn;
        // With DrawExtra, each red three drawn brings one more card, and again if that card is red
        // too. One draw over a red three and then a seven counts 2.
        while (rules.DrawExtra && redThree && left > 0) {
            redThree = stock.Cards[--left].IsRedThree();
            ++drawn;
        }
    }
    return drawn;
}

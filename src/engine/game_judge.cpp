/*
 * Checks a game state for contradictions and returns each one as a sentence, with an empty list
 * when none is found. GameProblems is the main check: it checks card identity, column placement,
 * canasta records and the computer's meld points, then either both tables at the hand's end or the
 * turn states, each side's table and a pending pile take. PendingTakeProblem rebuilds the game as
 * it stood before a pending take and passes it back to GameProblems as Running. The rebuilt game
 * has no take pending, so this nesting goes only one level deep. The helpers share TShape, a
 * per-column tally built from each card's X position and the layout's column stride.
 * ConsistencyProblems, TurnBoundaryProblems and HandEndProblems each run part of these checks on
 * its own.
 */
#include "engine/game_judge.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/consistency.h"

namespace {

// Names a side in the problem texts; any side other than Player reads as the computer.
const char* Who(TTableSide side)
{
    return side == TTableSide::Player ? "player" : "computer";
}

// TableOf and HandOf map Player to the player's piles and every other side to the opponent's.
const TPile& TableOf(const TGameState& s, TTableSide side)
{
    return side == TTableSide::Player ? s.PlayerTable : s.OpponentTable;
}

const TPile& HandOf(const TGameState& s, TTableSide side)
{
    return side == TTableSide::Player ? s.PlayerHand : s.OpponentHand;
}

// The column of a table card; -1 when it lies in none.
int TableColumn(const TGameState& s, const TCard& c)
{
    // Without a positive stride no card is placed in any column.
    if (s.Layout.ColumnStride <= 0)
        return -1;
    const int col = ColumnAt(s.Layout, c.X);
    // A card counts only when its X is exactly the left edge of the column it falls in, so a card
    // shifted sideways inside a column also yields -1.
    return col >= 0 && col < RankColumns && c.X == ColumnLeft(s.Layout, col) ? col : -1;
}

// What the meld columns of a table hold.
struct TShape {
    // Cards per column index, wild cards included.
    TRankCounts Cards{};
    // Wild cards per column; Naturals subtracts them, so it counts every non-wild card, including
    // the threes in column 2.
    TRankCounts Wilds{};
    // Counted over the whole table rather than per column, and only for cards that lie in some
    // column.
    int BlackThrees = 0;
    int Naturals(int col) const { return Cards[static_cast<std::size_t>(col)] - Wilds[static_cast<std::size_t>(col)]; }
};

// Cards outside every column are skipped and appear in no count. The pile need not be s's own
// table (TableUndo is passed too), but the columns always come from s.Layout. Example: three
// sevens and a wild card in column 7 give Cards[7]=4, Wilds[7]=1 and Naturals(7)=3.
TShape ShapeOf(const TGameState& s, const TPile& table)
{
    TShape shape;
    for (int i = 0; i < table.Count; ++i) {
        const TCard& c = table.Cards[static_cast<std::size_t>(i)];
        const int col = TableColumn(s, c);
        if (col < 0)
            continue;
        ++shape.Cards[static_cast<std::size_t>(col)];
        if (c.IsWild())
            ++shape.Wilds[static_cast<std::size_t>(col)];
        if (c.IsBlackThree())
            ++shape.BlackThrees;
    }
    return shape;
}

// Walks the six live piles, leaving out the undo copies and KnownPlayerCards, and checks four
// things. Each card's id and deck must be in range, and its rank and points must match RankOf and
// CardPoints for its id. The piles must hold MaxPileCards cards in all, and each id must appear
// the expected number of times in each deck.
void CheckCards(const TGameState& s, std::vector<std::string>& problems)
{
    // Ids 1..52 once per deck, the joker twice per deck.
    std::array<std::array<int, JokerId + 1>, 2> seen{};
    int total = 0;
    for (const TPile* p : {&s.Stock, &s.DiscardPile, &s.OpponentHand, &s.PlayerHand, &s.OpponentTable, &s.PlayerTable}) {
        total += p->Count;
        for (int i = 0; i < p->Count; ++i) {
            const TCard& c = p->Cards[static_cast<std::size_t>(i)];
            // Out-of-range cards are reported and skipped before they can index seen.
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
    // The total also counts the out-of-range cards reported above.
    if (total != MaxPileCards)
        problems.push_back(std::to_string(total) + " cards in the piles");
    // Both missing and duplicated cards show here: a count of 0 or 2 for an ordinary id, or
    // anything but 2 for the joker.
    for (int d = 0; d < 2; ++d)
        for (int id = 1; id <= JokerId; ++id)
            if (seen[static_cast<std::size_t>(d)][static_cast<std::size_t>(id)] != (id == JokerId ? 2 : 1))
                problems.push_back("card " + std::to_string(id) + " of deck " + std::to_string(d) + " appears " +
                                   std::to_string(seen[static_cast<std::size_t>(d)][static_cast<std::size_t>(id)]) +
                                   " times");
}

// Every table card in a column that takes it, and canasta records that fit
// their columns: seven cards or more, four naturals or more below the wild
// cards' column, a natural canasta made of seven naturals or more (a wild card
// may join it later), a mixed one holding a wild card.
void CheckColumns(const TGameState& s, TTableSide side, std::vector<std::string>& problems)
{
    const TPile& table = TableOf(s, side);
    const TMeldSummary& melds = side == TTableSide::Player ? s.PlayerMelds : s.OpponentMelds;
    const std::string who = Who(side);
    for (int i = 0; i < table.Count; ++i) {
        const TCard& c = table.Cards[static_cast<std::size_t>(i)];
        const int col = TableColumn(s, c);
        // Column 1 takes only wild cards and column 2 only rank-2 cards, the threes. A higher
        // column takes its own rank or a wild card.
        const bool fits = col == 1 ? c.IsWild() : col == 2 ? c.Rank == 2 : col > 2 && (c.Rank == col || c.IsWild());
        // The col < 1 test comes first, so a card in column 0 or in no column gets only the "no
        // column" message.
        if (col < 1)
            problems.push_back(who + " table card " + std::to_string(c.Id) + " at x " + std::to_string(c.X) +
                               " lies in no column");
        else if (!fits)
            problems.push_back(who + " card " + std::to_string(c.Id) + " in column " + std::to_string(col));
    }
    const TShape shape = ShapeOf(s, table);
    int recorded = 0;
    // Column 0 is never checked for a record, and any kind stored there is not counted in
    // recorded.
    for (int col = 1; col < RankColumns; ++col) {
        const auto k = static_cast<std::size_t>(col);
        const int kind = melds.Kind[k];
        const int n = shape.Cards[k];
        const int naturals = shape.Naturals(col);
        const std::string where = " in column " + std::to_string(col);
        if (kind == ckNone) {
            // An unrecorded column is reported once it already meets canasta size: seven or more
            // cards with at least four naturals, or seven wild cards in column 1. Example: five
            // nines and two wild cards in column 9 with kind ckNone. Column 2 never forms a
            // canasta.
            if (col != 2 && n >= 7 && (naturals >= 4 || col == 1))
                problems.push_back(who + " column " + std::to_string(col) + " of " + std::to_string(n) +
                                   " cards is no recorded canasta");
            continue;
        }
        ++recorded;
        // The else-if chain reports at most one problem per recorded column. This first test
        // catches a wrong kind or place: an out-of-range kind, fewer than seven cards, column 2,
        // or ckWild anywhere but column 1 (or column 1 holding another kind).
        if (kind >= CanastaKindCount || n < 7 || col == 2 || (kind == ckWild) != (col == 1))
            problems.push_back(who + " canasta of kind " + std::to_string(kind) + " recorded" + where + " of " +
                               std::to_string(n) + " cards");
        else if (col != 1 && naturals < 4)
            problems.push_back(who + " canasta" + where + " holds " + std::to_string(naturals) + " naturals");
        else if (kind == ckNatural && naturals < 7)
            problems.push_back(who + " natural canasta" + where + " holds " + std::to_string(naturals) +
                               " naturals and " + std::to_string(shape.Wilds[k]) + " wild cards");
        else if (kind == ckMixed && shape.Wilds[k] == 0)
            problems.push_back(who + " mixed canasta" + where + " holds no wild card");
    }
    // The summary's Count must equal the number of columns 1 and up that carry a kind.
    if (recorded != melds.Count)
        problems.push_back(who + " canasta count " + std::to_string(melds.Count) + ", recorded " +
                           std::to_string(recorded));
}

void CheckMeldPoints(const TGameState& s, std::vector<std::string>& problems)
{
    // Only the computer keeps a running meld-point total in the state, so only that total is
    // compared with its table.
    const int points = TableMeldPoints(s.OpponentTable);
    if (points != s.OpponentMeldPoints)
        problems.push_back("computer meld points " + std::to_string(s.OpponentMeldPoints) + ", its table holds " +
                           std::to_string(points));
}

// What no moment of a turn shows: a meld column of wild cards alone.
void CheckMidTurn(const TGameState& s, TTableSide side, std::vector<std::string>& problems)
{
    const TShape shape = ShapeOf(s, TableOf(s, side));
    // Starts at column 3 because column 1 holds only wild cards by rule and column 2 holds threes.
    // Empty columns are skipped by the Cards test.
    for (int col = 3; col < RankColumns; ++col)
        if (shape.Cards[static_cast<std::size_t>(col)] > 0 && shape.Naturals(col) == 0)
            problems.push_back(std::string(Who(side)) + " column " + std::to_string(col) + " holds wild cards only");
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Returns the last index where SameCard matches, or -1 when none does; with duplicates the later
// one wins.
int IndexOfCard(const TPile& pile, const TCard& card)
{
    int at = -1;
    for (int i = 0; i < pile.Count; ++i)
        if (SameCard(pile.At(i), card))
            at = i;
    return at;
}

// Sorted (id, deck) pairs, so two results are equal exactly when the piles hold the same cards,
// whatever their order, position or pile.
std::vector<std::pair<int, int>> CardsOf(std::initializer_list<const TPile*> piles)
{
    std::vector<std::pair<int, int>> cards;
    for (const TPile* p : piles)
        for (int i = 0; i < p->Count; ++i)
            cards.emplace_back(p->At(i).Id, p->At(i).Deck);
    std::sort(cards.begin(), cards.end());
    return cards;
}

bool OpponentStateKnown(int state)
{
    // The states the opponent may be in while it holds the turn.
    return state == gsDraw || state == gsMeldOrDiscard || state == gsPileTakePending || state == gsOtherToMove;
}

void CheckStates(const TGameState& s, TJudgedGame judged, std::vector<std::string>& problems)
{
    // The player holds the turn in every state but gsOtherToMove.
    const bool playerHolds = s.GameState != gsOtherToMove;
    // The opponent waits (8), or has not begun a turn of its own (0).
    if (playerHolds && s.OpponentState != gsOtherToMove && s.OpponentState != gsDraw)
        problems.push_back("both sides hold the turn (states " + std::to_string(s.GameState) + " and " +
                           std::to_string(s.OpponentState) + ")");
    // When the opponent holds the turn, an unknown opponent state and gsOtherToMove are reported
    // separately.
    if (!playerHolds && !OpponentStateKnown(s.OpponentState))
        problems.push_back("the opponent's state " + std::to_string(s.OpponentState));
    if (!playerHolds && s.OpponentState == gsOtherToMove)
        problems.push_back("neither side holds the turn");
    // The source of the game limits who may be mid-turn. Running must agree with the
    // OpponentToMove flag. SavedFile allows no opponent past its draw and no save between the two
    // stock cards. Received allows no player past the draw.
    switch (judged) {
    case TJudgedGame::Running:
        if (s.OpponentToMove == playerHolds)
            problems.push_back("the turn is with the other side than the game state says");
        break;
    case TJudgedGame::SavedFile:
        if (!playerHolds && s.OpponentState != gsDraw)
            problems.push_back("the opponent in the middle of a turn");
        if (s.GameState == gsSecondDraw)
            problems.push_back("a turn between its two stock cards");
        break;
    case TJudgedGame::Received:
        if (playerHolds && s.GameState != gsDraw)
            problems.push_back("this side in the middle of a turn (state " + std::to_string(s.GameState) + ")");
        break;
    }
}

} // namespace

// Checks one side's table as a turn leaves it. Columns 3 and up may not hold a meld of one or two
// cards or more wild cards than naturals. A wild-card meld in column 1 must have seven cards.
// Black threes are allowed only when going out, and then three or more. Example: two fives and
// three wild cards in column 5 give the message "holds 3 wild cards and 2 naturals".
std::vector<std::string> TurnEndProblems(const TGameState& s, TTableSide side, bool goingOut)
{
    std::vector<std::string> problems;
    const std::string who = Who(side);
    const TShape shape = ShapeOf(s, TableOf(s, side));
    for (int col = 3; col < RankColumns; ++col) {
        const int n = shape.Cards[static_cast<std::size_t>(col)];
        const int wild = shape.Wilds[static_cast<std::size_t>(col)];
        if (n != 0 && n < 3)
            problems.push_back(who + " meld of " + std::to_string(n) + " cards in column " + std::to_string(col));
        // An empty column gives 0 > 0, so it is never reported.
        if (wild > n - wild)
            problems.push_back(who + " meld in column " + std::to_string(col) + " holds " + std::to_string(wild) +
                               " wild cards and " + std::to_string(n - wild) + " naturals");
    }
    if (shape.Cards[1] != 0 && shape.Cards[1] < 7)
        problems.push_back(who + " wild-card meld of " + std::to_string(shape.Cards[1]) + " cards");
    if (!goingOut && shape.BlackThrees > 0)
        problems.push_back(who + " has black threes on the table in a running hand");
    if (goingOut && shape.BlackThrees > 0 && shape.BlackThrees < 3)
        problems.push_back(who + " went out with " + std::to_string(shape.BlackThrees) + " black threes");
    return problems;
}

std::string PendingTakeProblem(const TGameState& s, TTableSide side, int top)
{
    const bool player = side == TTableSide::Player;
    // The snapshot must hold the taken card, and top must point inside it.
    if (s.TableUndo.Count == 0)
        return "a pending pile take without its top card";
    if (top < 0 || top >= s.TableUndo.Count)
        return "a pending pile take whose top card is not in its snapshot";
    const TCard taken = s.TableUndo.At(top);
    // The taken card must be a natural of rank 3 or above lying in the column of its own rank.
    if (taken.Rank < 3 || TableColumn(s, taken) != taken.Rank)
        return "a pending pile take of a wild card or a three";
    // The take put its card last; squaring the canasta it completed may have
    // moved another natural of its rank there, never a card of another rank.
    if (s.TableUndo.At(s.TableUndo.Count - 1).Rank != taken.Rank)
        return "a pending pile take whose card is not of the rank its snapshot ends with";
    // The discard pile must match its snapshot card for card, in order.
    if (s.DiscardUndo.Count != s.DiscardPile.Count)
        return "a pending pile take with another discard pile";
    for (int i = 0; i < s.DiscardPile.Count; ++i)
        if (!SameCard(s.DiscardUndo.At(i), s.DiscardPile.At(i)))
            return "a pending pile take with another discard pile";
    // Since the take the side has only melded and taken melds back.
    if (CardsOf({&s.HandUndo, &s.TableUndo}) != CardsOf({&HandOf(s, side), &TableOf(s, side)}))
        return "a pending pile take with other cards than its snapshot";

    // The game the turn started from: the top card back on the pile, and a
    // canasta it completed not yet made.
    TGameState before;
    // Only layout, rules, piles, melds and states are copied; every other field keeps its default.
    // TakingPile therefore stays false, and the nested GameProblems checks no take.
    before.Layout = s.Layout;
    before.Rules = s.Rules;
    before.Stock = s.Stock;
    before.DiscardPile = s.DiscardUndo;
    // The taken card goes back to the discard pile's place on screen.
    TCard back = taken;
    back.X = LeftMargin;
    back.Y = s.Layout.DiscardY;
    PilePush(before.DiscardPile, back);
    TPile table = s.TableUndo;
    // Removes index top by shifting the later cards down, which keeps their order.
    for (int i = top; i + 1 < table.Count; ++i)
        table.Cards[static_cast<std::size_t>(i)] = table.Cards[static_cast<std::size_t>(i + 1)];
    --table.Count;
    TMeldSummary melds = s.MeldsUndo;
    const auto col = static_cast<std::size_t>(taken.Rank);
    // If the snapshot records a canasta in the taken card's column and that column falls below
    // seven cards or four naturals without the card, the take completed it. Its record is then
    // undone. Example: six nines plus the taken nine made seven; six remain, so Count drops by one
    // and Kind[9] becomes ckNone.
    if (melds.Kind[col] != ckNone) {
        const TShape shape = ShapeOf(s, table);
        if (shape.Cards[col] < 7 || shape.Naturals(taken.Rank) < 4) {
            --melds.Count;
            melds.Kind[col] = ckNone;
            melds.Naturals[col] = 0;
        }
    }
    // Only the taking side's piles and melds come from the snapshot; the other side keeps its
    // current ones.
    before.PlayerHand = player ? s.HandUndo : s.PlayerHand;
    before.PlayerTable = player ? table : s.PlayerTable;
    before.PlayerMelds = player ? melds : s.PlayerMelds;
    before.OpponentHand = player ? s.OpponentHand : s.HandUndo;
    before.OpponentTable = player ? s.OpponentTable : table;
    before.OpponentMelds = player ? s.OpponentMelds : melds;
    // Recomputed so that CheckMeldPoints agrees with the rebuilt table.
    before.OpponentMeldPoints = TableMeldPoints(before.OpponentTable);
    // The taking side holds the turn at gsDraw and the other waits. OpponentToMove matches this,
    // so Running's turn check passes.
    before.GameState = player ? gsDraw : gsOtherToMove;
    before.OpponentState = player ? gsOtherToMove : gsDraw;
    before.OpponentToMove = !player;
    const std::vector<std::string> problems = GameProblems(before, TJudgedGame::Running);
    // Only the first problem of the rebuilt game is returned, with a prefix.
    return problems.empty() ? std::string() : "the game before the pending pile take: " + problems.front();
}

std::vector<std::string> GameProblems(const TGameState& s, TJudgedGame judged)
{
    std::vector<std::string> problems;
    // Nothing to judge in a program that has not dealt yet.
    if (judged == TJudgedGame::Running &&
        s.Stock.Count + s.DiscardPile.Count + s.PlayerHand.Count + s.OpponentHand.Count + s.PlayerTable.Count +
                s.OpponentTable.Count ==
            0)
        return problems;
    // A state out of range stops the check at once; nothing else is judged.
    if (!ValidGamePhase(s.GameState) || !ValidGamePhase(s.OpponentState)) {
        problems.push_back("a state out of range");
        return problems;
    }
    CheckCards(s, problems);
    CheckColumns(s, TTableSide::Player, problems);
    CheckColumns(s, TTableSide::Opponent, problems);
    CheckMeldPoints(s, problems);

    // Only a running game may show an ended hand. Each side's table is then judged as its last
    // turn left it, with goingOut true only for the side WhoWentOut names.
    if (s.GameState == gsHandEnded || s.OpponentState == gsHandEnded) {
        if (judged != TJudgedGame::Running) {
            problems.push_back("a hand that has ended");
            return problems;
        }
        // The side that went out by the going-out rules, the other as its last turn left it.
        for (const TTableSide side : {TTableSide::Player, TTableSide::Opponent}) {
            const bool out = s.WhoWentOut == (side == TTableSide::Player ? woPlayer : woOpponent);
            Append(problems, TurnEndProblems(s, side, out));
        }
        return problems;
    }

    CheckStates(s, judged, problems);
    // A side is mid-turn when it holds the turn and is past gsDraw; the opponent's wait state
    // gsOtherToMove does not count.
    const bool playerHolds = s.GameState != gsOtherToMove;
    const bool playerMid = playerHolds && s.GameState != gsDraw;
    const bool opponentMid = !playerHolds && s.OpponentState != gsDraw && s.OpponentState != gsOtherToMove;
    if (s.PlayerHand.Count == 0 && s.OpponentHand.Count == 0)
        problems.push_back("both hands empty");
    // A mid-turn side gets only the check for columns of wild cards alone. A side at a turn
    // boundary gets the full turn-end check and must have cards in hand.
    for (const TTableSide side : {TTableSide::Player, TTableSide::Opponent}) {
        const bool mid = side == TTableSide::Player ? playerMid : opponentMid;
        if (mid) {
            CheckMidTurn(s, side, problems);
            continue;
        }
        Append(problems, TurnEndProblems(s, side, false));
        if (HandOf(s, side).Count == 0)
            problems.push_back(std::string("the ") + Who(side) + "'s hand is empty in a running hand");
    }

    // A pending take: the player's with its snapshot, or the partner's in a whole game received.
    if (s.GameState == gsPileTakePending && !s.TakingPile)
        problems.push_back("a pending pile take without its take");
    // A take is accepted only while the player is mid-turn and not at gsMeldOrDiscard,
    // gsMeldOrDiscardTwice or gsSecondDraw.
    if (s.TakingPile) {
        if (!playerMid || s.GameState == gsMeldOrDiscard || s.GameState == gsMeldOrDiscardTwice ||
            s.GameState == gsSecondDraw) {
            problems.push_back("a pending pile take outside its turn");
        } else {
            // top is -1 when PileTopCard is not in the snapshot, and PendingTakeProblem reports
            // that.
            const int top = IndexOfCard(s.TableUndo, s.PileTopCard);
            std::string problem = PendingTakeProblem(s, TTableSide::Player, top);
            // Runs only after PendingTakeProblem found top valid, so At(top) stays in range. The
            // stored counts must be the snapshot column's counts minus the taken card. Example:
            // four cards with three naturals in the snapshot column must give PendingColumnBefore
            // 3 and PendingNaturalsBefore 2.
            if (problem.empty()) {
                const TShape shape = ShapeOf(s, s.TableUndo);
                const int rank = s.TableUndo.At(top).Rank;
                if (s.PendingColumnBefore != shape.Cards[static_cast<std::size_t>(rank)] - 1)
                    problem = "a pending pile take with another column before it";
                else if (s.PendingNaturalsBefore != shape.Naturals(rank) - 1)
                    problem = "a pending pile take with another count of naturals before it";
            }
            if (!problem.empty())
                problems.push_back(problem);
        }
    }
    // For the partner's take, the taken card is taken to be the snapshot's last card.
    if (judged == TJudgedGame::Received && s.OpponentState == gsPileTakePending) {
        const std::string problem = PendingTakeProblem(s, TTableSide::Opponent, s.TableUndo.Count - 1);
        if (!problem.empty())
            problems.push_back(problem);
    }
    return problems;
}

int StockDrawCount(const TPile& stock, const TRuleSettings& rules)
{
    // Draws from the top, the last card, for one or two draws as NumberOfCards gives. With
    // DrawExtra, each red three drawn brings one more card, repeated while that card is a red
    // three too. Drawing stops when the stock runs out. Example: two draws from a top of red
    // three, seven, king take the red three and the seven, then the king, so 3.
    int left = stock.Count;
    int drawn = 0;
    for (int i = 0; i < OneOrTwo(rules.NumberOfCards) && left > 0; ++i) {
        bool redThree = stock.Cards[static_cast<std::size_t>(--left)].IsRedThree();
        ++drawn;
        while (rules.DrawExtra && redThree && left > 0) {
            redThree = stock.Cards[static_cast<std::size_t>(--left)].IsRedThree();
            ++drawn;
        }
    }
    return drawn;
}

// ---------------------------------------------------------------- the parts asked alone

std::vector<std::string> ConsistencyProblems(const TGameState& s)
{
    // Only the checks that do not depend on the turn: cards, columns, canasta records and meld
    // points.
    std::vector<std::string> problems;
    CheckCards(s, problems);
    CheckColumns(s, TTableSide::Player, problems);
    CheckColumns(s, TTableSide::Opponent, problems);
    CheckMeldPoints(s, problems);
    return problems;
}

std::string CheckConsistency(const TGameState& s)
{
    // The first problem found, or an empty string when there is none.
    std::vector<std::string> problems = ConsistencyProblems(s);
    return problems.empty() ? std::string() : problems.front();
}

std::vector<std::string> TurnBoundaryProblems(const TGameState& s)
{
    // Judges both sides as at the end of a turn, not going out, and requires that the computer has
    // passed the turn back.
    std::vector<std::string> problems;
    for (const TTableSide side : {TTableSide::Player, TTableSide::Opponent}) {
        Append(problems, TurnEndProblems(s, side, false));
        if (HandOf(s, side).Count == 0)
            problems.push_back(std::string("the ") + Who(side) + "'s hand is empty in a running hand");
    }
    if (s.OpponentToMove)
        problems.push_back("the computer still holds the turn");
    return problems;
}

std::vector<std::string> HandEndProblems(const TGameState& s)
{
    // Only the side that went out is judged, under the going-out rules; the result is empty when
    // nobody went out.
    if (s.WhoWentOut == woNobody)
        return {};
    return TurnEndProblems(s, s.WhoWentOut == woPlayer ? TTableSide::Player : TTableSide::Opponent, true);
}

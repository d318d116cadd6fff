/*
 * Parses and prints the card notation and uses it to lay out a TVelEngine's piles for tests. Codes
 * become card ids and decks, and ids turn back into codes. Each Set function empties one pile and
 * refills it from codes, positioning cards from the engine's layout and column origins. ClearTable
 * resets all piles first, and FillStockWithRest comes last, filling the stock with whatever the
 * laid-out piles lack.
 */
#include "notation.h"

#include <sstream>
#include <stdexcept>

namespace {
// Returns face 0 for "2" up to 12 for "A", the order CardCode prints; "T" reads as "10", and
// anything else throws.
int FaceOf(const std::string& r)
{
    static const char* names[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    std::string rank = r == "T" ? "10" : r;
    for (int f = 0; f < 13; ++f)
        if (rank == names[f])
            return f;
    throw std::invalid_argument("bad rank: " + r);
}

// Suits S, C, D, H give 0 to 3, matching the order of CardCode's suits table.
int SuitOf(char s)
{
    switch (s) {
    case 'S': return 0;
    case 'C': return 1;
    case 'D': return 2;
    case 'H': return 3;
    }
    throw std::invalid_argument(std::string("bad suit: ") + s);
}

// Keeps empty pieces and always returns at least one: "a||b" gives "a", "", "b", and "" gives one
// empty piece.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.push_back(cur);
    return out;
}

// A string of only spaces and tabs gives an empty string.
std::string Trim(const std::string& s)
{
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    const auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// The origin moves before the card takes it, so the first card lands one ColumnStep past the
// origin (down for the player's row, up for the opponent's), and each later card one step further.
void PlaceAt(TPile& pile, bool down, TCard& card, int column)
{
    TColumnOrigin& o = pile.Column(column);
    card.X = o.X;
    o.Y += down ? ColumnStep : -ColumnStep;
    card.Y = o.Y;
}

void SetTable(TVelEngine& e, TPile& pile, bool down, const std::string& columns)
{
    pile.Count = 0;
    const int rowY = down ? e.Layout.PlayerTableY : e.Layout.ComputerTableY;
    for (int k = 0; k < RankColumns; ++k)
        pile.Columns[k] = {e.ColumnX(k), rowY};
    // A blank table leaves the pile empty instead of failing on a part without a colon.
    if (Trim(columns).empty())
        return;
    for (const std::string& part : Split(columns, '|')) {
        const auto colon = part.find(':');
        if (colon == std::string::npos)
            throw std::invalid_argument("column without label: " + part);
        const std::string label = Trim(part.substr(0, colon));
        // Example: "K" has face 11 and goes to column RankOf(12); "W" always goes to column 1.
        const int column = label == "W" ? 1 : RankOf(FaceOf(label) + 1);
        const auto cards = Cards(part.substr(colon + 1));
        for (TCard c : cards) {
            c.FaceUp = true;
            PlaceAt(pile, down, c, column);
            PilePush(pile, c);
        }
        // Seven or more cards square the column: every pile card at that column's X, and the
        // origin, move to 12 from the row's Y, below it for the player and above it for the
        // opponent.
        if (cards.size() >= 7) {
            const int y = down ? e.Layout.PlayerTableY + 12 : e.Layout.ComputerTableY - 12;
            for (int i = 0; i < pile.Count; ++i)
                if (pile.Cards[i].X == e.ColumnX(column))
                    pile.Cards[i].Y = y;
            pile.Columns[column].Y = y;
        }
    }
}

// Stacks every card on one point, face up.
void SetRow(TVelEngine& e, TPile& pile, const std::string& codes, int y)
{
    pile.Count = 0;
    for (TCard c : Cards(codes)) {
        c.X = LeftMargin;
        c.Y = y;
        c.FaceUp = true;
        PilePush(pile, c);
    }
    (void)e;
}
} // namespace

// The trailing apostrophe is stripped first, so "KS'" is in deck 1. The id is suit * 13 + face +
// 1: "2S" gives 1 and "KH" gives 3 * 13 + 11 + 1 = 51.
TCard Card(const std::string& code)
{
    std::string s = code;
    int deck = 0;
    if (!s.empty() && s.back() == '\'') {
        deck = 1;
        s.pop_back();
    }
    if (s == "JK" || s == "*")
        return MakeCard(JokerId, deck);
    if (s.size() < 2)
        throw std::invalid_argument("bad card: " + code);
    const int suit = SuitOf(s.back());
    const int face = FaceOf(s.substr(0, s.size() - 1));
    return MakeCard(suit * 13 + face + 1, deck);
}

// Splits on any whitespace; an empty string gives no cards, and a bad code throws from Card.
std::vector<TCard> Cards(const std::string& codes)
{
    std::vector<TCard> out;
    std::istringstream in(codes);
    std::string code;
    while (in >> code)
        out.push_back(Card(code));
    return out;
}

// Reverses Card for ids 1 to 52 and the joker, writing "10" rather than "T"; any other id prints
// as "?" and its number.
std::string CardCode(const TCard& card)
{
    static const char* names[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    static const char suits[4] = {'S', 'C', 'D', 'H'};
    std::string s;
    if (card.Id == JokerId)
        s = "JK";
    else if (card.Id >= 1 && card.Id <= 52)
        s = std::string(names[(card.Id - 1) % 13]) + suits[(card.Id - 1) / 13];
    else
        s.append("?").append(std::to_string(card.Id));
    if (card.Deck == 1)
        s += '\'';
    return s;
}

std::string Describe(const TPile& pile)
{
    std::string s;
    for (int i = 0; i < pile.Count; ++i) {
        if (i)
            s += ' ';
        s += CardCode(pile.Cards[i]);
    }
    return s;
}

// Stock and discard positions are left alone; SetStock and SetDiscardPile place those cards.
void ClearTable(TVelEngine& e)
{
    for (TPile* p : {&e.Stock, &e.DiscardPile, &e.OpponentHand, &e.PlayerHand, &e.OpponentTable, &e.PlayerTable,
                     &e.KnownPlayerCards})
        p->Count = 0;
    for (int k = 0; k < RankColumns; ++k) {
        e.PlayerHand.Columns[k] = {e.ColumnX(k), e.Layout.PlayerHandY};
        e.PlayerTable.Columns[k] = {e.ColumnX(k), e.Layout.PlayerTableY};
        e.OpponentTable.Columns[k] = {e.ColumnX(k), e.Layout.ComputerTableY};
    }
}

void SetPlayerHand(TVelEngine& e, const std::string& codes)
{
    e.PlayerHand.Count = 0;
    for (int k = 0; k < RankColumns; ++k)
        e.PlayerHand.Columns[k] = {e.ColumnX(k), e.Layout.PlayerHandY};
    for (TCard c : Cards(codes)) {
        c.FaceUp = true;
        // Positioned by the engine before the push, which may move the column origin for the next
        // card.
        PilePlaceInColumn(e.PlayerHand, TDirection::Down, TOriginUpdate::Move, c);
        PilePush(e.PlayerHand, c);
    }
}

void SetOpponentHand(TVelEngine& e, const std::string& codes)
{
    e.OpponentHand.Count = 0;
    int i = 0;
    for (TCard c : Cards(codes)) {
        // Cards run right from LeftMargin, OpponentHandSpacing apart, face up only when
        // OpenComputerHand is set.
        c.X = LeftMargin + e.OpponentHandSpacing * i++;
        c.Y = 5;
        c.FaceUp = e.OpenComputerHand;
        PilePush(e.OpponentHand, c);
    }
}

void SetPlayerTable(TVelEngine& e, const std::string& columns)
{
    SetTable(e, e.PlayerTable, true, columns);
}

void SetOpponentTable(TVelEngine& e, const std::string& columns)
{
    SetTable(e, e.OpponentTable, false, columns);
}

void SetOpponentTableRecorded(TVelEngine& e, const std::string& columns)
{
    SetOpponentTable(e, columns);
    e.OpponentMelds = TMeldSummary{};
    e.OpponentMeldPoints = 0;
    const TRankCounts counts = e.ColumnCounts(e.OpponentTable);
    // Column 2 is never recorded as a canasta, and red threes add no meld points.
    for (int c = 1; c < RankColumns; ++c)
        if (c != 2 && counts[c] >= 7)
            e.CompleteCanasta(TTableSide::Opponent, c);
    for (int i = 0; i < e.OpponentTable.Count; ++i)
        if (!e.OpponentTable.Cards[i].IsRedThree())
            e.OpponentMeldPoints += e.OpponentTable.Cards[i].Points;
}

void SetStock(TVelEngine& e, const std::string& codes)
{
    SetRow(e, e.Stock, codes, e.Layout.StockY);
    for (int i = 0; i < e.Stock.Count; ++i)
        e.Stock.Cards[i].FaceUp = false;
    // StockExhausted follows whether the stock ended up empty.
    e.StockExhausted = e.Stock.Count == 0;
}

void SetDiscardPile(TVelEngine& e, const std::string& codes)
{
    SetRow(e, e.DiscardPile, codes, e.Layout.DiscardY);
}

void SetKnownPlayerCards(TVelEngine& e, const std::string& codes)
{
    SetRow(e, e.KnownPlayerCards, codes, 0);
}

// Counts cards per deck and id across six piles, leaving out KnownPlayerCards, then adds each card
// still short of one per id, or two jokers, in each deck. A card already held that often, or more,
// adds nothing.
void FillStockWithRest(TVelEngine& e)
{
    int seen[2][JokerId + 1] = {};
    for (const TPile* p : {&e.Stock, &e.DiscardPile, &e.OpponentHand, &e.PlayerHand, &e.OpponentTable, &e.PlayerTable})
        for (int i = 0; i < p->Count; ++i)
            ++seen[p->Cards[i].Deck][p->Cards[i].Id];
    for (int d = 0; d < 2; ++d)
        for (int id = 1; id <= JokerId; ++id)
            for (int n = seen[d][id]; n < (id == JokerId ? 2 : 1); ++n) {
                TCard c = MakeCard(id, d);
                c.X = LeftMargin;
                c.Y = e.Layout.StockY;
                PilePush(e.Stock, c);
            }
}

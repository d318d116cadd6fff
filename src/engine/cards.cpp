/*
 * Card ids, ranks and points, and fixed arrays of cards with a screen origin for each rank column.
 * Checked accesses and pile operations throw ERangeError before changing anything. Placement sets
 * a card's X and Y from its column origin and, with TOriginUpdate::Move, steps that origin by
 * ColumnStep in the pile's direction. PileRemoveAt takes that step back when a card leaves.
 */
#include "cards.h"

const char* const CanastaKindNames[CanastaKindCount] = {"", "Mixed", "Natural", "Wild"};
const char* const SuitWords[4] = {"spade", "club", "diamond", "heart"};
const char* const FaceWords[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "b", "v", "h", "a"};

namespace {
void CheckIndex(int index)
{
    if (index < 0 || index >= MaxPileCards)
        throw ERangeError("Pile index out of range: " + std::to_string(index));
}
void CheckColumn(int column)
{
    if (column < 0 || column >= RankColumns)
        throw ERangeError("Column out of range: " + std::to_string(column));
}
} // namespace

void CheckCardId(int id)
{
    if (id < 1 || id > 55)
        throw ERangeError("Card id out of range: " + std::to_string(id));
}

void CheckRank(int rank)
{
    if (rank < 0 || rank >= RankColumns)
        throw ERangeError("Rank out of range: " + std::to_string(rank));
}

TCard& TPile::At(int index)
{
    CheckIndex(index);
    // Slots from Count up hold old cards, so the index must be below Count as well as inside the
    // array.
    if (index >= Count)
        throw ERangeError("Pile index beyond count: " + std::to_string(index));
    return Cards[static_cast<std::size_t>(index)];
}

const TCard& TPile::At(int index) const
{
    return const_cast<TPile*>(this)->At(index);
}

TColumnOrigin& TPile::Column(int column)
{
    CheckColumn(column);
    return Columns[static_cast<std::size_t>(column)];
}

const TColumnOrigin& TPile::Column(int column) const
{
    return const_cast<TPile*>(this)->Column(column);
}

std::string CardResourceName(int suit, int face, std::uint8_t* id)
{
    if (suit < 0 || suit > 3 || face < 0 || face > 12)
        throw ERangeError("Card suit or face out of range");
    if (id)
        *id = static_cast<std::uint8_t>(suit * 13 + face + 1);
    return std::string(SuitWords[suit]) + FaceWords[face];
}

int RankOf(int id)
{
    if (id == JokerId)
        return 0;
    // The rank is the face index plus one: id 1 gives 1, id 13 gives 13, id 14 gives 1 and id 28
    // gives 2.
    const int r = id % 13;
    return r == 0 ? 13 : r;
}

int CardPoints(int id)
{
    switch (RankOf(id)) {
    case 0:
        return 50;
    case 1:
    case 13:
        return 20;
    case 2:
        // Red threes score nothing; every other rank-2 card scores 5.
        return (id == RedThreeDiamond || id == RedThreeHeart) ? 0 : 5;
    case 3:
    case 4:
    case 5:
    case 6:
        return 5;
    default:
        return 10;
    }
}

bool SameCard(const TCard& a, const TCard& b)
{
    return a.Id == b.Id && a.Deck == b.Deck;
}

TCard MakeCard(int id, int deck)
{
    CheckCardId(id);
    TCard c;
    c.Id = static_cast<std::uint8_t>(id);
    c.Rank = static_cast<std::uint8_t>(RankOf(id));
    c.Points = CardPoints(id);
    // Only the lowest bit of deck is kept, so Deck is always 0 or 1.
    c.Deck = static_cast<std::uint8_t>(deck & 1);
    return c;
}

void PilePush(TPile& pile, const TCard& card)
{
    if (pile.Count >= MaxPileCards)
        throw ERangeError("Push onto a full pile");
    pile.Cards[pile.Count] = card;
    ++pile.Count;
}

TCard PilePop(TPile& pile)
{
    if (pile.Count == 0)
        throw ERangeError("Pop from an empty pile");
    --pile.Count;
    return pile.Cards[pile.Count];
}

void PileRemoveCard(TPile& pile, const TCard& card)
{
    for (int i = 0; i < pile.Count; ++i) {
        // Matches the first card with the same Id, whatever its deck. Later cards shift down one
        // place in order, and a card that is absent leaves the pile as it was.
        if (pile.Cards[static_cast<std::size_t>(i)].Id == card.Id) {
            for (int j = i; j + 1 < pile.Count; ++j)
                pile.Cards[static_cast<std::size_t>(j)] = pile.Cards[static_cast<std::size_t>(j + 1)];
            --pile.Count;
            return;
        }
    }
}

TCard PileRemoveAt(TPile& pile, TDirection dir, int index, int column, TOriginUpdate update)
{
    const int direction = static_cast<int>(dir);
    // Both checks run before any card moves, so a bad index or column throws with the pile
    // untouched.
    const TCard removed = pile.At(index);
    TColumnOrigin& origin = pile.Column(column);
    for (int j = index; j + 1 < pile.Count; ++j)
        pile.Cards[static_cast<std::size_t>(j)] = pile.Cards[static_cast<std::size_t>(j + 1)];
    --pile.Count;
    if (update == TOriginUpdate::Move) {
        origin.Y -= direction * ColumnStep;
        for (int j = 0; j < pile.Count; ++j) {
            TCard& c = pile.Cards[static_cast<std::size_t>(j)];
            // Cards of the same column that lie further along the direction close the gap. Going
            // Down, with the removed card at Y 124, a card at 136 moves to 124; Up flips both the
            // comparison and the step.
            if (c.X == removed.X && c.Y * direction > removed.Y * direction)
                c.Y -= direction * ColumnStep;
        }
    }
    return removed;
}

void PilePlaceInColumn(TPile& pile, TDirection direction, TOriginUpdate update, TCard& card)
{
    TColumnOrigin& origin = pile.Column(card.Rank);
    card.X = origin.X;
    // The origin advances before the card takes it: going Down from Y 100, both the origin and the
    // card end at 112.
    if (update == TOriginUpdate::Move)
        origin.Y += static_cast<int>(direction) * ColumnStep;
    card.Y = origin.Y;
}

void PilePlaceInColumnAt(TPile& pile, TDirection direction, TOriginUpdate update, TCard& card, int column)
{
    TColumnOrigin& origin = pile.Column(column);
    card.X = origin.X;
    card.Y = origin.Y;
    // Here the card takes the origin before it advances: going Down from Y 100, the card lies at
    // 100 and the origin then stands at 112.
    if (update == TOriginUpdate::Move)
        origin.Y += static_cast<int>(direction) * ColumnStep;
}

void ClearMeldSummary(TMeldSummary& summary)
{
    summary = TMeldSummary{};
}

TRankCounts RankCounts(const TPile& pile)
{
    TRankCounts counts{};
    // Counts are indexed by Rank, so jokers count under 0.
    for (int i = 0; i < pile.Count; ++i)
        ++counts[pile.Cards[i].Rank];
    return counts;
}

int TableMeldPoints(const TPile& table)
{
    int points = 0;
    for (int i = 0; i < table.Count; ++i)
        if (!table.At(i).IsRedThree())
            points += table.At(i).Points;
    return points;
}

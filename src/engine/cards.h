// Cards, piles, meld summaries and rank counts.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/game_codes.h"

// Internal consistency failure: a pile, index, rank or card id out of range.
class ERangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

constexpr int MaxPileCards = 108;
constexpr int RankColumns = 14;
constexpr int ColumnStep = 12;  // pixels between the cards of a column

constexpr std::uint8_t JokerId = 53;
constexpr std::uint8_t RedThreeDiamond = 28;
constexpr std::uint8_t RedThreeHeart = 41;
constexpr std::uint8_t BlackThreeSpade = 2;
constexpr std::uint8_t BlackThreeClub = 15;

struct TCard {
    std::uint8_t Id = 0;
    std::uint8_t Rank = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Points = 0;
    bool FaceUp = false;
    std::uint8_t Deck = 0;

    bool IsWild() const { return Rank < 2; }
    bool IsRedThree() const { return Id == RedThreeDiamond || Id == RedThreeHeart; }
    bool IsBlackThree() const { return Id == BlackThreeSpade || Id == BlackThreeClub; }
    bool operator==(const TCard&) const = default;
};

struct TColumnOrigin {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool operator==(const TColumnOrigin&) const = default;
};

struct TPile {
    std::array<TCard, MaxPileCards> Cards{};
    std::uint8_t Count = 0;
    std::array<TColumnOrigin, RankColumns> Columns{};

    // Checked access to a valid card (index below Count).
    TCard& At(int index);
    const TCard& At(int index) const;
    TCard& Top() { return At(Count - 1); }
    const TCard& Top() const { return At(Count - 1); }
    bool Empty() const { return Count == 0; }
    TColumnOrigin& Column(int column);
    const TColumnOrigin& Column(int column) const;
};

struct TMeldSummary {
    std::int32_t Count = 0;
    std::array<TCanastaKind, RankColumns> Kind{};
    std::array<std::uint8_t, RankColumns> Naturals{};
    bool operator==(const TMeldSummary&) const = default;
};

using TRankCounts = std::array<std::int32_t, RankColumns>;

extern const char* const CanastaKindNames[CanastaKindCount];
extern const char* const SuitWords[4];
extern const char* const FaceWords[13];

// Name = suit word + face word; Id = Suit * 13 + Face + 1.
std::string CardResourceName(int suit, int face, std::uint8_t* id = nullptr);
int RankOf(int id);
// Points of a card id; a bare rank 1..13 gives the points of a natural card of
// that rank, and 0 gives 20.
int CardPoints(int id);
bool SameCard(const TCard& a, const TCard& b);
// A card as created by the deal: rank and points from the id, face down.
TCard MakeCard(int id, int deck);
void CheckCardId(int id);
void CheckRank(int rank);

// Which way a pile's columns grow: the player's piles down, the opponent's table up.
enum class TDirection : std::int8_t { Up = -1, Down = 1 };
// Whether a card joining or leaving a column moves its origin; a recorded
// canasta keeps it (its cards lie squared).
enum class TOriginUpdate : bool { Move, Keep };
inline TDirection DirectionOf(bool down)
{
    return down ? TDirection::Down : TDirection::Up;
}
inline TOriginUpdate KeepOriginIf(bool keep)
{
    return keep ? TOriginUpdate::Keep : TOriginUpdate::Move;
}

void PilePush(TPile& pile, const TCard& card);
TCard PilePop(TPile& pile);
void PileRemoveCard(TPile& pile, const TCard& card);
TCard PileRemoveAt(TPile& pile, TDirection direction, int index, int column, TOriginUpdate origin);
void PilePlaceInColumn(TPile& pile, TDirection direction, TOriginUpdate origin, TCard& card);
void PilePlaceInColumnAt(TPile& pile, TDirection direction, TOriginUpdate origin, TCard& card, int column);
void ClearMeldSummary(TMeldSummary& summary);
// How many cards of each rank a pile holds.
TRankCounts RankCounts(const TPile& pile);
// The points of a table's cards; red threes count none here.
int TableMeldPoints(const TPile& table);

/*
 * Builds random canasta positions at the start of a computer turn and has each computer level play
 * that one turn, with a judge checking it. TPositionBuilder draws every decision from a TChoices
 * source and every card from one shuffled two-deck supply, in a fixed order: totals, both tables,
 * both hands, the discard pile, then the stock. The position is written as card-notation text and
 * the engine is set up from that text; TTurnRun plays one level's turn on its own engine and
 * records problems. RunPositions repeats this over consecutive seeds and tallies the problems by
 * kind.
 */
#include "positions.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

#include "engine/game_judge.h"
#include "judge.h"
#include "notation.h"
#include "players/computer_players.h"
#include "rule_sets.h"

namespace SelfPlay {

// The fallback generator's seed mixes a fixed constant with the data size, so inputs of equal
// length share their fallback stream.
TByteChoices::TByteChoices(const std::uint8_t* data, std::size_t size)
    : Data_(data), Size_(size), Random_(0x9E3779B97F4A7C15ULL ^ size)
{
}

// Consumes one byte while data remains and reduces it modulo n, so byte 200 with n 3 gives 2;
// after that the fallback generator answers. An n of 0 or 1 returns 0 without consuming anything.
int TByteChoices::Below(int n)
{
    if (n <= 1)
        return 0;
    if (At_ < Size_)
        return Data_[At_++] % n;
    return Random_.Random(n);
}

// Packs up to eight bytes big-endian; when fewer remain the seed is built from those alone, so
// three bytes left give a 24-bit seed. With no data left the fallback generator supplies it.
std::uint64_t TByteChoices::Seed()
{
    if (At_ >= Size_)
        return Random_.Next();
    std::uint64_t seed = 0;
    for (int i = 0; i < 8 && At_ < Size_; ++i)
        seed = seed << 8 | Data_[At_++];
    return seed;
}

namespace {

using TCards = std::vector<TCard>;
using TFits = std::function<bool(const TCard&)>;

// By ColumnLabel, rank 3 is the four and 13 the ace, so this keeps the four-to-ace ranks.
bool Natural(const TCard& c)
{
    return c.Rank >= 3;
}

std::string ColumnLabel(int column)
{
    // Column 1 holds wild cards and column 2 red threes; index 0 has no label.
    static const char* const labels[RankColumns] = {"", "W", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    return labels[column];
}

std::string Codes(const TCards& cards)
{
    std::string s;
    for (const TCard& c : cards) {
        if (!s.empty())
            s += ' ';
        s += CardCode(c);
    }
    return s;
}

// One side of the table as it is built: its columns in the order laid, its hand.
struct TSide {
    // Keyed by column number, 1 wild cards, 2 red threes, 3 to 13 the ranks; iteration and
    // TableText follow that order.
    std::map<int, TCards> Columns;
    TCards Hand;
    std::int32_t Total = 0;

    // Only rank columns count as melds; red threes and the wild-card column do not.
    bool Melded(int column) const { return column >= 3 && Columns.count(column) > 0; }
    std::string TableText() const
    {
        std::string s;
        for (const auto& [column, cards] : Columns) {
            if (cards.empty())
                continue;
            if (!s.empty())
                s += " | ";
            s += ColumnLabel(column) + ": " + Codes(cards);
        }
        return s;
    }
    // Every table card but red threes counts, the wild-card column included.
    int MeldPoints() const
    {
        int points = 0;
        for (const auto& [column, cards] : Columns)
            for (const TCard& c : cards)
                if (!c.IsRedThree())
                    points += c.Points;
        return points;
    }
};

// A position at the start of a computer turn, built from the choices; every
// part stands as the tests' card notation writes it, and the engine is set up
// from that text.
class TPositionBuilder {
public:
    // The shuffle seed is drawn before any other choice, so it comes from the first choices.
    explicit TPositionBuilder(TChoices& choices) : P(choices), Shuffle(choices.Seed()) {}

    void Build();
    std::string Text() const;
    // Sets the game up at the start of the computer's turn (the turn not begun).
    void SetUp(TVelEngine& e) const;
    void SetUpExpert(Expert::TPlayer& expert) const
    {
        expert.BlackThreeStops = BlackThreeStops;
        expert.RememberedDiscardRank = static_cast<std::uint8_t>(RememberedRank);
    }

private:
    bool Take(const TFits& fits, TCard& card);
    bool TakeInto(TCards& cards, const TFits& fits);
    int Count(const TFits& fits) const;
    int Noc() const { return OneOrTwo(Rules.NumberOfCanastas); }
    std::int32_t RandomTotal();
    void FitTotal(TSide& side);
    int FreeRank(const TSide& side, int naturals);
    void Arrange(TCards& column);
    void LayColumn(TSide& side, int rank, int naturals, int wilds);
    void AddCanasta(TSide& side);
    void AddMeld(TSide& side);
    void BuildTable(TSide& side, bool melded);
    void BuildComputerHand();
    void BuildPlayerHand();
    void BuildPile();
    void FillForShortStock();

    TChoices& P;
    TRandom Shuffle;
    TCards Supply;  // every card not yet placed, in shuffled order
    std::string RulesText;
    TRuleSettings Rules;
    TSide Computer;
    TSide Player;
    TCards Known;
    TCards Pile;  // bottom first, the top last
    bool Frozen = false;
    TCards Stock;  // bottom first
    int Aggression = 0;
    bool BlackThreeStops = false;
    int RememberedRank = 0;
    bool PlayerDrawsFirst = false;
};

// Takes the first fitting card in shuffled supply order and removes it; on false, card is left
// untouched.
bool TPositionBuilder::Take(const TFits& fits, TCard& card)
{
    for (std::size_t i = 0; i < Supply.size(); ++i) {
        if (fits(Supply[i])) {
            card = Supply[i];
            Supply.erase(Supply.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

bool TPositionBuilder::TakeInto(TCards& cards, const TFits& fits)
{
    TCard card;
    if (!Take(fits, card))
        return false;
    cards.push_back(card);
    return true;
}

int TPositionBuilder::Count(const TFits& fits) const
{
    return static_cast<int>(std::count_if(Supply.begin(), Supply.end(), fits));
}

// Four equally likely bands, always a multiple of 5: -500 to -5, 0 to 1495, 1500 to 2995, and 3000
// to 4995.
std::int32_t TPositionBuilder::RandomTotal()
{
    switch (P.Below(4)) {
    case 0:
        return -5 * P.Between(1, 100);
    case 1:
        return 5 * P.Between(0, 299);
    case 2:
        return 5 * P.Between(300, 599);
    default:
        return 5 * P.Between(600, 999);
    }
}

// A side that has melded reached the minimum of its total with its first meld.
void TPositionBuilder::FitTotal(TSide& side)
{
    // While the meld points fall short of the minimum the total demands, the total drops one band
    // and is redrawn: a total of 3200 short of its minimum is redrawn from 1500 to 2995, then
    // lower if still short. A side without meld points keeps its total.
    const int points = side.MeldPoints();
    while (points > 0 && TVelEngine::FirstMeldMinimum(side.Total) > points) {
        if (side.Total >= 3000)
            side.Total = 5 * P.Between(300, 599);
        else if (side.Total >= 1500)
            side.Total = 5 * P.Between(0, 299);
        else
            side.Total = -5 * P.Between(1, 100);
    }
}

// A rank from four to ace that the side has not melded, with enough naturals left; 0 when none.
int TPositionBuilder::FreeRank(const TSide& side, int naturals)
{
    // Up to 24 random tries; a fitting rank missed by all of them still gives 0.
    for (int attempt = 0; attempt < 24; ++attempt) {
        const int r = P.Between(3, 13);
        if (!side.Melded(r) && Count([r](const TCard& c) { return c.Rank == r; }) >= naturals)
            return r;
    }
    return 0;
}

// A natural first, the other cards in random order.
void TPositionBuilder::Arrange(TCards& column)
{
    // A Fisher-Yates shuffle with the builder's own generator; a column without naturals stays as
    // shuffled.
    for (std::size_t i = column.size(); i > 1; --i)
        std::swap(column[i - 1], column[static_cast<std::size_t>(Shuffle.Random(static_cast<int>(i)))]);
    const auto natural = std::find_if(column.begin(), column.end(), Natural);
    if (natural != column.end())
        std::iter_swap(column.begin(), natural);
}

// A column of the rank with no more wild cards than naturals.
void TPositionBuilder::LayColumn(TSide& side, int rank, int naturals, int wilds)
{
    // Lays nothing when the wild cards would outnumber the naturals; otherwise the column may come
    // out shorter if the supply runs dry.
    if (wilds > naturals)
        return;
    TCards& column = side.Columns[rank];
    for (int i = 0; i < naturals; ++i)
        TakeInto(column, [rank](const TCard& c) { return c.Rank == rank; });
    for (int i = 0; i < wilds; ++i)
        TakeInto(column, [](const TCard& c) { return c.IsWild(); });
    Arrange(column);
}

void TPositionBuilder::AddCanasta(TSide& side)
{
    const int r = FreeRank(side, 4);
    if (r == 0)
        return;
    const TFits ofRank = [r](const TCard& c) { return c.Rank == r; };
    const int available = Count(ofRank);
    const int wildsLeft = Count([](const TCard& c) { return c.IsWild(); });
    // Four to eight naturals, limited by what the supply holds; FreeRank saw at least four.
    int naturals = P.Between(4, std::min(8, available));
    int wilds = 0;
    switch (P.Below(3)) {
    case 0:  // as natural as the naturals allow
        wilds = std::max(0, 7 - naturals);
        break;
    case 1:  // wild cards at the cap: as many as naturals
        wilds = naturals;
        break;
    default:
        wilds = P.Between(std::max(0, 7 - naturals), naturals);
        break;
    }
    // Trace: 4 naturals in the first case want 3 wild cards; with one wild card left, wilds
    // becomes 1 and naturals rise to 6 if the supply has 6, laying 7 cards, while with only 5 of
    // the rank the total is 6 and nothing is laid. Every case keeps wilds at or below naturals, so
    // LayColumn accepts it.
    wilds = std::min(wilds, wildsLeft);
    naturals = std::max(naturals, std::min(available, 7 - wilds));
    if (naturals + wilds >= 7)
        LayColumn(side, r, naturals, wilds);
}

void TPositionBuilder::AddMeld(TSide& side)
{
    const int r = FreeRank(side, 2);
    if (r == 0)
        return;
    const TFits ofRank = [r](const TCard& c) { return c.Rank == r; };
    // Three to six cards with at most half wild: size 5 gives cap 2, so 0 to 2 wild cards, or 2
    // outright with odds 40%. If the rank runs short and the wild cards would then outnumber the
    // naturals, LayColumn lays nothing.
    const int size = P.Between(3, 6);
    const int cap = size / 2;
    int wilds = P.Percent(40) ? cap : P.Below(cap + 1);
    wilds = std::min(wilds, Count([](const TCard& c) { return c.IsWild(); }));
    const int naturals = std::min(size - wilds, Count(ofRank));
    if (naturals + wilds >= 3)
        LayColumn(side, r, naturals, wilds);
}

void TPositionBuilder::BuildTable(TSide& side, bool melded)
{
    // Every side gets 0 to 2 red threes, melded or not.
    for (int i = P.Below(3); i > 0; --i)
        TakeInto(side.Columns[2], [](const TCard& c) { return c.IsRedThree(); });
    if (!melded)
        return;
    const int canastas = P.Below(Noc() + 2);
    for (int i = 0; i < canastas; ++i)
        AddCanasta(side);
    // A wild-card canasta of 7 or 8 wild cards in column 1, tried with odds 6% when the rules
    // allow it and at least eight wild cards are left.
    if (Rules.WildcardCanasta && P.Percent(6) && Count([](const TCard& c) { return c.IsWild(); }) >= 8) {
        const int n = P.Between(7, 8);
        for (int i = 0; i < n; ++i)
            TakeInto(side.Columns[1], [](const TCard& c) { return c.IsWild(); });
    }
    // At least one meld is tried when the side has no points yet, so a melded side is likely to
    // show meld points.
    int melds = P.Below(4);
    if (side.MeldPoints() == 0 && melds == 0)
        melds = 1;
    for (int i = 0; i < melds; ++i)
        AddMeld(side);
    FitTotal(side);
}

void TPositionBuilder::BuildComputerHand()
{
    TCards& hand = Computer.Hand;
    int size = 0;
    // Hand size: 1 to 3 with odds 9 in 20, 4 to 7 with 6 in 20, 8 to 18 with 5 in 20.
    const int roll = P.Below(20);
    if (roll < 9)
        size = P.Between(1, 3);
    else if (roll < 15)
        size = P.Between(4, 7);
    else
        size = P.Between(8, 18);
    const TFits blackThree = [](const TCard& c) { return c.IsBlackThree(); };
    const TFits wild = [](const TCard& c) { return c.IsWild(); };
    std::vector<int> melded;
    for (const auto& [column, cards] : Computer.Columns)
        if (column >= 3)
            melded.push_back(column);
    auto meldedRank = [&] { return melded[static_cast<std::size_t>(P.Below(static_cast<int>(melded.size())))]; };
    // Black threes kept for going out, and spare wild cards beside them.
    if (size >= 3 && P.Percent(15)) {
        // The black threes stop at the chosen size but the wild cards after them and the pair do
        // not, so the hand may already pass size.
        for (int i = P.Between(3, 4); i > 0 && static_cast<int>(hand.size()) < size; --i)
            TakeInto(hand, blackThree);
        for (int i = P.Below(4); i > 0; --i)
            TakeInto(hand, wild);
    }
    // A natural pair, often of a rank the computer has melded.
    if (P.Percent(45)) {
        const int r = !melded.empty() && P.Percent(50) ? meldedRank() : P.Between(3, 13);
        const TFits ofRank = [r](const TCard& c) { return c.Rank == r; };
        if (Count(ofRank) >= 2) {
            TakeInto(hand, ofRank);
            TakeInto(hand, ofRank);
        }
    }
    // Placed cards are never cut: size 3 with three black threes, two wild cards and a pair gives
    // a hand of 7, and size becomes 7.
    size = std::max(size, static_cast<int>(hand.size()));
    while (static_cast<int>(hand.size()) < size) {
        // Odds per card: black three 8%, wild card 17%, a melded rank 20%, a natural pair 20% (40%
        // when nothing is melded, and only with room for two), else any card but a red three,
        // which is also the fallback when the chosen kind is gone.
        const int pick = P.Below(100);
        const int room = size - static_cast<int>(hand.size());
        bool placed = false;
        if (pick < 8) {
            placed = TakeInto(hand, blackThree);
        } else if (pick < 25) {
            placed = TakeInto(hand, wild);
        } else if (pick < 45 && !melded.empty()) {
            const int r = meldedRank();
            placed = TakeInto(hand, [r](const TCard& c) { return c.Rank == r; });
        } else if (pick < 65 && room >= 2) {
            const int r = P.Between(3, 13);
            const TFits ofRank = [r](const TCard& c) { return c.Rank == r; };
            if (Count(ofRank) >= 2) {
                TakeInto(hand, ofRank);
                placed = TakeInto(hand, ofRank);
            }
        }
        if (!placed && !TakeInto(hand, [](const TCard& c) { return !c.IsRedThree(); }))
            break;  // the tables took every other card
    }
    for (std::size_t i = hand.size(); i > 1; --i)
        std::swap(hand[i - 1], hand[static_cast<std::size_t>(Shuffle.Random(static_cast<int>(i)))]);
}

void TPositionBuilder::BuildPlayerHand()
{
    // 30% of the time 1 to 3 cards, else 4 to 14, never a red three; each card joins Known with
    // odds 25%.
    const int size = P.Percent(30) ? P.Between(1, 3) : P.Between(4, 14);
    for (int i = 0; i < size; ++i)
        TakeInto(Player.Hand, [](const TCard& c) { return !c.IsRedThree(); });
    for (const TCard& c : Player.Hand)
        if (P.Percent(25))
            Known.push_back(c);
}

void TPositionBuilder::BuildPile()
{
    int size = 0;
    // Pile size: empty 1 in 20, 1 to 3 with 8 in 20, 4 to 10 with 6 in 20, 11 to 25 with 5 in 20.
    const int roll = P.Below(20);
    if (roll == 0)
        size = 0;
    else if (roll < 9)
        size = P.Between(1, 3);
    else if (roll < 15)
        size = P.Between(4, 10);
    else
        size = P.Between(11, 25);
    if (size == 0) {
        // The player passed the discard: one card left, too few canastas.
        while (Player.Hand.size() > 1) {
            Supply.push_back(Player.Hand.back());
            Player.Hand.pop_back();
        }
        Known.clear();
        return;
    }
    Frozen = P.Percent(40);
    // Below the top: naturals and black threes; under the three block a
    // frozen pile may hold red threes only.
    const bool redThreesOnly = Frozen && Rules.ThreeBlock && P.Percent(40);
    const TFits plain = [](const TCard& c) { return Natural(c) || c.IsBlackThree(); };
    const TFits redThree = [](const TCard& c) { return c.IsRedThree(); };
    // size counts the top, so size 4 plans three cards below it. With redThreesOnly each slot
    // takes a red three or, when none is left, stays empty; otherwise it takes a natural or black
    // three.
    for (int i = 1; i < size; ++i)
        if (!(redThreesOnly && TakeInto(Pile, redThree)) && !redThreesOnly)
            TakeInto(Pile, plain);
    // The top: often the rank of a pair the computer holds, else a rank it
    // holds or has melded.
    TRankCounts held{};
    for (const TCard& c : Computer.Hand)
        ++held[c.Rank];
    std::vector<int> pairs;
    std::vector<int> ranks;
    for (int r = 3; r <= 13; ++r) {
        if (held[r] >= 2)
            pairs.push_back(r);
        if (held[r] > 0 || Computer.Melded(r))
            ranks.push_back(r);
    }
    auto oneOf = [&](const std::vector<int>& v) { return v[static_cast<std::size_t>(P.Below(static_cast<int>(v.size())))]; };
    // Top card by kind 0 to 9: 0-4 a held pair's rank, falling to a held or melded rank when no
    // pair is held; 5-6 a held or melded rank; 7 a black three; 8 on a frozen pile a wild card, or
    // a red three 30% of the time under the three block; anything else, or a failed take, gives a
    // natural.
    const int kind = P.Below(10);
    bool placed = false;
    int r = 0;
    if (kind < 5 && !pairs.empty())
        r = oneOf(pairs);
    else if (kind < 7 && !ranks.empty())
        r = oneOf(ranks);
    if (r > 0)
        placed = TakeInto(Pile, [r](const TCard& c) { return c.Rank == r; });
    else if (kind == 7)
        placed = TakeInto(Pile, [](const TCard& c) { return c.IsBlackThree(); });
    else if (kind == 8 && Frozen)
        placed = Rules.ThreeBlock && P.Percent(30) ? TakeInto(Pile, redThree)
                                                   : TakeInto(Pile, [](const TCard& c) { return c.IsWild(); });
    if (!placed)
        TakeInto(Pile, Natural);
    // A frozen pile holds the wild card or red three that froze it.
    const bool frozenBy = std::any_of(Pile.begin(), Pile.end(), [](const TCard& c) { return c.IsWild() || c.IsRedThree(); });
    if (Frozen && !frozenBy) {
        TCards freezers;
        if (Rules.ThreeBlock && P.Percent(50))
            TakeInto(freezers, redThree);
        else
            for (int i = P.Between(1, 2); i > 0; --i)
                TakeInto(freezers, [](const TCard& c) { return c.IsWild(); });
        // Each goes in at an index below the pile's size, so while the pile holds a card the top
        // stays on top.
        for (const TCard& c : freezers)
            Pile.insert(Pile.begin() + P.Below(static_cast<int>(Pile.size())), c);
    }
    // The tables may have left no card for the pile.
    Frozen = Frozen && !Pile.empty();
}

// Cards go to the tables, the player's hand and the pile until the stock is
// as short as chosen: a late hand.
void TPositionBuilder::FillForShortStock()
{
    // Stock size wanted: 0 with odds 2 in 10, 1 to 6 with 3 in 10, 7 to 25 with 2 in 10, else the
    // whole supply, which moves nothing.
    int target = static_cast<int>(Supply.size());
    const int roll = P.Below(10);
    if (roll < 2)
        target = 0;
    else if (roll < 5)
        target = P.Between(1, 6);
    else if (roll < 7)
        target = P.Between(7, 25);
    TCards aside;
    std::map<int, TCards> newMelds;
    auto toPile = [&](const TCard& c) { Pile.insert(Pile.begin() + P.Below(static_cast<int>(Pile.size())), c); };
    // True while the column holds more naturals than wild cards, so one more wild card keeps them
    // at most equal: 3 naturals and 2 wild cards take a third.
    auto wildRoom = [](const TCards& column) {
        const int wilds = static_cast<int>(std::count_if(column.begin(), column.end(), [](const TCard& c) { return c.IsWild(); }));
        return static_cast<int>(column.size()) - wilds > wilds;
    };
    // Cards come off the end of the supply; each goes to a table, the pile, the player's hand or
    // aside for the stock, by its kind and the odds below.
    while (static_cast<int>(Supply.size()) > target) {
        const TCard c = Supply.back();
        Supply.pop_back();
        // Taken before the card is placed; only an open pile takes black threes, wild cards or
        // naturals here.
        const bool pileOpen = !Pile.empty();
        if (c.IsRedThree()) {
            if (Frozen && Rules.ThreeBlock && P.Percent(30))
                toPile(c);
            else if (P.Percent(70))
                (P.Percent(50) ? Player : Computer).Columns[2].push_back(c);
            else
                aside.push_back(c);
        } else if (c.IsWild()) {
            // The first player rank column, in column order, with room for a wild card; the
            // player's hand takes wild cards and black threes only while under 24 cards, naturals
            // while under 20.
            TCards* room = nullptr;
            for (auto& [column, cards] : Player.Columns)
                if (column >= 3 && wildRoom(cards) && !room)
                    room = &cards;
            if (room && P.Percent(60))
                room->push_back(c);
            else if (Frozen && pileOpen && P.Percent(50))
                toPile(c);
            else if (Player.Hand.size() < 24 && P.Percent(40))
                Player.Hand.push_back(c);
            else
                aside.push_back(c);
        } else if (c.IsBlackThree()) {
            if (pileOpen && P.Percent(60))
                toPile(c);
            else if (Player.Hand.size() < 24)
                Player.Hand.push_back(c);
            else
                aside.push_back(c);
        } else if (Player.Melded(c.Rank) && P.Percent(70)) {
            Player.Columns[c.Rank].push_back(c);
        } else if (Computer.Melded(c.Rank) && P.Percent(30)) {
            Computer.Columns[c.Rank].push_back(c);
        } else if (pileOpen && P.Percent(25)) {
            toPile(c);
        } else if (P.Percent(60)) {
            // Three of a rank make a new meld of the player.
            TCards& gathered = newMelds[c.Rank];
            gathered.push_back(c);
            // Naturals of a rank gather until three make a new player meld, or join at once when
            // the player has melded that rank, reached through the 30% that skipped the direct
            // add.
            if (gathered.size() == 3 || Player.Melded(c.Rank)) {
                TCards& column = Player.Columns[c.Rank];
                column.insert(column.end(), gathered.begin(), gathered.end());
                gathered.clear();
            }
        } else if (Player.Hand.size() < 20) {
            Player.Hand.push_back(c);
        } else {
            aside.push_back(c);
        }
    }
    // Gatherings left short of three go aside to the stock.
    for (const auto& [rank, cards] : newMelds)
        aside.insert(aside.end(), cards.begin(), cards.end());
    Stock = Supply;
    // Each aside card goes into the stock at a random index from 0 to its size, both ends
    // included.
    for (const TCard& c : aside)
        Stock.insert(Stock.begin() + Shuffle.Random(static_cast<int>(Stock.size()) + 1), c);
    Supply.clear();
    // Totals are refitted, since meld points grew and a side without melds may have gained new
    // ones.
    FitTotal(Player);
    FitTotal(Computer);
}

void TPositionBuilder::Build()
{
    // The rules come from RandomRuleToggles with the choices as its random source; the text is
    // parsed into Rules and kept for Text.
    RulesText = RandomRuleToggles([this](int n) { return P.Below(n); }, 10 * P.Between(1, 4));
    std::string error;
    ParseRules(RulesText, Rules, error);
    // Two decks: for each, every id from 1 to JokerId once and the joker id twice.
    for (int d = 0; d < 2; ++d)
        for (int id = 1; id <= JokerId; ++id)
            for (int n = 0; n < (id == JokerId ? 2 : 1); ++n)
                Supply.push_back(MakeCard(id, d));
    for (std::size_t i = Supply.size(); i > 1; --i)
        std::swap(Supply[i - 1], Supply[static_cast<std::size_t>(Shuffle.Random(static_cast<int>(i)))]);

    // A card for each hand, kept from the tables.
    TCards kept;
    // Two cards that are not red threes are held back from the tables and each put back at the
    // supply's end just before a hand is built, so each hand has a card even if the tables took
    // all others; Take scans from the front, so it is found last.
    for (int i = 0; i < 2; ++i)
        TakeInto(kept, [](const TCard& c) { return !c.IsRedThree(); });
    // Totals are drawn before the tables because FitTotal adjusts them as the tables are built.
    Computer.Total = RandomTotal();
    Player.Total = RandomTotal();
    // Order matters: the computer hand favours its melded ranks, the pile top follows the computer
    // hand, and the stock takes whatever remains.
    BuildTable(Computer, P.Percent(85));
    BuildTable(Player, P.Percent(80));
    Supply.push_back(kept[0]);
    BuildComputerHand();
    Supply.push_back(kept[1]);
    BuildPlayerHand();
    BuildPile();
    FillForShortStock();
    Aggression = P.Below(101);
    BlackThreeStops = P.Percent(30);
    RememberedRank = P.Percent(30) ? P.Between(3, 13) : 0;
    PlayerDrawsFirst = P.Percent(50);
}

std::string TPositionBuilder::Text() const
{
    std::string s = "rules " + RulesText + "\n";
    s += "computer table \"" + Computer.TableText() + "\", total " + std::to_string(Computer.Total) + "\n";
    s += "computer hand \"" + Codes(Computer.Hand) + "\"\n";
    s += "player table \"" + Player.TableText() + "\", total " + std::to_string(Player.Total) + "\n";
    s += "player hand \"" + Codes(Player.Hand) + "\", known \"" + Codes(Known) + "\"\n";
    s += "pile \"" + Codes(Pile) + "\"" + (Frozen ? ", frozen" : "") + "\n";
    s += "stock \"" + Codes(Stock) + "\"\n";
    s += "aggression " + std::to_string(Aggression) + ", black-three stop " + (BlackThreeStops ? "on" : "off") +
         ", remembered rank " + std::to_string(RememberedRank);
    return s;
}

void TPositionBuilder::SetUp(TVelEngine& e) const
{
    e.Rules = Rules;
    e.Aggression = Aggression;
    e.MoveDelay = 0;
    e.PlayerTotal = Player.Total;
    e.OpponentTotal = Computer.Total;
    e.PlayerDrawsFirst = PlayerDrawsFirst;
    ClearTable(e);
    SetOpponentTableRecorded(e, Computer.TableText());
    SetPlayerTable(e, Player.TableText());
    // The player's meld summary is rebuilt: every column other than red threes with seven or more
    // cards is completed as a canasta, the wild-card column included.
    e.PlayerMelds = TMeldSummary{};
    const TRankCounts columns = e.ColumnCounts(e.PlayerTable);
    for (int c = 1; c < RankColumns; ++c)
        if (c != 2 && columns[c] >= 7)
            e.CompleteCanasta(TTableSide::Player, c);
    SetOpponentHand(e, Codes(Computer.Hand));
    SetPlayerHand(e, Codes(Player.Hand));
    SetKnownPlayerCards(e, Codes(Known));
    SetDiscardPile(e, Codes(Pile));
    SetStock(e, Codes(Stock));
    e.PileFrozen = Frozen;
    // The state is the player's turn not yet begun: drawing allowed, nothing drawn, no take or
    // top-card duty pending; callers hand the turn to the computer themselves.
    e.FirstMeldRequired = TVelEngine::FirstMeldMinimum(e.PlayerTotal);
    e.GameInProgress = true;
    e.WhoWentOut = woNobody;
    e.HandOverRequested = false;
    e.HasDrawn = false;
    e.MayDraw = true;
    e.TakingPile = false;
    e.MustMeldTopCard = false;
    e.OpponentToMove = false;
    e.GameState = gsDraw;
    // Both meld-point baselines are taken from the finished setup.
    e.PlayerMeldPointsAtTurn = e.MeldPoints(false);
    e.OpponentMeldPointsAtTurn = e.OpponentMeldPoints;
}

// One level's turn from the position: the engine's services record what the
// judge and the checks find.
class TTurnRun : public IGameWindow, public IGameDialogs, public IComputerPlayer {
public:
    // The random source is locked to the seed before the position is set up, and the expert player
    // gets the position's remembered state.
    TTurnRun(const TPositionBuilder& position, TComputerLevel level, std::uint64_t seed)
    {
        Random.LockSeed(seed);
        E.SetWindow(this);
        E.SetDialogs(this);
        E.SetComputer(this);
        E.SetRandom(&Random);
        position.SetUp(E);
        position.SetUpExpert(Players.ExpertPlayer);
        E.ComputerLevel = level;
    }

    void Play()
    {
        E.OpponentToMove = true;
        E.SetGameState(gsOtherToMove);
        E.OpponentState = gsDraw;
        E.ComputerPlayTurn();
        // The end-of-turn judgement runs only when no deal sounded; a hand that ended inside the
        // turn is judged in ShowScoring instead.
        if (Deals == 0)
            Judge.Ended(E, Problems);
        for (std::string& p : GameProblems(E))
            Problems.push_back(std::move(p));
    }

    TVelEngine E;
    std::vector<std::string> Problems;
    int Deals = 0;
    bool Scored = false;
    bool TookPile = false;

    // The window.
    void PlayEventSound(int event) override
    {
        if (event == seDeal || event == seStart)
            ++Deals;
    }
    // Each delay during the turn is a point where the judge checks the engine.
    void Delay(int) override
    {
        if (InTurn)
            TComputerTurnJudge::Pause(E, Problems);
    }
    void ShowWarning(const std::string& text) override { Problems.push_back("message box warning \"" + text + "\""); }
    void FatalMessage(const std::string& text) override { Problems.push_back("message box fatal \"" + text + "\""); }

    // The dialogs: the hand's end, before the next deal.
    bool ShowScoring(const std::string&, std::int32_t, std::int32_t) override
    {
        // Only the first scoring inside the turn is judged; Scored is set for any scoring so the
        // caller can tell the hand ended.
        if (InTurn && !Scored) {
            for (std::string& p : GameProblems(E))
                Problems.push_back(std::move(p));
            Judge.HandEnded(E, Problems);
        }
        Scored = true;
        return false;
    }

    // The computer player: the one turn; a turn of the next hand plays nothing.
    void PlayTurn(TVelEngine& e, TComputerLevel level) override
    {
        // Judge.Begin before the player and TookPile after bracket the turn; InTurn limits the
        // judge's other checks to that span.
        if (Played)
            return;
        Played = true;
        Judge.Begin(e);
        InTurn = true;
        Players.PlayTurn(e, level);
        InTurn = false;
        TookPile = Judge.TookPile(e);
    }
    void NewHand() override { Players.NewHand(); }
    void PileRestJoins(const TVelEngine& e) override
    {
        if (InTurn)
            Judge.RestJoins(e, Problems);
    }

private:
    TRandom Random;
    TComputerPlayers Players;
    TComputerTurnJudge Judge;
    bool Played = false;
    bool InTurn = false;
};

} // namespace

TPositionTurns PlayPositionTurns(TChoices& choices, std::uint64_t turnSeed)
{
    TPositionTurns out;
    TPositionBuilder position(choices);
    position.Build();
    out.Position = position.Text();

    // The position itself must be one a turn can start from, the turn handed to the computer.
    {
        // A scratch engine with the turn handed to the computer must pass the game checks; a
        // failing position is reported and no level plays it.
        TVelEngine e;
        position.SetUp(e);
        e.OpponentToMove = true;
        e.GameState = gsOtherToMove;
        e.OpponentState = gsDraw;
        const std::vector<std::string> problems = GameProblems(e);
        for (const std::string& p : problems)
            out.Problems.push_back("position: " + p);
        if (!problems.empty())
            return out;
    }
    for (const TComputerLevel level : {clBeginner, clAdvanced, clExpert}) {
        // Each level gets a fresh engine set up from the same position, seeded with turnSeed times
        // three plus the level's value.
        auto run = std::make_unique<TTurnRun>(position, level, turnSeed * 3 + static_cast<std::uint64_t>(level));
        try {
            run->Play();
        } catch (const std::exception& ex) {
            // A crash still counts as a turn and carries the level's prefix, which RunPositions
            // looks for.
            run->Problems.push_back(std::string("crash: ") + ex.what());
        }
        ++out.Turns;
        out.TookPile = out.TookPile || run->TookPile;
        out.HandEnded = out.HandEnded || run->Scored;
        for (const std::string& p : run->Problems)
            out.Problems.push_back(std::string(LevelName(level)) + ": " + p);
    }
    return out;
}

TPositionResult RunPositions(const TPositionOptions& o)
{
    TPositionResult r;
    const auto start = std::chrono::steady_clock::now();
    for (long p = 0; p < o.Positions; ++p) {
        // Consecutive seeds from o.Seed; each seed drives both the choices and the turns.
        const std::uint64_t seed = o.Seed + static_cast<std::uint64_t>(p);
        TSeededChoices choices(seed);
        const TPositionTurns t = PlayPositionTurns(choices, seed);
        ++r.Positions;
        r.Turns += t.Turns;
        r.Takes += t.TookPile ? 1 : 0;
        r.HandEnds += t.HandEnded ? 1 : 0;
        for (const std::string& problem : t.Problems) {
            // A crash reads "<level>: crash: ..."; every other problem counts as a violation.
            if (problem.find(": crash: ") != std::string::npos)
                ++r.Crashes;
            else
                ++r.Violations;
            std::string kind;
            // Digits become '#', so problems differing only in digits share one kind: "total 1500"
            // and "total 2995" both give "total ####".
            for (char ch : problem)
                kind += ch >= '0' && ch <= '9' ? '#' : ch;
            ++r.Kinds[kind];
        }
        // A report holds the seed with the options that rerun it, each problem, then the position
        // text indented by two spaces.
        if (!t.Problems.empty() && static_cast<int>(r.Reports.size()) < o.MaxReports) {
            std::string report = "violation: position seed " + std::to_string(seed) + " (--positions 1 --seed " +
                                 std::to_string(seed) + ")";
            for (const std::string& problem : t.Problems)
                report += "\n    " + problem;
            report += "\n  ";
            for (char ch : t.Position)
                report += ch == '\n' ? std::string("\n  ") : std::string(1, ch);
            r.Reports.push_back(report);
        }
    }
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

std::string PositionSummary(const TPositionOptions& o, const TPositionResult& r)
{
    std::string s;
    for (const auto& [kind, count] : r.Kinds)
        s += "kind " + std::to_string(count) + " x " + kind + "\n";
    char line[256];
    // The last seed is o.Seed plus positions minus one, clamped so no positions shows o.Seed
    // alone; turns per second is 0 when no time was measured.
    std::snprintf(line, sizeof line,
                  "positions=%ld seeds %llu..%llu turns=%ld took_pile=%ld hand_ends=%ld violations=%ld crashes=%ld "
                  "turns/s=%.0f",
                  r.Positions, static_cast<unsigned long long>(o.Seed),
                  static_cast<unsigned long long>(o.Seed + static_cast<std::uint64_t>(std::max(0L, r.Positions - 1))),
                  r.Turns, r.Takes, r.HandEnds, r.Violations, r.Crashes, r.Seconds > 0 ? r.Turns / r.Seconds : 0.0);
    return s + line;
}

} // namespace SelfPlay

#include "netplay/load_game.h"

#include <array>

#include "netplay/replay.h"

namespace {

constexpr int FieldCount = 13;
constexpr int MaxTotal = 1000000;

std::vector<std::string> Fields(const std::string& payload)
{
    std::vector<std::string> f(1);
    for (char c : payload) {
        if (c == FieldSeparator)
            f.emplace_back();
        else
            f.back() += c;
    }
    return f;
}

// A word: decimal digits (a leading minus allowed) and its closing blank.
bool NextWord(const std::string& s, std::size_t& at, int lo, int hi, int& value)
{
    const std::size_t blank = s.find(' ', at);
    if (blank == std::string::npos)
        return false;
    const std::string w = s.substr(at, blank - at);
    at = blank + 1;
    std::size_t i = w.size() > 0 && w[0] == '-' ? 1 : 0;
    if (i == w.size() || w.size() - i > 9)
        return false;
    long v = 0;
    for (; i < w.size(); ++i) {
        if (w[i] < '0' || w[i] > '9')
            return false;
        v = v * 10 + (w[i] - '0');
    }
    if (w[0] == '-')
        v = -v;
    if (v < lo || v > hi)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool Card(char c, TCard& card)
{
    return DecodeCardChar(c, card) && card.Id <= JokerId;
}

bool Cards(const std::string& s, std::vector<TCard>& out)
{
    for (char c : s) {
        TCard card;
        if (!Card(c, card))
            return false;
        out.push_back(card);
    }
    return true;
}

// Cards with a column word after every wild card; a natural card lies in its rank's column.
bool PlacedCards(const std::string& s, std::vector<TPlacedCard>& out)
{
    std::size_t at = 0;
    while (at < s.size()) {
        TPlacedCard p;
        if (!Card(s[at++], p.Card))
            return false;
        p.Column = p.Card.Rank;
        if (p.Card.IsWild() && !NextWord(s, at, 0, RankColumns - 1, p.Column))
            return false;
        out.push_back(p);
    }
    return true;
}

bool Summary(const std::string& s, TMeldSummary& m)
{
    std::size_t at = 0;
    int v = 0;
    if (!NextWord(s, at, 0, RankColumns, v))
        return false;
    m.Count = v;
    for (int k = 1; k < RankColumns; ++k) {
        if (!NextWord(s, at, 0, CanastaKindCount - 1, v))
            return false;
        m.Kind[static_cast<std::size_t>(k)] = static_cast<TCanastaKind>(v);
    }
    for (int k = 1; k < RankColumns; ++k) {
        if (!NextWord(s, at, 0, 255, v))
            return false;
        m.Naturals[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v);
    }
    return at == s.size();
}

// A table as a table of this game can be: cards in columns they fit, the
// canasta records those of the columns.
bool PossibleTable(const std::vector<TPlacedCard>& table, const TMeldSummary& m)
{
    TRankCounts n{};
    TRankCounts naturals{};
    for (const TPlacedCard& p : table) {
        const int col = p.Column;
        const bool fits = col == 1 ? p.Card.IsWild() : col == 2 ? p.Card.Rank == 2
                                                  : col >= 3 && (p.Card.Rank == col || p.Card.IsWild());
        if (!fits)
            return false;
        ++n[static_cast<std::size_t>(col)];
        if (!p.Card.IsWild())
            ++naturals[static_cast<std::size_t>(col)];
    }
    int recorded = 0;
    for (int col = 1; col < RankColumns; ++col) {
        const auto k = static_cast<std::size_t>(col);
        const bool canasta = col != 2 && n[k] >= 7 && (col == 1 || naturals[k] >= 4);
        if ((m.Kind[k] != ckNone) != canasta || (m.Kind[k] == ckWild) != (canasta && col == 1))
            return false;
        if (canasta)
            ++recorded;
    }
    return recorded == m.Count;
}

} // namespace

bool ParseLoadGame(const std::string& payload, TLoadGame& game, std::string& reason)
{
    const std::vector<std::string> f = Fields(payload);
    auto fail = [&](const char* why) {
        reason = why;
        return false;
    };
    if (f.size() != FieldCount)
        return fail("a whole game of another number of fields");
    TLoadGame g;
    std::vector<TCard> ignored;
    std::vector<TPlacedCard> ignoredPlaced;
    std::vector<TPlacedCard> loaderHand;
    TMeldSummary ignoredSummary;
    if (!Cards(f[0], g.Stock) || !Cards(f[1], g.LoaderOpponentHand) || !Cards(f[2], g.DiscardPile) ||
        !Cards(f[3], ignored))
        return fail("a card out of range");
    if (!PlacedCards(f[4], g.LoaderOpponentTable) || !PlacedCards(f[5], loaderHand) ||
        !PlacedCards(f[6], g.LoaderTable) || !PlacedCards(f[7], ignoredPlaced) || !PlacedCards(f[8], ignoredPlaced))
        return fail("a table card or column out of range");
    // The loader's hand: its wild cards carry a column word that is not used.
    for (const TPlacedCard& p : loaderHand)
        g.LoaderHand.push_back(p.Card);
    if (!Summary(f[9], g.LoaderMelds) || !Summary(f[10], g.LoaderOpponentMelds) || !Summary(f[11], ignoredSummary))
        return fail("a canasta record out of range");

    std::size_t at = 0;
    int frozen = 0;
    int meldPoints = 0;
    const std::string& s = f[12];
    if (!NextWord(s, at, 0, 1, frozen) || !NextWord(s, at, 0, 9, g.LoaderGameState) ||
        !NextWord(s, at, 0, 9, g.LoaderOpponentState) || !NextWord(s, at, -MaxTotal, MaxTotal, meldPoints) ||
        !NextWord(s, at, -MaxTotal, MaxTotal, g.LoaderTotal) ||
        !NextWord(s, at, -MaxTotal, MaxTotal, g.LoaderOpponentTotal) || at != s.size())
        return fail("a state word out of range");
    g.PileFrozen = frozen == 1;

    // Every card of both decks once.
    std::array<std::array<int, JokerId + 1>, 2> seen{};
    auto count = [&](const TCard& c) { ++seen[c.Deck][c.Id]; };
    for (const auto* pile : {&g.Stock, &g.LoaderOpponentHand, &g.DiscardPile, &g.LoaderHand})
        for (const TCard& c : *pile)
            count(c);
    for (const auto* table : {&g.LoaderOpponentTable, &g.LoaderTable})
        for (const TPlacedCard& p : *table)
            count(p.Card);
    for (int d = 0; d < 2; ++d)
        for (int id = 1; id <= JokerId; ++id)
            if (seen[static_cast<std::size_t>(d)][static_cast<std::size_t>(id)] != (id == JokerId ? 2 : 1))
                return fail("a card missing or twice");
    for (const TCard& c : g.LoaderOpponentHand)
        if (c.IsRedThree())
            return fail("a red three in a hand");
    for (const TCard& c : g.LoaderHand)
        if (c.IsRedThree())
            return fail("a red three in a hand");
    if (!PossibleTable(g.LoaderTable, g.LoaderMelds) || !PossibleTable(g.LoaderOpponentTable, g.LoaderOpponentMelds))
        return fail("a table that cannot be");
    game = g;
    return true;
}

namespace {
void PlaceTable(const std::vector<TPlacedCard>& cards, const TMeldSummary& summary, bool down, TPile& pile)
{
    const int d = down ? ColumnStep : -ColumnStep;
    for (TColumnOrigin& o : pile.Columns)
        o.Y += d;
    for (const TPlacedCard& p : cards) {
        TCard card = p.Card;
        card.FaceUp = true;
        PilePlaceInColumnAt(pile, DirectionOf(down), KeepOriginIf(summary.Kind[static_cast<std::size_t>(p.Column)] != ckNone), card,
                            p.Column);
        PilePush(pile, card);
    }
    for (TColumnOrigin& o : pile.Columns)
        o.Y -= d;
}
} // namespace

void ApplyLoadGame(TVelEngine& e, TOpponentReplay& replay, const TLoadGame& g)
{
    replay.ResetHandState();
    for (TCard c : g.Stock) {
        c.FaceUp = false;
        c.X = LeftMargin;
        c.Y = e.Layout.StockY;
        PilePush(e.Stock, c);
    }
    for (TCard c : g.LoaderOpponentHand) {
        c.FaceUp = true;
        PilePlaceInColumn(e.PlayerHand, TDirection::Down, TOriginUpdate::Move, c);
        PilePush(e.PlayerHand, c);
    }
    for (TCard c : g.DiscardPile) {
        c.FaceUp = true;
        c.X = LeftMargin;
        c.Y = e.Layout.DiscardY;
        PilePush(e.DiscardPile, c);
    }
    int i = 0;
    for (TCard c : g.LoaderHand) {
        c.FaceUp = false;
        c.X = LeftMargin + e.OpponentHandSpacing * i++;
        c.Y = 5;
        PilePush(e.OpponentHand, c);
    }
    e.OpponentMelds = g.LoaderMelds;
    PlaceTable(g.LoaderTable, e.OpponentMelds, false, e.OpponentTable);
    e.PlayerMelds = g.LoaderOpponentMelds;
    PlaceTable(g.LoaderOpponentTable, e.PlayerMelds, true, e.PlayerTable);

    e.PileFrozen = g.PileFrozen;
    e.OpponentState = static_cast<TGamePhase>(g.LoaderGameState);
    e.SetGameState(static_cast<TGamePhase>(g.LoaderOpponentState));
    // The partner's melded points as this side counts them: its table.
    e.OpponentMeldPoints = 0;
    for (int k = 0; k < e.OpponentTable.Count; ++k)
        if (!e.OpponentTable.Cards[static_cast<std::size_t>(k)].IsRedThree())
            e.OpponentMeldPoints += e.OpponentTable.Cards[static_cast<std::size_t>(k)].Points;
    e.OpponentTotal = g.LoaderTotal;
    e.PlayerTotal = g.LoaderOpponentTotal;

    e.SetStockExhausted(e.Stock.Count == 0);
    e.HasDrawn = e.GameState != gsDraw && e.GameState != gsOtherToMove;
    e.MayDraw = !e.HasDrawn;
    e.OpponentToMove = e.GameState == gsOtherToMove;
    e.DiscardPileSpread = false;
    e.FirstMeldRequired = TVelEngine::FirstMeldMinimum(e.PlayerTotal);
    e.PlayerMeldPointsAtTurn = e.MeldPoints(false);
    e.OpponentMeldPointsAtTurn = e.OpponentMeldPoints;
    e.Window().InvalidateAll();
}

namespace {
void AppendCards(const TPile& pile, std::string& s)
{
    for (int i = 0; i < pile.Count; ++i)
        EncodeCard(pile.Cards[static_cast<std::size_t>(i)], s);
}

void AppendPlaced(const TVelEngine& e, const TPile& pile, std::string& s)
{
    for (int i = 0; i < pile.Count; ++i) {
        const TCard& c = pile.Cards[static_cast<std::size_t>(i)];
        EncodeCard(c, s);
        if (c.IsWild())
            s += std::to_string(e.ColumnOfX(c.X)) + ' ';
    }
}

void AppendSummary(const TMeldSummary& m, std::string& s)
{
    s += std::to_string(m.Count) + ' ';
    for (int k = 1; k < RankColumns; ++k)
        s += std::to_string(m.Kind[static_cast<std::size_t>(k)]) + ' ';
    for (int k = 1; k < RankColumns; ++k)
        s += std::to_string(m.Naturals[static_cast<std::size_t>(k)]) + ' ';
}
} // namespace

std::string BuildLoadGameText(TVelEngine& e)
{
    std::string s;
    AppendCards(e.Stock, s);
    s += FieldSeparator;
    AppendCards(e.OpponentHand, s);
    s += FieldSeparator;
    AppendCards(e.DiscardPile, s);
    s += FieldSeparator;
    AppendCards(e.DiscardUndo, s);
    s += FieldSeparator;
    AppendPlaced(e, e.OpponentTable, s);
    s += FieldSeparator;
    AppendPlaced(e, e.PlayerHand, s);
    s += FieldSeparator;
    AppendPlaced(e, e.PlayerTable, s);
    s += FieldSeparator;
    AppendPlaced(e, e.HandUndo, s);
    s += FieldSeparator;
    AppendPlaced(e, e.TableUndo, s);
    s += FieldSeparator;
    AppendSummary(e.PlayerMelds, s);
    s += FieldSeparator;
    AppendSummary(e.OpponentMelds, s);
    s += FieldSeparator;
    AppendSummary(e.MeldsUndo, s);
    s += FieldSeparator;
    for (const int w : {e.PileFrozen ? 1 : 0, int(e.GameState), int(e.OpponentState), int(e.MeldPoints(false)),
                        int(e.PlayerTotal), int(e.OpponentTotal)})
        s += std::to_string(w) + ' ';
    return s;
}

#include "netplay/load_game.h"

#include <vector>

#include "netplay/game_command.h"
#include "netplay/replay.h"

namespace {

constexpr int FieldCount = 13;

// A word: a decimal number and its closing blank.
bool NextWord(const std::string& s, std::size_t& at, int lo, int hi, int& value)
{
    const std::size_t blank = s.find(' ', at);
    if (blank == std::string::npos)
        return false;
    const std::string w = s.substr(at, blank - at);
    at = blank + 1;
    return ParseNumber(w, lo, hi, value);
}

// Card characters; with columns, a column word follows every wild card. A
// card's X is the left of its column (its rank's column for a natural card).
bool ParseCards(const std::string& s, bool withColumns, int stride, TPile& pile)
{
    pile.Count = 0;
    std::size_t at = 0;
    while (at < s.size()) {
        TCard card;
        if (!DecodeCardChar(s[at++], card) || card.Id > JokerId || pile.Count >= MaxPileCards)
            return false;
        int column = card.Rank;
        if (withColumns && card.IsWild() && !NextWord(s, at, 0, RankColumns - 1, column))
            return false;
        card.X = LeftMargin + column * stride;
        PilePush(pile, card);
    }
    return true;
}

bool ParseSummary(const std::string& s, TMeldSummary& m)
{
    std::size_t at = 0;
    int v = 0;
    if (!NextWord(s, at, 0, RankColumns - 1, v))
        return false;
    m.Count = v;
    for (int k = 1; k < RankColumns; ++k) {
        if (!NextWord(s, at, 0, CanastaKindCount - 1, v))
            return false;
        m.Kind[static_cast<std::size_t>(k)] = static_cast<TCanastaKind>(v);
    }
    for (int k = 1; k < RankColumns; ++k) {
        if (!NextWord(s, at, 0, MaxPileCards, v))
            return false;
        m.Naturals[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v);
    }
    return at == s.size();
}

// Cards in the wild-card canasta's column of a table laid out by ParseCards.
bool HasWildCanastaColumn(const TPile& table, int stride)
{
    for (int i = 0; i < table.Count; ++i)
        if (table.At(i).X == LeftMargin + stride)
            return true;
    return false;
}

} // namespace

bool ParseLoadGame(const std::string& payload, int stride, const TRuleSettings& rules, TSavedGame& mirrored,
                   std::string& reason)
{
    auto fail = [&](const std::string& why) {
        reason = why;
        return false;
    };
    const std::vector<std::string> f = SplitFields(payload);
    if (f.size() != FieldCount)
        return fail("a whole game of another number of fields");
    // The sender's records by field: 1 stock, 2 its opponent's hand, 3 the
    // discard pile, 4 its undo, 5 its opponent's table, 6 its hand, 7 its
    // table, 8 and 9 undo copies, 10 its melds, 11 its opponent's, 12 undo.
    // The undo copies are the sender's own: here they belong to the opponent side.
    TSavedGame g;
    if (!ParseCards(f[0], false, stride, g.Stock) || !ParseCards(f[1], false, stride, g.PlayerHand) ||
        !ParseCards(f[2], false, stride, g.DiscardPile) || !ParseCards(f[3], false, stride, g.DiscardUndo) ||
        !ParseCards(f[4], true, stride, g.PlayerTable) || !ParseCards(f[5], true, stride, g.OpponentHand) ||
        !ParseCards(f[6], true, stride, g.OpponentTable) || !ParseCards(f[7], true, stride, g.HandUndo) ||
        !ParseCards(f[8], true, stride, g.TableUndo))
        return fail("a card or column out of range");
    if (!ParseSummary(f[9], g.OpponentMelds) || !ParseSummary(f[10], g.PlayerMelds) ||
        !ParseSummary(f[11], g.MeldsUndo))
        return fail("a canasta record out of range");

    std::size_t at = 0;
    int frozen = 0;
    int senderState = 0;
    int senderOpponentState = 0;
    int senderMeldPoints = 0;
    const std::string& s = f[12];
    if (!NextWord(s, at, 0, 1, frozen) || !NextWord(s, at, 0, GamePhaseCount - 1, senderState) ||
        !NextWord(s, at, 0, GamePhaseCount - 1, senderOpponentState) ||
        !NextWord(s, at, -ScoreLimit, ScoreLimit, senderMeldPoints) ||
        !NextWord(s, at, -ScoreLimit, ScoreLimit, g.OpponentTotal) ||
        !NextWord(s, at, -ScoreLimit, ScoreLimit, g.PlayerTotal) || at != s.size())
        return fail("a state word out of range");
    g.PileFrozen = frozen == 1;
    // The sender's phases of a turn under way (by its mouse option or a keyboard
    // selection) are one phase on this side: it has drawn and melds.
    if (senderState == gsMeldOrDiscardTwice || IsSelectionPhase(senderState))
        senderState = gsMeldOrDiscard;
    g.OpponentState = static_cast<std::uint8_t>(senderState);
    g.GameState = static_cast<std::uint8_t>(senderOpponentState);
    // The engine keeps the opponent's meld points equal to its table.
    g.OpponentMeldPoints = TableMeldPoints(g.OpponentTable);

    // The partner's pending take is judged with its snapshot: it can be undone here.
    std::vector<std::string> problems;
    if (!CheckSavedGame(g, stride, &problems, TJudgedGame::Received))
        return fail("not a possible game: " + problems.front());
    if (!rules.WildcardCanasta && (HasWildCanastaColumn(g.OpponentTable, stride) ||
                                   HasWildCanastaColumn(g.PlayerTable, stride) || HasWildCanastaColumn(g.TableUndo, stride)))
        return fail("a wild-card canasta the rules do not allow");
    mirrored = g;
    return true;
}

namespace {
// The cards of a table field in their columns: a recorded canasta squared 12
// pixels from its origin, any other column grown card by card.
void PlaceTable(const TVelEngine& e, const TPile& cards, const TMeldSummary& summary, bool down, TPile& pile)
{
    const int d = down ? ColumnStep : -ColumnStep;
    for (TColumnOrigin& o : pile.Columns)
        o.Y += d;
    for (int i = 0; i < cards.Count; ++i) {
        TCard card = cards.At(i);
        const int column = e.ColumnOfX(card.X);
        card.FaceUp = true;
        PilePlaceInColumnAt(pile, DirectionOf(down), KeepOriginIf(summary.Kind[static_cast<std::size_t>(column)] != ckNone),
                            card, column);
        PilePush(pile, card);
    }
    for (TColumnOrigin& o : pile.Columns)
        o.Y -= d;
}

// The opponent's hand: face down in one row.
void RowAt(const TVelEngine& e, const TPile& cards, TPile& pile)
{
    for (int i = 0; i < cards.Count; ++i) {
        TCard c = cards.At(i);
        c.FaceUp = false;
        c.X = LeftMargin + e.OpponentHandSpacing * i;
        c.Y = 5;
        PilePush(pile, c);
    }
}

// The stock or the discard pile: every card on one spot at the left margin.
void StackAt(const TPile& cards, int y, bool faceUp, TPile& pile)
{
    for (int i = 0; i < cards.Count; ++i) {
        TCard c = cards.At(i);
        c.FaceUp = faceUp;
        c.X = LeftMargin;
        c.Y = y;
        PilePush(pile, c);
    }
}
} // namespace

void ApplyLoadGame(TVelEngine& e, TOpponentReplay& replay, const TSavedGame& g)
{
    replay.ResetHandState();
    StackAt(g.Stock, e.Layout.StockY, false, e.Stock);
    for (int i = 0; i < g.PlayerHand.Count; ++i) {
        TCard c = g.PlayerHand.At(i);
        c.FaceUp = true;
        PilePlaceInColumn(e.PlayerHand, TDirection::Down, TOriginUpdate::Move, c);
        PilePush(e.PlayerHand, c);
    }
    StackAt(g.DiscardPile, e.Layout.DiscardY, true, e.DiscardPile);
    RowAt(e, g.OpponentHand, e.OpponentHand);
    const TPile emptyTable = e.OpponentTable;
    e.OpponentMelds = g.OpponentMelds;
    PlaceTable(e, g.OpponentTable, e.OpponentMelds, false, e.OpponentTable);
    if (g.OpponentState == gsPileTakePending) {
        // The partner's snapshot of its take, laid out on this side.
        TPile hand;
        RowAt(e, g.HandUndo, hand);
        TPile table = emptyTable;
        PlaceTable(e, g.TableUndo, g.MeldsUndo, false, table);
        TPile discard;
        StackAt(g.DiscardUndo, e.Layout.DiscardY, true, discard);
        replay.PendingTakeLoaded(hand, table, g.MeldsUndo, discard);
    }
    e.PlayerMelds = g.PlayerMelds;
    PlaceTable(e, g.PlayerTable, e.PlayerMelds, true, e.PlayerTable);

    e.PileFrozen = g.PileFrozen;
    e.OpponentState = static_cast<TGamePhase>(g.OpponentState);
    e.SetGameState(static_cast<TGamePhase>(g.GameState));
    e.OpponentMeldPoints = g.OpponentMeldPoints;
    e.OpponentTotal = g.OpponentTotal;
    e.PlayerTotal = g.PlayerTotal;

    e.SetStockExhausted(e.Stock.Count == 0);
    e.HasDrawn = e.GameState != gsDraw && e.GameState != gsOtherToMove;
    e.MayDraw = !e.HasDrawn;
    e.OpponentToMove = e.GameState == gsOtherToMove;
    e.DiscardPileSpread = false;
    e.FirstMeldRequired = TVelEngine::FirstMeldMinimum(e.PlayerTotal);
    e.PlayerMeldPointsAtTurn = e.MeldPoints(false);
    e.OpponentMeldPointsAtTurn = e.OpponentMeldPoints;
    replay.WholeGameLoaded();
    e.Window().InvalidateAll();
}

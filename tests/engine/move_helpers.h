// Clicks on the table and turn set-ups for the move tests.
#pragma once

#include <stdexcept>
#include <string>

#include "fakes.h"
#include "notation.h"

inline constexpr TShiftState NoKeys{};
inline constexpr TShiftState ShiftKey{true, false, false};
inline constexpr TShiftState CtrlKey{false, false, true};

// Index of the last card of a pile that is the given physical card, or -1.
inline int IndexOf(const TPile& pile, const std::string& code)
{
    const TCard c = Card(code);
    int at = -1;
    for (int i = 0; i < pile.Count; ++i)
        if (SameCard(pile.Cards[i], c))
            at = i;
    return at;
}

inline void ClickStock(TVelEngine& e)
{
    e.FormMouseUp(TMouseButton::mbLeft, NoKeys, LeftMargin + 2, e.Layout.StockY + 2);
}

inline void ClickDiscardPile(TVelEngine& e)
{
    e.FormMouseUp(TMouseButton::mbLeft, NoKeys, LeftMargin + 2, e.Layout.DiscardY + 2);
}

inline void ClickHand(TVelEngine& e, const std::string& code, TMouseButton button = TMouseButton::mbLeft,
                      TShiftState keys = NoKeys)
{
    const int i = IndexOf(e.PlayerHand, code);
    if (i < 0)
        throw std::invalid_argument("not in hand: " + code);
    const TCard& c = e.PlayerHand.Cards[i];
    e.FormMouseUp(button, keys, c.X + 2, c.Y + 2);
}

// Clicks the top-most card of a column of the player's table.
inline void ClickTableColumn(TVelEngine& e, int column, TMouseButton button = TMouseButton::mbLeft,
                             TShiftState keys = NoKeys)
{
    int at = -1;
    for (int i = 0; i < e.PlayerTable.Count; ++i) {
        const TCard& c = e.PlayerTable.Cards[i];
        if (c.X == e.ColumnX(column) && (at < 0 || c.Y < e.PlayerTable.Cards[at].Y))
            at = i;
    }
    if (at < 0)
        throw std::invalid_argument("empty column");
    const TCard& c = e.PlayerTable.Cards[at];
    e.FormMouseUp(button, keys, c.X + 2, c.Y + 2);
}

inline int ColumnCount(const TVelEngine& e, const TPile& pile, int column)
{
    int n = 0;
    for (int i = 0; i < pile.Count; ++i)
        if (pile.Cards[i].X == e.ColumnX(column))
            ++n;
    return n;
}

// Records every column of seven or more on the player's table as a canasta.
inline void RecordPlayerCanastas(TVelEngine& e)
{
    ClearMeldSummary(e.PlayerMelds);
    for (int col = 1; col < RankColumns; ++col)
        if (col != 2 && ColumnCount(e, e.PlayerTable, col) >= 7)
            e.CompleteCanasta(TTableSide::Player, col);
}

inline void RecordOpponentCanastas(TVelEngine& e)
{
    ClearMeldSummary(e.OpponentMelds);
    for (int col = 1; col < RankColumns; ++col)
        if (col != 2 && ColumnCount(e, e.OpponentTable, col) >= 7)
            e.CompleteCanasta(TTableSide::Opponent, col);
}

// The player is to draw; nothing melded, an open pile, standard rules.
inline void StartPlayerTurn(TVelEngine& e)
{
    ClearTable(e);
    ClearMeldSummary(e.PlayerMelds);
    ClearMeldSummary(e.OpponentMelds);
    e.ClearUndoStack();
    e.Rules = TRuleSettings{};
    e.OpponentToMove = false;
    e.MayDraw = true;
    e.HasDrawn = false;
    e.TakingPile = false;
    e.MustMeldTopCard = false;
    e.PileFrozen = false;
    e.DrawCount = 0;
    e.FirstMeldRequired = 50;
    e.DiscardPileSpread = false;
    e.SetGameState(gsDraw);
}

inline void StartPlayerTurn(TEngineFixture& f)
{
    StartPlayerTurn(f.E);
    f.Window.StatusTexts.clear();
    f.Window.Sounds.clear();
}

// The player has drawn and may meld and discard.
inline void AfterDraw(TEngineFixture& f)
{
    f.E.HasDrawn = true;
    f.E.MayDraw = false;
    f.E.SetGameState(gsMeldOrDiscard);
}

inline int CardsInPlay(const TVelEngine& e)
{
    return e.Stock.Count + e.DiscardPile.Count + e.PlayerHand.Count + e.PlayerTable.Count + e.OpponentHand.Count +
           e.OpponentTable.Count;
}

// Tokens the link sent, as their names joined by blanks.
inline std::string SentTokens(const TRecordingLink& link)
{
    std::string s;
    for (const auto& [token, payload] : link.Sent) {
        if (!s.empty())
            s += ' ';
        s += NetTokenNames[token];
    }
    return s;
}

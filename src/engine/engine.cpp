#include "engine/engine.h"

const char* const GameStateTexts[GamePhaseCount] = {
    "Draw a card by clicking on the stock or the discard pile",
    "Meld a card by clicking it, discard a card by right-clicking it",
    "Meld by clicking a card, discard by right-clicking it twice",
    "Meld by clicking left, undo taking discard pile by clicking it",
    "Draw a second card from the stock",
    "Select a card to meld by typing one of the characters 2 thru 9, 0 (for 10), J, Q, K, A or W for a wildcard",
    "Select a card to discard by typing one of the characters 2 thru 9, 0 (for 10), J, Q, K, A or W for a wildcard",
    "Select a card to add a wildcard to by typing one of the characters 2 thru 9, 0 (for 10), J, Q, K or A",
    "It's the turn of your opponent now",
    "Please wait for the next hand to be dealt",
};

const char* const ErrorTexts[ErrorCodeCount] = {
    "",
    "You cannot meld before drawing; please draw first by clicking on the stock or the discard pile",
    "You cannot discard before drawing; please draw first by clicking on the stock or the discard pile",
    "You have already drawn",
    "Discarding is not possible now: ",
    "Taking the discard pile is not possible now because you cannot meld the top card",
    "Black Threes can only be melded as the last cards when going out",
    "You need at least seven wildcards to create a wildcard Canasta",
    "Wildcard Canastas are not allowed with the current rules",
    "You cannot take a pile with one card if you only have one card in hand",
    "Melding is not possible now: ",
};

TVelEngine::TVelEngine()
    : Window_(&NullWindow_), Link_(&NullLink_), Settings_(&NullSettings_), Random_(&ProgramRandom()),
      Dialogs_(&NullDialogs_)
{
    Layout = LayoutFor(ScreenClass);
    OldLayout = OldLayoutOf(ScreenClass, Layout);
}

void TVelEngine::SetGameState(TGamePhase state)
{
    if (!ValidGamePhase(state))
        throw ERangeError("Game state out of range: " + std::to_string(state));
    if (state == gsMeldOrDiscard && MouseOptions == 1)
        state = gsMeldOrDiscardTwice;
    else if (state == gsMeldOrDiscardTwice && MouseOptions == 0)
        state = gsMeldOrDiscard;

    std::string text = GameStateTexts[state];
    if (state == gsDraw && StockExhausted)
        text = "Stock exhausted; take discard pile or end hand";
    else if (state == gsOtherToMove)
        text = NetworkGameActive() ? "It's " + OpponentName + "'s turn" : "It's the computer's turn";

    GameState = state;
    SetError(ecNone);
    Window().ShowStatusText(text, false);
    Window().SetEndHandButton(StockExhausted, state == gsDraw);
    Link().ReassertConnectionStatus();
    Window().RefreshStatusBar();
}

std::string TVelEngine::ErrorText(TErrorCode code) const
{
    if (code >= ErrorCodeCount)
        throw ERangeError("Error code out of range: " + std::to_string(code));
    std::string text = ErrorTexts[code];
    if (code == ecDiscardRefused || code == ecMeldRefused)
        text += MeldErrorReason;
    return text;
}

void TVelEngine::SetError(TErrorCode code)
{
    const std::string text = ErrorText(code);
    ErrorCode = code;
    if (code == ecNone) {
        Window().ShowStatusText(GameStateTexts[GameState], false);
    } else {
        Window().Beep();
        Window().ShowStatusText(text, true);
    }
    Window().RefreshStatusBar();
}

int TVelEngine::ColumnOfX(int x) const
{
    const int column = ColumnAt(Layout, x);
    CheckRank(column);
    return column;
}

TColumnTally TVelEngine::TallyColumn(const TPile& table, int column) const
{
    TColumnTally t;
    for (int i = 0; i < table.Count; ++i) {
        const TCard& c = table.Cards[i];
        if (MeldColumn(c) != column)
            continue;
        ++t.Cards;
        ++(c.IsWild() ? t.Wilds : t.Naturals);
    }
    return t;
}

void TVelEngine::CountRanks()
{
    PlayerColumnCounts.fill(0);
    PlayerHandCounts.fill(0);
    OpponentHandCounts.fill(0);
    OpponentColumnCounts.fill(0);
    for (int i = 0; i < PlayerHand.Count; ++i)
        ++PlayerHandCounts[PlayerHand.Cards[i].Rank];
    for (int i = 0; i < OpponentHand.Count; ++i)
        ++OpponentHandCounts[OpponentHand.Cards[i].Rank];
    for (int i = 0; i < PlayerTable.Count; ++i)
        ++PlayerColumnCounts[MeldColumn(PlayerTable.Cards[i])];
    for (int i = 0; i < OpponentTable.Count; ++i)
        ++OpponentColumnCounts[MeldColumn(OpponentTable.Cards[i])];
}

void TVelEngine::CountVisibleCards()
{
    PlayerColumnCounts.fill(0);
    OpponentColumnCounts.fill(0);
    OpponentHandCounts.fill(0);
    DiscardCounts.fill(0);
    KnownByRank.fill(0);
    PlayerTableByRank.fill(0);
    OpponentTableByRank.fill(0);
    for (int i = 0; i < OpponentHand.Count; ++i)
        ++OpponentHandCounts[OpponentHand.Cards[i].Rank];
    for (int i = 0; i < PlayerTable.Count; ++i) {
        const TCard& c = PlayerTable.Cards[i];
        ++PlayerColumnCounts[MeldColumn(c)];
        ++PlayerTableByRank[c.Rank];
    }
    for (int i = 0; i < OpponentTable.Count; ++i) {
        const TCard& c = OpponentTable.Cards[i];
        ++OpponentTableByRank[c.Rank];
        ++OpponentColumnCounts[MeldColumn(c)];
    }
    for (int i = 0; i < DiscardPile.Count; ++i)
        ++DiscardCounts[DiscardPile.Cards[i].Rank];
    for (int i = 0; i < KnownPlayerCards.Count; ++i)
        ++KnownByRank[KnownPlayerCards.Cards[i].Rank];
    for (int r = 2; r < RankColumns; ++r)
        VisibleByRank[r] = OpponentHandCounts[r] + OpponentTableByRank[r] + PlayerTableByRank[r] + KnownByRank[r] +
                           DiscardCounts[r];
}

void TVelEngine::PushUndo(const TCard& card)
{
    UndoStack_.push_back({card, Layout.ColumnStride});
}

void TVelEngine::PopUndo(TCard& card, std::int32_t& stride)
{
    if (UndoStack_.empty())
        return;
    card = UndoStack_.back().Card;
    stride = UndoStack_.back().Stride;
    UndoStack_.pop_back();
}

void TVelEngine::ComputerPlayTurn()
{
    if (Computer_)
        Computer_->PlayTurn(*this, ComputerLevel);
}

/*
 * Holds the engine's shared rules code: status texts, service wiring, detached copies, phase and
 * error changes, column counts and the meld undo stack. The text tables are indexed directly by
 * phase and error code. SetGameState and SetError write through to the window and link on each
 * change. The copies made for undo previews and saves are cut off from every service before any
 * move is replayed on them. The column helpers work from each card's meld column, which they
 * derive from its X position.
 */
#include "engine/engine.h"

// One text per TGamePhase, in enum order: index gsHandEnded (9) must be the last of the ten.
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

// Entries 4 and 10 end in ": " because ErrorText appends MeldErrorReason to them.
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

namespace {
std::unique_ptr<TVelEngine> DetachedCopy(const TVelEngine& e)
{
    auto copy = std::make_unique<TVelEngine>(e);
    copy->SetWindow(nullptr);
    copy->SetLink(nullptr);
    copy->SetSettings(nullptr);
    copy->SetComputer(nullptr);
    copy->SetDialogs(nullptr);
    copy->Animating = false;
    return copy;
}
} // namespace

std::unique_ptr<TVelEngine> TVelEngine::CopyWithMeldsUndone() const
{
    auto copy = DetachedCopy(*this);
    copy->miUndoAllClick();
    return copy;
}

std::unique_ptr<TVelEngine> TVelEngine::CopyToSave() const
{
    auto copy = DetachedCopy(*this);
    if (GameState == gsHandEnded) {
        // The match so far, with its next hand dealt by a generator of its own.
        TRandom dealer(static_cast<std::uint64_t>(Random_->Random(1 << 30)) + 1);
        dealer.LockSeed(dealer.Random(1 << 30));
        copy->SetRandom(&dealer);
        copy->NewHand(false);
        copy->SetRandom(nullptr);
        return copy;
    }
    if (OpponentToMove) {
        Link_->RollBackPartnersTurn(*copy);
        return copy;
    }
    // While a pile take is pending, the melds are left as they are even if not yet valid.
    if (!TakingPile && !copy->IsMeldValid())
        copy->miUndoAllClick();
    return copy;
}

void TVelEngine::SetGameState(TGamePhase state)
{
    if (!ValidGamePhase(state))
        throw ERangeError("Game state out of range: " + std::to_string(state));
    // With MouseOptions 1 a discard needs two right clicks, so gsMeldOrDiscard becomes
    // gsMeldOrDiscardTwice; with 0 it goes the other way.
    if (state == gsMeldOrDiscard && MouseOptions == 1)
        state = gsMeldOrDiscardTwice;
    else if (state == gsMeldOrDiscardTwice && MouseOptions == 0)
        state = gsMeldOrDiscard;

    std::string text = GameStateTexts[state];
    if (state == gsDraw && StockExhausted)
        text = "Stock exhausted; take discard pile or end hand";
    else if (state == gsOtherToMove)
        text = NetworkGameActive() ? "It's " + OpponentName + "'s turn" : "It's the computer's turn";

    // GameState is set before SetError so that its prompt is that of the new phase; the special
    // text then replaces it.
    GameState = state;
    SetError(ecNone);
    Window().ShowStatusText(text, false);
    Window().SetEndHandButton(StockExhausted, state == gsDraw);
    Link().ReassertConnectionStatus();
    Window().RefreshStatusBar();
}

std::string TVelEngine::ErrorText(TErrorCode code) const
{
    // The code is unsigned, so only the upper bound needs checking.
    if (code >= ErrorCodeCount)
        throw ERangeError("Error code out of range: " + std::to_string(code));
    std::string text = ErrorTexts[code];
    if (code == ecDiscardRefused || code == ecMeldRefused)
        text += MeldErrorReason;
    return text;
}

void TVelEngine::SetError(TErrorCode code)
{
    // The text is built first, so an out-of-range code throws before ErrorCode changes.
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

void TVelEngine::ClearError()
{
    if (ErrorCode != ecNone)
        SetError(ecNone);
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

int TVelEngine::CanastasWith(const TPile& table, const TMeldSummary& melds) const
{
    int canastas = melds.Count;
    for (int col = 1; col < RankColumns; ++col) {
        // Column 0 is never examined, nor column 2; a recorded column is already counted in
        // melds.Count.
        if (col == 2 || melds.Kind[static_cast<std::size_t>(col)] != ckNone)
            continue;
        const TColumnTally t = TallyColumn(table, col);
        // Column 1 needs only seven cards; any other needs seven with at least four naturals, so
        // three naturals and four wilds do not count.
        if (t.Cards >= 7 && (col == 1 || t.Naturals >= 4))
            ++canastas;
    }
    return canastas;
}

TRankCounts TVelEngine::ColumnCounts(const TPile& table) const
{
    TRankCounts counts{};
    for (int i = 0; i < table.Count; ++i)
        ++counts[static_cast<std::size_t>(MeldColumn(table.Cards[i]))];
    return counts;
}

TVisibleCounts TVelEngine::VisibleCounts() const
{
    TVisibleCounts v;
    v.OpponentHand = RankCounts(OpponentHand);
    for (int i = 0; i < PlayerTable.Count; ++i) {
        const TCard& c = PlayerTable.Cards[i];
        ++v.PlayerColumns[static_cast<std::size_t>(MeldColumn(c))];
        ++v.PlayerTableByRank[c.Rank];
    }
    for (int i = 0; i < OpponentTable.Count; ++i) {
        const TCard& c = OpponentTable.Cards[i];
        ++v.OpponentTableByRank[c.Rank];
        ++v.OpponentColumns[static_cast<std::size_t>(MeldColumn(c))];
    }
    v.Discard = RankCounts(DiscardPile);
    v.Known = RankCounts(KnownPlayerCards);
    // Wild cards are not counted as seen.
    for (int r = 2; r < RankColumns; ++r)
        v.Seen[r] = v.OpponentHand[r] + v.OpponentTableByRank[r] + v.PlayerTableByRank[r] + v.Known[r] + v.Discard[r];
    return v;
}

void TVelEngine::PushUndo(const TCard& card)
{
    // The stride at push time is kept with the card, so a pop can tell the layout changed since.
    UndoStack_.push_back({card, Layout.ColumnStride});
}

void TVelEngine::PopUndo(TCard& card, std::int32_t& stride)
{
    // On an empty stack, card and stride are left as the caller passed them.
    if (UndoStack_.empty())
        return;
    card = UndoStack_.back().Card;
    stride = UndoStack_.back().Stride;
    UndoStack_.pop_back();
}

void TVelEngine::ComputerPlayTurn()
{
    // Without an attached computer player, the turn is not played here.
    if (Computer_)
        Computer_->PlayTurn(*this, ComputerLevel);
}

// The game engine: the game state with the rules and moves that work on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/game_state.h"
#include "engine/random.h"
#include "engine/services.h"

extern const char* const GameStateTexts[GamePhaseCount];
extern const char* const ErrorTexts[ErrorCodeCount];

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

struct TShiftState {
    bool Shift = false;
    bool Alt = false;
    bool Ctrl = false;
};

// What one meld column of a table pile holds.
struct TColumnTally {
    int Cards = 0;
    int Naturals = 0;
    int Wilds = 0;
};

// What the computer sees, counted at one moment: its hand, both tables, the
// discard pile and the player's cards it knows of.
struct TVisibleCounts {
    TRankCounts OpponentHand{};
    TRankCounts OpponentColumns{};
    TRankCounts PlayerColumns{};
    TRankCounts Discard{};
    TRankCounts Known{};
    TRankCounts PlayerTableByRank{};
    TRankCounts OpponentTableByRank{};
    TRankCounts Seen{};  // natural ranks only: the sum of the above by rank
};

struct TUndoEntry {
    TCard Card;
    std::int32_t Stride = 0;
};

// Per-deal repaint areas and texts are computed from the layout values.
class TVelEngine : public TGameState {
public:
    TVelEngine();

    // Services; each defaults to a harmless stand-in.
    void SetWindow(IGameWindow* window) { Window_ = window ? window : &NullWindow_; }
    void SetLink(IGameLink* link) { Link_ = link ? link : &NullLink_; }
    void SetSettings(ISettingsReader* settings) { Settings_ = settings ? settings : &NullSettings_; }
    void SetComputer(IComputerPlayer* computer) { Computer_ = computer; }
    void SetRandom(TRandom* random) { Random_ = random ? random : &ProgramRandom(); }
    void SetDialogs(IGameDialogs* dialogs) { Dialogs_ = dialogs ? dialogs : &NullDialogs_; }
    IGameDialogs& Dialogs() { return *Dialogs_; }
    IGameWindow& Window() { return *Window_; }
    IGameLink& Link() { return *Link_; }
    ISettingsReader& Settings() { return *Settings_; }
    TRandom& Rng() { return *Random_; }
    IComputerPlayer* Computer() { return Computer_; }
    bool NetworkGameActive() const { return Link_->NetworkGameActive(); }
    void SendGameCommand(TNetToken token, const std::string& payload = {}) { Link_->SendGameCommand(token, payload); }

    // Game states and errors
    void SetGameState(TGamePhase state);
    void SetError(TErrorCode code);
    // An error shown by an earlier click gives way to the state's prompt.
    void ClearError();
    std::string ErrorText(TErrorCode code) const;

    // Counts, taken from the piles when asked
    // How many cards lie in each meld column of a table pile.
    TRankCounts ColumnCounts(const TPile& table) const;
    // What the computer sees of the table.
    TVisibleCounts VisibleCounts() const;

    // Undo stack of the player's melds
    void PushUndo(const TCard& card);
    void PopUndo(TCard& card, std::int32_t& stride);
    bool UndoStackHasOne() const { return UndoStack_.size() == 1; }
    bool UndoStackEmpty() const { return UndoStack_.empty(); }
    std::size_t UndoStackSize() const { return UndoStack_.size(); }
    void ClearUndoStack() { UndoStack_.clear(); }
    const std::vector<TUndoEntry>& UndoEntries() const { return UndoStack_; }

    // Dealing
    void NewHand(bool startSound);
    // Game > New: both totals start again and a hand is dealt; in a network
    // game the partner starts the same game.
    void NewGame();
    void SaveUndoSnapshot();
    static std::int32_t FirstMeldMinimum(std::int32_t total);
    std::int32_t MeldPoints(bool allColumns) const;
    void SetStockExhausted(bool flag);
    // The deal text of the last NewHand (starter character and one slot per card).
    const std::string& LastDealText() const { return LastDealText_; }

    // Meld rules
    bool ValidateMelds();
    bool IsMeldValid();
    bool CheckDiscard(const TCard& card);
    void UpdateBlackThreesAllowed();
    // The cards a pending take's rest brings into the hand: all but red
    // threes, which go to the table. Nothing when no take is pending.
    void AddPileRestToHand(TPile& hand) const
    {
        if (TakingPile)
            AddPileRest(DiscardPile, hand);
    }
    // The same for any side's take: the rest of the pile once its top card is taken.
    static void AddPileRest(const TPile& rest, TPile& hand);
    bool MustPassDiscard();
    // A side's melds reach its first-meld minimum: by their points, or by a
    // canasta where the bonus counts.
    bool FirstMeldReached(std::int32_t points, std::int32_t required, const TMeldSummary& melds) const
    {
        return points >= required || (Rules.BonusCounts && melds.Count > 0);
    }
    // A side's last card would square a column of six into a canasta that
    // counts, so it is melded rather than passed.
    bool LastCardCompletesCanasta(const TPile& table, const TMeldSummary& melds, const TCard& last) const;
    // Records a column of seven or more as a canasta and squares it; false when it is none.
    bool CompleteCanasta(TTableSide side, int column);
    // A recorded canasta that stopped being one: its record cleared, its column fanned out.
    void DropCanasta(TTableSide side, int column);
    bool IsPileFrozenForMover();
    bool IsForced(std::uint8_t handCount, const TRankCounts& columns);
    bool PlayerMayTakePile(bool allowForced);
    // allowForced: count the forced take of an exhausted stock, which moves only the top card.
    bool ComputerMayTakePile(const TCard& top, bool frozen, bool allowForced = true);
    // Whether the rules let a side with these hand and column counts take a pile topped by rank r.
    bool RuleVerdict(int r, const TRankCounts& h, const TRankCounts& c, bool frozen) const;

    // Layout
    int ColumnOfX(int x) const;
    int ColumnX(int column) const { return ColumnLeft(Layout, column); }
    // The meld column (0..13) of a card on a table pile: rule code asks this,
    // never the card's position, which is for painting and saved games.
    int MeldColumn(const TCard& card) const { return ColumnOfX(card.X); }
    TColumnTally TallyColumn(const TPile& table, int column) const;
    int ColumnWilds(const TPile& table, int column) const { return TallyColumn(table, column).Wilds; }
    // A side's canastas with this table: those recorded in its melds and the columns the
    // table squares that are not recorded yet.
    int CanastasWith(const TPile& table, const TMeldSummary& melds) const;
    // Sets the layout values for the current class and client width.
    void ComputeLayout(int clientWidth);
    // Moves every placed card and column origin from the old layout to the
    // current one (undo copies included); the window part is the caller's.
    void RelayoutCards();
    // Moves every placed card from the given layout to the current one.
    void MoveCardsFrom(const TOldLayout& old);

    // The player's moves: every click on the table enters here.
    void FormMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void miUndoMeldClick();
    void miUndoAllClick();
    // Moves one wild card from the hand onto a table column; false when the
    // move ended there (the hand is over or the turn was passed).
    bool AddWildCard(std::uint8_t column);
    // Makes the player pass the discard when MustPassDiscard holds; true when
    // the turn was passed.
    bool CheckPassDiscard();
    // Takes the newest meld back; false when nothing was undone.
    bool UndoMeld(bool last);
    // A copy of the game as Undo All would leave it, this turn's melds back in the
    // hand; the copy reaches no window, partner or player, and this game is unchanged.
    std::unique_ptr<TVelEngine> CopyWithMeldsUndone() const;
    // A copy of the game as a save keeps it, so that it can be resumed: the
    // partner's turn under way rolled back to its start, a turn with an
    // incorrect meld as Undo All leaves it, and a hand that has ended followed
    // by the next deal. The copy reaches no window, partner or player; this game
    // is unchanged.
    std::unique_ptr<TVelEngine> CopyToSave() const;

    // The player's pile take
    void TakeDiscardPile();
    void FinishPileTake();
    // The melds complete a pending take: the pile's rank, its naturals and the opening.
    bool PileTakeComplete();
    void UndoTakePile();
    void RestoreUndoSnapshot();

    // Hand scoring: both sides' rows; ScoreHand also adds them to the totals
    // and shows the dialogs. The rows of the last scored hand stay readable.
    void CountHandScores(TScoreDetails& player, TScoreDetails& opponent);
    void ScoreHand(std::int32_t& playerScore, std::int32_t& opponentScore);
    const TScoreDetails& PlayerDetails() const { return PlayerDetails_; }
    const TScoreDetails& OpponentDetails() const { return OpponentDetails_; }

    // Hit test of the table: what lies at (x, y) and its index in its pile.
    void HitTest(int x, int y, THitKind& kind, int& index);
    // The same without marking the game as started.
    void HitAt(int x, int y, THitKind& kind, int& index) const;
    int HandColumnHeight(int rank) const;
    void CollapseDiscardPile();

    // Turn hand-over and the end of a hand; the computer plays through
    // the IComputerPlayer service.
    void ComputerPlayTurn();
    bool EndOfHand();
    // The end of a hand is under way: its result boxes may be open.
    bool HandEnding() const { return HandEnding_ > 0; }
    // A total has reached the end of the match.
    bool MatchOver() const;
    TCard DrawFromStock();

private:
    void DrawClick();
    void MeldClick(int index, TShiftState shift);
    void AddWildCardsClick(int index, TShiftState shift);
    void WildCanastaClick(TShiftState shift);
    void DiscardFromHand(int index);
    void DiscardRedThree(int index);
    void HandTurnOver();
    bool AutomaticWildCard(int rank);
    bool EmptyingMeldGoesOut(const std::vector<int>& handIndices, int column);
    void TakeRestOfPile();
    void PlaceInPlayerTable(TCard& card, int column);
    void SpreadColumn(TTableSide side, int column);
    void DealCards(bool toPlayer);
    static void RelayoutPile(TPile& pile, int oldStride, int newStride, int dy, bool columns);

    IGameWindow* Window_;
    IGameLink* Link_;
    ISettingsReader* Settings_;
    IComputerPlayer* Computer_ = nullptr;
    TRandom* Random_;
    IGameDialogs* Dialogs_;
    std::vector<TUndoEntry> UndoStack_;  // newest last
    std::string LastDealText_;
    int HandEnding_ = 0;

    IGameWindow NullWindow_;
    IGameLink NullLink_;
    ISettingsReader NullSettings_;
    IGameDialogs NullDialogs_;
    TScoreDetails PlayerDetails_;
    TScoreDetails OpponentDetails_;
};

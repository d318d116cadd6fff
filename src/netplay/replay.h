// The partner's moves replayed on the opponent side of the local game: one
// handler per move command, with the opponent-hand operations the computer
// players use. Every command is checked against the table first; a command
// that does not fit changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "netplay/game_command.h"

class TOpponentReplay {
public:
    explicit TOpponentReplay(TVelEngine& engine) : E(engine) {}

    // True for the tokens handled here (the deal and the moves).
    static bool Handles(TNetToken token);
    // Whether a move fits the table as it stands: the partner's turn, the card
    // where the command says it is. Who may deal is the network game's question.
    bool Check(const TGameCommand& command, std::string& reason) const;
    // Applies a command that passed Check.
    void Apply(const TGameCommand& command);

    // The per-hand state cleared before a received deal or a whole game.
    void ResetHandState();
    bool OpponentHasGoneOut();
    // A pile take of the partner's turn that waits for DRAWPILEREST or UNDOPILE.
    bool OpponentTakingPile() const { return Take_ == TTake::Pending || Take_ == TTake::Loaded; }
    // The last command applied was the partner's NEWGAME: its deal follows.
    bool NewGameArrived() const { return NewGameArrived_; }
    // The partner's turn is over (this side moves, deals or loads): nothing of it is kept.
    void Reset();
    // A hand begins (dealt or loaded on either side): the partner's first-meld
    // minimum is that of its score now.
    void HandBegins() { UndoCosts_ = 0; }
    // A whole game arrived in which the partner's take waits, with the
    // partner's own snapshot of it (the top card last on its table).
    void PendingTakeLoaded(const TPile& hand, const TPile& table, const TMeldSummary& melds, const TPile& discard);
    // After a whole game was applied: the partner's turn as it stands in it.
    void WholeGameLoaded();

    // Rolls the partner's unfinished turn back to its start, so that another
    // player can play it whole: what it drew goes back to the stock, a taken
    // top card back onto the pile (without the undo's cost), its melds back into
    // its hand. Nothing happens while no turn of the partner's is under way.
    void RollBackTurn();
    // The same on a copy of the game (a save made during the partner's turn).
    void RollBackTurn(TVelEngine& game) const;

private:
    int FindInOpponentHand(int id) const;
    int FindOnOpponentTable(int id, int column) const;
    int NaturalsInColumn(int column) const;
    void ApplyDeal(const std::string& deal);
    void ApplyMeld(int id);
    void ApplyMeldWildcard(int id, int column);
    void ApplyUndoMeld(int id, int column);
    void ApplyDiscard(int id);
    void ApplyDiscardRedThree(int id);
    void ApplyDrawNew();
    void ApplyDrawPileTop();
    void ApplyDrawPileRest();
    void ApplyUndoPile();
    static void ReturnLoadedTopCard(TVelEngine& game);
    void ApplyPassDiscard();
    void ApplyNewGame();
    void ApplyHandOver();
    void DealSide(bool toPlayer);
    // The partner's take of the pile as its own program decides it.
    enum class TTakeKind : std::uint8_t { Refused, Forced, Immediate, Pending };
    TTakeKind PartnerTakeKind() const;
    // The pile counts as frozen for the partner: frozen, or not yet opened by
    // the partner (whose melds lie on this table) while the initial freeze holds.
    bool PartnerPileFrozen(const TPile& table) const;
    // Whether the melds complete a take that waits: its rank, its naturals, a sound table.
    // g: the game as it stands, or as a meld would leave it.
    bool PendingTakeComplete(const TGameState& g, std::string& reason) const;
    bool CheckTurnEnd(TNetToken token, std::string& reason) const;
    // A meld of the partner's last card ends the hand: only with the canastas and
    // melds that go out, as the local player's.
    bool CheckEmptyingMeld(int index, int column, std::string& reason) const;
    // The first-meld minimum of the partner's score at the hand's start, raised
    // by extra, reached by the points on the table (or a canasta where the bonus counts).
    bool FirstMeldReached(const TPile& table, std::int32_t extra, std::string& reason) const;
    void CaptureTurnStart();

    // The partner's pile take in the turn under way: none, one that waits for
    // its rest or its undo (its snapshot taken here, or, of a loaded game, the
    // partner's own), or a forced take (the top card only, nothing follows).
    enum class TTake : std::uint8_t { None, Pending, Loaded, Forced };
    // How the partner drew in the turn under way.
    enum class TDraw : std::uint8_t { None, Stock, Pile };

    TVelEngine& E;
    TTake Take_ = TTake::None;
    bool NewGameArrived_ = false;
    TDraw Draw_ = TDraw::None;
    int ToDraw_ = 0;               // stock cards still to come in this draw
    bool LastDrawRedThree_ = false;
    // The pending take: immediate (its rest follows at once) or completed by melds.
    bool TakeImmediate_ = false;
    int TakeRank_ = 0;
    int TakeTopPoints_ = 0;
    int TakeColumnBefore_ = 0;
    int TakeNaturalsBefore_ = 0;
    bool TakeNeedsPair_ = false;
    // What the partner's undone takes of this hand cost its score.
    std::int32_t UndoCosts_ = 0;
    // The partner's melds of this turn that it may still take back, newest last: id and column.
    std::vector<std::pair<int, int>> Melds_;
    // The game at the start of the partner's turn, taken before its first move.
    struct TTurnStart {
        bool Valid = false;
        TPile Stock;
        TPile DiscardPile;
        TPile OpponentHand;
        TPile OpponentTable;
        TMeldSummary OpponentMelds;
        std::int32_t OpponentMeldPoints = 0;
        std::int32_t OpponentTotal = 0;
        std::int32_t PlayerMeldPointsAtTurn = 0;
        std::int32_t OpponentMeldPointsAtTurn = 0;
        bool PileFrozen = false;
        bool StockExhausted = false;
    } Start_;
    // The snapshot of the partner's pending take; this side's own undo copies
    // stay this side's.
    TPile HandUndo_;
    TPile TableUndo_;
    TMeldSummary MeldsUndo_;
    TPile DiscardUndo_;
};

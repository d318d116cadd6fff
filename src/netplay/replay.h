// The partner's moves replayed on the opponent side of the local game: one
// handler per move command, with the opponent-hand operations the computer
// players use. Every command is checked against the table first; a command
// that does not fit changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "netplay/game_command.h"

class TOpponentReplay {
public:
    explicit TOpponentReplay(TVelEngine& engine) : E(engine) {}

    // True for the tokens handled here (the deal and the moves).
    static bool Handles(TNetToken token);
    // Whether the command fits the table as it stands: the partner's turn,
    // the card where the command says it is, the deal only from the host.
    bool Check(const TGameCommand& command, std::string& reason) const;
    // Applies a command that passed Check.
    void Apply(const TGameCommand& command);

    // The per-hand state cleared before a received deal or a whole game.
    void ResetHandState();
    bool OpponentHasGoneOut();
    // A pile take of the partner's turn that waits for DRAWPILEREST or UNDOPILE.
    bool OpponentTakingPile() const { return Take_ == TTake::Pending || Take_ == TTake::Loaded; }
    void Reset() { Take_ = TTake::None; }
    // A whole game arrived in which the partner's take waits, with the
    // partner's own snapshot of it (the top card last on its table).
    void PendingTakeLoaded(const TPile& hand, const TPile& table, const TMeldSummary& melds, const TPile& discard);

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
    void ReturnLoadedTopCard();
    void ApplyPassDiscard();
    void ApplyNewGame();
    void ApplyHandOver();
    void DealSide(bool toPlayer);
    bool PartnerMayOnlyForceTake();

    // The partner's pile take in the turn under way: none, one that waits for
    // its rest or its undo (its snapshot taken here, or, of a loaded game, the
    // partner's own), or a forced take (the top card only, nothing follows).
    enum class TTake : std::uint8_t { None, Pending, Loaded, Forced };

    TVelEngine& E;
    TTake Take_ = TTake::None;
    // The snapshot of the partner's pending take; this side's own undo copies
    // stay this side's.
    TPile HandUndo_;
    TPile TableUndo_;
    TMeldSummary MeldsUndo_;
    TPile DiscardUndo_;
};

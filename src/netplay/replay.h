// The partner's moves replayed on the opponent side of the local game: one
// handler per move command, with the opponent-hand operations the computer
// players use. Every command is checked against the table first; a command
// that does not fit changes nothing.
#pragma once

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
    bool OpponentTakingPile() const { return OpponentTakingPile_; }
    void Reset() { OpponentTakingPile_ = false; }

private:
    int FindInOpponentHand(int id) const;
    int FindOnOpponentTable(int id, int column) const;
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
    void ApplyPassDiscard();
    void ApplyNewGame();
    void ApplyHandOver();
    void DealSide(bool toPlayer);

    TVelEngine& E;
    bool OpponentTakingPile_ = false;
};

// The whole-game transfer received from the partner ("LOADGAME"): parsed and
// checked as a possible game before anything of it is applied, then
// mirrored onto this side's table.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"

class TOpponentReplay;

struct TPlacedCard {
    TCard Card;
    int Column = 0;
};

struct TLoadGame {
    std::vector<TCard> Stock;
    std::vector<TCard> LoaderOpponentHand;      // becomes this side's hand
    std::vector<TCard> DiscardPile;
    std::vector<TPlacedCard> LoaderOpponentTable;  // becomes this side's table
    std::vector<TCard> LoaderHand;              // becomes the partner's hand
    std::vector<TPlacedCard> LoaderTable;       // becomes the partner's table
    TMeldSummary LoaderMelds;
    TMeldSummary LoaderOpponentMelds;
    bool PileFrozen = false;
    int LoaderGameState = 0;
    int LoaderOpponentState = 0;
    int LoaderTotal = 0;
    int LoaderOpponentTotal = 0;
};

// Parses the thirteen fields and checks the game: every card of both decks
// exactly once, every card in a column it may lie in, the canasta records
// matching the tables, states and totals in range.
bool ParseLoadGame(const std::string& payload, TLoadGame& game, std::string& reason);

// The payload of "LOADGAME" for the game just loaded on this side.
std::string BuildLoadGameText(TVelEngine& e);

// Replaces this side's game by the mirror image of the partner's.
void ApplyLoadGame(TVelEngine& e, TOpponentReplay& replay, const TLoadGame& game);

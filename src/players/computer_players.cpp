/*
 * Dispatches a computer turn to the Beginner, Advanced or Expert player by level; any other level
 * plays nothing.
 */
#include "players/computer_players.h"

#include "players/advanced.h"
#include "players/beginner.h"

void TComputerPlayers::PlayTurn(TVelEngine& engine, TComputerLevel level)
{
    switch (level) {
    case clBeginner:
        Beginner::PlayTurn(engine);
        break;
    case clAdvanced:
        Advanced::PlayTurn(engine);
        break;
    case clExpert:
        ExpertPlayer.PlayTurn(engine);
        break;
    default:
        break;
    }
}

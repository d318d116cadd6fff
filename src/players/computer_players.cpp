#include "players/computer_players.h"

#include "players/advanced.h"
#include "players/beginner.h"
#include "players/expert.h"

void TComputerPlayers::PlayTurn(TVelEngine& engine, int level)
{
    switch (level) {
    case 0:
        Beginner::PlayTurn(engine);
        break;
    case 1:
        Advanced::PlayTurn(engine);
        break;
    case 2:
        Expert::PlayTurn(engine);
        break;
    default:
        break;
    }
}

// The computer player service: runs the player of the chosen level.
#pragma once

#include "engine/services.h"

struct TComputerPlayers : IComputerPlayer {
    // Any other level (clNetwork) plays nothing.
    void PlayTurn(TVelEngine& engine, TComputerLevel level) override;
};

// The computer player service: runs the player of the chosen level.
#pragma once

#include "engine/services.h"

struct TComputerPlayers : IComputerPlayer {
    // 0 Beginner, 1 Advanced, 2 Expert; any other level (3, a network game) plays nothing.
    void PlayTurn(TVelEngine& engine, int level) override;
};

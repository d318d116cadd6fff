// The computer player service: runs the player of the chosen level.
#pragma once

#include "engine/services.h"
#include "players/expert.h"

struct TComputerPlayers : IComputerPlayer {
    // Any other level (clNetwork) plays nothing.
    void PlayTurn(TVelEngine& engine, TComputerLevel level) override;
    void NewHand() override { ExpertPlayer.NewHand(); }

    // The Beginner and the Advanced player remember nothing between turns.
    Expert::TPlayer ExpertPlayer;
};

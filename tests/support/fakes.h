// Recording stand-ins for the services the engine calls.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"

struct TRecordingWindow : IGameWindow {
    struct Status {
        std::string Text;
        bool Error;
    };
    std::vector<Status> StatusTexts;
    std::vector<int> Sounds;
    std::vector<int> Delays;
    std::vector<std::string> WhoseTurn;
    std::vector<std::string> Fatal;
    int Beeps = 0;
    int Invalidations = 0;
    int Animations = 0;
    bool EndHandVisible = false;
    bool EndHandEnabled = false;

    void InvalidateArea(int, int, int, int) override { ++Invalidations; }
    void InvalidateAll() override { ++Invalidations; }
    void AnimateCardMove(const TCard&, int, int, int, int, bool) override { ++Animations; }
    void Delay(int ms) override { Delays.push_back(ms); }
    void PlayEventSound(int event) override { Sounds.push_back(event); }
    void ShowStatusText(const std::string& text, bool error) override { StatusTexts.push_back({text, error}); }
    void Beep() override { ++Beeps; }
    void SetEndHandButton(bool visible, bool enabled) override
    {
        EndHandVisible = visible;
        EndHandEnabled = enabled;
    }
    void ShowWhoseTurn(const std::string& text) override { WhoseTurn.push_back(text); }
    void FatalMessage(const std::string& text) override { Fatal.push_back(text); }

    std::string LastStatus() const { return StatusTexts.empty() ? std::string() : StatusTexts.back().Text; }
    bool LastStatusIsError() const { return !StatusTexts.empty() && StatusTexts.back().Error; }
};

struct TRecordingLink : IGameLink {
    bool Active = false;
    std::vector<std::pair<TNetToken, std::string>> Sent;
    bool NetworkGameActive() const override { return Active; }
    void SendGameCommand(TNetToken token, const std::string& payload) override
    {
        if (Active)
            Sent.emplace_back(token, payload);
    }
};

struct TRecordingComputer : IComputerPlayer {
    int Turns = 0;
    std::vector<int> Levels;
    // What the turn does; by default it hands the turn back at once.
    std::function<void(TVelEngine&)> Play;
    void PlayTurn(TVelEngine& e, int level) override
    {
        ++Turns;
        Levels.push_back(level);
        if (Play)
            Play(e);
        else {
            e.OpponentToMove = false;
            e.SetGameState(0);
        }
    }
};

// An engine wired to recording fakes, with a fixed random seed.
struct TEngineFixture {
    TVelEngine E;
    TRecordingWindow Window;
    TRecordingLink Link;
    TRecordingComputer Computer;
    TRandom Random{12345};

    TEngineFixture()
    {
        Random.LockSeed(12345);
        E.SetWindow(&Window);
        E.SetLink(&Link);
        E.SetComputer(&Computer);
        E.SetRandom(&Random);
    }
};

// Recording stand-ins for the services the engine calls.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"

// Each override only records its arguments or counts the call, so a test can check afterwards, in
// order, what the engine asked of the window.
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
    struct Area {
        int X, Y, Width, Height;
    };
    std::vector<Area> Areas;  // every InvalidateArea, in order
    // Counts both InvalidateArea and InvalidateAll, so it is never less than Areas.size().
    int Invalidations = 0;
    int Animations = 0;
    // These hold only the arguments of the last SetEndHandButton call.
    bool EndHandVisible = false;
    bool EndHandEnabled = false;

    void InvalidateArea(int x, int y, int width, int height) override
    {
        Areas.push_back({x, y, width, height});
        ++Invalidations;
    }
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
    std::vector<std::string> Infos;
    std::vector<std::string> Warnings;
    // Ctrl+F11 flips OpenComputerHand on the engine given here.
    TGameState* OpenHandTarget = nullptr;
    // Counts every toggle, whether or not OpenHandTarget is set.
    int OpenHandToggles = 0;
    void ShowInfo(const std::string& text) override { Infos.push_back(text); }
    void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
    void ToggleOpenComputerHand() override
    {
        ++OpenHandToggles;
        if (OpenHandTarget)
            OpenHandTarget->OpenComputerHand = !OpenHandTarget->OpenComputerHand;
    }

    // Both helpers give an empty string or false when no status was shown, so a test can call them
    // before any status text.
    std::string LastStatus() const { return StatusTexts.empty() ? std::string() : StatusTexts.back().Text; }
    bool LastStatusIsError() const { return !StatusTexts.empty() && StatusTexts.back().Error; }
};

// Host is the answer to IsNetworkHost. Active is the answer to NetworkGameActive and also decides
// whether commands are recorded.
struct TRecordingLink : IGameLink {
    bool Active = false;
    bool Host = true;
    int GameDataPosts = 0;
    bool IsNetworkHost() const override { return Host; }
    void PostGameData() override { ++GameDataPosts; }
    std::vector<std::pair<TNetToken, std::string>> Sent;
    bool NetworkGameActive() const override { return Active; }
    // Commands sent while Active is false are dropped and leave no trace in Sent.
    void SendGameCommand(TNetToken token, const std::string& payload) override
    {
        if (Active)
            Sent.emplace_back(token, payload);
    }
};

struct TRecordingComputer : IComputerPlayer {
    int Turns = 0;
    int NewHands = 0;
    void NewHand() override { ++NewHands; }
    // The computer's meld points each time the rest of a taken pile was about to join its hand.
    std::vector<std::int32_t> PointsAtPileRest;
    // The points are copied at call time, so later changes to the engine do not alter the record.
    void PileRestJoins(const TVelEngine& e) override { PointsAtPileRest.push_back(e.OpponentMeldPoints); }
    std::vector<TComputerLevel> Levels;
    // What the turn does; by default it hands the turn back at once.
    std::function<void(TVelEngine&)> Play;
    // Turns and Levels are recorded before Play runs. Without Play, the turn only clears
    // OpponentToMove and sets gsDraw on the engine.
    void PlayTurn(TVelEngine& e, TComputerLevel level) override
    {
        ++Turns;
        Levels.push_back(level);
        if (Play)
            Play(e);
        else {
            e.OpponentToMove = false;
            e.SetGameState(gsDraw);
        }
    }
};

// Each method records its call. The calls at the end of a hand also append one letter to Order, so
// a test can compare the whole sequence as one string, for example "hmsc" for high score, history,
// profiles, commit.
struct TRecordingDialogs : IGameDialogs {
    struct Scoring {
        std::string Caption;
        std::int32_t Player;
        std::int32_t Opponent;
    };
    struct HighScore {
        THighscoreList List;
        std::int32_t Score;
        std::string Name;
    };
    std::vector<Scoring> Scorings;
    std::vector<HighScore> HighScores;
    std::vector<std::pair<std::int32_t, std::int32_t>> MatchHistory;
    std::vector<TGameOverInfo> GameOvers;
    std::vector<std::string> DetailsLabels;
    int StatsSaves = 0;
    std::string Order;  // h high score, m history, s profiles, c commit, g game over
    int AutoSaveDeletes = 0;
    int Terminations = 0;
    bool AskDetails = false;  // close the scoring dialog with "Details"
    bool PlayAgain = true;    // answer of the game-over dialog
    bool OpenHandDuringDetails = false;
    // When State is set, ShowDetails notes whether OpenComputerHand was on while the details box
    // was open.
    const TGameState* State = nullptr;

    // Run while the box is open.
    std::function<void()> DuringScoring;
    std::function<void()> DuringGameOver;

    bool ShowScoring(const std::string& caption, std::int32_t player, std::int32_t opponent) override
    {
        Scorings.push_back({caption, player, opponent});
        // DuringScoring runs before the answer is returned, that is while the engine is waiting on
        // the box, so a test can act at that moment.
        if (DuringScoring)
            DuringScoring();
        return AskDetails;
    }
    void ShowDetails(const std::string& label, const TScoreDetails&, const TScoreDetails&) override
    {
        DetailsLabels.push_back(label);
        if (State)
            OpenHandDuringDetails = State->OpenComputerHand;
    }
    void UpdateHighScores(THighscoreList list, std::int32_t score, TEndOfHandContext& context) override
    {
        // Only the player name is copied from the context.
        HighScores.push_back({list, score, context.PlayerName});
        Order += 'h';
    }
    void AddMatchHistory(std::int32_t player, std::int32_t opponent, const TEndOfHandContext&) override
    {
        MatchHistory.emplace_back(player, opponent);
        Order += 'm';
    }
    void SavePlayerStats(const std::vector<TPlayerProfile>&, std::int32_t) override
    {
        ++StatsSaves;
        Order += 's';
    }
    void CommitStatistics() override { Order += 'c'; }
    // DuringGameOver runs after 'g' is appended, so Order already shows the game-over box when it
    // runs.
    bool ShowGameOver(const TGameOverInfo& info) override
    {
        GameOvers.push_back(info);
        Order += 'g';
        if (DuringGameOver)
            DuringGameOver();
        return PlayAgain;
    }
    void DeleteAutoSave() override { ++AutoSaveDeletes; }
    void TerminateApplication() override { ++Terminations; }
};

// An engine wired to recording fakes, with a fixed random seed.
struct TEngineFixture {
    // E is declared first, so it is built before the fakes and destroyed after them.
    TVelEngine E;
    TRecordingWindow Window;
    TRecordingLink Link;
    TRecordingComputer Computer;
    TRecordingDialogs Dialogs;
    TRandom Random{12345};

    TEngineFixture()
    {
        Random.LockSeed(12345);
        E.SetWindow(&Window);
        E.SetLink(&Link);
        E.SetComputer(&Computer);
        E.SetRandom(&Random);
        E.SetDialogs(&Dialogs);
        // Both fakes point back at E: a Ctrl+F11 toggle then flips E's own OpenComputerHand, and
        // ShowDetails reads the flag from E.
        Window.OpenHandTarget = &E;
        Dialogs.State = &E;
    }
};

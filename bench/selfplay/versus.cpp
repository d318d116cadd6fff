/*
 * Plays two computer levels against each other on one engine. Before every turn the table is
 * mirrored so that the seat to move sits on the computer's side, and each seat's memory of the
 * other hand moves with it. The engine's window, dialog and computer callbacks feed the runner,
 * which counts deals, hands and went-out results, checks the game after each turn and at each
 * boundary, and judges every turn. Each hand's deal is fixed by the seed and the hand number, so
 * both games of a seed see the same cards.
 */
#include "versus.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <sstream>
#include <utility>

#include "engine/consistency.h"
#include "harness.h"
#include "mirror.h"
#include "players/computer_players.h"

namespace SelfPlay {

namespace {

// What a seat remembers between its turns while the other seat sits on the
// computer's side: the cards it saw in the other hand. Each seat's player
// object keeps its own memory.
struct TSeatMemory {
    // The cards this seat knows to be in the other seat's hand, kept in the orientation where this
    // seat is the computer.
    TPile Known;

    // Called only while this seat is on the computer's side, so KnownPlayerCards is this seat's
    // own knowledge.
    void Store(const TVelEngine& e) { Known = e.KnownPlayerCards; }
    void Load(TVelEngine& e) const { e.KnownPlayerCards = Known; }
    // What a deal forgets.
    void NewDeal() { Known.Count = 0; }
};

// Engine window that reports deals to the runner and collects warnings and fatal messages; Check
// turns each collected message into a violation.
struct TVersusWindow : IGameWindow {
    std::function<void()> OnDeal;
    std::vector<std::string> Messages;
    // Both the deal and the start sound mark a fresh deal, so either one counts a deal and resets
    // that hand's turn count.
    void PlayEventSound(int event) override
    {
        if ((event == seDeal || event == seStart) && OnDeal)
            OnDeal();
    }
    void ShowWarning(const std::string& text) override { Messages.push_back("warning \"" + text + "\""); }
    void FatalMessage(const std::string& text) override { Messages.push_back("fatal \"" + text + "\""); }
};

// Engine dialogs that tell the runner when a hand ends and when the game is over.
struct TVersusDialogs : IGameDialogs {
    std::function<void()> OnHandEnd;
    std::function<void(const TGameOverInfo&)> OnGameOver;
    // Only the hand table's update is taken as the end of a hand, so each hand is counted once.
    void UpdateHighScores(THighscoreList list, std::int32_t, TEndOfHandContext&) override
    {
        if (list == hlHand && OnHandEnd)
            OnHandEnd();
    }
    // One match per seed: no further game is dealt.
    bool ShowGameOver(const TGameOverInfo& info) override
    {
        if (OnGameOver)
            OnGameOver(info);
        return false;
    }
};

// Engine-side computer player that routes each turn to the runner, which hands it to the player
// object of the seat now on the computer's side.
struct TVersusComputer : IComputerPlayer {
    std::function<void(TComputerLevel)> Turn;
    // Both seats' players; each hears of every new hand.
    TComputerPlayers Seats[2];
    std::function<void(const TVelEngine&)> RestJoins;
    void PlayTurn(TVelEngine&, TComputerLevel level) override { Turn(level); }
    void NewHand() override
    {
        for (TComputerPlayers& seat : Seats)
            seat.NewHand();
    }
    void PileRestJoins(const TVelEngine& e) override { RestJoins(e); }
};

// Deal seed for one hand of a match, wrapping modulo 2^64. For example, seed 0 and hand 0 give 1.
// The same seed and hand always give the same value, so both games of a pair deal alike.
std::uint64_t HandSeed(std::uint64_t seed, int hand)
{
    return seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(hand) * 0xBF58476D1CE4E5B9ULL + 1;
}

class TVersusRunner {
public:
    // Wires every engine callback to this runner; the lambdas capture this, so the runner must
    // stay in place while the engine can call back.
    explicit TVersusRunner(const TVersusOptions& o) : O(o)
    {
        E.SetWindow(&Window);
        E.SetDialogs(&Dialogs);
        E.SetRandom(&Rng);
        E.SetComputer(&Computer);
        E.MoveDelay = 0;
        E.Aggression = 50;
        E.Rules = o.Rules;
        Window.OnDeal = [this] { OnDeal(); };
        Dialogs.OnHandEnd = [this] { OnHandEnd(); };
        Dialogs.OnGameOver = [this](const TGameOverInfo& info) { OnGameOver(info); };
        Computer.Turn = [this](TComputerLevel level) { Turn(level); };
        Computer.RestJoins = [this](const TVelEngine& e) { PileRestJoins(e); };
    }

    TVersusResult Run();

private:
    void PlayMatch(std::uint64_t seed, TComputerLevel levelSeat0, TComputerLevel levelSeat1, bool aFirst);
    void Turn(TComputerLevel level);
    void PileRestJoins(const TVelEngine& e);
    void SwapSeats();
    void OnDeal();
    void OnHandEnd();
    void OnGameOver(const TGameOverInfo& info);
    void Report(const std::string& problem);
    void Check(bool boundary);

    TVersusOptions O;
    TVelEngine E;
    // Target for the mirror round trip in Check, so the mirroring never touches the live game.
    TVelEngine Scratch;
    TVersusWindow Window;
    TVersusDialogs Dialogs;
    TVersusComputer Computer;
    TRandom Rng;
    TVersusResult R;

    std::uint64_t Seed = 0;
    TComputerLevel Level[2] = {clBeginner, clBeginner};
    // Whether each seat plays level A; set per match in PlayMatch.
    bool IsA[2] = {true, false};
    int OppSeat = 0;  // the seat on the computer's side of the table
    TSeatMemory Stash[2];
    int HandIndex = 0;
    // Turns played in the current hand; PlayMatch cuts the hand as a stall once this passes
    // MaxTurnsPerHand.
    int HandTurns = 0;
    // True only while a seat's player is inside its turn, so the judge hears only of hand ends and
    // rest joins caused by that turn.
    bool InTurn = false;
    TComputerTurnJudge Judge;
    // Counts every deal, so Turn can see whether its turn ended the hand and started a new one.
    int Deals = 0;
    bool GameOver = false;
    int SeatTotal[2] = {0, 0};
    // What is being done right now, quoted in reports and crash lines.
    std::string Move;
};

void TVersusRunner::Report(const std::string& problem)
{
    // Each violation is counted, but only the first MaxReports lines of all kinds are kept.
    ++R.Violations;
    if (static_cast<int>(R.Reports.size()) < O.MaxReports) {
        std::ostringstream s;
        s << "violation: seed " << Seed << " hand " << HandIndex + 1 << " move \"" << Move << "\": " << problem;
        R.Reports.push_back(s.str());
    }
}

void TVersusRunner::Check(bool boundary)
{
    std::vector<std::string> problems = ConsistencyProblems(E);
    if (boundary) {
        for (std::string& p : TurnBoundaryProblems(E))
            problems.push_back(std::move(p));
        // The mirror must give the same game back.
        static_cast<TGameState&>(Scratch) = E;
        MirrorSides(Scratch);
        MirrorSides(Scratch);
        if (!SameGame(Scratch, E))
            problems.push_back("mirroring twice changed the game");
    }
    for (const std::string& m : Window.Messages)
        problems.push_back("message box " + m);
    // Cleared so that each message is reported once.
    Window.Messages.clear();
    for (const std::string& p : problems)
        Report(p);
}

void TVersusRunner::OnDeal()
{
    ++Deals;
    HandTurns = 0;
    // The seat off the table forgets as the dealt one does.
    Stash[1 - OppSeat].NewDeal();
}

void TVersusRunner::OnHandEnd()
{
    ++R.Hands;
    // A hand that ends during a computer turn is judged as part of that turn.
    if (InTurn) {
        std::vector<std::string> problems;
        Judge.HandEnded(E, problems);
        for (const std::string& p : problems)
            Report(p);
    }
    // woOpponent means the seat on the computer's side went out, woPlayer the other seat; any
    // other value counts for nobody.
    const int outSeat = E.WhoWentOut == woOpponent ? OppSeat : E.WhoWentOut == woPlayer ? 1 - OppSeat : -1;
    if (outSeat >= 0)
        ++(IsA[outSeat] ? R.OutA : R.OutB);
    // Every hand of a seed is dealt alike in both games of the pair.
    Rng.LockSeed(HandSeed(Seed, ++HandIndex));
}

void TVersusRunner::OnGameOver(const TGameOverInfo& info)
{
    GameOver = true;
    // The engine's opponent total belongs to the seat on the computer's side at the game's end.
    SeatTotal[OppSeat] = info.OpponentTotal;
    SeatTotal[1 - OppSeat] = info.PlayerTotal;
}

void TVersusRunner::SwapSeats()
{
    // Store must come before the mirror and Load after the flip, so that each seat's memory is
    // taken and restored while that seat is the computer.
    Stash[OppSeat].Store(E);
    MirrorSides(E);
    OppSeat = 1 - OppSeat;
    Stash[OppSeat].Load(E);
    E.ComputerLevel = Level[OppSeat];
}

void TVersusRunner::PileRestJoins(const TVelEngine& e)
{
    // Ignores calls for other engines and calls outside a turn.
    if (&e != &E || !InTurn)
        return;
    std::vector<std::string> problems;
    Judge.RestJoins(E, problems);
    for (const std::string& p : problems)
        Report(p);
}

void TVersusRunner::Turn(TComputerLevel level)
{
    ++HandTurns;
    // The discard pile, deal count and outer label are taken before the turn, since the turn
    // changes all of them.
    const TPile pile = E.DiscardPile;
    const int deals = Deals;
    const std::string outer = Move;
    Move = std::string("turn of ") + LevelName(level);
    Judge.Begin(E);
    InTurn = true;
    Computer.Seats[OppSeat].PlayTurn(E, level);
    InTurn = false;
    // If a new deal happened during the turn, the hand was already judged in OnHandEnd, and the
    // old pile no longer matches the table.
    if (Deals == deals) {
        std::vector<std::string> problems;
        Judge.Ended(E, problems);
        for (const std::string& p : problems)
            Report(p);
        // The other seat saw the pile's cards go into this hand, and sees
        // which of its known cards left it.
        TSeatMemory& observer = Stash[1 - OppSeat];
        std::vector<TCard> candidates;
        for (int i = 0; i < observer.Known.Count; ++i)
            candidates.push_back(observer.Known.Cards[i]);
        for (int i = 0; i < pile.Count; ++i)
            candidates.push_back(pile.Cards[i]);
        observer.Known.Count = 0;
        for (int i = 0; i < E.OpponentHand.Count; ++i) {
            const TCard& c = E.OpponentHand.Cards[i];
            // Erasing the matched candidate pairs each hand card with at most one remembered card,
            // so duplicates are counted once each.
            for (auto it = candidates.begin(); it != candidates.end(); ++it) {
                if (SameCard(*it, c)) {
                    PilePush(observer.Known, c);
                    candidates.erase(it);
                    break;
                }
            }
        }
        if (E.OpponentToMove && !GameOver)
            Report("the computer kept the turn");
    }
    Check(false);
    // Restores the caller's label for any reports that follow.
    Move = outer;
}

void TVersusRunner::PlayMatch(std::uint64_t seed, TComputerLevel levelSeat0, TComputerLevel levelSeat1, bool aFirst)
{
    Seed = seed;
    Level[0] = levelSeat0;
    Level[1] = levelSeat1;
    IsA[0] = aFirst;
    IsA[1] = !aFirst;
    OppSeat = 0;
    // Memories and player objects start empty for every match, so nothing carries over from the
    // previous game.
    Stash[0] = TSeatMemory{};
    Stash[1] = TSeatMemory{};
    for (TComputerPlayers& seat : Computer.Seats)
        seat = TComputerPlayers{};
    Stash[0].Load(E);
    E.KnownPlayerCards.Count = 0;
    HandIndex = 0;
    GameOver = false;
    E.PlayerTotal = 0;
    E.OpponentTotal = 0;
    E.WhoWentOut = woNobody;
    // The low bit of the seed decides who draws first, so both games of a seed start alike.
    E.PlayerDrawsFirst = (seed & 1) != 0;
    E.ComputerLevel = Level[0];
    Rng.LockSeed(HandSeed(seed, 0));
    Move = "deal";
    E.NewHand(true);
    while (!GameOver) {
        // A hand longer than the limit is dropped and a fresh one is dealt with the next hand
        // seed, so a stuck hand cannot hang the match.
        if (HandTurns > O.MaxTurnsPerHand) {
            ++R.Stalls;
            if (static_cast<int>(R.Reports.size()) < O.MaxReports)
                R.Reports.push_back("stall: seed " + std::to_string(seed) + " hand " + std::to_string(HandIndex + 1) +
                                    " cut after " + std::to_string(O.MaxTurnsPerHand) + " turns");
            Rng.LockSeed(HandSeed(Seed, ++HandIndex));
            Move = "new hand after a stall";
            E.NewHand(false);
            continue;
        }
        Move = "turn boundary";
        Check(true);
        // Each pass of the loop is one turn. Swapping first puts the seat to move on the
        // computer's side, and the engine is then set up as if the computer were about to draw.
        SwapSeats();
        E.OpponentToMove = true;
        E.SetGameState(gsOtherToMove);
        E.OpponentState = gsDraw;
        E.ComputerPlayTurn();
    }
    ++R.Matches;
    // a is the seat playing level A, and d is A's total minus B's.
    const int a = IsA[0] ? 0 : 1;
    const int d = SeatTotal[a] - SeatTotal[1 - a];
    R.MarginSum += d;
    if (d > 0)
        ++R.WinsA;
    else if (d < 0)
        ++R.WinsB;
    else
        ++R.Draws;
}

TVersusResult TVersusRunner::Run()
{
    const auto start = std::chrono::steady_clock::now();
    // A level against itself would play the same game twice: one game per seed.
    const int games = O.LevelA != O.LevelB ? 2 : 1;
    // Rounds up: Matches 5 with 2 games per seed gives 3 seeds, which is 6 games.
    const int seeds = (O.Matches + games - 1) / games;
    for (int p = 0; p < seeds; ++p) {
        const std::uint64_t seed = O.Seed + static_cast<std::uint64_t>(p);
        double score = 0;
        int played = 0;
        for (int game = 0; game < games; ++game) {
            const int winsA = R.WinsA;
            const int draws = R.Draws;
            const int matches = R.Matches;
            // A crash ends only that game; it is counted but never scored.
            try {
                if (game == 0)
                    PlayMatch(seed, O.LevelA, O.LevelB, true);
                else
                    PlayMatch(seed, O.LevelB, O.LevelA, false);
            } catch (const std::exception& ex) {
                ++R.Crashes;
                if (static_cast<int>(R.Reports.size()) < O.MaxReports)
                    R.Reports.push_back("crash: seed " + std::to_string(seed) + " move \"" + Move + "\": " + ex.what());
            }
            // Only a game that reached its end adds to the scores. A gets 1 for a win, 0.5 for a
            // draw and 0 otherwise, found from which counter moved.
            if (R.Matches > matches) {
                ++played;
                score += R.WinsA > winsA ? 1.0 : R.Draws > draws ? 0.5 : 0.0;
                R.FirstSeatScores.push_back(SeatTotal[0] > SeatTotal[1] ? 1.0 : SeatTotal[0] == SeatTotal[1] ? 0.5 : 0.0);
            }
        }
        if (played > 0)
            R.PairScores.push_back(score / played);
    }
    R.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return R;
}

} // namespace

// A fresh runner per call, so every result starts from zero.
TVersusResult RunVersus(const TVersusOptions& options)
{
    TVersusRunner runner(options);
    return runner.Run();
}

namespace {
// Mean and the half width of its 95 % interval.
void MeanInterval(const std::vector<double>& v, double& mean, double& half)
{
    const double n = static_cast<double>(v.size());
    mean = 0;
    for (double s : v)
        mean += s;
    mean = n > 0 ? mean / n : 0;
    double var = 0;
    for (double s : v)
        var += (s - mean) * (s - mean);
    // Uses the sample variance (n - 1) and the standard error of the mean. For scores 1 and 0:
    // mean 0.5, variance 0.5, and half = 1.96·sqrt(0.5/1/2) = 0.98. Fewer than two scores give a
    // half width of 0.
    half = n > 1 ? 1.96 * std::sqrt(var / (n - 1) / n) : 0;
}
} // namespace

std::string VersusSummary(const TVersusOptions& o, const TVersusResult& r)
{
    // Level A's score is taken per seed (both games of a duplicate pair), the
    // first seat's per game.
    double mean = 0;
    double half = 0;
    MeanInterval(r.PairScores, mean, half);
    double seat = 0;
    double seatHalf = 0;
    MeanInterval(r.FirstSeatScores, seat, seatHalf);
    // A divisor of at least 1, so the went-out percentages are 0 when no hand was played.
    const double hands = r.Hands > 0 ? r.Hands : 1;
    char line[768];
    // snprintf cuts the line to the buffer if it is ever longer.
    std::snprintf(line, sizeof line,
                  "vs: A=%s B=%s matches=%d hands=%d wins A=%d B=%d draws=%d score_A=%.3f [%.3f, %.3f] "
                  "first_seat=%.3f [%.3f, %.3f] avg_margin(A-B)=%.1f went_out A=%.1f%% B=%.1f%% stalls=%d "
                  "violations=%d crashes=%d hands/s=%.0f",
                  LevelName(o.LevelA), LevelName(o.LevelB), r.Matches, r.Hands, r.WinsA, r.WinsB, r.Draws, mean,
                  mean - half, mean + half, seat, seat - seatHalf, seat + seatHalf,
                  r.Matches > 0 ? r.MarginSum / r.Matches : 0.0, 100.0 * r.OutA / hands, 100.0 * r.OutB / hands,
                  r.Stalls, r.Violations, r.Crashes, r.Seconds > 0 ? r.Hands / r.Seconds : 0.0);
    return line;
}

} // namespace SelfPlay

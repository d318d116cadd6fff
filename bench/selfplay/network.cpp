/*
 * Runs two engines against each other as host and guest of one network game, each seat driven by
 * the automatic player. A frame one side sends goes through the runner into the partner's queue,
 * and Pump feeds queued frames to each side's game until both queues are empty. After every move
 * the runner checks the mover, drains the link and compares both sides' views of the table,
 * reporting differences as desyncs. Run plays turns for whichever side holds one and starts a
 * fresh game with the next seed after a desync, stall, crash or stuck policy.
 */
#include "network.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>

#include "auto_player.h"
#include "engine/consistency.h"
#include "engine/game_judge.h"
#include "engine/saved_game.h"
#include "harness.h"
#include "netplay/network_game.h"

namespace SelfPlay {

namespace {

std::vector<int> IdsOf(const TPile& p)
{
    std::vector<int> ids;
    for (int i = 0; i < p.Count; ++i)
        ids.push_back(p.Cards[static_cast<std::size_t>(i)].Id);
    return ids;
}

std::vector<int> SortedIds(const TPile& p)
{
    std::vector<int> ids = IdsOf(p);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Ids per table column, each column sorted: the order within a squared
// canasta is the painting's business.
std::vector<std::vector<int>> Columns(const TVelEngine& e, const TPile& table)
{
    std::vector<std::vector<int>> cols(RankColumns);
    for (int i = 0; i < table.Count; ++i) {
        const TCard& c = table.Cards[static_cast<std::size_t>(i)];
        // An x that ColumnOfX maps outside 0..RankColumns-1 is clamped into the nearest edge
        // column.
        const int col = std::clamp(e.ColumnOfX(c.X), 0, RankColumns - 1);
        cols[static_cast<std::size_t>(col)].push_back(c.Id);
    }
    for (auto& c : cols)
        std::sort(c.begin(), c.end());
    return cols;
}

// Checks a's own side against how b sees it as its opponent: hand ids sorted so only membership
// counts, table ids per column, meld count and kind, and the total.
void CompareOneWay(TVelEngine& a, TVelEngine& b, const char* who, std::vector<std::string>& out)
{
    const std::string w = who;
    if (SortedIds(a.PlayerHand) != SortedIds(b.OpponentHand))
        out.push_back(w + "'s hand differs from the partner's view of it");
    if (Columns(a, a.PlayerTable) != Columns(b, b.OpponentTable))
        out.push_back(w + "'s table differs from the partner's view of it");
    if (a.PlayerMelds.Count != b.OpponentMelds.Count || a.PlayerMelds.Kind != b.OpponentMelds.Kind)
        out.push_back(w + "'s canastas differ from the partner's view of them");
    if (a.PlayerTotal != b.OpponentTotal)
        out.push_back(w + "'s total " + std::to_string(a.PlayerTotal) + " is " + std::to_string(b.OpponentTotal) +
                      " on the partner's side");
}

// ---------------------------------------------------------------- one side

class TNetRunner;

// Counts deal and start sounds, so a change in Deals marks a new hand; message texts wait here
// until CheckSide reports and clears them.
struct TSideWindow : IGameWindow {
    int Deals = 0;
    std::vector<std::string> Messages;
    void PlayEventSound(int event) override
    {
        if (event == seDeal || event == seStart)
            ++Deals;
    }
    void ShowWarning(const std::string& text) override { Messages.push_back("warning \"" + text + "\""); }
    void FatalMessage(const std::string& text) override { Messages.push_back("fatal \"" + text + "\""); }
};

// Counts each scoring as one finished hand and keeps every game-over record; Run reads both from
// the host's dialogs only.
struct TSideDialogs : IGameDialogs {
    int Scorings = 0;
    std::vector<TGameOverInfo> GameOvers;
    bool ShowScoring(const std::string&, std::int32_t, std::int32_t) override
    {
        ++Scorings;
        return false;
    }
    bool ShowGameOver(const TGameOverInfo& info) override
    {
        GameOvers.push_back(info);
        return true;
    }
};

struct TTableSide : INetworkGameHost {
    // The engine's services are attached before the network game is made from the engine and this
    // host.
    TTableSide(TNetRunner& runner, const char* name) : Runner(runner), Name(name)
    {
        E.SetWindow(&Window);
        E.SetDialogs(&Dialogs);
        E.SetRandom(&Rng);
        E.MoveDelay = 0;
        Game = std::make_unique<TNetworkGame>(E, *this);
    }
    void SendPrivateCommand(const std::string& to, const std::string& frame) override;
    void ShowWarning(const std::string& text) override;
    void AfterCommand(const std::string& frame) override;
    TRuleSettings StoredRules() override { return Rules; }

    TNetRunner& Runner;
    const char* Name;
    TTableSide* Partner = nullptr;
    TVelEngine E;
    TSideWindow Window;
    TSideDialogs Dialogs;
    TRandom Rng;
    // Rng is the engine's random source, Policy the automatic player's; StartGame seeds each from
    // the match seed.
    TRandom Policy;
    TRuleSettings Rules;
    std::unique_ptr<TNetworkGame> Game;
    std::deque<std::string> InFlight;  // frames on their way to this side
    std::string SavedPhase;            // the phase in which a save was last checked
};

class TNetRunner {
public:
    explicit TNetRunner(const TNetworkOptions& o) : O(o), Host(*this, "host"), Guest(*this, "guest")
    {
        Host.Partner = &Guest;
        Guest.Partner = &Host;
    }
    TNetworkResult Run();

    // Every call counts; only the first MaxReports texts are kept, each tagged with the match
    // seed, the host's hand number (scorings so far plus one) and the last move.
    void Report(int& counter, const std::string& text)
    {
        ++counter;
        if (static_cast<int>(R.Reports.size()) < O.MaxReports)
            R.Reports.push_back(text + " (seed " + std::to_string(MatchSeed) + ", hand " +
                                std::to_string(Host.Dialogs.Scorings + 1) + ", move \"" + Move + "\")");
    }
    // Queues the frame without handing it over; Pump does that. The first token is read from a
    // copy so the queued frame stays whole, and Recent keeps the last 16 frames, cut to 24
    // printable characters and marked with the sender, the side other than to.
    void Deliver(TTableSide& to, const std::string& frame)
    {
        to.InFlight.push_back(frame);
        ++R.Commands;
        std::string rest = frame;
        ++R.TokenCounts[TokenIndex(NextToken(rest))];
        if (Recent.size() >= 16)
            Recent.pop_front();
        Recent.push_back(std::string(to.Name == std::string("host") ? "guest" : "host") + "> " +
                         PrintableFrame(frame).substr(0, 24));
    }
    // The game judge after every step, and, whenever the phase of the game
    // moved on (who holds the turn, its state, a take pending, the hand over),
    // whether the game saved then would load again.
    void CheckSide(TTableSide& s, const std::string& when)
    {
        std::vector<std::string> problems = GameProblems(s.E);
        // Four characters: who holds the turn, the game state, the opponent state and a take
        // pending, each enum cast to one char. A new value allows one save check, and only while
        // the game shows no problems and stock or player hand still holds cards.
        const std::string phase{s.E.OpponentToMove ? '1' : '0', static_cast<char>(s.E.GameState),
                                static_cast<char>(s.E.OpponentState), s.E.TakingPile ? '1' : '0'};
        if (problems.empty() && phase != s.SavedPhase && s.E.Stock.Count + s.E.PlayerHand.Count > 0) {
            s.SavedPhase = phase;
            std::string bytes;
            std::string why;
            TRandom keys(1);
            if (!WriteLoadableGame(*s.E.CopyToSave(), keys, bytes, &why))
                problems.push_back("the game saved now would not load again: " + why);
        }
        for (const std::string& m : s.Window.Messages)
            problems.push_back("message box " + m);
        // Cleared so each message box is reported once, by the check that first sees it.
        s.Window.Messages.clear();
        for (const std::string& p : problems)
            Report(R.Violations, std::string(s.Name) + " " + when + ": " + p);
    }

    TNetworkResult R;
    std::string Move;
    std::deque<std::string> Recent;  // the last commands sent, for reports

private:
    void StartGame();
    void Pump();
    void Compare();
    TTableSide* Mover();
    void PlayTurn(TTableSide& s);

    TNetworkOptions O;
    TTableSide Host;
    TTableSide Guest;
    std::uint64_t MatchSeed = 0;
    int HandDeals = -1;
    int HandTurns = 0;
};

void TTableSide::SendPrivateCommand(const std::string& to, const std::string& frame)
{
    // A frame addressed to anyone but the partner's nickname is reported but still delivered.
    if (to != Partner->E.OwnNickname)
        Runner.Report(Runner.R.Violations, std::string(Name) + " sent to \"" + to + "\"");
    Runner.Deliver(*Partner, frame);
}

void TTableSide::ShowWarning(const std::string& text)
{
    Runner.Report(Runner.R.Refused, std::string(Name) + ": " + text);
}

void TTableSide::AfterCommand(const std::string& frame)
{
    Runner.CheckSide(*this, "after " + PrintableFrame(frame));
}

// ---------------------------------------------------------------- the course

void TNetRunner::StartGame()
{
    // Both sides get the same rules and the same draws-first flag, set for odd seeds only.
    for (TTableSide* s : {&Host, &Guest}) {
        s->InFlight.clear();
        s->Rules = O.Rules;
        s->E.Rules = O.Rules;
        s->E.PlayerDrawsFirst = (MatchSeed & 1) != 0;
    }
    // Each of the four generators gets its own formula on the match seed.
    Host.Rng.LockSeed(MatchSeed);
    Guest.Rng.LockSeed(MatchSeed * 31 + 7);
    Host.Policy.Seed(MatchSeed * 7919 + 17);
    Guest.Policy.Seed(MatchSeed * 104729 + 3);
    Move = "handshake";
    Guest.Game->StartNetworkGame(nrGuest, "guest", "host");
    Host.Game->StartNetworkGame(nrHost, "host", "guest");
    // Drains the handshake frames; both sides must then report an established connection.
    Pump();
    if (Host.Game->Status() != csEstablished || Guest.Game->Status() != csEstablished)
        Report(R.Violations, "the handshake did not establish the game");
    Compare();
}

void TNetRunner::Pump()
{
    // Each pass gives every side with a queued frame one frame, received and dispatched; frames
    // sent while dispatching land in the partner's queue and are taken in a later pass. The loop
    // stops after a pass that delivered nothing, that is with both queues empty.
    bool progress = true;
    while (progress) {
        progress = false;
        for (TTableSide* s : {&Host, &Guest}) {
            if (s->InFlight.empty())
                continue;
            const std::string frame = s->InFlight.front();
            s->InFlight.pop_front();
            s->Game->Receive(frame);
            s->Game->Dispatch();
            progress = true;
        }
    }
}

void TNetRunner::Compare()
{
    ++R.Compares;
    std::vector<std::string> d;
    CompareOneWay(Host.E, Guest.E, "host", d);
    CompareOneWay(Guest.E, Host.E, "guest", d);
    // Stock and discard pile are compared in order, not sorted: both sides must hold the same
    // cards in the same places.
    if (IdsOf(Host.E.Stock) != IdsOf(Guest.E.Stock))
        d.push_back("the stocks differ");
    if (IdsOf(Host.E.DiscardPile) != IdsOf(Guest.E.DiscardPile))
        d.push_back("the discard piles differ");
    if (Host.E.PileFrozen != Guest.E.PileFrozen)
        d.push_back("the pile is frozen on one side only");
    // While neither hand is over exactly one side must hold the turn: both flags false means both
    // hold it, both true means both wait.
    const bool running = Host.E.GameState != gsHandEnded && Guest.E.GameState != gsHandEnded;
    if (running && Host.E.OpponentToMove == Guest.E.OpponentToMove)
        d.push_back(Host.E.OpponentToMove ? "both sides wait for the other" : "both sides hold the turn");
    if (d.empty())
        return;
    // The report lists each difference, then the recent frames, oldest first.
    std::string text = "desync:";
    for (const std::string& x : d)
        text += " " + x + ";";
    text += " after:";
    for (const std::string& x : Recent)
        text += " [" + x + "]";
    Report(R.Desyncs, text);
}

TTableSide* TNetRunner::Mover()
{
    // The host is asked first; a side whose hand ended is never returned.
    for (TTableSide* s : {&Host, &Guest})
        if (!s->E.OpponentToMove && s->E.GameState != gsHandEnded)
            return s;
    return nullptr;
}

void TNetRunner::PlayTurn(TTableSide& s)
{
    // Deals is taken at the start so that a deal during the turn, a new hand, also ends it.
    const int turnDeals = s.Window.Deals;
    TAutoPlayerHooks h;
    h.TurnOver = [&s, turnDeals] {
        return s.E.OpponentToMove || s.E.GameState == gsHandEnded || s.Window.Deals != turnDeals;
    };
    h.BeforeMove = [this, &s](const std::string& what) { Move = std::string(s.Name) + ": " + what; };
    // After each move: check the mover, carry all frames across, compare both tables, then ask
    // whether the side now holding the turn can still go on.
    h.AfterMove = [this, &s] {
        CheckSide(s, "after its move");
        Pump();
        Compare();
        if (TTableSide* mover = Mover()) {
            const std::string stranded = StrandedReason(mover->E);
            if (!stranded.empty())
                Report(R.Violations, std::string(mover->Name) + " cannot go on: " + stranded);
        }
    };
    h.Report = [this](const std::string& p) { Report(R.Violations, p); };
    // Ending the hand tells the partner with a hand-over command, then marks the request and
    // closes the hand locally.
    h.EndHand = [&s] {
        s.E.SendGameCommand(ntHandOver);
        s.E.HandOverRequested = true;
        s.E.EndOfHand();
    };
    TAutoPlayer player(s.E, s.Policy, h);
    player.Explore = true;
    player.RandomClicks = O.Policy == TPolicy::RandomClicks;
    // Turn-boundary problems are reported before the player moves, from the state the partner's
    // commands left.
    for (const std::string& p : TurnBoundaryProblems(s.E))
        Report(R.Violations, std::string(s.Name) + " at its turn: " + p);
    player.PlayTurn();
}

TNetworkResult TNetRunner::Run()
{
    const auto start = std::chrono::steady_clock::now();
    MatchSeed = O.Seed;
    StartGame();
    // With MaxHands 0 there is no hand limit; otherwise the host's scorings count the hands.
    const auto handsDone = [this] { return O.MaxHands > 0 && Host.Dialogs.Scorings >= O.MaxHands; };
    while (static_cast<int>(Host.Dialogs.GameOvers.size()) < O.Matches && !handsDone()) {
        const int desyncs = R.Desyncs;
        bool restart = false;
        // A new deal seen on the host resets the per-hand turn count; HandDeals -1 matches no
        // count, so after a restart the next pass resets it.
        if (Host.Window.Deals != HandDeals) {
            HandDeals = Host.Window.Deals;
            HandTurns = 0;
        }
        TTableSide* s = Mover();
        if (!s) {
            Report(R.Violations, "neither side may move");
            restart = true;
        } else if (++HandTurns > O.MaxTurnsPerHand) {
            ++R.Stalls;
            restart = true;
        } else {
            try {
                PlayTurn(*s);
            } catch (const EPolicyStuck&) {
                ++R.PolicyStuck;
                restart = true;
            } catch (const std::exception& ex) {
                Report(R.Crashes, std::string("crash: ") + ex.what());
                restart = true;
            }
        }
        // After a desync the two games are apart for good: a new game starts.
        if (restart || R.Desyncs != desyncs) {
            // The next seed starts a fresh game on both sides; hands and game overs already
            // recorded by the host stay counted.
            ++MatchSeed;
            HandDeals = -1;
            StartGame();
        }
    }
    R.Matches = static_cast<int>(Host.Dialogs.GameOvers.size());
    // Results come from the host's game-over records: a positive Difference counts for the host, a
    // negative one for the guest, zero as a draw.
    for (const TGameOverInfo& g : Host.Dialogs.GameOvers) {
        if (g.Difference > 0)
            ++R.HostWins;
        else if (g.Difference < 0)
            ++R.GuestWins;
        else
            ++R.Draws;
    }
    R.Hands = Host.Dialogs.Scorings;
    R.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return R;
}

} // namespace

TNetworkResult RunNetwork(const TNetworkOptions& options)
{
    auto runner = std::make_unique<TNetRunner>(options);
    return runner->Run();
}

std::string NetworkSummary(const TNetworkOptions& o, const TNetworkResult& r)
{
    char line[512];
    // Hands per second, 0 when no time was measured.
    const double speed = r.Seconds > 0 ? r.Hands / r.Seconds : 0.0;
    // A longer line is cut at 511 characters; token counts follow for each token sent at least
    // once.
    std::snprintf(line, sizeof line,
                  "network%s matches=%d hands=%d wins host=%d guest=%d draws=%d commands=%ld compares=%ld desyncs=%d "
                  "refused=%d violations=%d crashes=%d stuck=%d stalls=%d hands/s=%.0f",
                  o.Policy == TPolicy::RandomClicks ? " policy=random" : "", r.Matches, r.Hands, r.HostWins, r.GuestWins, r.Draws, r.Commands, r.Compares, r.Desyncs, r.Refused,
                  r.Violations, r.Crashes, r.PolicyStuck, r.Stalls, speed);
    std::string text = line;
    for (int t = 0; t < NetTokenCount; ++t)
        if (r.TokenCounts[static_cast<std::size_t>(t)] > 0)
            text += std::string(" ") + NetTokenNames[t] + "=" +
                    std::to_string(r.TokenCounts[static_cast<std::size_t>(t)]);
    return text;
}

} // namespace SelfPlay

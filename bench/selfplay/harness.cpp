/*
 * Runs self-play matches between the automatic player and the computer and collects every broken
 * rule. A TRunner owns an engine wired to a window and dialogs that count deals, scorings and
 * game-overs, relay pauses and keep message boxes. It also owns TCheckedComputer, which routes
 * each computer turn back through the runner so the turn is judged. Run deals each match from its
 * seed and calls PlayerTurn until a game-over arrives. After every player move and computer turn,
 * CheckAfterMove runs the consistency, stranded and optional save round-trip checks. ComputerDepth
 * limits the turn judge's pause, rest-join and hand-end checks to computer turns.
 */
#include "harness.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "auto_player.h"
#include "engine/consistency.h"
#include "engine/saved_game.h"
#include "engine/saved_game_file.h"
#include "players/computer_players.h"

namespace SelfPlay {

namespace {

// ---------------------------------------------------------------- services

struct THarnessWindow : IGameWindow {
    // Counts deal and start sounds; TurnOver and the per-hand turn limit use it to notice a new
    // deal.
    int Deals = 0;
    std::function<void()> OnPause;
    // Filled by warnings and fatal messages, then reported and cleared after every move.
    std::vector<std::string> Messages;
    void PlayEventSound(int event) override
    {
        if (event == seDeal || event == seStart)
            ++Deals;
    }
    void Delay(int) override
    {
        if (OnPause)
            OnPause();
    }
    void ShowWarning(const std::string& text) override { Messages.push_back("warning \"" + text + "\""); }
    void FatalMessage(const std::string& text) override { Messages.push_back("fatal \"" + text + "\""); }
};

struct THarnessDialogs : IGameDialogs {
    // Hands scored so far; reports number hands from it and MaxHands is checked against it.
    int Scorings = 0;
    std::vector<TGameOverInfo> GameOvers;
    std::function<void()> OnScoring;  // the hand's final table, before the next deal
    bool ShowScoring(const std::string&, std::int32_t, std::int32_t) override
    {
        if (OnScoring)
            OnScoring();
        ++Scorings;
        return false;
    }
    bool ShowGameOver(const TGameOverInfo& info) override
    {
        GameOvers.push_back(info);
        return true;
    }
};

class TRunner;

// The engine's computer player: every turn passes through TRunner::ComputerTurn, which plays it
// with Players and judges it.
struct TCheckedComputer : IComputerPlayer {
    TRunner* Runner = nullptr;
    TComputerPlayers Players;
    void PlayTurn(TVelEngine& e, TComputerLevel level) override;
    void NewHand() override { Players.NewHand(); }
    void PileRestJoins(const TVelEngine& e) override;
};

// ---------------------------------------------------------------- the runner

class TRunner {
public:
    explicit TRunner(const TOptions& o) : O(o)
    {
        E.SetWindow(&Window);
        E.SetDialogs(&Dialogs);
        E.SetRandom(&Rng);
        Computer.Runner = this;
        E.SetComputer(&Computer);
        E.MoveDelay = 0;
        E.ComputerLevel = o.Level;
        E.Rules = o.Rules;
        // At each scoring the hand's final table is checked. The computer turn judge's hand-end
        // check runs only when the hand ended inside a computer turn.
        Dialogs.OnScoring = [this] {
            ReportAll(ConsistencyProblems(E));
            ReportAll(HandEndProblems(E));
            if (ComputerDepth > 0) {
                std::vector<std::string> problems;
                Judge.HandEnded(E, problems);
                ReportAll(problems);
            }
        };
        Player.RandomClicks = o.Policy == TPolicy::RandomClicks;
        // Delay is where a computer turn pauses, so the judge checks the table at each pause of a
        // computer turn.
        Window.OnPause = [this] {
            if (ComputerDepth > 0) {
                std::vector<std::string> problems;
                TComputerTurnJudge::Pause(E, problems);
                ReportAll(problems);
            }
        };
    }

    TResult Run();
    void ComputerTurn(TComputerLevel level, TComputerPlayers& players);
    void PileRestJoins(const TVelEngine& e);

private:
    void Report(const std::string& problem);
    void ReportAll(const std::vector<std::string>& problems)
    {
        for (const std::string& p : problems)
            Report(p);
    }
    // wholeMove: the player's move is over (a computer turn may run inside one).
    void CheckAfterMove(bool wholeMove = true)
    {
        ReportAll(ConsistencyProblems(E));
        // An empty hand either went out (and the next hand is dealt) or waits
        // for the rest of a taken pile.
        if (E.PlayerHand.Count == 0 && E.GameState != gsHandEnded && !(E.TakingPile && E.DiscardPile.Count > 0))
            Report("the player's hand is empty in a running hand");
        // An empty result means the player can go on.
        const std::string stranded = wholeMove ? StrandedReason(E) : std::string();
        if (!stranded.empty())
            Report("the player cannot go on: " + stranded);
        for (const std::string& m : Window.Messages)
            Report("message box " + m);
        Window.Messages.clear();
        if (O.SaveRoundTrip)
            SaveRoundTrip();
    }
    void SaveRoundTrip();

    // The automatic player.
    void PlayerTurn();
    // A player turn is over once any computer turn has run or a new deal has happened since
    // PlayerTurn took its snapshot.
    bool TurnOver() const { return ComputerTurns != TurnComputerTurns || Window.Deals != TurnDeals; }
    void BeforeMove(const std::string& what)
    {
        Move = what;
        // With --verbose the history is capped: at 64 entries the oldest 32 are dropped.
        if (O.Verbose && History.size() >= 64)
            History.erase(History.begin(), History.begin() + 32);
        if (O.Verbose)
            History.push_back(what + " [hand " + std::to_string(E.PlayerHand.Count) + ", state " +
                              std::to_string(E.GameState) + "]");
    }
    TAutoPlayerHooks PlayerHooks()
    {
        TAutoPlayerHooks h;
        h.TurnOver = [this] { return TurnOver(); };
        h.BeforeMove = [this](const std::string& what) { BeforeMove(what); };
        h.AfterMove = [this] { CheckAfterMove(); };
        h.Report = [this](const std::string& p) { Report(p); };
        // The End Hand button as the hooks press it: the request flag is set before EndOfHand
        // runs.
        h.EndHand = [this] {
            E.HandOverRequested = true;
            E.EndOfHand();
        };
        return h;
    }

    TOptions O;
    TVelEngine E;
    THarnessWindow Window;
    THarnessDialogs Dialogs;
    TCheckedComputer Computer;
    TRandom Rng;
    TRandom Policy;
    // Built after E and Policy, which it refers to; the hooks capture this runner.
    TAutoPlayer Player{E, Policy, PlayerHooks()};
    TResult R;

    std::uint64_t MatchSeed = 0;
    int MatchNumber = 0;
    // Above zero while a computer turn is running, including one started inside a player's click.
    int ComputerDepth = 0;
    int ComputerTurns = 0;
    TComputerTurnJudge Judge;
    int TurnComputerTurns = 0;
    int TurnDeals = 0;
    // -1 matches no deal count, so the first PlayerTurn starts the per-hand count.
    int HandDeals = -1;
    // Counts both player and computer turns in the current hand, against MaxTurnsPerHand.
    int HandTurns = 0;
    std::string Move;
    std::vector<std::string> History;  // the player's recent clicks, with --verbose
};

void TCheckedComputer::PlayTurn(TVelEngine&, TComputerLevel level)
{
    Runner->ComputerTurn(level, Players);
}

void TCheckedComputer::PileRestJoins(const TVelEngine& e)
{
    Runner->PileRestJoins(e);
}

// The first meld is judged when the rest of the pile joins the hand, as the
// player's take is, not only once the turn is over.
void TRunner::PileRestJoins(const TVelEngine& e)
{
    // Only the runner's own engine during a computer turn is judged here.
    if (&e != &E || ComputerDepth == 0)
        return;
    std::vector<std::string> problems;
    Judge.RestJoins(E, problems);
    ReportAll(problems);
}

void TRunner::Report(const std::string& problem)
{
    ++R.Violations;
    // Every problem is counted, but only the first MaxReports get a text.
    if (static_cast<int>(R.Reports.size()) < O.MaxReports) {
        std::ostringstream s;
        s << "violation: seed " << MatchSeed << " hand " << Dialogs.Scorings + 1 << " move \"" << Move
          << "\": " << problem;
        if (O.Verbose) {
            // The last eight moves, or fewer when the history is shorter.
            for (std::size_t i = History.size() > 8 ? History.size() - 8 : 0; i < History.size(); ++i)
                s << "\n    after: " << History[i];
            s << "\n    now: hand " << E.PlayerHand.Count << " melds " << E.PlayerMelds.Count << " state "
              << int(E.GameState) << " taking " << E.TakingPile << " must-meld " << E.MustMeldTopCard
              << " stock " << int(E.Stock.Count) << " pile " << int(E.DiscardPile.Count);
        }
        R.Reports.push_back(s.str());
    }
}

// The position saved, loaded into a fresh engine and saved again with the same
// record keys gives the same file.
void TRunner::SaveRoundTrip()
{
    // Each save uses new record keys from the running count. The reload is written with the same
    // seed n, so an unchanged game gives the same bytes.
    const auto n = static_cast<std::uint64_t>(++R.SavedPositions);
    TRandom keys(n);
    const std::string file = WriteSavedGame(E, keys);
    auto loaded = std::make_unique<TVelEngine>();
    loaded->MouseOptions = E.MouseOptions;
    std::string why;
    if (LoadSavedGame(*loaded, file, nullptr, &why) != TSavedGameError::None) {
        Report("saved game refused: " + why);
        return;
    }
    TRandom again(n);
    if (WriteSavedGame(*loaded, again) != file)
        Report("saved game reads back as another game");
    if (!O.SaveFolder.empty() && O.SaveEvery > 0 && R.SavedPositions % O.SaveEvery == 0) {
        // Static, so file numbers keep rising across runs in one process.
        static int written = 0;  // across the runs of a sweep
        char name[64];
        std::snprintf(name, sizeof name, "/selfplay-%s-%04d.vel", LevelName(O.Level), ++written);
        if (WriteFileAtomically(O.SaveFolder + name, file, &why))
            ++R.SaveFiles;
        else
            Report("cannot write " + O.SaveFolder + name + ": " + why);
    }
}

void TRunner::ComputerTurn(TComputerLevel level, TComputerPlayers& players)
{
    ++ComputerTurns;
    ++HandTurns;
    // Remembered so that a deal during the turn, meaning the hand ended, can be told apart.
    const int deals = Window.Deals;
    Judge.Begin(E);
    const std::string outer = Move;
    Move = "computer turn";
    ++ComputerDepth;
    players.PlayTurn(E, level);
    --ComputerDepth;

    // Without a new deal the turn must have passed to the player and is judged as ended. A hand
    // that ended was already judged at scoring.
    if (Window.Deals == deals) {
        if (E.OpponentToMove)
            Report("the computer kept the turn");
        std::vector<std::string> problems;
        Judge.Ended(E, problems);
        ReportAll(problems);
    }
    // false: the stranded check is skipped, since this turn may run inside one of the player's
    // moves.
    CheckAfterMove(false);
    Move = outer;
}

void TRunner::PlayerTurn()
{
    // A new deal restarts the per-hand turn count.
    if (Window.Deals != HandDeals) {
        HandDeals = Window.Deals;
        HandTurns = 0;
    }
    // A hand running past MaxTurnsPerHand turns is counted as a stall and redealt.
    if (++HandTurns > O.MaxTurnsPerHand) {
        ++R.Stalls;
        if (static_cast<int>(R.Reports.size()) < O.MaxReports)
            R.Reports.push_back("stall: seed " + std::to_string(MatchSeed) + " hand " +
                                std::to_string(Dialogs.Scorings + 1) + " cut after " +
                                std::to_string(O.MaxTurnsPerHand) + " turns");
        Move = "new hand after a stall";
        E.NewHand(false);
        return;
    }
    Move = "turn boundary";
    ReportAll(TurnBoundaryProblems(E));
    // A player turn must begin with the player to draw; otherwise the hand is dealt again.
    if (E.OpponentToMove || E.GameState != gsDraw) {
        Move = "new hand after a lost turn";
        E.NewHand(false);
        return;
    }

    // Snapshots that TurnOver compares with.
    TurnComputerTurns = ComputerTurns;
    TurnDeals = Window.Deals;
    Player.PlayTurn();
}

TResult TRunner::Run()
{
    const auto start = std::chrono::steady_clock::now();
    for (MatchNumber = 0; MatchNumber < O.Matches; ++MatchNumber) {
        if (O.MaxHands > 0 && Dialogs.Scorings >= O.MaxHands)
            break;
        MatchSeed = O.Seed + static_cast<std::uint64_t>(MatchNumber);
        // Deals follow the match seed, while the player's choices use a separate seed; seed 3, for
        // example, gives 3 * 7919 + 17 = 23774.
        Rng.LockSeed(MatchSeed);
        Policy.Seed(MatchSeed * 7919 + 17);
        const std::size_t overs = Dialogs.GameOvers.size();
        E.PlayerTotal = 0;
        E.OpponentTotal = 0;
        // Odd seeds let the player draw first.
        E.PlayerDrawsFirst = (MatchSeed & 1) != 0;
        Move = "deal";
        try {
            E.NewHand(true);
            // A constructed start position replaces only the first match's deal.
            if (MatchNumber == 0 && O.StartPosition) {
                O.StartPosition(E);
                Move = "constructed position";
                CheckAfterMove();
            }
        } catch (const std::exception& ex) {
            // A crash during the deal skips the whole match.
            ++R.Crashes;
            R.Reports.push_back("crash: seed " + std::to_string(MatchSeed) + " in the deal: " + ex.what());
            continue;
        }
        bool cut = false;
        // Plays until a game-over dialog has been added for this match.
        while (Dialogs.GameOvers.size() == overs) {
            if (O.MaxHands > 0 && Dialogs.Scorings >= O.MaxHands) {
                cut = true;
                break;
            }
            try {
                PlayerTurn();
            } catch (const EPolicyStuck& ex) {
                ++R.PolicyStuck;
                if (O.Verbose)
                    std::fprintf(stderr, "stuck: seed %llu move \"%s\": %s\n",
                                 static_cast<unsigned long long>(MatchSeed), Move.c_str(), ex.what());
                // A stuck policy or a crash is followed by a redeal of the hand, so the match goes
                // on.
                E.NewHand(false);
            } catch (const std::exception& ex) {
                ++R.Crashes;
                if (static_cast<int>(R.Reports.size()) < O.MaxReports)
                    R.Reports.push_back("crash: seed " + std::to_string(MatchSeed) + " move \"" + Move +
                                        "\": " + ex.what());
                E.NewHand(false);
            }
        }
        if (cut)
            break;
        // Difference > 0 counts as a player win.
        const TGameOverInfo& info = Dialogs.GameOvers.back();
        ++R.Matches;
        if (info.Difference > 0)
            ++R.PlayerWins;
        else if (info.Difference < 0)
            ++R.ComputerWins;
        else
            ++R.Draws;
        // Sums the margin as computer minus player, as the summary line prints it.
        R.MarginSum -= info.Difference;
    }
    R.Hands = Dialogs.Scorings;
    R.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return R;
}

} // namespace

// ---------------------------------------------------------------- public

bool ParsePolicy(const std::string& text, TPolicy& policy)
{
    // Unknown text returns false and leaves policy unchanged.
    if (text == "planned")
        policy = TPolicy::Planned;
    else if (text == "random")
        policy = TPolicy::RandomClicks;
    else
        return false;
    return true;
}

namespace {
// Can the one card left go out? Tried on a copy of the table.
bool LastCardGoesOut(const TVelEngine& e)
{
    // Tries each column the last card could go out on. A wild card tries columns of rank 3 or more
    // holding six cards, and a natural tries once with a click on the card. Each try runs on a
    // fresh engine holding a copy of the game state, with its own generator and dialogs, and a
    // scoring dialog means the hand ended.
    const TCard last = e.PlayerHand.At(0);
    const TRankCounts columns = e.ColumnCounts(e.PlayerTable);
    for (int column = 0; column < RankColumns; ++column) {
        if (last.IsWild() ? column < 3 || columns[column] != 6 : column != 0)
            continue;
        auto probe = std::make_unique<TVelEngine>();
        static_cast<TGameState&>(*probe) = e;
        TRandom rng(1);
        probe->SetRandom(&rng);
        THarnessDialogs dialogs;
        probe->SetDialogs(&dialogs);
        if (last.IsWild())
            probe->AddWildCard(static_cast<std::uint8_t>(column));
        else
            probe->FormMouseUp(TMouseButton::mbLeft, {}, last.X + 1, last.Y + 1);
        if (dialogs.Scorings > 0)
            return true;
    }
    return false;
}
} // namespace

std::string StrandedReason(TVelEngine& e)
{
    // Empty when the position is not the player's own plain turn.
    if (e.GameState == gsHandEnded || e.OpponentToMove || e.TakingPile)
        return {};
    // Before the draw, the player is stranded only with an empty stock and no End Hand button.
    if (!e.HasDrawn)
        return e.Stock.Count > 0 || (e.StockExhausted && e.GameState == gsDraw) ? ""
                                                                                  : "nothing to draw, no end of the hand";
    // An undo or an empty hand still leaves a way on.
    if (!e.UndoStackEmpty() || e.PlayerHand.Count == 0)
        return {};
    const std::string keep = e.MeldErrorReason;
    // Hiding one hand card asks IsMeldValid whether the table would be accepted with one card
    // discarded. The count is restored straight after.
    --e.PlayerHand.Count;
    const bool valid = e.IsMeldValid();
    ++e.PlayerHand.Count;
    std::string why;
    if (!valid)
        why = "nothing to undo and no discard is accepted (" + e.MeldErrorReason + ")";
    else if (e.PlayerHand.Count == 1 && e.PlayerMelds.Count < OneOrTwo(e.Rules.NumberOfCanastas) &&
             !LastCardGoesOut(e))
        why = "nothing to undo, one card left, too few canastas to discard it and it cannot go out";
    // IsMeldValid rewrites MeldErrorReason, so the engine's own text is put back.
    e.MeldErrorReason = keep;
    return why;
}

void SetUpStrandedPosition(TVelEngine& e)
{
    // Moves every card of the player's hand and table face down to the stock before building the
    // position.
    for (TPile* p : {&e.PlayerHand, &e.PlayerTable}) {
        while (p->Count > 0) {
            TCard c = PilePop(*p);
            c.FaceUp = false;
            c.X = LeftMargin;
            c.Y = e.Layout.StockY;
            PilePush(e.Stock, c);
        }
    }
    for (int k = 0; k < RankColumns; ++k) {
        e.PlayerHand.Columns[k] = {e.ColumnX(k), e.Layout.PlayerHandY};
        e.PlayerTable.Columns[k] = {e.ColumnX(k), e.Layout.PlayerTableY};
    }
    ClearMeldSummary(e.PlayerMelds);
    // take searches the stock, the pile and the opponent's hand for the first fitting card and
    // throws when none is left.
    auto take = [&](const std::function<bool(const TCard&)>& fits) {
        for (TPile* p : {&e.Stock, &e.DiscardPile, &e.OpponentHand})
            for (int i = 0; i < p->Count; ++i)
                if (fits(p->Cards[i])) {
                    TCard c = p->Cards[i];
                    PileRemoveCard(*p, c);
                    c.FaceUp = true;
                    return c;
                }
        throw std::logic_error("no card left for the constructed position");
    };
    auto natural = [](int rank) {
        return [rank](const TCard& c) { return c.Rank == rank && !c.IsBlackThree() && !c.IsRedThree(); };
    };
    auto place = [](TPile& pile, TCard c) {
        PilePlaceInColumn(pile, TDirection::Down, TOriginUpdate::Move, c);
        PilePush(pile, c);
    };
    // The table gets a completed canasta of seven 12s, three 11s and three black threes, and the
    // hand gets single naturals of ranks 4, 6 and 8.
    for (int i = 0; i < 7; ++i)
        place(e.PlayerTable, take(natural(12)));
    e.CompleteCanasta(TTableSide::Player, 12);
    for (int i = 0; i < 3; ++i)
        place(e.PlayerTable, take(natural(11)));
    for (int i = 0; i < 3; ++i)
        place(e.PlayerTable, take([](const TCard& c) { return c.IsBlackThree(); }));
    for (const int rank : {4, 6, 8})
        place(e.PlayerHand, take(natural(rank)));
    // The player has drawn, has nothing to undo and is to meld or discard.
    e.OpponentToMove = false;
    e.TakingPile = false;
    e.MustMeldTopCard = false;
    e.HasDrawn = true;
    e.MayDraw = false;
    e.ClearUndoStack();
    e.SetGameState(gsMeldOrDiscard);
}

TResult Run(const TOptions& options)
{
    TRunner runner(options);
    return runner.Run();
}

std::string SummaryLine(const TOptions& o, const TResult& r)
{
    char line[512];
    // The average margin and the speed are 0 when there are no matches or no measured time.
    const double margin = r.Matches > 0 ? r.MarginSum / r.Matches : 0.0;
    const double speed = r.Seconds > 0 ? r.Hands / r.Seconds : 0.0;
    std::snprintf(line, sizeof line,
                  "level=%s%s matches=%d hands=%d wins player=%d computer=%d draws=%d avg_margin(computer-player)=%.1f "
                  "stalls=%d violations=%d crashes=%d stuck=%d hands/s=%.0f%s",
                  LevelName(o.Level), o.Policy == TPolicy::RandomClicks ? " policy=random" : "", r.Matches, r.Hands,
                  r.PlayerWins, r.ComputerWins, r.Draws, margin, r.Stalls, r.Violations, r.Crashes, r.PolicyStuck, speed,
                  o.SaveRoundTrip ? (" saved=" + std::to_string(r.SavedPositions)).c_str() : "");
    return line;
}

} // namespace SelfPlay

// veltora-selfplay: plays whole matches headless and checks the table after every move.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "network.h"
#include "positions.h"
#include "versus.h"

namespace {

// Usage goes to stderr, and every caller then ends the program with status 2.
void Usage()
{
    std::fprintf(stderr,
                 "usage: veltora-selfplay [--level beginner|advanced|expert] [--matches N] [--seed S]\n"
                 "                        [--rules PRESET[,Field=value...]] [--hands N] [--max-turns N]\n"
                 "                        [--reports N] [--verbose] [--sweep] [--toggles] [--vs LEVEL]\n"
                 "                        [--policy planned|random] [--saves] [--write-saves FOLDER [--save-every N]]\n"
                 "                        [--stranded] [--combos] [--positions N]\n"
                 "  presets: default, two, strict, loose; fields: the thirteen rule names\n"
                 "  --hands N stops after N hands in all; --sweep plays every level with every preset\n"
                 "             (25 hands each, or --hands N, or --matches N matches each)\n"
                 "  --toggles  as --sweep, with the default rules and one of the thirteen fields turned\n"
                 "             the other way, field by field\n"
                 "  --combos   as --sweep, with twenty combinations of two to four of those toggles;\n"
                 "             --sweep, --toggles and --combos together sweep every set they name\n"
                 "  --positions N  the position fuzzer: N random positions at the start of a computer\n"
                 "             turn under random rule toggles, one turn of each level from each, judged\n"
                 "             (position p from seed S + p; --reports N prints N faulty positions)\n"
                 "  --stranded starts on a table where the player cannot go on: the checks must fail\n"
                 "  --policy random: the automatic player clicks at random; its plan ends the turns left open\n"
                 "  --vs LEVEL seats a second computer player instead of the automatic player; each seed\n"
                 "             is played twice with the levels swapped (--matches counts games)\n"
                 "  --network   two engines play each other through the game command link, both seats by\n"
                 "             the automatic player; the tables are compared after every move; with --sweep\n"
                 "             every preset and the default rules with each rule changed in turn (100 hands\n"
                 "             each, or --hands N, or --matches N matches each); --policy applies to both seats\n"
                 "  --saves saves every position, loads it into a fresh game and compares;\n"
                 "  --write-saves writes every N-th position (default 50) as a saved-game file\n");
}

int Finish(const SelfPlay::TOptions& o, const SelfPlay::TResult& r)
{
    for (const std::string& line : r.Reports)
        std::printf("%s\n", line.c_str());
    std::printf("%s\n", SelfPlay::SummaryLine(o, r).c_str());
    // Only violations and crashes fail a run. Stalls and turns the automatic player could not
    // finish still return 0.
    return r.Violations > 0 || r.Crashes > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    SelfPlay::TOptions o;
    bool sweep = false;
    bool presets = false;
    bool toggles = false;
    bool combos = false;
    long positions = 0;
    bool matchesGiven = false;
    bool versusGiven = false;
    TComputerLevel versus = clBeginner;
    bool handsGiven = false;
    bool network = false;
    std::string rules = "default";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // value consumes the next argument by advancing i. When none is left, it prints the usage
        // and exits with status 2 from inside the lambda.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--level") {
            if (!SelfPlay::ParseLevel(value(), o.Level)) {
                Usage();
                return 2;
            }
        } else if (a == "--matches") {
            o.Matches = std::atoi(value().c_str());
            // matchesGiven lets a sweep keep the given count instead of its own default.
            matchesGiven = true;
        } else if (a == "--seed") {
            o.Seed = std::strtoull(value().c_str(), nullptr, 10);
        } else if (a == "--rules") {
            rules = value();
        } else if (a == "--hands") {
            o.MaxHands = std::atoi(value().c_str());
            handsGiven = true;
        } else if (a == "--max-turns") {
            o.MaxTurnsPerHand = std::atoi(value().c_str());
        } else if (a == "--reports") {
            o.MaxReports = std::atoi(value().c_str());
        } else if (a == "--policy") {
            if (!SelfPlay::ParsePolicy(value(), o.Policy)) {
                Usage();
                return 2;
            }
        } else if (a == "--verbose") {
            o.Verbose = true;
        } else if (a == "--network") {
            network = true;
        } else if (a == "--saves") {
            o.SaveRoundTrip = true;
        } else if (a == "--write-saves") {
            o.SaveFolder = value();
            o.SaveRoundTrip = true;
            // A --save-every value wins in either order: given first, it leaves SaveEvery nonzero
            // so the 50 is skipped; given after, it overwrites the 50.
            if (o.SaveEvery == 0)
                o.SaveEvery = 50;
        } else if (a == "--save-every") {
            o.SaveEvery = std::atoi(value().c_str());
        } else if (a == "--sweep") {
            // These three flags decide which rule sets fill ruleSets below. Any combination of
            // them sweeps the union.
            sweep = true;
            presets = true;
        } else if (a == "--toggles") {
            sweep = true;
            toggles = true;
        } else if (a == "--combos") {
            sweep = true;
            combos = true;
        } else if (a == "--positions") {
            positions = std::atol(value().c_str());
        } else if (a == "--stranded") {
            // The stranded start is a table where the checks are expected to fail, as a test of
            // the checks themselves.
            o.StartPosition = SelfPlay::SetUpStrandedPosition;
        } else if (a == "--vs") {
            versusGiven = true;
            if (!SelfPlay::ParseLevel(value(), versus)) {
                Usage();
                return 2;
            }
        } else {
            Usage();
            return 2;
        }
    }
    std::string error;
    // The --rules text is checked once before any mode starts. Sweeps and network runs parse each
    // of their own sets again into the options.
    if (!SelfPlay::ParseRules(rules, o.Rules, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // The position fuzzer runs alone and takes only the seed and the report limit. The level, the
    // rules and the other run options do not reach it.
    if (positions > 0) {
        SelfPlay::TPositionOptions p;
        p.Seed = o.Seed;
        p.Positions = positions;
        p.MaxReports = o.MaxReports;
        const SelfPlay::TPositionResult r = SelfPlay::RunPositions(p);
        for (const std::string& line : r.Reports)
            std::printf("%s\n", line.c_str());
        std::printf("%s\n", SelfPlay::PositionSummary(p, r).c_str());
        return r.Violations > 0 || r.Crashes > 0 ? 1 : 0;
    }
    // The rule sets a sweep names: the presets, each toggle, the combinations.
    std::vector<std::string> ruleSets;
    // Presets are included with --sweep or when neither --toggles nor --combos is given, so
    // ruleSets is never empty. For example, --toggles alone sweeps only the toggles.
    if (presets || (!toggles && !combos))
        for (const std::string& set : SelfPlay::RulePresetNames())
            ruleSets.push_back(set);
    if (toggles)
        for (const std::string& set : SelfPlay::RuleToggleNames())
            ruleSets.push_back(set);
    if (combos)
        for (const std::string& set : SelfPlay::RuleComboNames())
            ruleSets.push_back(set);
    // The network mode takes precedence over --vs and over plain runs.
    if (network) {
        SelfPlay::TNetworkOptions n;
        n.Matches = o.Matches;
        n.MaxHands = o.MaxHands;
        n.Seed = o.Seed;
        n.MaxTurnsPerHand = o.MaxTurnsPerHand;
        n.MaxReports = o.MaxReports;
        n.Policy = o.Policy;
        // Without a sweep, the network run plays the single --rules set.
        std::vector<std::string> sets{rules};
        if (sweep) {
            // The sets named (each rule changed in turn always among them), and the separate
            // initial freeze where it shows: where no natural pair is required.
            sets = ruleSets;
            if (!toggles)
                for (const std::string& toggle : SelfPlay::RuleToggleNames())
                    sets.push_back(toggle);
            sets.push_back("default,NaturalPair=0,InitialBlockForBoth=0");
            // Without --matches, the match count is set so high that the hand limit ends each run:
            // 100 hands unless --hands was given.
            if (!matchesGiven) {
                if (!handsGiven)
                    n.MaxHands = 100;
                n.Matches = 1000000;
            }
        }
        int status = 0;
        for (const std::string& preset : sets) {
            // Each set is parsed into the same network options before its run.
            SelfPlay::ParseRules(preset, n.Rules, error);
            const SelfPlay::TNetworkResult r = SelfPlay::RunNetwork(n);
            for (const std::string& line : r.Reports)
                std::printf("%s\n", line.c_str());
            std::printf("rules=%s %s\n", preset.c_str(), SelfPlay::NetworkSummary(n, r).c_str());
            // A failing set sets status to 1, but the remaining sets are still played.
            if (r.Desyncs > 0 || r.Refused > 0 || r.Violations > 0 || r.Crashes > 0)
                status = 1;
        }
        return status;
    }
    if (versusGiven) {
        SelfPlay::TVersusOptions v;
        // The first level comes from --level and the second from --vs. Hand limits, policy and
        // save options do not reach the versus run.
        v.LevelA = o.Level;
        v.LevelB = versus;
        v.Matches = o.Matches;
        v.Seed = o.Seed;
        v.Rules = o.Rules;
        v.MaxTurnsPerHand = o.MaxTurnsPerHand;
        v.MaxReports = o.MaxReports;
        const SelfPlay::TVersusResult r = SelfPlay::RunVersus(v);
        for (const std::string& line : r.Reports)
            std::printf("%s\n", line.c_str());
        std::printf("rules=%s %s\n", rules.c_str(), SelfPlay::VersusSummary(v, r).c_str());
        return r.Violations > 0 || r.Crashes > 0 ? 1 : 0;
    }
    if (!sweep)
        return Finish(o, SelfPlay::Run(o));

    // Every level with every rule set named; a fixed number of hands or matches each.
    if (!handsGiven && !matchesGiven)
        o.MaxHands = 25;
    if (!matchesGiven)
        o.Matches = 1000000;
    int status = 0;
    for (const TComputerLevel level : {clBeginner, clAdvanced, clExpert}) {
        for (const std::string& preset : ruleSets) {
            // Each run starts from a copy of o, so one run's level and rules never reach the next.
            SelfPlay::TOptions run = o;
            run.Level = level;
            SelfPlay::ParseRules(preset, run.Rules, error);
            // This prefix has no newline, so it starts the line of Finish's first output, which is
            // a report when there are any and the summary otherwise.
            std::printf("rules=%s ", preset.c_str());
            // Statuses are ORed, so one failing level and rule set makes the whole sweep return 1.
            status |= Finish(run, SelfPlay::Run(run));
        }
    }
    return status;
}

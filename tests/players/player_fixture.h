// A computer-player test table: an engine with recording fakes, an empty
// table, the computer to move and no pauses.
#pragma once

#include <string>
#include <vector>

#include "fakes.h"
#include "notation.h"
#include "players/computer_turn.h"
#include "players/expert.h"

struct TPlayerFixture {
    TVelEngine E;
    TRecordingWindow Window;
    TRecordingComputer Computer;
    TRecordingDialogs Dialogs;
    TRandom Random{777};
    // The Expert whose routines a test calls, with its memory.
    Expert::TPlayer ExpertPlayer;

    TPlayerFixture()
    {
        Random.LockSeed(777);
        E.SetWindow(&Window);
        E.SetComputer(&Computer);
        E.SetDialogs(&Dialogs);
        E.SetRandom(&Random);
        ClearTable(E);
        E.PileFrozen = false;
        E.Rules.InitialBlock = false;
        E.OpponentToMove = true;
        E.GameState = gsOtherToMove;
        E.OpponentState = gsDraw;
    }

    // The computer's table with its canastas recorded, as the turn would have left them.
    void OpponentTable(const std::string& columns) { SetOpponentTableRecorded(E, columns); }
    void PlayerTable(const std::string& columns)
    {
        SetPlayerTable(E, columns);
        E.PlayerMelds = TMeldSummary{};
        const TRankCounts counts = E.ColumnCounts(E.PlayerTable);
        for (int c = 1; c < RankColumns; ++c)
            if (c != 2 && counts[c] >= 7)
                E.CompleteCanasta(TTableSide::Player, c);
    }
    std::string Hand() const { return Describe(E.OpponentHand); }
    // The computer's table column of a rank, in pile order.
    std::string Column(int column) const
    {
        std::string s;
        for (int i = 0; i < E.OpponentTable.Count; ++i) {
            const TCard& c = E.OpponentTable.Cards[i];
            if (c.X != E.ColumnX(column))
                continue;
            if (!s.empty())
                s += ' ';
            s += CardCode(c);
        }
        return s;
    }
};

// A seed whose first RandomReal() lies in [low, high).
std::uint64_t SeedWithFirstReal(double low, double high);

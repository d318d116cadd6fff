// Saved games and settings for the tests that run the real program.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QString>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/saved_game.h"
#include "engine/saved_game_file.h"
#include "notation.h"
#include "program_process.h"
#include "storage/registry_veltora.h"

// The program's settings store below a test's folder, as TProgramProcess sets it.
inline std::unique_ptr<TRegistryVeltora> ProgramStore(const QString& folder)
{
    auto store = std::make_unique<TRegistryVeltora>(TStoreFiles{(folder + "/config/user.db").toStdString(),
                                                                (folder + "/config/machine.db").toStdString()});
    store->Key = kVeltoraKey;
    return store;
}

inline std::string SavedBytes(TVelEngine& e)
{
    e.GameInProgress = true;
    e.PlayerTotal = 0;
    e.OpponentTotal = 0;
    TRandom rng(1);
    return WriteSavedGame(e, rng);
}

// A hand under way, the player to draw.
inline std::string PlayerToMoveGame()
{
    TVelEngine e;
    ClearTable(e);
    SetPlayerHand(e, "4S 4H 5S 6S 7H 8D 9S TC JD QS KC AD 5D 6C 7C");
    SetOpponentHand(e, "4C 4D 5H 6H 7D 8S 9H TD JS QH KD AC 5C' 6D' 8C");
    SetDiscardPile(e, "9C");
    FillStockWithRest(e);
    e.OpponentToMove = false;
    e.OpponentState = gsOtherToMove;
    e.SetGameState(gsDraw);
    e.MayDraw = true;
    e.HasDrawn = false;
    return SavedBytes(e);
}

// The computer to move, with a canasta laid and a pair of queens in its hand; the
// discard pile holds pileSize cards (at most 75) without a wild card under a queen,
// and the stock is short: the computer takes the whole pile, card by card.
inline std::string ComputerTakesPileGame(int pileSize)
{
    TVelEngine e;
    ClearTable(e);
    SetOpponentTableRecorded(e, "K: KS KH KD KC KS' KH' KD'");
    SetOpponentHand(e, "QS QH 5C 6D");
    SetPlayerHand(e, "4S 4H 5S 6S 7H");
    std::string pile;
    int n = 0;
    const char* const ranks[] = {"3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"};
    for (const char* deck : {"", "'"})
        for (const char* rank : ranks)
            for (const char* suit : {"S", "H", "D", "C"}) {
                const std::string code = std::string(rank) + suit + deck;
                const bool red3 = code.rfind("3D", 0) == 0 || code.rfind("3H", 0) == 0;
                const bool used = code == "QD" || code == "KC'" ||
                                  std::string("KS KH KD KC KS' KH' KD' QS QH 5C 6D 4S 4H 5S 6S 7H ")
                                          .find(code + " ") != std::string::npos;
                if (!red3 && !used && n < pileSize - 1) {
                    pile += code + " ";
                    ++n;
                }
            }
    SetDiscardPile(e, pile + "QD");
    FillStockWithRest(e);
    e.PileFrozen = false;
    e.OpponentToMove = true;
    e.OpponentState = gsDraw;
    e.SetGameState(gsOtherToMove);
    e.MayDraw = false;
    e.HasDrawn = false;
    return SavedBytes(e);
}

// The program's folder set for a long computer turn at its start: the autosave has
// the computer take a 75-card pile, cards slide at the slowest speed (some 45 s for
// the pile) and the sound is off.
inline void PrepareLongComputerTurn(const QString& folder)
{
    QDir().mkpath(folder + "/data");
    std::ofstream((folder + "/data/autosave.vel").toStdString(), std::ios::binary) << ComputerTakesPileGame(75);
    const auto store = ProgramStore(folder);
    store->WriteValue("Settings\\Card Speed", std::int32_t{0});
    store->WriteValue("Settings\\Sound", false);
}

// Until the program's state shows the computer's turn under way and its take begun.
inline bool WaitForTheLongTurn(TProgramProcess& program, QByteArray& state)
{
    return QTest::qWaitFor(
        [&] {
            state = program.Ask("state");
            return StateValue(state, "busy") == "1" && StateCount(state, "opphand") >= 5;
        },
        30000);
}

// After a signal or a close during the computer's long turn: the event loop ended
// within two seconds of `since`, the program then with 0, and the autosave holds the
// game with the turn played to its end.
inline void ExpectTurnEndedAtOnce(TProgramProcess& program, const QElapsedTimer& since)
{
    EXPECT_TRUE(program.WaitForHookClosed(2000)) << "the turn went on";
    EXPECT_LT(since.elapsed(), 2000);
    ASSERT_TRUE(program.Process.waitForFinished(30000));
    EXPECT_EQ(program.Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process.exitCode(), 0);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile((program.Folder + "/data/autosave.vel").toStdString(), bytes));
    TVelEngine saved;
    ASSERT_EQ(LoadSavedGame(saved, bytes), TSavedGameError::None);
    EXPECT_FALSE(saved.OpponentToMove);
    EXPECT_LE(saved.DiscardPile.Count, 1);  // the whole pile taken
}

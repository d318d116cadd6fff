// Saved games and settings for the tests that run the real program.
#pragma once

#include <QString>

#include <memory>
#include <string>

#include "engine/saved_game.h"
#include "notation.h"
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

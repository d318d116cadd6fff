// Saved games: the file format with its writer and a reader that checks a whole
// file before any of it reaches the running game. No Qt, no files: bytes in,
// bytes out (engine/saved_game_file.h does the disk part).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_judge.h"
#include "engine/game_state.h"

class TVelEngine;
class TRandom;

inline constexpr char SavedGameTag[] = "VeltoraSavedGame";
inline constexpr int SavedGameTagLength = 16;
inline constexpr int SavedGameVersion = 415;
// Added to every record key before the card ids and ranks are scrambled.
inline constexpr int ScrambleAddend = 617;
// Totals and meld points a game can hold, either sign.
inline constexpr std::int32_t ScoreLimit = 1000000;

// Everything the file holds, in file order.
struct TSavedGame {
    int ScreenClass = 0;
    // Records 1 to 9
    TPile Stock;
    TPile OpponentHand;
    TPile DiscardPile;
    TPile DiscardUndo;
    TPile OpponentTable;
    TPile PlayerHand;
    TPile PlayerTable;
    TPile HandUndo;
    TPile TableUndo;
    // Records 10 to 12
    TMeldSummary PlayerMelds;
    TMeldSummary OpponentMelds;
    TMeldSummary MeldsUndo;
    // Record 13
    bool PileFrozen = false;
    bool HasDrawn = false;
    bool TakingPile = false;
    bool MustMeldTopCard = false;
    bool BlackThreesAllowed = false;
    bool GameInProgress = false;
    bool OpenComputerHand = false;
    std::int32_t PendingColumnBefore = 0;
    std::int32_t PendingNaturalsBefore = 0;
    bool PendingNeedsNaturalPair = false;
    std::uint8_t OpponentHandSpacing = 10;
    std::int32_t OpponentMeldPoints = 0;
    std::int32_t OpponentTotal = 0;
    std::int32_t PlayerTotal = 0;
    std::int32_t FirstMeldRequired = 0;
    std::uint8_t GameState = 0;
    std::uint8_t OpponentState = 0;
    // Written after record 13 only during a pending take whose snapshot does not
    // end with the card taken from the pile (squaring a canasta moves another
    // natural of its rank last): that card's index in TableUndo. -1: the last card.
    std::int32_t TakenCardIndex = -1;
};

// The index in TableUndo of the card a pending take took from the pile.
int TakenCardIndex(const TSavedGame& saved);

enum class TSavedGameError {
    None,
    NotSavedGame,  // the first 16 bytes are not the tag
    Version,       // a version other than 415
    Unreadable,    // truncated, not a number, out of range, or not a possible game
    PartnerRefused,  // during a network game: the partner's copy would refuse it as a whole game
};

// The values of a game that the file stores.
TSavedGame CaptureSavedGame(const TGameState& game);
// The file's bytes; every pile record draws a new key from rng.
std::string WriteSavedGame(const TSavedGame& saved, TRandom& rng);
std::string WriteSavedGame(const TGameState& game, TRandom& rng);
// The file's bytes only when the reader would load them again into a window of
// the game's class and width; false with the reader's reason otherwise.
bool WriteLoadableGame(const TGameState& game, TRandom& rng, std::string& bytes, std::string* why = nullptr);

// Reads and checks a whole file. currentClientWidth is the client width of the
// running window (it gives the frame width that the file's layout is computed
// with). On success the card positions of the table piles lie exactly on their
// columns. On failure `out` holds nothing usable and why names the fault.
TSavedGameError ReadSavedGame(std::string_view bytes, int currentScreenClass, int currentClientWidth,
                              TSavedGame& out, std::string* why = nullptr);

// The column stride of the layout in which a file of the given class recorded its positions.
int SavedGameColumnStride(int fileScreenClass, int currentScreenClass, int currentClientWidth);

// The game the values hold, in the file's layout (its column stride), as the judge sees it.
TGameState SavedGameState(const TSavedGame& saved, int columnStride);

// Whether the values can be a game that goes on: the file's own ranges, the
// positions of the hand cards and the undo copies, and the game judge
// (engine/game_judge.h) of a saved game or, mirrored, of a whole game received.
// Problems are appended to `problems`.
bool CheckSavedGame(const TSavedGame& saved, int columnStride, std::vector<std::string>* problems = nullptr,
                    TJudgedGame judged = TJudgedGame::SavedFile);

struct TLoadedGame {
    std::string TransferText;  // the "LOADGAME" payload for the partner
};

// Reads the bytes and, only when the whole file was read and checked, replaces
// the game: piles, summaries, record 13, the layout of the current class, the
// values derived from them, an empty undo stack and the hand drawn closed. It
// plays no computer turn and sends nothing. During a network game the partner's
// copy must take the game as a whole-game transfer first (the link is asked).
// A refused file changes nothing.
TSavedGameError LoadSavedGame(TVelEngine& engine, std::string_view bytes, TLoadedGame* loaded = nullptr,
                              std::string* why = nullptr);

// The "LOADGAME" payload of a game as read (wild cards' columns in the file's
// layout) with the state words of the loaded game.
std::string LoadGameTransferText(const TSavedGame& saved, int fileColumnStride, std::uint8_t opponentStateLoaded,
                                 std::int32_t meldPointsLoaded);

// A file name from a player or match name: no folder separator, no character
// that a file name may not hold elsewhere, no control character; never empty,
// never hidden; at most 250 characters before ".vel".
std::string MakeSaveFileName(const std::string& name);

// Qt-free rules of the main window: colours, the card slide, the key table,
// the window placement and the start-up choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout/layout.h"

// ---- Colours. A colour is stored as $00BBGGRR (red in the low byte).
using TColorRef = std::uint32_t;
constexpr TColorRef clGreen = 0x008000;

void RGBToHSL(TColorRef color, double& h, double& s, double& l);
TColorRef HSLToRGB(double h, double s, double l);
// Black on a light table, white on a dark one (lightness exactly 0.5 gives white).
TColorRef TextColorFor(TColorRef tableColor);

// ---- The card slide.
// Round(100 / (speed + 1)), halves to even: speed 0..10 gives 100 .. 9 steps.
int AnimationSteps(int cardSpeed);
struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};
// The positions the sliding image takes: the start, then steps - 1 further
// rounded positions; the last one lies one step short of the target.
std::vector<TPoint> AnimationPath(int fromX, int fromY, int toX, int toY, int steps);

// ---- Long columns of the hand.
// A column of Count cards placed Step apart from Top on. When its last card
// would pass Bottom (the table's bottom edge), the cards are shown closer
// together so the whole column shows; they never spread wider than Step.
// The opponent's hand is such a row, left to right.
struct TCardColumn {
    int Top = 0;
    int Count = 0;
    int Step = 0;
    int CardHeight = 0;
    int Bottom = 0;
    bool ClosedUp() const { return Count > 1 && Top + (Count - 1) * Step + CardHeight > Bottom; }
};
// The shown top of the column's card k (0 the first).
int ShownCardTop(const TCardColumn& column, int k);
// A shown point's y as the cards are placed: the visible strip of card k maps
// into card k's own strip, the last card's face onto its face.
int PlacedColumnY(const TCardColumn& column, int shownY);

// ---- Keyboard play.
enum class TTableKey { Other, Rank, F6, F7, F8, F9, F10, F11, Escape, B };
// The column number of a rank key: W 1, 2..9, 0 gives 10, J 11, Q 12, K 13, A 14; 0 for no rank key.
int RankKeyColumn(char key);

enum class TKeyButton { Left, Right };
struct TKeyAction {
    enum TKind {
        None,              // nothing happens
        Click,             // the mouse-up handler at (X, Y)
        SetState,          // game state := State (KeyboardAction := Action when Action >= 0)
        ToggleOpponentHand,
        ForwardToChat,
    };
    TKind Kind = None;
    TKeyButton Button = TKeyButton::Left;
    int X = 0;
    int Y = 0;
    std::uint8_t State = 0;
    int Action = -1;
    bool RestoreSelection = false;  // a rank key in a selection state
    bool Consumed = false;          // the key goes no further (F8, F9, F10)
};
struct TKeyContext {
    std::uint8_t GameState = 0;
    std::uint8_t KeyboardAction = 0;
    bool Ctrl = false;
    bool Alt = false;
    bool NetworkGameActive = false;
    bool MustDraw = false;  // the player is to move and has not drawn yet
};
// What one key does on the table. Rank keys act only in the selection states 5..7;
// a key code of 32 or below (KeyCode) never reaches the chat.
TKeyAction KeyTableAction(TTableKey key, char rankKey, int keyCode, const TKeyContext& c, const TLayout& l);

// ---- Start-up.
// The window manager's frame around the window's inside, in pixels.
struct TFrameMargins {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TFrameMargins&) const = default;
};
// The largest class whose window, frame included, fits the screen's available
// area; 0 when none does.
int MaxScreenClassFor(int availableWidth, int availableHeight, const TFrameMargins& frame = {});

// A screen's available area (without panels and docks).
struct TScreenArea {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};
// Where a window of a class goes: its inside size (the class's, cut to the area
// when even the smallest class does not fit), the frame's top-left moved so the
// whole frame lies on the area, and whether it fills the area's width and so
// opens maximised (a maximised window's place is the window manager's).
struct TWindowFit {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Maximised = false;
};
TWindowFit FitWindow(const TScreenArea& area, const TFrameMargins& frame, int screenClass, int left, int top);
// Where a frame of this size asked for at (left, top) lies wholly on the area; one
// larger than the area keeps its top-left corner on it.
TPoint FrameOnArea(const TScreenArea& area, int left, int top, int width, int height);
struct TWindowPlacement {
    int Left = 0;
    int Top = 0;
    int ScreenClass = 0;
};
// "left,top,class name" as stored in "Settings\Resolution".
TWindowPlacement ParseWindowPlacement(const std::string& text, int screenWidth, int screenHeight, int maxScreenClass);
std::string WindowPlacementText(int left, int top, int screenClass);

enum class TStartupKind { Lobby, Setup, SavedGame, Unrecognised, Autosave, NewHand };
struct TStartupChoice {
    TStartupKind Kind = TStartupKind::NewHand;
    std::string FileName;  // the game file to check (SavedGame, Autosave)
};
// Only the first parameter counts, compared with exact case.
TStartupChoice ChooseStartup(const std::vector<std::string>& args, bool autoSave, const std::string& autosaveFile);

// Whole decimal number with an optional sign, nothing else.
bool ParseWholeNumber(const std::string& text, int& value);

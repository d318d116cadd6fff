// The window's Qt-free rules: text colour, card slide, key table, window
// placement, player profiles and the start-up choice.
#include <gtest/gtest.h>

#include <vector>

#include "table/geometry/table_maths.h"

// Pins the black/white threshold through the table's lightness: pure red (lightness exactly 0.5)
// and grey 127 get white text, grey 128 gets black. Black is therefore chosen only when lightness
// is above 0.5. The case comments put red in the low byte, so 0x0000FF is red and 0xC0FFFF is
// light yellow.
TEST(TextColor, BlackOnLightWhiteOnDark)
{
    struct Case {
        TColorRef table;
        TColorRef text;
    } cases[] = {
        {clGreen, 0xFFFFFF},   // the default table
        {0xFFFFFF, 0x000000},  // white
        {0xC0FFFF, 0x000000},  // light yellow
        {0x0000FF, 0xFFFFFF},  // pure red: lightness exactly 0.5
        {0x808080, 0x000000},  // grey 128: lightness just above 0.5
        {0x7F7F7F, 0xFFFFFF},  // grey 127: just below
        {0x000000, 0xFFFFFF},
    };
    // Prints the failing colour in hex so it can be read against the table.
    for (const Case& c : cases)
        EXPECT_EQ(TextColorFor(c.table), c.text) << std::hex << c.table;
}

// Converting to HSL and back must give the exact same colour. The samples include white, with no
// saturation, and near-black. The hue must also lie in [0, 1).
TEST(TextColor, HslRoundTrip)
{
    for (TColorRef c : {0x008000u, 0x123456u, 0xFFFFFFu, 0x0000FFu, 0x80FFFFu, 0x010203u}) {
        double h, s, l;
        RGBToHSL(c, h, s, l);
        EXPECT_GE(h, 0.0);
        EXPECT_LT(h, 1.0);
        EXPECT_EQ(HSLToRGB(h, s, l), c) << std::hex << c;
    }
}

// The step count falls as the speed rises. Speed 5 gives 100/6 ≈ 16.7, expected 17; speed 7 gives
// 100/8 = 12.5, expected 12, so an exact half is not rounded up. Negative speeds count as speed 0.
TEST(CardSlide, StepsByCardSpeed)
{
    // Indexed by speed, from 0 to 10.
    const int expected[11] = {100, 50, 33, 25, 20, 17, 14, 12, 11, 10, 9};
    for (int speed = 0; speed <= 10; ++speed)
        EXPECT_EQ(AnimationSteps(speed), expected[speed]) << speed;
    EXPECT_EQ(AnimationSteps(-3), 100);  // no division by zero
    EXPECT_EQ(AnimationSteps(255), 0);   // 100/256 rounds to 0: no slide
}

// From (3,100) to (103,0) in 4 steps, each step moves (+25, -25). The path holds the start and
// three intermediate points but not the end point.
TEST(CardSlide, PathStopsOneStepShort)
{
    const auto path = AnimationPath(3, 100, 103, 0, 4);
    const std::vector<TPoint> expected = {{3, 100}, {28, 75}, {53, 50}, {78, 25}};
    EXPECT_EQ(path, expected);
    // Zero steps give an empty path rather than a lone start point.
    EXPECT_TRUE(AnimationPath(0, 0, 10, 10, 0).empty());
    // Rounding of fractional steps.
    const auto thirds = AnimationPath(0, 0, 10, 0, 3);
    ASSERT_EQ(thirds.size(), 3u);
    EXPECT_EQ(thirds[1].X, 3);
    EXPECT_EQ(thirds[2].X, 7);
}

// KeyTableAction turns a key, the game state and the keyboard action into a click at table
// coordinates, a state change, a hand toggle or nothing. A rank key clicks its column: W is column
// 0, 7 is 6, 0 (the tens) is 9, K is 12 and A is 13. The column times ColumnStride is added to
// LeftMargin, and the click lands 12 pixels into the hand row, or into the table row for the
// wild-card action.
TEST(KeyTable, StateAndKeyGiveTheClick)
{
    const TLayout l = LayoutFor(1);
    const int s = l.ColumnStride;
    using K = TTableKey;
    using A = TKeyAction;
    // The button and x, y are checked only for Click results, and newState only for SetState.
    struct Case {
        const char* name;
        std::uint8_t state;
        std::uint8_t action;
        K key;
        char rank;
        bool ctrl;
        A::TKind kind;
        TKeyButton button;
        int x, y;
        std::uint8_t newState;
    } cases[] = {
        {"meld 7", 5, 0, K::Rank, '7', false, A::Click, TKeyButton::Left, LeftMargin + 6 * s, l.PlayerHandY + 12, 0},
        {"discard 7", 6, 1, K::Rank, '7', false, A::Click, TKeyButton::Right, LeftMargin + 6 * s,
         l.PlayerHandY + 12, 0},
        {"wild onto K", 7, 2, K::Rank, 'K', false, A::Click, TKeyButton::Left, LeftMargin + 12 * s,
         l.PlayerTableY + 12, 0},
        {"W is the jokers", 5, 0, K::Rank, 'W', false, A::Click, TKeyButton::Left, LeftMargin, l.PlayerHandY + 12, 0},
        {"0 is the tens", 5, 0, K::Rank, '0', false, A::Click, TKeyButton::Left, LeftMargin + 9 * s,
         l.PlayerHandY + 12, 0},
        {"A is the aces", 5, 0, K::Rank, 'A', false, A::Click, TKeyButton::Left, LeftMargin + 13 * s,
         l.PlayerHandY + 12, 0},
        {"rank key outside selection", 1, 0, K::Rank, '7', false, A::None, TKeyButton::Left, 0, 0, 0},
        {"1 is no rank key", 5, 0, K::Other, 0, false, A::None, TKeyButton::Left, 0, 0, 0},
        {"F6 draws", 0, 0, K::F6, 0, false, A::Click, TKeyButton::Left, LeftMargin, l.StockY, 0},
        {"F7 takes the pile", 0, 0, K::F7, 0, false, A::Click, TKeyButton::Left, LeftMargin, l.DiscardY, 0},
        {"F6 in a selection state", 6, 1, K::F6, 0, false, A::Click, TKeyButton::Left, LeftMargin, l.StockY, 0},
        {"F8", 1, 2, K::F8, 0, false, A::SetState, TKeyButton::Left, 0, 0, 5},
        {"F9", 1, 0, K::F9, 0, false, A::SetState, TKeyButton::Left, 0, 0, 7},
        {"F10", 1, 0, K::F10, 0, false, A::SetState, TKeyButton::Left, 0, 0, 6},
        {"Esc", 6, 1, K::Escape, 0, false, A::SetState, TKeyButton::Left, 0, 0, 1},
        {"Ctrl+F11", 1, 0, K::F11, 0, true, A::ToggleOpponentHand, TKeyButton::Left, 0, 0, 0},
        {"F11 alone", 1, 0, K::F11, 0, false, A::None, TKeyButton::Left, 0, 0, 0},
    };
    // Each case starts from a fresh context; the rank goes in both as the character and as the key
    // code.
    for (const Case& c : cases) {
        TKeyContext ctx;
        ctx.GameState = c.state;
        ctx.KeyboardAction = c.action;
        ctx.Ctrl = c.ctrl;
        const A a = KeyTableAction(c.key, c.rank, c.rank, ctx, l);
        EXPECT_EQ(a.Kind, c.kind) << c.name;
        if (c.kind == A::Click) {
            EXPECT_EQ(a.Button, c.button) << c.name;
            EXPECT_EQ(a.X, c.x) << c.name;
            EXPECT_EQ(a.Y, c.y) << c.name;
            // Only rank-key clicks ask for the selection to be restored afterwards.
            EXPECT_EQ(a.RestoreSelection, c.key == K::Rank) << c.name;
        }
        if (c.kind == A::SetState) {
            EXPECT_EQ(a.State, c.newState) << c.name;
        }
    }
    // With a default-constructed context, F10 also reports Action 1 and marks the key as consumed.
    TKeyContext f10;
    const A a = KeyTableAction(K::F10, 0, 0, f10, l);
    EXPECT_EQ(a.Action, 1);
    EXPECT_TRUE(a.Consumed);

    // Before the draw, Esc goes back to the prompt to draw.
    TKeyContext undrawn;
    // Same state as the plain Esc row, but with the draw still pending Esc leads to state 0
    // instead of 1.
    undrawn.GameState = 6;
    undrawn.MustDraw = true;
    EXPECT_EQ(KeyTableAction(K::Escape, 0, 0, undrawn, l).State, 0);
}

// A key goes to chat only in a network game, without Alt, outside a selection state, and when it
// is neither B nor space. A rank key outside a selection state is passed on as ordinary text.
TEST(KeyTable, ChatForwarding)
{
    // Only the kind of action is checked here, so the layout class does not matter.
    const TLayout l = LayoutFor(0);
    struct Case {
        const char* name;
        bool network;
        bool alt;
        std::uint8_t state;
        TTableKey key;
        int code;
        bool forwarded;
    } cases[] = {
        {"letter in a network game", true, false, 1, TTableKey::Other, 'x', true},
        {"rank key outside selection", true, false, 0, TTableKey::Rank, '7', true},
        {"B is never forwarded", true, false, 1, TTableKey::B, 'b', false},
        {"space stays", true, false, 1, TTableKey::Other, ' ', false},
        {"with Alt", true, true, 1, TTableKey::Other, 'x', false},
        {"in a selection state", true, false, 6, TTableKey::Other, 'x', false},
        {"no network game", false, false, 1, TTableKey::Other, 'x', false},
    };
    for (const Case& c : cases) {
        TKeyContext ctx;
        ctx.NetworkGameActive = c.network;
        ctx.Alt = c.alt;
        ctx.GameState = c.state;
        const TKeyAction a = KeyTableAction(c.key, static_cast<char>(c.code), c.code, ctx, l);
        EXPECT_EQ(a.Kind == TKeyAction::ForwardToChat, c.forwarded) << c.name;
    }
}

// The stored text has the form left,top,WxH. A left or top outside the screen is reset to 0 on its
// own (-5 and 2000 both give 0). 800x600 is class 1 and 1024x768 is class 2, and a larger size is
// capped at what the screen allows. An unreadable size gives class 0 but keeps the position; an
// unreadable left or top gives 0,0,0; a missing size gives class 0.
TEST(WindowPlacement, StoredTextAndScreen)
{
    struct Case {
        const char* text;
        int screenW, screenH;
        int left, top, cls;
    } cases[] = {
        {"100,50,1024x768", 1280, 1024, 100, 50, 2},
        {"-5,50,800x600", 1280, 1024, 0, 50, 1},
        {"100,2000,800x600", 1280, 1024, 100, 0, 1},
        {"2000,10,800x600", 1280, 1024, 0, 10, 1},
        {"10,10,1280x1024", 1024, 768, 10, 10, 2},  // larger than the screen allows
        {"10,10,1280x1024", 1280, 800, 10, 10, 2},  // wide enough but not tall enough
        {"10,10,nonsense", 1280, 1024, 10, 10, 0},
        {"garbage", 1280, 1024, 0, 0, 0},
        {"x,10,800x600", 1280, 1024, 0, 0, 0},
        {"10,y,800x600", 1280, 1024, 0, 0, 0},
        {"10,20", 1280, 1024, 10, 20, 0},
    };
    for (const Case& c : cases) {
        // Called without frame margins, so the screen size alone limits the class.
        const int max = MaxScreenClassFor(c.screenW, c.screenH);
        const TWindowPlacement p = ParseWindowPlacement(c.text, c.screenW, c.screenH, max);
        EXPECT_EQ(p.Left, c.left) << c.text;
        EXPECT_EQ(p.Top, c.top) << c.text;
        EXPECT_EQ(p.ScreenClass, c.cls) << c.text << " on " << c.screenW << "x" << c.screenH;
    }
    // Writes the same form back, with class 2 as 1024x768.
    EXPECT_EQ(WindowPlacementText(12, 34, 2), "12,34,1024x768");
}

// Picks the largest class whose client size plus the frame fits the area. With a 1,20,1,5 frame,
// class 3 (1280x1024) needs 1282x1049: at 1048 in height it drops to 2, and 768 plus 25 of frame
// is too tall for a 768-high screen. If even 800x600 does not fit, class 0 is returned.
TEST(WindowPlacement, ClassFromTheAvailableAreaWithTheFrame)
{
    const TFrameMargins none{};
    // Margins in the order Left, Top, Right, Bottom.
    const TFrameMargins openbox{1, 20, 1, 5};  // title bar on top, handle below
    struct Case {
        int w, h;
        TFrameMargins frame;
        int cls;
    } cases[] = {
        {1920, 1080, none, 3},    {1920, 1080, openbox, 3},
        {1280, 1024, none, 3},    {1280, 1024, openbox, 2},   // the frame no longer fits beside 1280
        {1282, 1049, openbox, 3}, {1282, 1048, openbox, 2},  // one pixel short in height
        {1366, 768, none, 2},     {1366, 768, openbox, 1},    // 768 + title bar is too tall
        {1366, 740, none, 1},     // a panel takes the bottom of the screen
        {1024, 768, openbox, 1},  {800, 600, none, 1},
        {800, 600, openbox, 0},   {640, 480, openbox, 0},     // nothing fits: the smallest class
        {100, 100, none, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaxScreenClassFor(c.w, c.h, c.frame), c.cls)
            << c.w << "x" << c.h << " frame " << c.frame.Left << "," << c.frame.Top;
}

// A window that fits stays where it was asked to be. Class 2 asked at 900,900 on 1280x1024 is
// pushed to left 1280-1-1024-1 = 254 and top 1024-20-768-5 = 231. An area offset by a panel moves
// 0,0 to 60,30. Class 0 on 640x480 is cut to 638x455 and maximised. A frame exactly as wide as the
// area is placed at 0 and maximised.
TEST(WindowPlacement, WholeFrameOnTheArea)
{
    const TFrameMargins frame{1, 20, 1, 5};
    struct Case {
        const char* name;
        TScreenArea area;
        int cls, left, top;
        TWindowFit fit;
    } cases[] = {
        {"room to spare", {0, 0, 1280, 1024}, 1, 100, 50, {100, 50, 800, 600, false}},
        {"pushed back from the right and bottom", {0, 0, 1280, 1024}, 2, 900, 900, {254, 231, 1024, 768, false}},
        {"pushed off a panel on the left and top", {60, 30, 1220, 994}, 1, 0, 0, {60, 30, 800, 600, false}},
        {"the smallest class cut to the screen", {0, 0, 640, 480}, 0, 0, 0, {0, 0, 638, 455, true}},
        {"exactly as wide as the area", {0, 0, 802, 700}, 1, 40, 40, {0, 40, 800, 600, true}},
        {"no frame, as wide as the screen", {0, 0, 1024, 768}, 2, 0, 40, {0, 0, 1024, 768, true}},
    };
    for (const Case& c : cases) {
        // Only the case whose name starts with "no frame" runs with zero margins.
        const TFrameMargins f = std::string(c.name).starts_with("no frame") ? TFrameMargins{} : frame;
        const TWindowFit fit = FitWindow(c.area, f, c.cls, c.left, c.top);
        EXPECT_EQ(fit.Left, c.fit.Left) << c.name;
        EXPECT_EQ(fit.Top, c.fit.Top) << c.name;
        EXPECT_EQ(fit.Width, c.fit.Width) << c.name;
        EXPECT_EQ(fit.Height, c.fit.Height) << c.name;
        EXPECT_EQ(fit.Maximised, c.fit.Maximised) << c.name;
        // The frame lies on the area.
        EXPECT_GE(fit.Left, c.area.Left) << c.name;
        EXPECT_GE(fit.Top, c.area.Top) << c.name;
        // The frame's right edge is left plus the left margin, the client width and the right
        // margin; it must not pass the area's right edge.
        EXPECT_LE(fit.Left + f.Left + fit.Width + f.Right, c.area.Left + c.area.Width) << c.name;
        EXPECT_LE(fit.Top + f.Top + fit.Height + f.Bottom, c.area.Top + c.area.Height) << c.name;
    }
}

// Only the first argument counts. With none, the autosave file is used when autosave is on,
// otherwise a new hand starts. "/ip:" anywhere in the argument means the lobby, "/setup" means
// setup, and a path like game.vel is a saved game. The cases show the matching is case-sensitive,
// so /SETUP, /IP: and GAME.VEL are unrecognised.
TEST(Startup, FirstParameterDecides)
{
    // The autosave path is handed in and returned as the file name for the Autosave start.
    const std::string autosave = "/data/autosave.vel";
    struct Case {
        std::vector<std::string> args;
        bool autoSave;
        TStartupKind kind;
        std::string file;
    } cases[] = {
        {{}, true, TStartupKind::Autosave, autosave},
        {{}, false, TStartupKind::NewHand, ""},
        {{"/home/a/game.vel"}, true, TStartupKind::SavedGame, "/home/a/game.vel"},
        {{"/ip:lobby.example"}, true, TStartupKind::Lobby, ""},
        {{"x/ip:y.vel"}, true, TStartupKind::Lobby, ""},  // the lobby switch wins
        {{"/setup"}, true, TStartupKind::Setup, ""},
        {{"/SETUP"}, true, TStartupKind::Unrecognised, ""},
        {{"/IP:host"}, true, TStartupKind::Unrecognised, ""},
        {{"GAME.VEL"}, true, TStartupKind::Unrecognised, ""},
        {{"whatever"}, true, TStartupKind::Unrecognised, ""},
        {{"whatever", "game.vel"}, true, TStartupKind::Unrecognised, ""},  // only the first counts
    };
    for (const Case& c : cases) {
        const TStartupChoice choice = ChooseStartup(c.args, c.autoSave, autosave);
        EXPECT_EQ(choice.Kind, c.kind) << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(choice.FileName, c.file);
    }
    // A long path is kept whole.
    const std::string longPath = "/" + std::string(300, 'a') + ".vel";
    // A 300-character name comes back unshortened.
    EXPECT_EQ(ChooseStartup({longPath}, true, autosave).FileName, longPath);
}

// A hand column that would pass the table's bottom closes up so its last card
// ends there; a click on a shown card's strip reaches that card.
TEST(LongColumns, ShownAndPlacedPositions)
{
    // The column is given as Top, Count, Step, CardHeight, Bottom. With Bottom 200, the first card
    // stays at 100 and the last ends at the bottom (135+65); the tops in between are spread over
    // (135-100)/3 ≈ 11.7, giving 111 and 123. If even one card does not fit, every card lies at
    // Top.
    struct Case {
        const char* name;
        TCardColumn column;
        std::vector<int> shownTops;
    } cases[] = {
        {"fits: placed as is", {100, 4, 12, 65, 400}, {100, 112, 124, 136}},
        {"ends exactly at the bottom", {100, 4, 12, 65, 201}, {100, 112, 124, 136}},
        {"one pixel too long", {100, 4, 12, 65, 200}, {100, 111, 123, 135}},
        {"77-card take: 20 in one column", {323, 20, 12, 65, 440}, {323, 325, 328, 331, 333, 336, 339, 342, 344, 347,
                                                                   350, 353, 355, 358, 361, 364, 366, 369, 372, 375}},
        {"no room at all: the cards lie on each other", {323, 3, 12, 65, 380}, {323, 323, 323}},
        {"a single card is never moved", {400, 1, 12, 65, 300}, {400}},
    };
    for (const Case& c : cases) {
        const TCardColumn& col = c.column;
        std::vector<int> tops;
        for (int k = 0; k < col.Count; ++k)
            tops.push_back(ShownCardTop(col, k));
        EXPECT_EQ(tops, c.shownTops) << c.name;
        // The last card must end by Bottom only when there are at least two cards and the first
        // one fits.
        if (col.Count > 1 && col.Top + col.CardHeight <= col.Bottom) {
            EXPECT_LE(tops.back() + col.CardHeight, col.Bottom) << c.name;
        }
        // Every pixel of the shown column maps into the strip (or the last
        // card's face) of the card drawn on top there.
        for (int y = col.Top; y < tops.back() + col.CardHeight; ++y) {
            // Finds the card drawn on top at y: the highest index whose shown top is not below y.
            int k = col.Count - 1;
            while (k > 0 && tops[static_cast<std::size_t>(k)] > y)
                --k;
            // PlacedColumnY maps a shown y back to the uncompressed layout. The result must fall
            // within card k's own strip (Top + k*Step, one Step high), or within the whole face of
            // the last card.
            const int placed = PlacedColumnY(col, y);
            const int placedTop = col.Top + k * col.Step;
            const int height = k == col.Count - 1 ? col.CardHeight : col.Step;
            EXPECT_GE(placed, placedTop) << c.name << " y " << y;
            EXPECT_LT(placed, placedTop + height) << c.name << " y " << y;
        }
        EXPECT_EQ(PlacedColumnY(col, col.Top - 5), col.Top - 5) << c.name;  // above the column
    }
}

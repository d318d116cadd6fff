/*
 * Rules of the main window kept free of Qt: colours stored as $00BBGGRR go through HSL to choose
 * the text colour for a table, card slides get their step count and positions, points on a
 * closed-up hand column are mapped to the cards' real places, table keys become actions, and the
 * window's class and place come from the screen area and stored text. The start-up choice is read
 * from the first argument. The functions keep no state; besides their arguments they read only the
 * size and name tables and the layout constants from layout.h.
 */
#include "table/geometry/table_maths.h"

#include <algorithm>
#include <cmath>
#include <limits>

// ---- Colours

namespace {
double Max(double a, double b)
{
    return a > b ? a : b;
}
double Min(double a, double b)
{
    return a < b ? a : b;
}

double HueToRGB(double p, double q, double h)
{
    if (h < 0)
        h += 1;
    else if (h >= 1)
        h -= 1;
    if (6 * h < 1)
        return p + (q - p) * 6 * h;
    if (2 * h < 1)
        return q;
    if (3 * h < 2)
        return p + (q - p) * (2.0 / 3.0 - h) * 6;
    return p;
}

// Rounds half away from zero and clamps, so an overshoot cannot spill into a neighbouring byte of
// the colour.
int Channel(double v)
{
    return std::clamp(static_cast<int>(std::lround(255 * v)), 0, 255);
}
} // namespace

// Red is read from the low byte. Pure red 0x0000FF gives l 0.5, s 1, h 0; a grey returns hue and
// saturation 0 before d could be zero.
void RGBToHSL(TColorRef color, double& h, double& s, double& l)
{
    const double r = (color & 0xFF) / 255.0;
    const double g = ((color >> 8) & 0xFF) / 255.0;
    const double b = ((color >> 16) & 0xFF) / 255.0;
    const double mx = Max(r, Max(g, b));
    const double mn = Min(r, Min(g, b));
    l = (mx + mn) / 2;
    if (mx == mn) {
        h = 0;
        s = 0;
        return;
    }
    const double d = mx - mn;
    s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    // The hue was counted in sixths of the circle; dividing by 6 and wrapping negatives brings it
    // into 0..1.
    h /= 6;
    if (h < 0)
        h += 1;
}

TColorRef HSLToRGB(double h, double s, double l)
{
    int r, g, b;
    if (s == 0) {
        r = g = b = Channel(l);
    } else {
        // q and p are the top and bottom of the channel range; l 0.5 with s 1 gives q 1 and p 0.
        const double q = l <= 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        r = Channel(HueToRGB(p, q, h + 1.0 / 3.0));
        g = Channel(HueToRGB(p, q, h));
        b = Channel(HueToRGB(p, q, h - 1.0 / 3.0));
    }
    return static_cast<TColorRef>(r | (g << 8) | (b << 16));
}

TColorRef TextColorFor(TColorRef tableColor)
{
    double h, s, l;
    RGBToHSL(tableColor & 0xFFFFFF, h, s, l);
    // Lightness 0 or 1 makes every channel equal, so the result is black or white; a table at
    // lightness 0.25 gets white 0xFFFFFF.
    return HSLToRGB(h, s, l > 0.5 ? 0 : 1);
}

// ---- The card slide

int AnimationSteps(int cardSpeed)
{
    // Speeds below 0 would divide by zero or go negative; they slide like speed 0.
    const double exact = 100.0 / (std::max(cardSpeed, 0) + 1);
    // Round half to even by hand: speed 7 gives 12.5, whose lower whole part 12 is even, so 12
    // steps; speed 5 gives 16.67, so 17.
    const double down = std::floor(exact);
    const double frac = exact - down;
    long steps = static_cast<long>(down);
    if (frac > 0.5 || (frac == 0.5 && steps % 2 != 0))
        ++steps;
    return static_cast<int>(steps);
}

std::vector<TPoint> AnimationPath(int fromX, int fromY, int toX, int toY, int steps)
{
    std::vector<TPoint> path;
    // No steps gives an empty path and avoids a division by zero.
    if (steps <= 0)
        return path;
    // Positions are kept as doubles and rounded one by one, so errors do not add up: 0 to 10 in 4
    // steps gives 0, 3, 5, 8.
    const double dx = static_cast<double>(toX - fromX) / steps;
    const double dy = static_cast<double>(toY - fromY) / steps;
    double x = fromX;
    double y = fromY;
    for (int i = 0; i < steps; ++i) {
        path.push_back({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
        x += dx;
        y += dy;
    }
    return path;
}

// ---- Long columns of the hand

int ShownCardTop(const TCardColumn& column, int k)
{
    if (!column.ClosedUp())
        return column.Top + k * column.Step;
    // ClosedUp implies Count > 1, so the division is safe. Top 0, Bottom 300, CardHeight 100,
    // Count 5 and Step 80 give room 200 and card 2 at 100; the long long product cannot overflow.
    const int room = std::max(column.Bottom - column.CardHeight - column.Top, 0);
    return column.Top + static_cast<int>(static_cast<long long>(k) * room / (column.Count - 1));
}

int PlacedColumnY(const TCardColumn& column, int shownY)
{
    if (!column.ClosedUp() || shownY < column.Top)
        return shownY;
    // The card whose strip holds the point: the last one whose top lies at or above it.
    int k = column.Count - 1;
    // Walks back from the last card to the first whose shown top is at or above the point.
    while (k > 0 && ShownCardTop(column, k) > shownY)
        --k;
    const int offset = shownY - ShownCardTop(column, k);
    const int placedTop = column.Top + k * column.Step;
    // Earlier cards clamp the offset to Step - 1 so it stays in their own strip. In the column
    // above, y 130 gives k 2, offset 30 and the result 190.
    return k == column.Count - 1 ? placedTop + offset : placedTop + std::min(offset, column.Step - 1);
}

// ---- Keyboard play

int RankKeyColumn(char key)
{
    // The digits 2..9 stand for themselves, '0' means ten and A counts above the king.
    if (key >= '2' && key <= '9')
        return key - '0';
    switch (key) {
    case 'W':
    case 'w':
        return 1;
    case '0':
        return 10;
    case 'J':
    case 'j':
        return 11;
    case 'Q':
    case 'q':
        return 12;
    case 'K':
    case 'k':
        return 13;
    case 'A':
    case 'a':
        return 14;
    default:
        return 0;
    }
}

TKeyAction KeyTableAction(TTableKey key, char rankKey, int keyCode, const TKeyContext& c, const TLayout& l)
{
    TKeyAction a;
    const bool selecting = c.GameState >= 5 && c.GameState <= 7;  // the keyboard selection phases

    if (selecting && key == TTableKey::Rank) {
        const int v = RankKeyColumn(rankKey);
        // The rank's column x is LeftMargin + (v - 1) strides, so J lands ten strides in. Action 1
        // clicks with the right button and action 2 aims at the player's table row instead of the
        // hand.
        if (v > 0 && c.KeyboardAction <= 2) {
            a.Kind = TKeyAction::Click;
            a.RestoreSelection = true;
            a.X = LeftMargin + (v - 1) * l.ColumnStride;
            a.Button = c.KeyboardAction == 1 ? TKeyButton::Right : TKeyButton::Left;
            a.Y = c.KeyboardAction == 2 ? l.PlayerTableY + 12 : l.PlayerHandY + 12;
            return a;
        }
    }

    // A rank key that made no click falls through to this switch.
    switch (key) {
    case TTableKey::F6:
        a.Kind = TKeyAction::Click;
        a.X = LeftMargin;
        a.Y = l.StockY;
        break;
    case TTableKey::F7:
        a.Kind = TKeyAction::Click;
        a.X = LeftMargin;
        a.Y = l.DiscardY;
        break;
    case TTableKey::F8:
        // Fields in order: Kind, Button, X, Y, State, Action, RestoreSelection, Consumed. F8 sets
        // state 5 with action 0, F9 state 7 with action 2, and F10 state 6 with action 1.
        a = {TKeyAction::SetState, TKeyButton::Left, 0, 0, 5, 0, false, true};
        break;
    case TTableKey::F9:
        a = {TKeyAction::SetState, TKeyButton::Left, 0, 0, 7, 2, false, true};
        break;
    case TTableKey::F10:
        a = {TKeyAction::SetState, TKeyButton::Left, 0, 0, 6, 1, false, true};
        break;
    case TTableKey::F11:
        if (c.Ctrl)
            a.Kind = TKeyAction::ToggleOpponentHand;
        break;
    case TTableKey::Escape:
        // Back to the ordinary prompt: the one to draw while the player has not
        // drawn (with the stock gone it also enables End Hand), else state 1.
        a.Kind = TKeyAction::SetState;
        a.State = c.MustDraw ? 0 : 1;
        break;
    case TTableKey::B:
        break;
    case TTableKey::Rank:
    case TTableKey::Other:
        // Typing reaches the chat only in a network game, without Alt and outside the selection
        // states.
        if (c.NetworkGameActive && !c.Alt && !selecting && keyCode > 32)
            a.Kind = TKeyAction::ForwardToChat;
        break;
    }
    return a;
}

// ---- Start-up

int MaxScreenClassFor(int availableWidth, int availableHeight, const TFrameMargins& frame)
{
    const int width = availableWidth - frame.Left - frame.Right;
    const int height = availableHeight - frame.Top - frame.Bottom;
    // The search goes from the largest class down; class 0 is returned even when it does not fit
    // either.
    for (int k = ScreenClassCount - 1; k > 0; --k)
        if (width >= WindowSizes[k].Width && height >= WindowSizes[k].Height)
            return k;
    return 0;
}

TWindowFit FitWindow(const TScreenArea& area, const TFrameMargins& frame, int screenClass, int left, int top)
{
    // Below this the menu and status bar no longer work; such a screen gets a cut window.
    constexpr int SmallestInside = 200;
    const TSize size = WindowSizes[ValidScreenClass(screenClass) ? screenClass : 0];
    const int frameWidth = frame.Left + frame.Right;
    const int frameHeight = frame.Top + frame.Bottom;
    TWindowFit fit;
    // The class's inside is cut to the area less the frame, but never below SmallestInside, so a
    // tiny area gets a window larger than itself.
    fit.Width = std::max(std::min(size.Width, area.Width - frameWidth), SmallestInside);
    fit.Height = std::max(std::min(size.Height, area.Height - frameHeight), SmallestInside);
    // Measured with the class's full width, not the cut one.
    fit.Maximised = size.Width + frameWidth >= area.Width;
    const TPoint at = FrameOnArea(area, left, top, fit.Width + frameWidth, fit.Height + frameHeight);
    fit.Left = at.X;
    fit.Top = at.Y;
    return fit;
}

TPoint FrameOnArea(const TScreenArea& area, int left, int top, int width, int height)
{
    // When room is negative, max keeps the corner at low. An area 1000 wide with a 400 wide frame
    // asked for at 800 gives 600.
    auto inside = [](int at, int low, int room) { return std::max(low, std::min(at, low + room)); };
    return {inside(left, area.Left, area.Width - width), inside(top, area.Top, area.Height - height)};
}

bool ParseWholeNumber(const std::string& text, int& value)
{
    std::size_t i = 0;
    bool negative = false;
    // At most one sign; a lone sign or empty text fails.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        // Checked after each digit, so v stays far from overflowing long long.
        if (v > std::numeric_limits<int>::max())
            return false;
    }
    value = static_cast<int>(negative ? -v : v);
    return true;
}

TWindowPlacement ParseWindowPlacement(const std::string& text, int screenWidth, int screenHeight, int maxScreenClass)
{
    TWindowPlacement p;
    const auto first = text.find(',');
    bool numbers = false;
    if (first != std::string::npos) {
        const std::string rest = text.substr(first + 1);
        const auto second = rest.find(',');
        const std::string topText = rest.substr(0, second);
        // Without a second comma the class name is empty, which leaves class 0.
        const std::string className = second == std::string::npos ? std::string() : rest.substr(second + 1);
        int left = 0, top = 0;
        numbers = ParseWholeNumber(text.substr(0, first), left) && ParseWholeNumber(topText, top);
        if (numbers) {
            // Each coordinate outside the screen falls back to 0 on its own.
            p.Left = left < 0 || left > screenWidth ? 0 : left;
            p.Top = top < 0 || top > screenHeight ? 0 : top;
            for (int k = 0; k < ScreenClassCount; ++k)
                if (className == ScreenClassNames[k])
                    p.ScreenClass = k;
        }
    }
    // A bad number resets left, top and class together.
    if (!numbers)
        p = {};
    // A negative maximum still gives class 0.
    if (p.ScreenClass > maxScreenClass)
        p.ScreenClass = std::max(maxScreenClass, 0);
    return p;
}

std::string WindowPlacementText(int left, int top, int screenClass)
{
    return std::to_string(left) + "," + std::to_string(top) + "," +
           ScreenClassNames[ValidScreenClass(screenClass) ? screenClass : 0];
}

TStartupChoice ChooseStartup(const std::vector<std::string>& args, bool autoSave, const std::string& autosaveFile)
{
    TStartupChoice c;
    if (args.empty()) {
        if (autoSave) {
            c.Kind = TStartupKind::Autosave;
            c.FileName = autosaveFile;
        } else {
            c.Kind = TStartupKind::NewHand;
        }
        return c;
    }
    const std::string& first = args.front();
    // The checks are substring searches apart from the exact "/setup", and their order decides: an
    // argument holding both "/ip:" and ".vel" opens the lobby.
    if (first.find("/ip:") != std::string::npos) {
        c.Kind = TStartupKind::Lobby;
    } else if (first == "/setup") {
        c.Kind = TStartupKind::Setup;
    } else if (first.find(".vel") != std::string::npos) {
        c.Kind = TStartupKind::SavedGame;
        c.FileName = first;  // the whole path: a cut one would name another file
    } else {
        c.Kind = TStartupKind::Unrecognised;
    }
    return c;
}

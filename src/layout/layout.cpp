/*
 * Maps a screen class to card sizes and computes the table's pixel layout from the class, the
 * window height and the client width. LayoutFor fills in the class's nominal window size, and
 * OldLayoutOf keeps the values the table cards were placed with.
 */
#include "layout/layout.h"

const char* const ScreenClassNames[ScreenClassCount] = {"640x480", "800x600", "1024x768", "1280x1024"};
const TSize WindowSizes[ScreenClassCount] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
const TSize CardSizes[ScreenClassCount] = {{42, 65}, {53, 81}, {67, 104}, {67, 104}};
const char* const ResourceSuffixes[ScreenClassCount] = {"640", "800", "1024", "1024"};

bool ValidScreenClass(int screenClass)
{
    return screenClass >= 0 && screenClass < ScreenClassCount;
}

void ComputeLayout(TLayout& l, TScreenClass screenClass, int windowHeight, int clientWidth)
{
    // A class outside 0..3 is treated as class 0 rather than indexing past the tables.
    if (!ValidScreenClass(screenClass))
        screenClass = 0;
    // The small card size is always that of class 0, whatever the class.
    l.SmallCardWidth = CardSizes[0].Width;
    l.SmallCardHeight = CardSizes[0].Height;
    l.CardWidth = CardSizes[screenClass].Width;
    l.CardHeight = CardSizes[screenClass].Height;
    l.WindowHeight = windowHeight;
    // Fourteen columns share the client width, and the spare pixels are divided evenly. For
    // example, class 1 at 800 wide gives (800 - 742) / 14 = 4, so the stride is 53 + 4 = 57.
    l.ColumnStride = (clientWidth - l.CardWidth * 14) / 14 + l.CardWidth;
    l.TableMiddleY = windowHeight / 2 - 38;
    l.StockY = l.TableMiddleY - l.CardHeight - 2;
    l.DiscardY = l.TableMiddleY + 2;
    l.PlayerTableY = l.TableMiddleY - 6;
    l.ComputerTableY = l.TableMiddleY - l.CardHeight + 9;
    l.PlayerHandY = l.PlayerTableY + 60 + l.CardHeight + 2;
}

TLayout LayoutFor(TScreenClass screenClass)
{
    if (!ValidScreenClass(screenClass))
        screenClass = 0;
    TLayout l;
    l.WindowWidth = WindowSizes[screenClass].Width;
    // Passing the window width as the client width gives the class's nominal layout.
    ComputeLayout(l, screenClass, WindowSizes[screenClass].Height, WindowSizes[screenClass].Width);
    return l;
}

TOldLayout OldLayoutOf(TScreenClass screenClass, const TLayout& layout)
{
    return {screenClass, layout.ColumnStride, layout.PlayerHandY, layout.ComputerTableY, layout.PlayerTableY};
}

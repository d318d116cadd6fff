// Screen classes and the table layout values derived from them. No Qt here.
#pragma once

#include <cstdint>

using TScreenClass = int;  // 0..3
constexpr int ScreenClassCount = 4;
constexpr int LeftMargin = 3;

struct TSize {
    int Width = 0;
    int Height = 0;
};

extern const char* const ScreenClassNames[ScreenClassCount];
extern const TSize WindowSizes[ScreenClassCount];
extern const TSize CardSizes[ScreenClassCount];
extern const char* const ResourceSuffixes[ScreenClassCount];

struct TLayout {
    int CardWidth = 0;
    int CardHeight = 0;
    int SmallCardWidth = 0;
    int SmallCardHeight = 0;
    int WindowWidth = 0;
    int WindowHeight = 0;
    int ColumnStride = 0;
    int TableMiddleY = 0;
    int StockY = 0;
    int DiscardY = 0;
    int PlayerTableY = 0;
    int ComputerTableY = 0;
    int PlayerHandY = 0;
};

// The values the cards on the table were last placed with.
struct TOldLayout {
    int OldScreenClass = 0;
    int OldColumnStride = 0;
    int OldPlayerHandY = 0;
    int OldComputerTableY = 0;
    int OldPlayerTableY = 0;
};

bool ValidScreenClass(int screenClass);
// Sets every layout value from the class, the window height and the client width.
void ComputeLayout(TLayout& layout, TScreenClass screenClass, int windowHeight, int clientWidth);
// The layout of a class whose client width equals its window width.
TLayout LayoutFor(TScreenClass screenClass);
TOldLayout OldLayoutOf(TScreenClass screenClass, const TLayout& layout);

// ---- Hit-test maths of the table.
// The left edge of a meld column (0..13): the threes' column 2, the wild cards' 1.
inline int ColumnLeft(const TLayout& layout, int column)
{
    return LeftMargin + column * layout.ColumnStride;
}
// The column whose stride holds x; not range-checked (the caller decides what lies outside).
inline int ColumnAt(const TLayout& layout, int x)
{
    const int stride = layout.ColumnStride > 0 ? layout.ColumnStride : 1;
    return (x - LeftMargin) / stride;
}
// The width of a row of the table from x to the window's right edge: what a
// hand row repaints when the card at x leaves it and the cards right of it close up.
inline int RowWidthFrom(const TLayout& layout, int x)
{
    return layout.WindowWidth > x ? layout.WindowWidth - x : 0;
}
// A box holds the points on its right and bottom edges too.
inline bool InsideBox(int x, int y, int left, int top, int width, int height)
{
    return x >= left && x <= left + width && y >= top && y <= top + height;
}

// The splash window's panel: bevel, title and card. The build draws it once into
// the program's data (splash.panel, splash@2x.panel: raw pixels, read in a moment)
// so that a start only reads it; a screen of another pixel ratio or a style of
// another background draws it.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

constexpr int SplashWidth = 229;
constexpr int SplashHeight = 141;

// Only QImage and fonts: any thread may draw it.
QImage DrawSplashPanel(QSize size, qreal dpr, QColor background);

// The file's name in the data folder for a pixel ratio; empty when none is made for it.
QString SplashPanelFile(qreal dpr);

// The drawn panel as the build stores it, with its background.
bool SaveSplashPanel(const QImage& panel, QColor background, const QString& file);

// The stored panel when it is the one DrawSplashPanel would draw for these: the same
// size, pixel ratio and background, in this machine's byte order; a null image
// otherwise (missing, cut short, of another kind or for other settings).
QImage ReadSplashPanel(const QString& file, QSize size, qreal dpr, QColor background);

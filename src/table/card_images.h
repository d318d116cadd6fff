// The card pictures: our own artwork, drawn with QPainter at the device pixel
// ratio. Index = card Id - 1 for the faces (0..51), 52 the joker, 53 and 54 the
// backs of deck 0 and deck 1. Corners outside the rounding are transparent.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QVector>

#include <cstdint>

constexpr int CardImageCount = 55;
constexpr int PatternCount = 10;
// Number cards narrower than this show a large centre index instead of pips.
constexpr int SmallFaceWidth = 60;
extern const char* const PatternNames[PatternCount];

struct TCardbackSetting {
    std::uint8_t Type = 0;      // 0 plain colour, 1 built-in picture, 2 picture file
    std::uint32_t Color = 128;  // $00BBGGRR
    QString Filename;
    std::uint8_t Pattern = 0;   // 0..9
};

QColor ColorFromRef(std::uint32_t ref);
std::uint32_t RefFromColor(const QColor& color);

QPixmap DrawCardFace(int id, int width, int height, qreal dpr);
// The same as an image, which any thread may draw.
QImage DrawCardFaceImage(int id, int width, int height, qreal dpr);
QPixmap DrawPlainCardBack(std::uint32_t color, int width, int height, qreal dpr);
QPixmap DrawPatternBack(int pattern, int width, int height, qreal dpr);
// A picture file stretched over the card; the plain back when it cannot be read.
QPixmap DrawFileBack(const TCardbackSetting& back, int width, int height, qreal dpr);
QPixmap DrawCardBack(const TCardbackSetting& back, int width, int height, qreal dpr);

// The 55 images for a screen class.
QVector<QPixmap> BuildCardImages(int screenClass, const TCardbackSetting backs[2], qreal dpr);

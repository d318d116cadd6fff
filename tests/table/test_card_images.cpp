// The card pictures: sizes, transparency, the index strips that the table
// leaves visible, and the backs.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include "table/card_images.h"
#include "layout/layout.h"

namespace {

QImage Strip(const QPixmap& pm, const QRect& logical)
{
    const qreal dpr = pm.devicePixelRatio();
    const QRect r(qRound(logical.x() * dpr), qRound(logical.y() * dpr), qRound(logical.width() * dpr),
                  qRound(logical.height() * dpr));
    return pm.toImage().copy(r);
}

int InkPixels(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.lightness() < 170)
                ++ink;
        }
    return ink;
}

} // namespace

TEST(CardImages, SizesAtEveryClassAndPixelRatio)
{
    TCardbackSetting backs[2];
    for (int cls = 0; cls < ScreenClassCount; ++cls)
        for (qreal dpr : {1.0, 2.0}) {
            const QVector<QPixmap> images = BuildCardImages(cls, backs, dpr);
            ASSERT_EQ(images.size(), CardImageCount);
            for (const QPixmap& pm : images) {
                EXPECT_EQ(pm.deviceIndependentSize().toSize(), QSize(CardSizes[cls].Width, CardSizes[cls].Height));
                EXPECT_EQ(pm.width(), qRound(CardSizes[cls].Width * dpr));
                // The corner outside the rounding is transparent.
                EXPECT_EQ(pm.toImage().pixelColor(0, 0).alpha(), 0);
            }
        }
}

// Each face must be told apart from every other by the strip that a covered
// card shows: the top strip in the player's columns, the bottom strip on the
// opponent's table and the left strip in the open opponent hand.
TEST(CardImages, IndexStripsAreReadable)
{
    for (int cls : {0, 1, 2}) {
        const int w = CardSizes[cls].Width;
        const int h = CardSizes[cls].Height;
        const struct {
            const char* name;
            QRect rect;
        } strips[] = {
            {"top", QRect(0, 0, w, 12)},
            {"bottom", QRect(0, h - 12, w, 12)},
            {"left", QRect(0, 0, 12, h)},
        };
        for (const auto& strip : strips) {
            QSet<QByteArray> seen;
            for (int id = 1; id <= 53; ++id) {
                const QImage image = Strip(DrawCardFace(id, w, h, 1.0), strip.rect);
                EXPECT_GT(InkPixels(image), 15) << strip.name << " of card " << id << " class " << cls;
                const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                                       static_cast<int>(image.sizeInBytes()));
                EXPECT_FALSE(seen.contains(bytes)) << strip.name << " of card " << id << " class " << cls;
                seen.insert(bytes);
            }
        }
    }
}

// The joker's picture leaves the 12-pixel side strips to the corner index: the
// strips' inner pixel columns carry no ink but the card's edge, at any size.
TEST(CardImages, JokerKeepsClearOfTheStrips)
{
    for (int cls : {0, 1, 2}) {
        const int w = CardSizes[cls].Width;
        const int h = CardSizes[cls].Height;
        const QPixmap joker = DrawCardFace(53, w, h, 1.0);
        EXPECT_EQ(InkPixels(Strip(joker, QRect(11, 1, 1, h - 2))), 0) << "class " << cls;
        EXPECT_EQ(InkPixels(Strip(joker, QRect(w - 12, 1, 1, h - 2))), 0) << "class " << cls;
    }
}

// The picture in the middle of a number card keeps a clear line to the index
// strips at every size (pips used to touch the corner index at 53x81 and to run
// into one blot at 42x65).
TEST(CardImages, NumberFacesKeepClearOfTheIndexStrips)
{
    for (int cls : {0, 1, 2}) {
        const int w = CardSizes[cls].Width;
        const int h = CardSizes[cls].Height;
        for (int suit = 0; suit < 4; ++suit)
            for (int face = 0; face <= 8; ++face) {
                const int id = suit * 13 + face + 1;
                const QPixmap card = DrawCardFace(id, w, h, 1.0);
                const QRect clearLines[] = {
                    QRect(12, 12, 1, h - 24), QRect(w - 13, 12, 1, h - 24),
                    QRect(12, 12, w - 24, 1), QRect(12, h - 13, w - 24, 1),
                };
                for (const QRect& line : clearLines)
                    EXPECT_EQ(InkPixels(Strip(card, line)), 0) << "card " << id << " class " << cls;
                // The middle still shows something: the pips or the large index.
                EXPECT_GT(InkPixels(Strip(card, QRect(13, 13, w - 26, h - 26))), 20) << "card " << id;
            }
    }
}

TEST(CardImages, BacksByType)
{
    const int w = 53, h = 81;
    TCardbackSetting plain;
    plain.Color = 0x004080;
    const QImage plainImage = DrawCardBack(plain, w, h, 1.0).toImage();
    EXPECT_EQ(plainImage.pixelColor(w / 2, h / 2), QColor(0x80, 0x40, 0x00));

    // A picture file that is missing or no picture gives the plain back.
    QTemporaryDir dir;
    const QString junk = dir.path() + "/junk.bmp";
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    for (const QString& name : {QString(), dir.path() + "/missing.bmp", junk}) {
        TCardbackSetting back = plain;
        back.Type = 2;
        back.Filename = name;
        EXPECT_EQ(DrawCardBack(back, w, h, 1.0).toImage(), plainImage) << name.toStdString();
    }
    // A real picture is stretched over the card.
    QImage blue(10, 10, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString picture = dir.path() + "/blue.bmp";
    ASSERT_TRUE(blue.save(picture));
    TCardbackSetting fromFile = plain;
    fromFile.Type = 2;
    fromFile.Filename = picture;
    EXPECT_EQ(DrawCardBack(fromFile, w, h, 1.0).toImage().pixelColor(w / 2, h / 2), QColor(Qt::blue));

    // Ten different pictures.
    QSet<QByteArray> seen;
    for (int k = 0; k < PatternCount; ++k) {
        TCardbackSetting back;
        back.Type = 1;
        back.Pattern = static_cast<std::uint8_t>(k);
        const QImage image = DrawCardBack(back, w, h, 1.0).toImage();
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes()));
        EXPECT_FALSE(seen.contains(bytes)) << PatternNames[k];
        seen.insert(bytes);
    }

    // The two decks keep their own backs.
    TCardbackSetting decks[2];
    decks[1].Type = 1;
    const QVector<QPixmap> images = BuildCardImages(1, decks, 1.0);
    EXPECT_NE(images[53].toImage(), images[54].toImage());
    decks[1] = decks[0];
    const QVector<QPixmap> same = BuildCardImages(1, decks, 1.0);
    EXPECT_EQ(same[53].toImage(), same[54].toImage());
}

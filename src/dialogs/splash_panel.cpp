/*
 * Draws the splash panel and stores or reloads its raw pixels, so a start can skip the drawing.
 * SaveSplashPanel writes a 32-byte header, then the premultiplied ARGB rows, through a QSaveFile.
 * ReadSplashPanel returns pixels only when the file's size and every header field match the size,
 * ratio and background asked for, and a null image otherwise. SplashPanelFile names the stored
 * file for a ratio.
 */
#include "dialogs/splash_panel.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>

#include <cstdint>

#include "support/general_helpers.h"
#include "table/card_images.h"

QImage DrawSplashPanel(QSize size, qreal dpr, QColor background)
{
    // The image is sized in device pixels and then given its ratio, so the painter works in
    // logical units: a 229 by 141 size at ratio 2 gives a 458 by 282 image.
    QImage image(qRound(size.width() * dpr), qRound(size.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(QPoint(0, 0), size);
    p.fillRect(r, background);
    // A raised bevel around the panel.
    p.setPen(Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Qt::darkGray);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());

    QFont title("Arial");
    title.setPixelSize(32);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::gray);
    // The gray copy, two pixels right and down, goes first so the black title covers it and it
    // shows as a shadow.
    p.drawText(QRect(2, 22, r.width(), 40), Qt::AlignHCenter | Qt::AlignTop, "Veltora");
    p.setPen(Qt::black);
    p.drawText(QRect(0, 20, r.width(), 40), Qt::AlignHCenter | Qt::AlignTop, "Veltora");
    QFont sub("Arial");
    sub.setPixelSize(16);
    sub.setBold(true);
    p.setFont(sub);
    p.drawText(QRect(0, 64, r.width(), 24), Qt::AlignHCenter | Qt::AlignTop, "for " + PlatformName());

    // The icon: the ace of spades at the smallest card size, which stays readable.
    p.drawImage(r.width() - 42 - 8, r.height() - 65 - 6, DrawCardFaceImage(13, 42, 65, dpr));
    return image;
}

namespace {
// The stored panel: a header of eight 32-bit words in this machine's byte order,
// then the pixels as QImage::Format_ARGB32_Premultiplied holds them, row by row.
constexpr std::uint32_t PanelMagic = 0x4C504C56; // "VLPL"
// Written as a native word, so on a machine of the other byte order it reads back as another value
// and ReadSplashPanel refuses the file.
constexpr std::uint32_t PanelByteOrder = 0x01020304;
constexpr std::uint32_t PanelVersion = 1;
struct TPanelHeader {
    std::uint32_t Magic, ByteOrder, Version, Width, Height, DprPercent, Background, Reserved;
};
static_assert(sizeof(TPanelHeader) == 32);

// The ratio as a whole percentage, so the header compares it exactly: 1.0 gives 100, 2.0 gives 200
// and 1.25 gives 125.
std::uint32_t DprPercent(qreal dpr)
{
    return static_cast<std::uint32_t>(qRound(dpr * 100));
}
} // namespace

QString SplashPanelFile(qreal dpr)
{
    // Only the exact ratios 1 and 2 have stored panels; 1.5, say, gets an empty name.
    if (dpr == 1.0)
        return QStringLiteral("splash.panel");
    if (dpr == 2.0)
        return QStringLiteral("splash@2x.panel");
    return {};
}

bool SaveSplashPanel(const QImage& panel, QColor background, const QString& file)
{
    const QImage pixels = panel.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const TPanelHeader header{PanelMagic,
                              PanelByteOrder,
                              PanelVersion,
                              static_cast<std::uint32_t>(pixels.width()),
                              static_cast<std::uint32_t>(pixels.height()),
                              DprPercent(pixels.devicePixelRatio()),
                              background.rgba(),
                              0};
    // QSaveFile replaces the target only on a successful commit, so a failed write leaves an
    // earlier file as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    // Each row adds width × 4 bytes, so the file is the header plus width × height × 4 bytes, the
    // exact size ReadSplashPanel demands.
    for (int y = 0; y < pixels.height(); ++y)
        out.write(reinterpret_cast<const char*>(pixels.constScanLine(y)), qsizetype(pixels.width()) * 4);
    return out.commit();
}

QImage ReadSplashPanel(const QString& file, QSize size, qreal dpr, QColor background)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // Rounded as DrawSplashPanel rounds, so a panel stored for the same size and ratio has these
    // dimensions.
    const QSize pixels(qRound(size.width() * dpr), qRound(size.height() * dpr));
    const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
    TPanelHeader header{};
    // Only a file of exactly this panel: header and pixels, nothing more or less.
    if (in.size() != qint64(sizeof header) + bytes ||
        in.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header) ||
        header.Magic != PanelMagic || header.ByteOrder != PanelByteOrder || header.Version != PanelVersion ||
        header.Width != std::uint32_t(pixels.width()) || header.Height != std::uint32_t(pixels.height()) ||
        header.DprPercent != DprPercent(dpr) || header.Background != background.rgba())
        return {};
    QImage panel(pixels, QImage::Format_ARGB32_Premultiplied);
    // A null image, or a buffer whose length differs from the file's pixel bytes, is refused, and
    // so is a short read.
    if (panel.isNull() || panel.sizeInBytes() != bytes ||
        in.read(reinterpret_cast<char*>(panel.bits()), bytes) != bytes)
        return {};
    // The ratio is not stored with the pixels, so it is set again for the panel to paint at its
    // logical size.
    panel.setDevicePixelRatio(dpr);
    return panel;
}

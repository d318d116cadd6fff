#include "dialogs/splash_panel.h"

#include <QImageReader>
#include <QPainter>

#include "support/general_helpers.h"
#include "table/card_images.h"

namespace {
const char* const BackgroundKey = "Panel background";
}

QImage DrawSplashPanel(QSize size, qreal dpr, QColor background)
{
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

QString SplashPanelFile(qreal dpr)
{
    if (dpr == 1.0)
        return QStringLiteral("splash.png");
    if (dpr == 2.0)
        return QStringLiteral("splash@2x.png");
    return {};
}

bool SaveSplashPanel(const QImage& panel, QColor background, const QString& file)
{
    QImage stored = panel;
    stored.setText(BackgroundKey, background.name(QColor::HexArgb));
    return stored.save(file, "PNG");
}

QImage ReadSplashPanel(const QString& file, QSize size, qreal dpr, QColor background)
{
    QImageReader reader(file, "PNG");
    const QSize pixels(qRound(size.width() * dpr), qRound(size.height() * dpr));
    // A panel of another size is not decoded.
    if (reader.size() != pixels)
        return {};
    QImage panel = reader.read();
    if (panel.size() != pixels || panel.text(BackgroundKey) != background.name(QColor::HexArgb))
        return {};
    panel.setDevicePixelRatio(dpr);
    return panel;
}

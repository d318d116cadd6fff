#include "dialogs/splash.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <sched.h>

#include "support/general_helpers.h"
#include "table/card_images.h"

namespace {
// The panel with its bevel, title and card; only QImage and fonts, so any thread may draw it.
QImage DrawPanel(QSize size, qreal dpr, QColor background)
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

bool SpareCores()
{
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) >= 4;
}
} // namespace

TfmSplash::TfmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(229, 141);
    lbVersion = new QLabel(this);
    QFont f("DejaVu Sans");
    f.setPixelSize(11);
    lbVersion->setFont(f);
    lbVersion->setGeometry(12, 112, 120, 16);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect g = parent ? parent->frameGeometry() : screen->geometry();
        move(g.center() - rect().center());
    }
    const qreal dpr = parent ? parent->devicePixelRatioF()
                             : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio()
                                                                : 1.0;
    // With cores to spare the panel is drawn meanwhile; on fewer the second thread
    // only competes with this one and the display server, and it is drawn at the paint.
    Drawing_ = std::async(SpareCores() ? std::launch::async : std::launch::deferred, DrawPanel, size(), dpr,
                          palette().color(QPalette::Window));
}

void TfmSplash::showEvent(QShowEvent* e)
{
    lbVersion->setText("Version 5.0");
    QWidget::showEvent(e);
}

void TfmSplash::paintEvent(QPaintEvent*)
{
    if (Drawing_.valid())
        Panel_ = Drawing_.get();
    // Another screen may want other pixels.
    if (Panel_.isNull() || Panel_.devicePixelRatio() != devicePixelRatioF())
        Panel_ = DrawPanel(size(), devicePixelRatioF(), palette().color(QPalette::Window));
    QPainter p(this);
    p.drawImage(0, 0, Panel_);
}

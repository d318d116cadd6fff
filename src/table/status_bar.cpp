#include "table/status_bar.h"

#include <QFrame>
#include <QStatusBar>

#include "engine/engine.h"
#include "support/plain_text.h"

TTableStatusBar::TTableStatusBar(QMainWindow& window) : Window_(window)
{
    QStatusBar* bar = window.statusBar();
    const int widths[6] = {0, 85, 55, 40, 40, 40};
    for (int i = 0; i < 6; ++i) {
        QLabel* label = NewPlainLabel(QString(), &window);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Panels_[static_cast<std::size_t>(i)] = label;
        if (i == 0) {
            bar->addWidget(label, 1);
        } else {
            label->setAlignment(Qt::AlignCenter);
            label->setFixedWidth(widths[i]);
            bar->addPermanentWidget(label);
        }
    }
    Panels_[1]->setText("Lobby Active");
    Panels_[1]->hide();
    bar->setSizeGripEnabled(false);
    // Room on the right so the last panel's border shows.
    bar->setContentsMargins(0, 0, 3, 0);
    tmLED.setInterval(600);
}

void TTableStatusBar::ShowText(const QString& text, bool error)
{
    QLabel* panel = Panels_[0];
    panel->setText(text);
    QFont f = panel->font();
    f.setBold(error);
    panel->setFont(f);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::WindowText, error ? QColor(Qt::red) : Window_.palette().color(QPalette::WindowText));
    panel->setPalette(pal);
    if (error)
        tmLED.start();
    else
        tmLED.stop();
}

void TTableStatusBar::EndFlash()
{
    QLabel* panel = Panels_[0];
    if (panel->palette().color(QPalette::WindowText) != QColor(Qt::red))
        return;
    QPalette pal = panel->palette();
    pal.setColor(QPalette::WindowText, Window_.palette().color(QPalette::WindowText));
    panel->setPalette(pal);
    QFont f = panel->font();
    f.setBold(false);
    panel->setFont(f);
    tmLED.stop();
}

void TTableStatusBar::ShowScores(TVelEngine& e)
{
    Panels_[4]->setText(QString::number(e.PlayerTotal));
    Panels_[5]->setText(QString::number(e.OpponentTotal));
    QString melded = QString::number(e.MeldPoints(true));
    if (e.MeldPoints(false) < e.FirstMeldRequired)
        melded += " (" + QString::number(e.FirstMeldRequired) + ")";
    Panels_[2]->setText(melded);
    Panels_[3]->setText(QString::number(e.OpponentMeldPoints));
}

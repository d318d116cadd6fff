/*
 * Builds six sunken label panels into the window's status bar: a stretching prompt panel on the
 * left, then a hidden lobby panel and four fixed-width score panels on the right. The prompt panel
 * is a TFittedLabel that refits its text on SetFittedText, on a bold change and on resize, and
 * ShowText, ShowHint and EndFlash cast to it, so panel 0 must stay one. An error text turns bold
 * red and starts tmLED. EndFlash acts only while the text is still red: it restores the window's
 * text colour and normal weight and stops the timer.
 */
#include "table/status_bar.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QStatusBar>

#include "engine/engine.h"
#include "support/plain_text.h"

namespace {

// The prompt panel: a text too long for one line takes a smaller font and,
// if need be, a second line, so the whole text shows in the panel's height.
class TFittedLabel : public QLabel {
public:
    explicit TFittedLabel(QWidget* parent) : QLabel(parent)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Normal_ = font();
        // Pins the font to the pixel size it resolves to on screen, so Fit can step down from it
        // one pixel at a time.
        Normal_.setPixelSize(QFontInfo(Normal_).pixelSize());
        QFont smallest = Normal_;
        smallest.setPixelSize(SmallestPixels);
        // Room for two lines of the smallest font, and never less than one of the normal.
        setFixedHeight(qMax(2 * QFontMetrics(smallest).lineSpacing(), QFontMetrics(Normal_).height()) +
                       2 * frameWidth() + 2);
    }
    void SetBold(bool bold)
    {
        Normal_.setBold(bold);
        Fit();
    }
    bool Bold() const { return Normal_.bold(); }
    void SetFittedText(const QString& text)
    {
        setText(text);
        Fit();
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        Fit();
    }

private:
    static constexpr int SmallestPixels = 9;
    void Fit()
    {
        // The width the text may take is the contents rectangle less the indent (or 2 pixels when
        // there is none) on the left and 2 pixels on the right.
        const QRect room = contentsRect().adjusted(indent() > 0 ? indent() : 2, 0, -2, 0);
        QFont f = Normal_;
        bool wrap = false;
        // Each size from the normal one down to 9 pixels is tried in turn. A size where the text
        // fits on one line stops the search unwrapped. Otherwise a size where the wrapped text
        // fits the height stops it wrapped. If no size fits, the loop ends at 9 pixels with
        // wrapping on.
        for (int pixels = Normal_.pixelSize(); pixels >= SmallestPixels; --pixels) {
            f.setPixelSize(pixels);
            const QFontMetrics fm(f);
            if (fm.horizontalAdvance(text()) <= room.width()) {
                wrap = false;
                break;
            }
            wrap = true;
            // The very tall rectangle leaves the height unbounded, so the measure gives the
            // wrapped text's full height.
            if (fm.boundingRect(QRect(0, 0, room.width(), 1 << 16), Qt::TextWordWrap, text()).height() <= room.height())
                break;
        }
        setWordWrap(wrap);
        if (font() != f)
            setFont(f);
    }
    QFont Normal_;
};

} // namespace

TTableStatusBar::TTableStatusBar(QMainWindow& window) : Window_(window)
{
    QStatusBar* bar = window.statusBar();
    const int widths[6] = {0, 85, 55, 40, 40, 40};
    for (int i = 0; i < 6; ++i) {
        QLabel* label = i == 0 ? new TFittedLabel(&window) : new QLabel(&window);
        label->setTextFormat(Qt::PlainText);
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
    // tmLED only gets its 600 ms interval here; ShowText starts and stops it.
    tmLED.setInterval(600);
}

void TTableStatusBar::ShowHint(const QString& hint)
{
    static_cast<TFittedLabel*>(Panels_[0])->SetFittedText(hint);
}

void TTableStatusBar::ShowText(const QString& text, bool error)
{
    auto* panel = static_cast<TFittedLabel*>(Panels_[0]);
    panel->setText(text);
    panel->SetBold(error);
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
    static_cast<TFittedLabel*>(panel)->SetBold(false);
    tmLED.stop();
}

void TTableStatusBar::ShowScores(TVelEngine& e)
{
    Panels_[4]->setText(QString::number(e.PlayerTotal));
    Panels_[5]->setText(QString::number(e.OpponentTotal));
    QString melded = QString::number(e.MeldPoints(true));
    // With MeldPoints(true) at 30 and MeldPoints(false) below a FirstMeldRequired of 50, the panel
    // reads 30 (50).
    if (e.MeldPoints(false) < e.FirstMeldRequired)
        melded += " (" + QString::number(e.FirstMeldRequired) + ")";
    Panels_[2]->setText(melded);
    Panels_[3]->setText(QString::number(e.OpponentMeldPoints));
}

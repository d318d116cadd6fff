/*
 * Implements four Qt controls that keep a long text from widening its dialog. The label and the
 * combo box elide their text to the width they draw into and paint the cut text themselves, so
 * text() and currentText() still hold the whole string. The label shows the whole text as a
 * tooltip while it is cut, and the combo box always carries it as its tooltip. The list widget
 * turns off sideways scrolling and installs a delegate that caps each row at the viewport's width
 * and gives each row its text as tooltip. The wrapped label measures its height with a QTextLayout
 * built from the same wrap option its paintEvent draws with, so the measured and drawn lines
 * agree.
 */
#include "dialogs/long_text.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

TElidedLabel::TElidedLabel(const QString& text, int maximumTextWidth, QWidget* parent)
    : QLabel(parent), MaximumTextWidth_(maximumTextWidth)
{
    // Plain text, so markup in a name is drawn as typed.
    setTextFormat(Qt::PlainText);
    setText(text);
}

QString TElidedLabel::ShownText() const
{
    // The text is cut at the right end to the contents width; it is equal to text() when the text
    // fits, which is how Elided decides.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize TElidedLabel::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    const QMargins m = contentsMargins();
    // Example: a natural width of 300, a limit of 200 and margins of 2 on each side give a hint of
    // 204; a shorter text keeps its own width.
    size.setWidth(qMin(size.width(), MaximumTextWidth_ + m.left() + m.right()));
    return size;
}

QSize TElidedLabel::minimumSizeHint() const
{
    // With the minimum equal to the hint, a layout cannot make the label narrower than its hint
    // and cut a text that fits within the limit.
    return sizeHint();
}

bool TElidedLabel::event(QEvent* e)
{
    // The whole text as the tooltip, only while it is cut.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // A tooltip set explicitly is left to QLabel; here a text that fits hides any tooltip
        // still on screen.
        if (Elided())
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // The event is consumed in both cases, so QLabel does not show a tooltip of its own.
        return true;
    }
    return QLabel::event(e);
}

void TElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    // The text is drawn through the style with ShownText rather than text(), which is why QLabel's
    // own painting is not used.
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

TElidedComboBox::TElidedComboBox(int minimumCharacters, QWidget* parent) : QComboBox(parent)
{
    // The box's width follows minimumCharacters rather than the longest item, so long names do not
    // widen it.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(minimumCharacters);
    // The tooltip is refreshed on every change of the current text and always holds the whole
    // text.
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) { setToolTip(text); });
}

QString TElidedComboBox::ShownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The text is elided to the width of the style's edit field sub-control, less two pixels.
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, field.width() - 2);
}

void TElidedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and arrow are drawn first with the full option; the label is then drawn with
    // currentText replaced by the cut text.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

namespace {
// Rows as wide as the list at most, so the view cuts a long text; its tooltip is
// the whole text.
class TListRowDelegate : public QStyledItemDelegate {
public:
    explicit TListRowDelegate(QListWidget* list) : QStyledItemDelegate(list), List_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Capping the width at the viewport makes the view elide the text instead of letting the
        // row run wider.
        size.setWidth(qMin(size.width(), List_->viewport()->width()));
        return size;
    }

    bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // Other help events, and events over no row, go to the base delegate.
        if (e->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(e, view, option, index);
        // Passing the row's rectangle makes the tooltip go away once the cursor leaves that row.
        QToolTip::showText(e->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(), option.rect);
        return true;
    }

    QString ShownText(const QModelIndex& index) const
    {
        // The option is rebuilt the way the view paints the row, so the text width computed from
        // it matches what is drawn.
        QStyleOptionViewItem option;
        option.initFrom(List_);
        option.rect = List_->visualRect(index);
        option.textElideMode = List_->textElideMode();
        initStyleOption(&option, index);
        const QStyle* style = List_->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, List_) + 1;
        // The text area is narrowed by the focus frame margin plus one pixel on each side before
        // eliding.
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, List_).adjusted(margin, 0, -margin, 0);
        return option.fontMetrics.elidedText(option.text, option.textElideMode, text.width());
    }

private:
    QListWidget* List_;
};
} // namespace

TElidedListWidget::TElidedListWidget(QWidget* parent) : QListWidget(parent)
{
    // With no sideways scrolling, a row that is too wide is cut rather than scrolled.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    // Laid out again at each resize, with rows of the new width.
    setResizeMode(QListView::Adjust);
    // The delegate is parented to the list and is freed with it.
    setItemDelegate(new TListRowDelegate(this));
}

QString TElidedListWidget::ShownText(int row) const
{
    // The cast relies on the delegate installed in the constructor still being the list's
    // delegate.
    return static_cast<const TListRowDelegate*>(itemDelegate())->ShownText(model()->index(row, 0));
}

namespace {
// Word wrap that breaks a word only when it is longer than a line.
QTextOption WrapOption(Qt::Alignment alignment)
{
    QTextOption option(alignment);
    // A word is broken only when it does not fit on a line of its own.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}
} // namespace

TWrappedLabel::TWrappedLabel(int width, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFixedWidth(width);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Height for width lets layouts ask heightForWidth for the height the text needs at the fixed
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int TWrappedLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    QTextLayout layout(text(), font());
    layout.setTextOption(WrapOption(alignment()));
    // Kept at least 1 so that a width narrower than the margins still lays out the text.
    const qreal lineWidth = qMax(1, width - m.left() - m.right());
    qreal height = 0;
    layout.beginLayout();
    // Each line is given the full width and its height is added; for example, three lines of 15.4
    // give 46.2, which rounds up to 47 before the margins are added.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        height += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(height)) + m.top() + m.bottom();
}

int TWrappedLabel::TextHeight() const
{
    return heightForWidth(width());
}

QSize TWrappedLabel::sizeHint() const
{
    return {width(), heightForWidth(width())};
}

QSize TWrappedLabel::minimumSizeHint() const
{
    return sizeHint();
}

void TWrappedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    painter.setPen(palette().color(foregroundRole()));
    // The same wrap option as in heightForWidth, so the drawn lines match the measured height.
    painter.drawText(QRectF(contentsRect()), text(), WrapOption(alignment()));
}

// Controls for texts of any length, such as a player's or partner's name: the
// dialog keeps its size and the text shows whole, in a tooltip when cut or on
// as many lines as it needs.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

// A label as wide as its text up to a limit; beyond it the text is cut with
// "…" and shows whole as the tooltip. text() is always the whole text.
class TElidedLabel : public QLabel {
public:
    TElidedLabel(const QString& text, int maximumTextWidth, QWidget* parent);

    // The text as it is drawn now.
    QString ShownText() const;
    bool Elided() const { return ShownText() != text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int MaximumTextWidth_;
};

// A drop-down list of names that does not grow with them: the chosen name is
// cut with "…" when it is too long and shows whole as the tooltip.
class TElidedComboBox : public QComboBox {
public:
    TElidedComboBox(int minimumCharacters, QWidget* parent);
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A list of names whose rows are no wider than the list: a long name is cut
// with "…" and shows whole as the row's tooltip.
class TElidedListWidget : public QListWidget {
public:
    explicit TElidedListWidget(QWidget* parent);
    // The row's text as it is drawn now.
    QString ShownText(int row) const;
};

// A label of a fixed width that wraps its text onto as many lines as it needs
// and grows in height for them; a word too long for a line is broken.
class TWrappedLabel : public QLabel {
public:
    TWrappedLabel(int width, QWidget* parent);

    // The height the whole text needs at the label's width.
    int TextHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
};

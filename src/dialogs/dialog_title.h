// Dialogs as wide as their title: a window manager cuts a title that does not
// fit the title bar ("Scorin... esults").
#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>

#include <algorithm>

// The width a title bar needs for the text, the icon and the buttons.
inline int TitleBarWidth(const QString& title)
{
    // Title bars use a bold face of about the program's size; the icon and
    // three buttons take about 120 pixels beside the text.
    constexpr int IconAndButtons = 120;
    QFont bold;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + IconAndButtons;
}

// Widens the dialog so its title shows whole: a layout that sets the
// dialog's size gets a row as wide as the title, other dialogs a minimum width.
inline void KeepTitleWhole(QDialog& dialog)
{
    const int width = TitleBarWidth(dialog.windowTitle());
    // Some dialogs (QInputDialog) build their layout when first asked for a size.
    dialog.sizeHint();
    QLayout* layout = dialog.layout();
    const bool layoutSizes = layout && layout->sizeConstraint() != QLayout::SetDefaultConstraint &&
                             layout->sizeConstraint() != QLayout::SetNoConstraint;
    auto* row = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (auto* grid = qobject_cast<QGridLayout*>(layout); grid && layoutSizes) {
        grid->addItem(row, grid->rowCount(), 0, 1, -1);
    } else if (layoutSizes) {
        layout->addItem(row);
    } else {
        delete row;
        // A minimum set here replaces the one the layout would set: it keeps
        // the layout's too, or the window may open smaller than its controls.
        const QSize least = dialog.minimumSizeHint();
        dialog.setMinimumSize(std::max({dialog.minimumWidth(), least.width(), width}),
                              qMax(dialog.minimumHeight(), least.height()));
    }
}

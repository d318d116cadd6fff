/*
 * Builds a dialog that lists the saved match results, one line each, read from the settings once
 * when it is constructed; its OK button closes it.
 */
#include "dialogs/match_history.h"

#include <QVBoxLayout>

#include "storage/statistics.h"

TfmMatchHistory::TfmMatchHistory(ISettingsReader& settings, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle("Match History");
    lbHistory = new QListWidget(this);
    lbHistory->setMinimumSize(480, 300);
    // A line with long names wraps: each shows whole without scrolling sideways.
    lbHistory->setWordWrap(true);
    lbHistory->setTextElideMode(Qt::ElideNone);
    lbHistory->setResizeMode(QListView::Adjust);
    lbHistory->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list is filled only here, so a match played while the dialog is open is not shown.
    for (const std::string& line : ReadMatchHistory(settings))
        lbHistory->addItem(QString::fromStdString(line));
    bnOK = new QPushButton("&OK", this);
    bnOK->setDefault(true);
    // done(1) is the same result as QDialog::Accepted.
    connect(bnOK, &QPushButton::clicked, this, [this] { done(1); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbHistory);
    layout->addWidget(bnOK, 0, Qt::AlignCenter);
}

/*
 * Lists the player profiles by name in the given order, so a row number is an index into the
 * profiles passed in; it preselects the current player and closes with 1 on OK or a double click.
 */
#include "dialogs/select_player.h"

#include <QVBoxLayout>

TfmSelectPlayer::TfmSelectPlayer(const std::vector<TPlayerProfile>& players, std::int32_t currentPlayer,
                                 QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle("Select Player");
    lbPlayers = new TElidedListWidget(this);
    for (const TPlayerProfile& p : players)
        lbPlayers->addItem(QString::fromStdString(p.Name));
    // An out-of-range index, such as -1, leaves no row current.
    if (currentPlayer >= 0 && currentPlayer < lbPlayers->count())
        lbPlayers->setCurrentRow(currentPlayer);
    bnOK = new QPushButton("&OK", this);
    bnOK->setDefault(true);
    connect(bnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(lbPlayers, &QListWidget::itemDoubleClicked, this, [this] { done(1); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbPlayers);
    layout->addWidget(bnOK, 0, Qt::AlignCenter);
}

std::int32_t TfmSelectPlayer::bnOKClick() const
{
    const auto selected = lbPlayers->selectedItems();
    // OK also closes with nothing selected, so the caller has to handle -1.
    return selected.isEmpty() ? -1 : lbPlayers->row(selected.first());
}

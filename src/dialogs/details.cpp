/*
 * Shows a hand's scoring for the player and the opponent in a grid of fixed size: column 0 holds
 * the row captions, columns 1 and 2 the player's counts and values, and columns 3 and 4 the
 * opponent's. The constructor only builds the labels. FormActivate fills them from PlayerDetails,
 * OpponentDetails and PlayerName each time the dialog is shown, so those fields must be set before
 * showing.
 */
#include "dialogs/details.h"

#include <QGridLayout>

#include "dialogs/help_contexts.h"
#include "dialogs/long_text.h"

namespace {
const char* const RowCaptions[6] = {"Cards on the Table", "Cards in Hand", "Canastas", "Red Threes", "Finish Bonus",
                                    "TOTAL"};
}

TfmDetails::TfmDetails(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowContextHelpButtonHint)
{
    setWindowTitle("Detailed Scoring Results");
    auto* grid = new QGridLayout(this);
    QFont bold = font();
    bold.setBold(true);
    lbPlayerName = new TElidedLabel("Player", 160, this);
    lbOpponent = new TElidedLabel("Computer", 160, this);
    for (QLabel* l : {lbPlayerName, lbOpponent}) {
        l->setFont(bold);
        l->setAlignment(Qt::AlignCenter);
    }
    // Each name spans the count and value columns of its side.
    grid->addWidget(lbPlayerName, 0, 1, 1, 2);
    grid->addWidget(lbOpponent, 0, 3, 1, 2);
    for (int side = 0; side < 2; ++side) {
        grid->addWidget(new QLabel("Number", this), 1, 1 + side * 2, Qt::AlignRight);
        grid->addWidget(new QLabel("Value", this), 1, 2 + side * 2, Qt::AlignRight);
    }
    // Data rows start at grid row 2, below the name and heading rows, so row 5 (the total) lands
    // on grid row 7 and OK on row 8.
    auto number = [&](int row, int col) {
        auto* l = new QLabel(this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(50);
        grid->addWidget(l, row + 2, col);
        return l;
    };
    for (int row = 0; row < 6; ++row) {
        auto* caption = new QLabel(RowCaptions[row], this);
        if (row == 5)
            caption->setFont(bold);
        grid->addWidget(caption, row + 2, 0);
        // The finish bonus and the total have no count, so rows 4 and 5 get only value labels, and
        // the count arrays hold just four entries.
        if (row < 4) {
            PlayerNumbers[static_cast<std::size_t>(row)] = number(row, 1);
            OpponentNumbers[static_cast<std::size_t>(row)] = number(row, 3);
        }
        PlayerValues[static_cast<std::size_t>(row)] = number(row, 2);
        OpponentValues[static_cast<std::size_t>(row)] = number(row, 4);
    }
    PlayerValues[5]->setFont(bold);
    OpponentValues[5]->setFont(bold);
    bnOK = new QPushButton("OK", this);
    bnOK->setDefault(true);
    // The dialog closes with result 1, the value of QDialog::Accepted.
    connect(bnOK, &QPushButton::clicked, this, [this] { done(1); });
    grid->addWidget(bnOK, 8, 0, 1, 5, Qt::AlignCenter);
    // The layout fixes the dialog to its size hint, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    FormCreate();
}

void TfmDetails::FormCreate()
{
    UseHelpContext(bnOK, 1019);
    UseHelpContext(this, 1043);
}

void TfmDetails::FormActivate()
{
    // lbOpponent is not set here and keeps the text the constructor gave it.
    lbPlayerName->setText(PlayerName.isEmpty() ? QStringLiteral("Player") : PlayerName);
    for (std::size_t row = 0; row < 6; ++row) {
        if (row < 4) {
            PlayerNumbers[row]->setText(QString::number(PlayerDetails.Rows[row].Number));
            OpponentNumbers[row]->setText(QString::number(OpponentDetails.Rows[row].Number));
        }
        PlayerValues[row]->setText(QString::number(PlayerDetails.Rows[row].Value));
        OpponentValues[row]->setText(QString::number(OpponentDetails.Rows[row].Value));
    }
}

void TfmDetails::showEvent(QShowEvent* e)
{
    // The labels are filled before the base class shows the window, so it never appears with the
    // previous hand's numbers.
    FormActivate();
    QDialog::showEvent(e);
}

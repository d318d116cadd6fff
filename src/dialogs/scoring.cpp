/*
 * Shows the end-of-hand scores: a bold heading panel above three caption and value rows, with OK
 * and Details buttons below. SetScores fills the opponent's caption and the values, and the dialog
 * closes with mrOk or mrDetails, which tells the caller whether the details are wanted.
 */
#include "dialogs/scoring.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

#include "dialogs/long_text.h"

QLabel* NewScoreLabel(QWidget* parent)
{
    // Starts at "0", so a label not yet filled still shows a number.
    auto* l = new QLabel("0", parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
}

TfmScoring::TfmScoring(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle("Scoring Results");
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label4 = new QLabel("Hand Finished", panel);
    QFont big = Label4->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 6);
    Label4->setFont(big);
    Label4->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(panel))->addWidget(Label4);

    Label1 = new QLabel("Your Score:", this);
    // Only the opponent's caption can change, through SetScores.
    lbOpponent = new TElidedLabel("Computer's Score:", 220, this);
    Label3 = new QLabel("Difference:", this);
    auto value = [this] { return NewScoreLabel(this); };
    lbPlayerScore = value();
    lbComputerScore = value();
    lbDifference = value();

    bnOk = new QPushButton("OK", this);
    bnOk->setDefault(true);
    bnDetails = new QPushButton("&Details >>", this);
    connect(bnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(bnDetails, &QPushButton::clicked, this, [this] { done(mrDetails); });

    auto* grid = new QGridLayout(this);
    // The heading spans both columns of row 0; rows 1 to 3 pair a caption with its value, and the
    // buttons take row 4.
    grid->addWidget(panel, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(lbPlayerScore, 1, 1);
    grid->addWidget(lbOpponent, 2, 0);
    grid->addWidget(lbComputerScore, 2, 1);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(lbDifference, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOk);
    buttons->addWidget(bnDetails);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmScoring::SetScores(const QString& opponentCaption, std::int32_t player, std::int32_t opponent)
{
    lbOpponent->setText(opponentCaption);
    lbPlayerScore->setText(QString::number(player));
    lbComputerScore->setText(QString::number(opponent));
    // Subtracted in 64 bits so the difference cannot overflow: 2,000,000,000 minus -2,000,000,000
    // gives 4,000,000,000, which would not fit in 32 bits.
    lbDifference->setText(QString::number(static_cast<std::int64_t>(player) - opponent));
}

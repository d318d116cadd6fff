/*
 * Shows one level of the hand or match highscore table as rows of player, date and score labels,
 * and lets the player empty that level. The constructor builds and wires the widgets, then
 * FormCreate picks the starting level. ShownTable holds the table chosen by the type group, and
 * rgLevelClick writes the chosen level of it into the labels. Every refill drops the bold mark set
 * by SetBoldRank. Clear changes the caller's Hand or Match table through the stored references,
 * and deletes that level's key from Store when a store is given.
 */
#include "dialogs/highscores.h"

#include <QGridLayout>

#include "dialogs/help_contexts.h"
#include "dialogs/long_text.h"
#include "support/general_helpers.h"
#include "support/plain_text.h"

TfmHighscores::TfmHighscores(THighscoreTable& hand, THighscoreTable& match, TRegistryEnhanced* store,
                             int computerLevel, QWidget* owner)
    : QDialog(owner), Hand_(hand), Match_(match), Store_(store)
{
    setWindowTitle("Veltora Hall of Fame");
    auto* grid = new QGridLayout(this);
    rgLevel = new TRadioGroup("&Level", {"&Beginner", "&Advanced", "&Expert", "&Network"}, 4, this);
    rgHighscoreType = new TRadioGroup("&Type of Highscore", {"&Hand", "&Match"}, 2, this);
    rgHighscoreType->SetItemIndex(0);
    grid->addWidget(rgLevel, 0, 0, 1, 4);
    grid->addWidget(rgHighscoreType, 1, 0, 1, 4);
    QFont bold = font();
    bold.setBold(true);
    const char* const heads[4] = {"Ranking", "Player", "Date", "Score"};
    for (int c = 0; c < 4; ++c) {
        auto* h = new QLabel(heads[c], this);
        h->setFont(bold);
        grid->addWidget(h, 2, c, c == 3 ? Qt::AlignRight : Qt::AlignLeft);
    }
    for (int i = 0; i < HighscoreRows; ++i) {
        grid->addWidget(new QLabel(QString::number(i + 1), this), 3 + i, 0);
        lbPlayer[static_cast<std::size_t>(i)] = new TElidedLabel(QString(), 220, this);
        lbPlayer[static_cast<std::size_t>(i)]->setMinimumWidth(150);
        lbDate[static_cast<std::size_t>(i)] = NewPlainLabel(QString(), this);
        lbScore[static_cast<std::size_t>(i)] = new QLabel(this);
        lbScore[static_cast<std::size_t>(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(lbPlayer[static_cast<std::size_t>(i)], 3 + i, 1);
        grid->addWidget(lbDate[static_cast<std::size_t>(i)], 3 + i, 2);
        grid->addWidget(lbScore[static_cast<std::size_t>(i)], 3 + i, 3);
    }
    bnOK = new QPushButton("OK", this);
    bnOK->setDefault(true);
    bnClear = new QPushButton("&Clear", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOK);
    buttons->addWidget(bnClear);
    // The button row goes under the last rank row, so it moves down as HighscoreRows grows.
    grid->addLayout(buttons, 3 + HighscoreRows, 0, 1, 4);
    // SetFixedSize keeps the dialog at the layout's size hint, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(bnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(bnClear, &QPushButton::clicked, this, [this] { bnClearClick(); });
    connect(rgLevel, &TRadioGroup::Click, this, [this] { rgLevelClick(); });
    connect(rgHighscoreType, &TRadioGroup::Click, this, [this] { rgHighscoreTypeClick(); });
    // By default Confirm asks a yes/no question, and only an idYes answer lets bnClearClick go on.
    Confirm = [](const QString& q) { return AskYesNo(q) == idYes; };
    FormCreate(computerLevel);
}

void TfmHighscores::FormCreate(int computerLevel)
{
    UseHelpContext(bnOK, 1019);
    UseHelpContext(bnClear, 1044);
    UseHelpContext(rgHighscoreType, 1045);
    UseHelpContext(rgLevel, 1046);
    UseHelpContext(this, 1047);
    // Clamps the incoming level: a computerLevel of -1 selects the first level, and any value past
    // the last level selects the last one.
    rgLevel->SetItemIndex(qBound(0, computerLevel, HighscoreLevels - 1));
    ShownTable = Hand_;
    // Fills the labels for the selected level. Without this call they would stay empty until the
    // user clicks a radio button.
    rgLevelClick();
}

void TfmHighscores::rgLevelClick()
{
    // A negative ItemIndex is read as level 0, so the index into ShownTable stays in range.
    const int level = qMax(0, rgLevel->ItemIndex());
    const THighscoreLevel& rows = ShownTable[static_cast<std::size_t>(level)];
    for (std::size_t i = 0; i < HighscoreRows; ++i) {
        lbPlayer[i]->setText(QString::fromStdString(rows[i].Name));
        lbDate[i]->setText(QString::fromStdString(rows[i].Date));
        lbScore[i]->setText(QString::number(rows[i].Score));
    }
    // Each refill removes the bold rank, so SetBoldRank must be called after the last refill it
    // should survive.
    ClearBold();
}

void TfmHighscores::rgHighscoreTypeClick()
{
    // Index 1 means Match. Any other index, including a negative one, shows Hand.
    ShownTable = rgHighscoreType->ItemIndex() == 1 ? Match_ : Hand_;
    rgLevelClick();
}

void TfmHighscores::bnClearClick()
{
    const int level = qMax(0, rgLevel->ItemIndex());
    // A missing Confirm counts as a no, so nothing is cleared.
    if (!Confirm || !Confirm(QString("Are you sure you want to clear all highscores for the %1 level?")
                                 .arg(LevelNames[level])))
        return;
    const THighscoreKind kind = rgHighscoreType->ItemIndex() == 1 ? hkMatch : hkHand;
    THighscoreTable& table = kind == hkMatch ? Match_ : Hand_;
    // Resets the level in the caller's own table, so the cleared rows stay cleared after the
    // dialog closes.
    table[static_cast<std::size_t>(level)] = THighscoreLevel{};
    if (Store_)
        Store_->DeleteKey(HighscoreKey(kind, level));
    // ShownTable is loaded from the changed table again, so the labels show the emptied level
    // instead of the old rows.
    ShownTable = table;
    rgLevelClick();
}

void TfmHighscores::SetBoldRank(int rank)
{
    // Ranks start at 1: rank 3 bolds lbPlayer[2]. Zero, negative values and anything above
    // HighscoreRows are ignored.
    if (rank < 1 || rank > HighscoreRows)
        return;
    QLabel* l = lbPlayer[static_cast<std::size_t>(rank - 1)];
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
}

void TfmHighscores::ClearBold()
{
    for (QLabel* l : lbPlayer) {
        QFont f = l->font();
        f.setBold(false);
        l->setFont(f);
    }
}

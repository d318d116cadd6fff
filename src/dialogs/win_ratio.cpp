/*
 * Shows the wins, losses and ratio of the profile picked in a combo box, and clears those counts
 * on Reset. The dialog edits the caller's profile vector in place through a reference. Shown maps
 * the combo's text back to the first profile of that name. Confirm defaults to a yes/no question,
 * and SaveProfiles is called only when it is set.
 */
#include "dialogs/win_ratio.h"

#include <QGridLayout>

#include "support/general_helpers.h"
#include "dialogs/help_contexts.h"
#include "dialogs/long_text.h"
#include "storage/statistics.h"

TfmWinRatio::TfmWinRatio(std::vector<TPlayerProfile>& players, std::int32_t currentPlayer, QWidget* owner)
    : QDialog(owner), Players_(players), CurrentPlayer_(currentPlayer)
{
    setWindowTitle("Win Ratio");
    cbPlayers = new TElidedComboBox(24, this);
    lbWins = new QLabel("0", this);
    lbLosses = new QLabel("0", this);
    lbRatio = new QLabel("?", this);
    for (QLabel* l : {lbWins, lbLosses, lbRatio})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bnOK = new QPushButton("OK", this);
    bnOK->setDefault(true);
    bnReset = new QPushButton("&Reset", this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Player", this), 0, 0);
    grid->addWidget(cbPlayers, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Wins:", this), 1, 0);
    grid->addWidget(lbWins, 1, 1);
    grid->addWidget(new QLabel("Losses:", this), 2, 0);
    grid->addWidget(lbLosses, 2, 1);
    grid->addWidget(new QLabel("Ratio:", this), 3, 0);
    grid->addWidget(lbRatio, 3, 1);
    grid->addWidget(new QLabel("%", this), 3, 2);
    grid->addWidget(bnOK, 4, 0);
    grid->addWidget(bnReset, 4, 1, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    UseHelpContext(bnOK, 1019);
    UseHelpContext(bnReset, 1060);
    UseHelpContext(cbPlayers, 1061);
    UseHelpContext(this, 1062);
    connect(bnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(bnReset, &QPushButton::clicked, this, [this] { bnResetClick(); });
    Confirm = [](const QString& q) { return AskYesNo(q) == idYes; };
    // The combo is filled before currentIndexChanged is connected, so adding names does not call
    // cbPlayersChange; FormActivate calls it once itself.
    FormActivate();
    connect(cbPlayers, &QComboBox::currentIndexChanged, this, [this] { cbPlayersChange(); });
}

void TfmWinRatio::FormActivate()
{
    QStringList names;
    for (const TPlayerProfile& p : Players_)
        names << QString::fromStdString(p.Name);
    // Sorted without regard to case, so combo positions differ from vector positions; Shown
    // therefore matches by name.
    names.sort(Qt::CaseInsensitive);
    cbPlayers->clear();
    cbPlayers->addItems(names);
    // A current player index outside the vector leaves nothing selected.
    const bool hasCurrent = CurrentPlayer_ >= 0 && CurrentPlayer_ < static_cast<std::int32_t>(Players_.size());
    cbPlayers->setCurrentIndex(
        hasCurrent ? cbPlayers->findText(QString::fromStdString(Players_[static_cast<std::size_t>(CurrentPlayer_)].Name))
                   : -1);
    cbPlayersChange();
    // Enabled whenever profiles exist, even with nothing selected; bnResetClick checks for a shown
    // profile itself.
    bnReset->setEnabled(!Players_.empty());
}

TPlayerProfile* TfmWinRatio::Shown()
{
    const std::string name = cbPlayers->currentText().toStdString();
    for (TPlayerProfile& p : Players_)
        if (p.Name == name)
            return &p;
    return nullptr;
}

void TfmWinRatio::cbPlayersChange()
{
    // With CurrentPlayer_ at -1 the labels keep their starting 0, 0 and ?, whichever name is
    // picked.
    if (CurrentPlayer_ == -1)
        return;
    const TPlayerProfile* p = Shown();
    if (!p)
        return;
    lbWins->setText(QString::number(p->Ratio.Wins));
    lbLosses->setText(QString::number(p->Ratio.Losses));
    const int percent = WinRatioPercent(p->Ratio.Wins, p->Ratio.Losses);
    // A negative percent from WinRatioPercent is shown as ?.
    lbRatio->setText(percent < 0 ? QStringLiteral("?") : QString::number(percent));
}

void TfmWinRatio::bnResetClick()
{
    TPlayerProfile* p = Shown();
    // Nothing changes without a shown profile or a Confirm function, or when the answer is no.
    if (!p || !Confirm ||
        !Confirm("Do you want to reset the win ratio statistics for player " + cbPlayers->currentText() + "?"))
        return;
    p->Ratio = TWinRatio{};
    if (SaveProfiles)
        SaveProfiles();
    cbPlayersChange();
}

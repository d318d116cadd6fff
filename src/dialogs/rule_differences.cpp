/*
 * A non-modal window, kept on top, that lists in three columns the rules on which the player and
 * the opponent differ. SetRows refills the list sorted by rule name, SetOpponentRulesKnown enables
 * the button that adopts the opponent's rules, and ShowCentred sizes the window and places it over
 * its owner. Hide only hides the window; the other button calls OnUseOpponentsRules when it is
 * set, then hides the window too.
 */
#include "dialogs/rule_differences.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmRuleDifferences::TfmRuleDifferences(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Rule Differences");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);

    auto label = [this](const char* text) {
        auto* l = new QLabel(text, this);
        l->setWordWrap(true);
        return l;
    };
    lbText1 = label("The following differences in rules exists between you and your opponent. Please resolve "
                    "these before starting to play.");
    lbText2 = label("If you agree to use your opponent's rules, press Use Opponent's Rules.");
    lbText3 = label("If your opponent agrees to use your rules, (s)he should press Use Opponent's Rules.");

    lvRules = new QTreeWidget(this);
    lvRules->setRootIsDecorated(false);
    lvRules->setColumnCount(3);
    lvRules->setHeaderLabels({"Rule", "Your Setting", "Opponent's Setting"});
    lvRules->setColumnWidth(0, 200);
    lvRules->setColumnWidth(1, 70);
    lvRules->setColumnWidth(2, 105);
    lvRules->header()->setSectionsClickable(false);
    lvRules->setSortingEnabled(false);
    // The minimum width is the three column widths plus 20.
    lvRules->setMinimumWidth(200 + 70 + 105 + 20);

    bnOK = new QPushButton("Hide", this);
    bnOK->setDefault(true);
    bnUseOpp = new QPushButton("Use Opponent's Rules", this);
    bnUseOpp->setEnabled(false);
    connect(bnOK, &QPushButton::clicked, this, [this] { bnOKClick(); });
    connect(bnUseOpp, &QPushButton::clicked, this, [this] { bnUseOppClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOK);
    buttons->addWidget(bnUseOpp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbText1);
    layout->addWidget(lvRules);
    layout->addWidget(lbText2);
    layout->addWidget(lbText3);
    layout->addLayout(buttons);
}

void TfmRuleDifferences::SetRows(const std::vector<TRuleDifference>& rows)
{
    lvRules->clear();
    for (const TRuleDifference& r : rows)
        new QTreeWidgetItem(lvRules, {QString::fromLatin1(r.Rule.c_str()), QString::fromLatin1(r.Yours.c_str()),
                                      QString::fromLatin1(r.Opponents.c_str())});
    // Sorting is off in the view, so the rows are sorted once here, ascending by rule name.
    lvRules->sortItems(0, Qt::AscendingOrder);
}

void TfmRuleDifferences::SetOpponentRulesKnown(bool known)
{
    bnUseOpp->setEnabled(known);
}

void TfmRuleDifferences::ShowCentred()
{
    adjustSize();
    if (QWidget* owner = parentWidget()) {
        const QRect o = owner->frameGeometry();
        // Example: an owner at 100,100 of 800 × 600 and a window of 400 × 300 put the window at
        // 300,250.
        move(o.left() + o.width() / 2 - width() / 2, o.top() + o.height() / 2 - height() / 2);
    }
    show();
    // Raising brings the window to the front when it was already shown.
    raise();
}

void TfmRuleDifferences::bnOKClick()
{
    hide();
}

void TfmRuleDifferences::bnUseOppClick()
{
    // A call while the button is disabled, that is while the opponent's rules are not known, does
    // nothing.
    if (!bnUseOpp->isEnabled())
        return;
    // The callback is optional; the window hides either way.
    if (OnUseOpponentsRules)
        OnUseOpponentsRules();
    hide();
}

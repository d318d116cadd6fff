// "Rule Differences": the rules in which the partner of a network game
// differs, with the choice to take the partner's rules. Not modal; it stays
// on top while the two players settle their rules.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "netplay/network_game.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class TfmRuleDifferences : public QDialog {
public:
    explicit TfmRuleDifferences(QWidget* parent = nullptr);

    // The rows to show, sorted by the rule's text.
    void SetRows(const std::vector<TRuleDifference>& rows);
    // "Use Opponent's Rules" works only once the partner's rules are known.
    void SetOpponentRulesKnown(bool known);
    // Centres the window on its owner and shows it without blocking.
    void ShowCentred();

    void bnOKClick();
    void bnUseOppClick();

    // Called by "Use Opponent's Rules".
    std::function<void()> OnUseOpponentsRules;

    QLabel* lbText1 = nullptr;
    QLabel* lbText2 = nullptr;
    QLabel* lbText3 = nullptr;
    QTreeWidget* lvRules = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnUseOpp = nullptr;
};

// The Rules dialog: the thirteen rule variants on four pages. Changeable only while
// no game is in progress; OK stores them.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "dialogs/radio_group.h"
#include "engine/game_state.h"
#include "storage/registry_enhanced.h"

class TfmRules : public QDialog {
    Q_OBJECT
public:
    // Rules: the running rules; RulesPage: the page to open on. Store may be null.
    TfmRules(const TRuleSettings& rules, bool gameInProgress, int rulesPage, TRegistryEnhanced* store,
             QWidget* owner = nullptr);
    ~TfmRules() override;

    // The page shown last, for the next opening.
    int LastPage = 0;

    // The rules as the controls show them.
    TRuleSettings ControlRules() const;

    void FormCreate(const TRuleSettings& rules, bool gameInProgress, int rulesPage);
    void bnOKClick();
    void bnHoyleClick();
    void rgGoOutClick();
    void ckInitFreezeClick();
    void ckNaturalPairClick();
    void UpdateRequiredCaption();

    QLabel* lbWarning;
    QTabWidget* PageControl1;
    QCheckBox* ckAddTop;
    QCheckBox* ckTopCount;
    QCheckBox* ckInitFreeze;
    QCheckBox* ckNaturalPair;
    QCheckBox* ckInitBlock;
    QCheckBox* ckAddExisting;
    QCheckBox* ckDrawExtra;
    QCheckBox* ckFreezeDiscard;
    QCheckBox* ckRequired;
    QCheckBox* ckBonus;
    QCheckBox* ckwildcardallowed;
    TRadioGroup* rgGoOut;
    TRadioGroup* rgDrawn;
    QPushButton* bnOK;
    QPushButton* bnCancel;
    QPushButton* bnHoyle;

private:
    void SetControls(const TRuleSettings& r);
    TRegistryEnhanced* Store_;
};

// The hall of fame: the top ten hand or match results of one level.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <array>
#include <functional>

#include "dialogs/radio_group.h"
#include "storage/statistics.h"

class TfmHighscores : public QDialog {
    Q_OBJECT
public:
    // Hand and Match are the main window's tables, which Clear empties; Store may be null.
    TfmHighscores(THighscoreTable& hand, THighscoreTable& match, TRegistryEnhanced* store, int computerLevel,
                  QWidget* owner = nullptr);

    THighscoreTable ShownTable{};
    // The confirmation of Clear; tests replace it.
    std::function<bool(const QString& question)> Confirm;

    void FormCreate(int computerLevel);
    void rgLevelClick();
    void rgHighscoreTypeClick();
    void bnClearClick();
    void SetBoldRank(int rank);
    void ClearBold();

    TRadioGroup* rgLevel;
    TRadioGroup* rgHighscoreType;
    std::array<QLabel*, HighscoreRows> lbPlayer{};
    std::array<QLabel*, HighscoreRows> lbDate{};
    std::array<QLabel*, HighscoreRows> lbScore{};
    QPushButton* bnOK;
    QPushButton* bnClear;

private:
    THighscoreTable& Hand_;
    THighscoreTable& Match_;
    TRegistryEnhanced* Store_;
};

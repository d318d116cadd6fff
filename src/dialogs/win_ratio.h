// The win ratio of a player profile, with the reset of its counts.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <vector>

#include "engine/game_state.h"

class TfmWinRatio : public QDialog {
    Q_OBJECT
public:
    // Players: the main window's profiles, which Reset changes.
    TfmWinRatio(std::vector<TPlayerProfile>& players, std::int32_t currentPlayer, QWidget* owner = nullptr);

    // The confirmation of Reset and the store write that follows it; tests replace them.
    std::function<bool(const QString& question)> Confirm;
    std::function<void()> SaveProfiles;

    void FormActivate();
    void cbPlayersChange();
    void bnResetClick();

    QComboBox* cbPlayers;
    QLabel* lbWins;
    QLabel* lbLosses;
    QLabel* lbRatio;
    QPushButton* bnOK;
    QPushButton* bnReset;

private:
    TPlayerProfile* Shown();
    std::vector<TPlayerProfile>& Players_;
    std::int32_t CurrentPlayer_;
};

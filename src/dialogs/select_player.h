// The choice of the current player at start-up.
#pragma once

#include <QDialog>
#include <QPushButton>

#include <vector>

#include "dialogs/long_text.h"
#include "engine/game_state.h"

class TfmSelectPlayer : public QDialog {
    Q_OBJECT
public:
    TfmSelectPlayer(const std::vector<TPlayerProfile>& players, std::int32_t currentPlayer, QWidget* owner = nullptr);

    // The chosen line; -1 when none is selected.
    std::int32_t bnOKClick() const;

    TElidedListWidget* lbPlayers;
    QPushButton* bnOK;
};

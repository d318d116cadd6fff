// The detailed scoring of a hand: per side the cards on the table and in hand, the
// canastas, the red threes, the finish bonus and the total.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <array>

#include "engine/services.h"

class TfmDetails : public QDialog {
    Q_OBJECT
public:
    explicit TfmDetails(QWidget* owner = nullptr);

    // Filled by the creator before the dialog is shown.
    TScoreDetails PlayerDetails;
    TScoreDetails OpponentDetails;
    QString PlayerName;  // the current profile's name; "Player" when empty

    void FormCreate();
    void FormActivate();

    QLabel* lbPlayerName;
    QLabel* lbOpponent;
    // Number labels of rows 0..3 (none for the bonus and the total) and value labels of rows 0..5.
    std::array<QLabel*, 4> PlayerNumbers{};  // lbPN1..lbPN4
    std::array<QLabel*, 6> PlayerValues{};   // lbPV1..lbPV5, lbPT
    std::array<QLabel*, 4> OpponentNumbers{};  // lbCN1..lbCN4
    std::array<QLabel*, 6> OpponentValues{};   // lbCV1..lbCV5, lbCT
    QPushButton* bnOK;

protected:
    void showEvent(QShowEvent* e) override;
};

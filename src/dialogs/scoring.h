// The scoring dialog after each hand: both hand scores and their difference.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <cstdint>

// A bold, right-aligned score value, as the scoring and game-over dialogs show them.
QLabel* NewScoreLabel(QWidget* parent);

class TfmScoring : public QDialog {
    Q_OBJECT
public:
    // Modal results: OK, or the details wanted.
    static constexpr int mrOk = 1;
    static constexpr int mrDetails = 1000;

    explicit TfmScoring(QWidget* owner = nullptr);
    // Fills the scores; OpponentCaption replaces "Computer's Score:".
    void SetScores(const QString& opponentCaption, std::int32_t player, std::int32_t opponent);

    QLabel* Label4;
    QLabel* Label1;
    QLabel* lbPlayerScore;
    QLabel* lbOpponent;
    QLabel* lbComputerScore;
    QLabel* Label3;
    QLabel* lbDifference;
    QPushButton* bnOk;
    QPushButton* bnDetails;
};

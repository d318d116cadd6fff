// The results of the last hundred matches, newest first.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include "engine/services.h"

class TfmMatchHistory : public QDialog {
    Q_OBJECT
public:
    explicit TfmMatchHistory(ISettingsReader& settings, QWidget* owner = nullptr);

    QListWidget* lbHistory;
    QPushButton* bnOK;
};

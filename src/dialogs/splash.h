// The splash window shown while the program starts.
#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>

class TfmSplash : public QWidget {
public:
    explicit TfmSplash(QWidget* parent = nullptr);
    QLabel* lbVersion = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QImage Panel_;
};

// The splash window shown while the program starts. It stays above the other
// windows, but steps aside while a modal window (a start-up box) is up.
#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>

class TfmSplash : public QWidget {
public:
    explicit TfmSplash(QWidget* parent = nullptr);
    QLabel* lbVersion = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QImage Panel_;
    bool SteppedAside_ = false;
};

// The splash window shown while the program starts.
#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <future>

class TfmSplash : public QWidget {
public:
    explicit TfmSplash(QWidget* parent = nullptr);
    QLabel* lbVersion = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The panel, drawn on another thread while the window is being made where
    // there are cores to spare (the future waits for it when the splash goes first).
    std::future<QImage> Drawing_;
    QImage Panel_;
};

// The whose-turn notice at the start of a hand: a small borderless window on top of
// the others, centred on the main window by its creator. It never keeps the focus.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

class TfmWhoseTurn : public QWidget {
public:
    // MainWindow: brought to the front whenever the notice is activated.
    TfmWhoseTurn(const QString& text, QWidget* mainWindow);

    // The notice centred on a window's frame.
    void CentreOn(const QRect& frame);
    void FormActivate();

    QLabel* Panel1;

protected:
    bool event(QEvent* e) override;

private:
    QPointer<QWidget> Main_;
};

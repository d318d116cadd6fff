// The client area of the main window: the card table.
#pragma once

#include <QWidget>

class TfmVelMain;

class TTableView : public QWidget {
public:
    explicit TTableView(TfmVelMain* owner);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TfmVelMain* Owner_;
};

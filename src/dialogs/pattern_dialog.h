// "Select Card Back Pattern": the ten built-in back pictures in two rows of five;
// a left click on a picture selects it.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QVector>

class QPushButton;

class TfmPattern : public QDialog {
public:
    // Pictures: the ten backs, each 53 x 81.
    TfmPattern(const QVector<QPixmap>& pictures, QWidget* parent = nullptr);

    int Selected = 0;  // 0..9
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;

    // The picture under a point of the window; -1 in a gap or outside.
    static int PictureAt(int x, int y);
    static QRect PictureRect(int i);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QVector<QPixmap> Pictures_;
};

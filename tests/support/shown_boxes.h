// The program's message boxes as a user meets them: what each one showed, then the
// answer clicked. Modal or not, every box that opens while a TBoxAnswerer lives is
// noted and closed.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <vector>

struct TShownBox {
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    Qt::TextFormat Format = Qt::AutoText;
    QString Text;
};

class TBoxAnswerer {
public:
    explicit TBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) : Answer(answer)
    {
        QObject::connect(&Timer_, &QTimer::timeout, [this] { AnswerOpenBoxes(); });
        Timer_.start(5);
    }

    // The button clicked; a box without it is closed as Escape would.
    QMessageBox::StandardButton Answer;
    std::vector<TShownBox> Shown;

private:
    void AnswerOpenBoxes()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            Shown.push_back({box->icon(), box->textFormat(), box->text()});
            if (QAbstractButton* button = box->button(Answer))
                button->click();
            else
                box->reject();
        }
    }

    QTimer Timer_;
};

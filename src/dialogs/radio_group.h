// A titled group of radio buttons with an item index, as the option dialogs use it.
#pragma once

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent = nullptr)
        : QGroupBox(title, parent), Buttons_(new QButtonGroup(this))
    {
        auto* grid = new QGridLayout(this);
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new QRadioButton(items[i], this);
            Buttons_->addButton(b, i);
            grid->addWidget(b, i / columns, i % columns);
        }
        connect(Buttons_, &QButtonGroup::idClicked, this, [this](int) { emit Click(); });
    }
    // -1 when no item is chosen.
    int ItemIndex() const { return Buttons_->checkedId(); }
    // Chooses an item without the click signal.
    void SetItemIndex(int i)
    {
        if (QAbstractButton* b = Buttons_->button(i))
            b->setChecked(true);
    }
    QRadioButton* Item(int i) const { return qobject_cast<QRadioButton*>(Buttons_->button(i)); }
    int Count() const { return static_cast<int>(Buttons_->buttons().size()); }

signals:
    // The user chose an item (a click or a key).
    void Click();

private:
    QButtonGroup* Buttons_;
};

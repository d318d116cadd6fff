// "Select Card Back": the back of each of the two decks, as a solid colour, one of
// the ten built-in patterns or a picture file, with a preview.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QVector>

#include <functional>

#include "table/card_images.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class TRegistryVeltora;

class TfmDeck : public QDialog {
public:
    TfmDeck(TRegistryVeltora& store, QWidget* parent = nullptr);

    TCardbackSetting Backs[2];  // the dialog's own copy while it is open
    int EditedDeck = 0;
    QVector<QPixmap> ilBacks;   // the ten patterns, 53 x 81

    QButtonGroup* rgDeck = nullptr;
    QButtonGroup* rgCardbackType = nullptr;
    QLabel* imCardback = nullptr;
    QPushButton* bnChange = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;
    QPushButton* bnApply = nullptr;

    // The main window applies both backs at once ("&Apply").
    std::function<void(const TCardbackSetting backs[2])> ApplyBacks;
    // The choosers, replaceable by tests: true when the user chose.
    std::function<bool(QColor& color)> ChooseColor;
    std::function<bool(int& pattern)> ChoosePattern;
    std::function<QString()> ChoosePicture;  // empty: cancelled

    void rgDeckClick(int deck);
    void rgCardbackTypeClick(int type);
    void bnChangeClick();
    void bnOKClick();
    void bnApplyClick();
    void DrawPreview();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void WriteBacks();

    TRegistryVeltora& Store_;
};

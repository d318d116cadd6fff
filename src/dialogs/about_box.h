// "About Veltora": the program's version and build, the web site and the support
// page; a second page with the business contact.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QTabWidget* Pages = nullptr;
    QWidget* tsVeltora = nullptr;
    QLabel* lbVersion = nullptr;
    QLabel* lbFileVersion = nullptr;
    QLabel* laVeltorasite = nullptr;
    QLabel* laVeltoraemail = nullptr;
    QPushButton* bnOK = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

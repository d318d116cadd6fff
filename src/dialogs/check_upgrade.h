// "Check for Upgrade": the program's version beside the latest one that the web site
// names; "Download Now" opens the site's download page in the browser (the program
// itself never downloads or runs anything).
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;
class THttpClient;

class TfmCheckUpgrade : public QDialog {
public:
    // webSite: the site's address with a trailing slash. Asks the site at once.
    TfmCheckUpgrade(THttpClient& client, const QString& webSite, QWidget* parent = nullptr);

    QLabel* lbCurrent = nullptr;
    QLabel* lbLatest = nullptr;
    QLabel* lbAvailable = nullptr;
    QPushButton* bnDownload = nullptr;
    QPushButton* bnClose = nullptr;

    // Opens a page in the browser; tests replace it.
    std::function<void(const QUrl& url)> OpenUrl;

    void bnDownloadClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate(THttpClient& client);

    QString WebSite_;
};

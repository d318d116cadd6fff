#include "dialogs/help_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(const QString& folder, QWidget* parent)
    : QDialog(parent, Qt::Window), Folder_(folder)
{
    setWindowTitle("Veltora Help");
    resize(640, 560);
    Browser_ = new QTextBrowser(this);
    Browser_->setOpenLinks(false);
    Browser_->setSearchPaths({folder});
    connect(Browser_, &QTextBrowser::anchorClicked, this, &THelpWindow::Follow);

    auto* contents = new QPushButton("&Contents", this);
    auto* back = new QPushButton("&Back", this);
    auto* forward = new QPushButton("&Forward", this);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] { Follow(QUrl("index.html")); });
    connect(back, &QPushButton::clicked, Browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, Browser_, &QTextBrowser::forward);
    connect(Browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(Browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(Browser_, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle("Veltora Help - " + Browser_->documentTitle()); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Browser_);
}

void THelpWindow::ShowContents()
{
    Follow(QUrl("index.html"));
    show();
    raise();
    activateWindow();
}

void THelpWindow::Follow(const QUrl& url)
{
    if (url.scheme() == "command") {
        bool ok = false;
        const int n = url.path().toInt(&ok);
        if (ok && Command)
            Command(n);
        return;
    }
    if (url.scheme() == "http" || url.scheme() == "https" || url.scheme() == "mailto") {
        QDesktopServices::openUrl(url);
        return;
    }
    // Pages of the help folder only.
    const QString page = QUrl(url).adjusted(QUrl::RemoveFragment).path();
    const QString file = QDir(Folder_).filePath(QFileInfo(page).fileName());
    if ((url.scheme().isEmpty() || url.isLocalFile()) && QFileInfo::exists(file)) {
        QUrl target = QUrl::fromLocalFile(file);
        target.setFragment(url.fragment());
        Browser_->setSource(target);
    }
}

/*
 * Shows the program's help pages in a text browser whose links all pass through Follow. Follow
 * hands command links to Command, sends web and mail links to the outside browser and otherwise
 * loads pages only from the help folder. The buttons follow the browser's history signals, and the
 * title follows the page shown.
 */
#include "dialogs/help_window.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "support/plain_text.h"

THelpWindow::THelpWindow(const QString& folder, QWidget* parent)
    : QDialog(parent, Qt::Window), Folder_(folder)
{
    setWindowTitle("Veltora Help");
    // Never taller or wider than the screen leaves room for, frame included.
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    // With 1024x600 available: width min(640, 1008) = 640, height min(560, 552) = 552.
    resize(qMin(640, area.width() - FrameAllowance), qMin(560, area.height() - TitleBarAllowance));
    // Centred on the screen: centred on a small main window its title bar
    // could lie above the screen.
    move(area.left() + (area.width() - width() - FrameAllowance) / 2,
         area.top() + (area.height() - height() - TitleBarAllowance) / 2);
    Browser_ = new QTextBrowser(this);
    // The browser never opens a link itself; every click reaches Follow.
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
        // "command:7" calls Command(7). A path that is not a number, or a missing Command, does
        // nothing.
        const int n = url.path().toInt(&ok);
        if (ok && Command)
            Command(n);
        return;
    }
    if (url.scheme() == "http" || url.scheme() == "https" || url.scheme() == "mailto") {
        OpenInBrowser(this, url);
        return;
    }
    // Pages of the help folder only.
    const QString page = QUrl(url).adjusted(QUrl::RemoveFragment).path();
    // Only the file name is kept, so a link with folders resolves to the page of that name in
    // Folder_. A missing file leaves the current page shown.
    const QString file = QDir(Folder_).filePath(QFileInfo(page).fileName());
    if ((url.scheme().isEmpty() || url.isLocalFile()) && QFileInfo::exists(file)) {
        QUrl target = QUrl::fromLocalFile(file);
        // The fragment was removed for the file lookup and is put back so the browser scrolls to
        // the anchor.
        target.setFragment(url.fragment());
        Browser_->setSource(target);
    }
}

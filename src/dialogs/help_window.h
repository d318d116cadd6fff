// The help pages that come with the program, in a window of their own: the
// contents page, links between the pages, Back and Forward. A "command:N" link asks
// the main window to open a dialog page (as the help's outside command N does).
#pragma once

#include <QDialog>

#include <functional>

class QTextBrowser;

class THelpWindow : public QDialog {
public:
    // Folder: where the pages lie (index.html is the contents).
    explicit THelpWindow(const QString& folder, QWidget* parent = nullptr);

    // Shows the contents page and brings the window to the front.
    void ShowContents();
    QTextBrowser* Browser() const { return Browser_; }

    std::function<void(int)> Command;

private:
    // Room a window manager's frame takes beside and above the window.
    static constexpr int FrameAllowance = 16;
    static constexpr int TitleBarAllowance = 48;
    void Follow(const QUrl& url);

    QTextBrowser* Browser_ = nullptr;
    QString Folder_;
};

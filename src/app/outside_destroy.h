// Another program may destroy one of the program's windows on the X server
// (xdotool windowclose, XDestroyWindow); Qt would go on as if it were still shown.
// Such a window is handed to the receiver from the event loop: a dialog is then
// cancelled, the main window closed as at the end.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <functional>

class TOutsideDestroy : public QAbstractNativeEventFilter {
public:
    // Watches from construction to destruction.
    explicit TOutsideDestroy(std::function<void(QWidget* window)> destroyed);
    ~TOutsideDestroy() override;
    TOutsideDestroy(const TOutsideDestroy&) = delete;
    TOutsideDestroy& operator=(const TOutsideDestroy&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void(QWidget* window)> Destroyed_;
};

// The application object: run-time failures that reach the event loop are shown
// in a message box, and the program goes on.
#pragma once

#include <QApplication>

#include <functional>

class TVeltoraApplication : public QApplication {
public:
    TVeltoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // How a failure is shown; a message box unless replaced.
    std::function<void(const QString&)> ShowException;
};

// The application object: run-time failures that reach the event loop are shown
// in a message box, and the program goes on.
#pragma once

#include <QApplication>

#include <functional>
#include <string>
#include <vector>

class TVeltoraApplication : public QApplication {
public:
    TVeltoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // How a failure is shown; a message box unless replaced.
    std::function<void(const QString&)> ShowException;
    // The command-line parameters after Qt's own, byte for byte as the system gave
    // them: a file name need not be valid in the locale's encoding.
    const std::vector<std::string>& Arguments() const { return Arguments_; }

private:
    std::vector<std::string> Arguments_;
};

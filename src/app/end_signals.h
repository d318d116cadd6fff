// SIGTERM, SIGINT and SIGHUP end the program as its Exit does: the handlers only
// write the signal's number to a socket pair, and the event loop reads it there
// and calls Received. Once Received has run, a further signal ends the program at
// once (the signals' default action).
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <functional>
#include <memory>

class TEndSignals : public QObject {
public:
    // Installs the handlers; the previous ones come back with the object's end.
    explicit TEndSignals(QObject* parent = nullptr);
    ~TEndSignals() override;
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

    // False when the socket pair could not be made: the signals keep their actions.
    bool Installed() const { return Installed_; }
    std::function<void(int signal)> Received;

    static constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

private:
    void ReadSignals();
    void Restore();

    bool Installed_ = false;
    bool Acted_ = false;
    std::unique_ptr<QSocketNotifier> Notifier_;
};

// Closes the open modal dialogs and menus one after another, then the window, as
// its Exit does; the window's close must ask nothing.
void CloseWindowAndDialogs(QWidget& window);

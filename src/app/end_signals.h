// SIGTERM, SIGINT and SIGHUP end the program as its Exit does: the handlers only
// write the signal's number to a socket pair, and the event loop reads it there
// and calls the receiver. A signal that comes before the receiver is set waits for
// it. The handlers stay until the exit has written the game: a further signal
// that comes before then ends the program right after it, one that comes later
// at once (the signals' own actions).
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
    // Called from the event loop with the first signal, also one that came before;
    // each receiver once.
    void SetReceiver(std::function<void(int signal)> received);
    // The exit's writes are done: the signals' own actions come back, and a signal
    // that came after the first ends the program now.
    void EndAtOnceFromNowOn();

    // Whether a signal has come since the handlers were installed; safe anywhere,
    // also where the event loop does not read the socket.
    static bool Arrived();

    static constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

private:
    void ReadSignals();
    void Act();
    void Restore();

    bool Installed_ = false;
    bool Acted_ = false;
    bool Released_ = false;
    int Pending_ = 0;
    int Further_ = 0;
    std::function<void(int signal)> Received_;
    std::unique_ptr<QSocketNotifier> Notifier_;
};

// Closes the open modal dialogs and menus one after another, then the window, as
// its Exit does; the window's close must ask nothing. A window that holds its close
// until a move is over is asked again until it closes. Once the window is closed
// (the exit), only the open dialogs are closed.
void CloseWindowAndDialogs(QWidget& window);
// The same before there is a window: the start-up's boxes.
void CloseOpenDialogs();

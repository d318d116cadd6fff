#include "app/end_signals.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <iterator>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignalCount = static_cast<int>(std::size(TEndSignals::Signals));

// The handlers' only state: the socket they write to, and what they replaced.
volatile std::sig_atomic_t WriteEnd = -1;
volatile std::sig_atomic_t SignalCame = 0;
int ReadEnd = -1;
struct sigaction Previous[kSignalCount];
bool Replaced[kSignalCount] = {};

extern "C" void OnEndSignal(int signal)
{
    const int saved = errno;
    SignalCame = 1;
    const auto byte = static_cast<unsigned char>(signal);
    // Non-blocking: a full socket already holds a signal to act on.
    [[maybe_unused]] const ssize_t n = ::write(WriteEnd, &byte, 1);
    errno = saved;
}

// Up to 10 s of dialogs that open as others close; then the window goes anyway.
constexpr int kMostCloseSteps = 500;

constexpr int kStepMs = 20;

void CloseStep(QPointer<QWidget> window, int step)
{
    QWidget* open = QApplication::activePopupWidget();
    if (!open)
        open = QApplication::activeModalWidget();
    if (open && open != window && step < kMostCloseSteps) {
        if (auto* dialog = qobject_cast<QDialog*>(open))
            dialog->reject();
        else
            open->close();
        // The code that showed it goes on, and may show the next.
        QTimer::singleShot(kStepMs, qApp, [window, step] { CloseStep(window, step + 1); });
        return;
    }
    if (!window || !window->isVisible())
        return;
    if (window->close()) {
        QCoreApplication::quit();
        return;
    }
    // Refused while a move is under way: it ends soon, without its pauses.
    QTimer::singleShot(kStepMs, qApp, [window, step] { CloseStep(window, step); });
}

} // namespace

TEndSignals::TEndSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    if (WriteEnd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    ReadEnd = fds[1];
    WriteEnd = fds[0];
    SignalCame = 0;
    Notifier_ = std::make_unique<QSocketNotifier>(ReadEnd, QSocketNotifier::Read);
    connect(Notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadSignals(); });

    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (int s : Signals)
        sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) {
        // A signal ignored from the start (nohup) stays ignored.
        if (::sigaction(Signals[i], nullptr, &Previous[i]) != 0 || Previous[i].sa_handler == SIG_IGN)
            continue;
        Replaced[i] = ::sigaction(Signals[i], &action, nullptr) == 0;
    }
    Installed_ = true;
}

TEndSignals::~TEndSignals()
{
    if (!Installed_)
        return;
    Restore();
    Notifier_.reset();
    const int writeEnd = WriteEnd;
    WriteEnd = -1;
    ::close(writeEnd);
    ::close(ReadEnd);
    ReadEnd = -1;
}

void TEndSignals::Restore()
{
    for (int i = 0; i < kSignalCount; ++i)
        if (Replaced[i]) {
            ::sigaction(Signals[i], &Previous[i], nullptr);
            Replaced[i] = false;
        }
}

void TEndSignals::ReadSignals()
{
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(ReadEnd, bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR))
        for (ssize_t i = 0; i < n; ++i) {
            if (Pending_ == 0)
                Pending_ = bytes[i];
            else
                Further_ = bytes[i];
        }
    Act();
}

void TEndSignals::Act()
{
    if (Pending_ == 0 || Acted_ || !Received_ || Released_)
        return;
    Acted_ = true;
    Received_(Pending_);
}

void TEndSignals::SetReceiver(std::function<void(int signal)> received)
{
    Received_ = std::move(received);
    Acted_ = false;
    if (Pending_ != 0)
        QTimer::singleShot(0, this, [this] { Act(); });
}

void TEndSignals::EndAtOnceFromNowOn()
{
    if (!Installed_ || Released_)
        return;
    Released_ = true;
    Restore();
    // What came before the actions were back is in the socket still.
    ReadSignals();
    if (Further_ != 0)
        ::raise(Further_);
}

bool TEndSignals::Arrived()
{
    return SignalCame != 0;
}

void CloseWindowAndDialogs(QWidget& window)
{
    CloseStep(QPointer<QWidget>(&window), 0);
}

void CloseOpenDialogs()
{
    CloseStep(QPointer<QWidget>(), 0);
}

#include "app/application.h"

#include "app/end_signals.h"
#include "support/plain_text.h"

#include <cstdio>
#include <exception>

TVeltoraApplication::TVeltoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    ShowException = [](const QString& text) {
        // Ended by a signal, nobody may be there to answer a box.
        if (TEndSignals::Arrived())
            std::fprintf(stderr, "Veltora: %s\n", text.toLocal8Bit().constData());
        else
            ErrorBox(nullptr, text);
    };
    // QApplication has taken its own options out of argv by now.
    for (int i = 1; i < argc; ++i)
        Arguments_.emplace_back(argv[i]);
}

bool TVeltoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException("Unknown exception");
    }
    return false;
}

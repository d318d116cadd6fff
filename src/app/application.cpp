#include "app/application.h"

#include "support/plain_text.h"

#include <exception>

TVeltoraApplication::TVeltoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    ShowException = [](const QString& text) { ErrorBox(nullptr, text); };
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

#include "app/application.h"

#include "support/plain_text.h"

#include <exception>

TVeltoraApplication::TVeltoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    ShowException = [](const QString& text) { ErrorBox(nullptr, text); };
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

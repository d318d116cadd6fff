// Answering modal dialogs as a user would: the answer runs once the dialog's own
// event loop has started.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <ostream>

#include "storage/registry_veltora.h"
#include "support/data_module.h"
#include "temp_folder.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void Answer(QWidget* dialog, std::function<void()> answer)
{
    QTimer::singleShot(0, dialog, std::move(answer));
}

// Clicks the button once the dialog runs.
inline void AnswerWith(QAbstractButton* button)
{
    Answer(button->window(), [button] { button->click(); });
}

// A settings store in a fresh folder.
struct TTestStore {
    TTempFolder Folder;
    TRegistryVeltora Store{TStoreFiles{Folder / "user.db", Folder / "machine.db"}};
    TTestStore() { Store.Key = kVeltoraKey; }
};

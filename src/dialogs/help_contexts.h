// The short "What's This?" texts behind the help context numbers of the dialogs'
// controls, and the hook-up of a control to the shared pop-up menu.
#pragma once

#include <QString>

class QWidget;

// The text of a help context; empty for a number without a topic.
QString WhatsThisText(int context);
// Gives a control its help context: the shared "What's This?" pop-up (when the data
// module exists) and Qt's own What's This text.
void UseHelpContext(QWidget* control, int context);

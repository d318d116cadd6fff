// Message boxes and labels for every text the program shows: nicknames, partner frames,
// chat, file names, server and web answers are shown exactly as they are, never as
// markup. Every message box of the program goes through these routines.
#pragma once

#include <QMessageBox>
#include <QString>

class QLabel;
class QUrl;
class QWidget;

// The caption of every message box: the application's display name, "Veltora" when
// it has none.
QString ApplicationTitle();

// A modal message box over Owner with the application title and Text as plain text:
// the button pressed.
int ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// The same with the information, warning or error icon and one OK button.
void InformBox(QWidget* owner, const QString& text);
void WarnBox(QWidget* owner, const QString& text);
void ErrorBox(QWidget* owner, const QString& text);
// A question with Yes and No: true for Yes.
bool AskBox(QWidget* owner, const QString& text);

// Opens a web page or a mail link in the desktop's browser or mail program; when
// none takes it, a box says so and names the address. False then.
bool OpenInBrowser(QWidget* owner, const QUrl& url);

// A label that shows whatever text it is given, now and later, as plain text.
QLabel* NewPlainLabel(const QString& text, QWidget* parent);

// Small routines that many windows share: the wait cursor, message boxes titled with
// the application title, paths and folders, the escaping of blanks in URLs.
#pragma once

#include <QString>

#include "storage/store_paths.h" // UserDataFolder(): where the program writes its files

class QColor;
class QWidget;

// Button codes that AskYesNo returns.
inline constexpr int idYes = 6;
inline constexpr int idNo = 7;

// The application-wide wait cursor. No nesting: EndWait always brings back the normal cursor.
void BeginWait();
void EndWait();

// Modal message box with the application title, no icon, one OK button; the text is
// shown as plain text, as in every message box of the program (support/plain_text.h).
void ShowInfo(const QString& msg);
// Modal message box with the application title, no icon, Yes and No: idYes or idNo.
int AskYesNo(const QString& msg);

// The absolute, cleaned form of an existing path; any other path unchanged.
QString LongPathOf(const QString& path);
// The folder of the program file, with a trailing slash: where read-only data lies.
QString ProgramFolder();
// The name of the system the program runs on, as the splash and About box show it.
QString PlatformName();
// Every blank as "%20"; nothing else is escaped.
QString EncodeSpaces(const QString& s);

// The folder chooser, opened at StartFolder. True and the chosen folder in Folder when
// the user confirms one; otherwise False with Folder empty.
bool BrowseForFolder(const QString& title, QString& folder, const QString& startFolder, QWidget* owner);

// The colour chooser, opened on Color: true and the chosen colour in Color when the
// user confirms one.
bool ChooseColorDialog(QColor& color, QWidget* owner);

// Moves a dialog to the centre of its owner's window (when it has an owner).
void CentreOnOwner(QWidget* dialog);

// The folder of the program's read-only data (sounds, music, help), with a trailing
// slash: share/veltora beside the program's bin folder, in an installation and in
// the build tree alike; the program's own folder when that does not exist.
QString ProgramDataFolder();

// The program's version as the build made it ("4.15.0"); "unknown" when the build
// gave none.
QString GetFileVersion();

// The product web site's address, with a trailing slash: the setting
// "Settings\Web Site", else the built-in address. Every link to the site starts here.
QString WebSiteAddress();

/*
 * Shared Qt helpers: the override wait cursor, message boxes on the active window, paths relative
 * to the running program, colour and folder choosers, and build-time values. ProgramDataFolder
 * builds on ProgramFolder, which builds on LongPathOf. WebSiteAddress reads the store through
 * dmMain while that instance exists.
 */
#include "support/general_helpers.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>
#include <QSysInfo>

#include "support/data_module.h"
#include "support/plain_text.h"
#include "storage/migration.h"

namespace {

// Where the folder chooser opens.
QString BrowseStartFolder;

int RunMessageBox(const QString& msg, QMessageBox::StandardButtons buttons)
{
    return ShowMessageBox(QApplication::activeWindow(), QMessageBox::NoIcon, msg, buttons);
}

} // namespace

void BeginWait()
{
    // Replacing the top cursor instead of pushing another keeps repeated BeginWait calls from
    // stacking entries.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void EndWait()
{
    // This pops every override cursor, including any that was set elsewhere.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void ShowInfo(const QString& msg)
{
    RunMessageBox(msg, QMessageBox::Ok);
}

int AskYesNo(const QString& msg)
{
    // Any result other than Yes, such as closing the box, gives idNo.
    return RunMessageBox(msg, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes ? idYes : idNo;
}

QString LongPathOf(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return path;
    return QDir::cleanPath(info.absoluteFilePath());
}

QString ProgramFolder()
{
    QString file = LongPathOf(QCoreApplication::applicationFilePath());
    // "/opt/v/bin/veltora" gives "/opt/v/bin/"; a path without a slash gives an empty string,
    // since lastIndexOf returns -1.
    return file.left(file.lastIndexOf(QLatin1Char('/')) + 1);
}

QString EncodeSpaces(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return r;
}

bool ChooseColorDialog(QColor& color, QWidget* owner)
{
    // Cancelling returns an invalid colour and leaves color unchanged.
    const QColor c = QColorDialog::getColor(color, owner);
    if (!c.isValid())
        return false;
    color = c;
    return true;
}

bool BrowseForFolder(const QString& title, QString& folder, const QString& startFolder, QWidget* owner)
{
    folder.clear();
    BrowseStartFolder = startFolder;
    QFileDialog dialog(owner, title, BrowseStartFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = dialog.selectedFiles().constFirst();
    return true;
}

void CentreOnOwner(QWidget* dialog)
{
    if (const QWidget* owner = dialog->parentWidget())
        dialog->move(owner->window()->frameGeometry().center() - dialog->rect().center());
}

QString ProgramDataFolder()
{
    const QString program = ProgramFolder();
#ifdef VELTORA_DATA_RELATIVE
    // The relative part is appended after ProgramFolder's trailing slash. If the result does not
    // exist, the program folder is used instead.
    const QDir data(program + QStringLiteral(VELTORA_DATA_RELATIVE));
    if (data.exists())
        return QDir::cleanPath(data.absolutePath()) + QLatin1Char('/');
#endif
    return program;
}

QString GetFileVersion()
{
#ifdef VELTORA_FILE_VERSION
    return QStringLiteral(VELTORA_FILE_VERSION);
#else
    return QStringLiteral("unknown");
#endif
}

QString WebSiteAddress()
{
    QString site = QString::fromStdString(kVeltoraWebSite);
    // Before dmMain exists, or after it is destroyed, the built-in address is used.
    if (dmMain && dmMain->rfMain)
        site = QString::fromStdString(dmMain->rfMain->ReadString("Settings\\Web Site", kVeltoraWebSite));
    if (!site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    return site;
}

QString PlatformName()
{
#if defined(__linux__)
    // Linux gets a fixed name; other systems report QSysInfo's kernel type.
    return QStringLiteral("Linux");
#else
    return QSysInfo::kernelType();
#endif
}

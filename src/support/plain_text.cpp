/*
 * Makes every message box and label show its text as Qt::PlainText, so nicknames, chat and server
 * answers never count as markup. InformBox, WarnBox, ErrorBox and AskBox all go through
 * ShowMessageBox, which takes its caption from ApplicationTitle.
 */
#include "support/plain_text.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QUrl>

QString ApplicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QStringLiteral("Veltora") : title;
}

int ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, ApplicationTitle(), QString(), buttons, owner);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // exec blocks in a local event loop until the box closes and returns the pressed
    // StandardButton's value.
    return box.exec();
}

void InformBox(QWidget* owner, const QString& text)
{
    ShowMessageBox(owner, QMessageBox::Information, text);
}

void WarnBox(QWidget* owner, const QString& text)
{
    ShowMessageBox(owner, QMessageBox::Warning, text);
}

void ErrorBox(QWidget* owner, const QString& text)
{
    ShowMessageBox(owner, QMessageBox::Critical, text);
}

bool OpenInBrowser(QWidget* owner, const QUrl& url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    // A mailto link names only the address, taken from the URL's path; any other link shows the
    // whole URL so the player can copy it.
    WarnBox(owner, url.scheme() == QLatin1String("mailto")
                       ? QStringLiteral("No e-mail program could be started for the message to %1.")
                             .arg(url.path())
                       : QStringLiteral("No web browser could be started. The page is at:\n%1")
                             .arg(url.toString()));
    return false;
}

bool AskBox(QWidget* owner, const QString& text)
{
    // Any result other than Yes gives false.
    return ShowMessageBox(owner, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

QLabel* NewPlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The format stays on the label, so later setText calls are shown as plain text too.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

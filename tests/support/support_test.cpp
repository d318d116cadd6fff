/*
 * Tests the support helpers and the data module: spaces in paths, long paths and the program
 * folder, the wait cursor, message boxes and plain labels, the box shown when no browser is found,
 * the folder dialog, and the data module with its settings store, HTTP client and What's This
 * menu. A modal dialog is answered by OnNextModal, which queues its action to run once the
 * blocking call's own event loop is running. TBoxAnswerer answers every box with one button and
 * keeps what each box showed. The browser test changes PATH and two browser variables and puts
 * them back at its end.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include <functional>

#include "support/data_module.h"
#include "support/general_helpers.h"
#include "support/plain_text.h"
#include "shown_boxes.h"
#include "storage/temp_folder.h"

namespace {

// Runs Action on the modal window that the next call opens.
void OnNextModal(std::function<void(QWidget*)> action)
{
    // A zero-delay timer fires only when an event loop runs, which here is the modal's own loop
    // started by the blocking call that follows; run any earlier, activeModalWidget would still be
    // null.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        action(modal);
    });
}

TEST(GeneralHelpers, EncodeSpaces)
{
    // Each space becomes %20, one for one (two spaces give two), while '&' and '%' pass unchanged
    // and an empty string stays empty.
    const std::pair<QString, QString> cases[] = {
        {"/lobby/match log.php", "/lobby/match%20log.php"},
        {"a  b", "a%20%20b"},
        {" ", "%20"},
        {"no-blanks&%x", "no-blanks&%x"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EncodeSpaces(in), out) << in.toStdString();
}

TEST(GeneralHelpers, PathsAndFolders)
{
    // A path that does not exist comes back as given, its ".." kept.
    EXPECT_EQ(LongPathOf("/no/such/folder/../file"), "/no/such/folder/../file");
    TTempFolder dir;
    std::filesystem::create_directories(dir / "x");
    // For a folder that exists, "x/.." resolves to the temp folder itself; the last character of
    // Path() is cut because the result carries no trailing separator.
    EXPECT_EQ(LongPathOf(QString::fromStdString(dir / "x/..")).toStdString(), dir.Path().substr(0, dir.Path().size() - 1));
    const QString folder = ProgramFolder();
    EXPECT_TRUE(folder.endsWith('/'));
    // The program folder is the cleaned application directory with one trailing slash.
    EXPECT_EQ(folder, QDir::cleanPath(QCoreApplication::applicationDirPath()) + '/');
}

TEST(GeneralHelpers, WaitCursorDoesNotNest)
{
    // Two BeginWait calls undone by a single EndWait: the calls do not stack.
    BeginWait();
    BeginWait();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndWait();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(GeneralHelpers, MessageBoxesCarryTheTitleAndReturnTheButton)
{
    // Each button clicked maps to its own return code, and every box carries the program's name as
    // its title.
    for (const auto& [button, code] : {std::pair{QMessageBox::Yes, idYes}, std::pair{QMessageBox::No, idNo}}) {
        QString title;
        OnNextModal([&title, button = button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            box->button(button)->click();
        });
        EXPECT_EQ(AskYesNo("Quit?"), code);
        EXPECT_EQ(title, "Veltora");
    }
    QString text;
    OnNextModal([&text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    ShowInfo("Saved.");
    EXPECT_EQ(text, "Saved.");
}

// Markup from outside (a nickname, a partner's frame) is shown as it stands, by every
// message box routine and by the plain label.
TEST(GeneralHelpers, MessageBoxesAndLabelsShowMarkupAsText)
{
    // Tags, a bare ampersand and an unclosed tag together: any rich-text rendering would change
    // the text shown.
    const QString markup = "<h1>Zed</h1><font color=red>BIG</font> & <b>";
    struct TCase {
        const char* Name;
        std::function<bool()> Show;  // true when the box answered Yes
        QMessageBox::Icon Icon;
        QMessageBox::StandardButton Answer;
        bool Yes;
    };
    const TCase cases[] = {
        {"InformBox", [&] { InformBox(nullptr, markup); return false; }, QMessageBox::Information, QMessageBox::Ok, false},
        {"WarnBox", [&] { WarnBox(nullptr, markup); return false; }, QMessageBox::Warning, QMessageBox::Ok, false},
        {"ErrorBox", [&] { ErrorBox(nullptr, markup); return false; }, QMessageBox::Critical, QMessageBox::Ok, false},
        {"AskBox yes", [&] { return AskBox(nullptr, markup); }, QMessageBox::Question, QMessageBox::Yes, true},
        {"AskBox no", [&] { return AskBox(nullptr, markup); }, QMessageBox::Question, QMessageBox::No, false},
        {"ShowInfo", [&] { ShowInfo(markup); return false; }, QMessageBox::NoIcon, QMessageBox::Ok, false},
        {"AskYesNo", [&] { return AskYesNo(markup) == idYes; }, QMessageBox::NoIcon, QMessageBox::Yes, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Answers each box with c.Answer; each case must show exactly one box.
        TBoxAnswerer boxes(c.Answer);
        EXPECT_EQ(c.Show(), c.Yes);
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Icon, c.Icon);
        // Plain text for every routine, including ShowInfo and AskYesNo, which show no icon.
        EXPECT_EQ(boxes.Shown[0].Format, Qt::PlainText);
        EXPECT_EQ(boxes.Shown[0].Text, markup);
    }

    QWidget parent;
    QLabel* label = NewPlainLabel(markup, &parent);
    EXPECT_EQ(label->parentWidget(), &parent);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), markup);
    // A later setText keeps plain text, so the format is held by the label rather than guessed
    // from its first text.
    label->setText("<i>later</i>");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// Without a browser or mail program on the desktop, a box says so and names the address.
TEST(GeneralHelpers, NoBrowserIsToldInABox)
{
    TTempFolder empty;
    // Saved for restoring at the end; isNull tells an unset variable from an empty one.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    const QByteArray defaultBrowser = qgetenv("DEFAULT_BROWSER");
    // PATH names an empty folder, so no browser or mail program can be found.
    qputenv("PATH", QByteArray::fromStdString(empty.Path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    struct TCase {
        const char* Url;
        const char* Told;
    } cases[] = {
        {"http://veltora.example/", "http://veltora.example/"},
        {"mailto:ann@veltora.example?subject=Match", "ann@veltora.example"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Url);
        TBoxAnswerer boxes;
        EXPECT_FALSE(OpenInBrowser(nullptr, QUrl(c.Url)));
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Icon, QMessageBox::Warning);
        EXPECT_TRUE(boxes.Shown[0].Text.contains(c.Told)) << boxes.Shown[0].Text.toStdString();
    }
    qputenv("PATH", path);
    // A variable that was unset before stays unset, since qputenv would create it.
    if (!browser.isNull())
        qputenv("BROWSER", browser);
    if (!defaultBrowser.isNull())
        qputenv("DEFAULT_BROWSER", defaultBrowser);
}

TEST(GeneralHelpers, BrowseForFolder)
{
    TTempFolder dir;
    std::filesystem::create_directories(dir / "music");
    const QString start = QString::fromStdString(dir / "music");

    // Starts non-empty so the cancel below is seen to clear it.
    QString folder = "before";
    QString opened;
    OnNextModal([&opened](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        opened = dlg->directory().absolutePath();
        dlg->reject();
    });
    EXPECT_FALSE(BrowseForFolder("Music folder", folder, start, nullptr));
    EXPECT_TRUE(folder.isEmpty());
    // The dialog opens at the start folder given.
    EXPECT_EQ(opened, start);

    // Accepting without choosing takes the folder the dialog shows; cleanPath removes any trailing
    // slash before the comparison.
    OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
    EXPECT_TRUE(BrowseForFolder("Music folder", folder, start, nullptr));
    EXPECT_EQ(QDir::cleanPath(folder), start);
}

TEST(DataModule, OwnsStoreAndClient)
{
    TTempFolder dir;
    {
        // dmMain points at the module while it lives and is null once it is destroyed.
        TdmMain dm(TStoreFiles{dir / "user.db", dir / "machine.db"}, nullptr);
        EXPECT_EQ(dmMain, &dm);
        EXPECT_EQ(dm.rfMain->Key, kVeltoraKey);
        // Written inside the scope; a second store reading false against a default of true proves
        // the value reached the files.
        dm.rfMain->WriteValue("Settings\\Sound", false);
        ASSERT_NE(dm.HttpClient->RcvdStream, nullptr);
        EXPECT_TRUE(dm.HttpClient->RcvdStream->isWritable());
        EXPECT_EQ(dm.WhatsThis1->text(), "What's This?");
    }
    EXPECT_EQ(dmMain, nullptr);
    TRegistryVeltora again(TStoreFiles{dir / "user.db", dir / "machine.db"});
    again.Key = kVeltoraKey;
    EXPECT_FALSE(again.ReadBool("Settings\\Sound", true));
}

TEST(DataModule, WhatsThisShowsTheNearestHelpContext)
{
    TTempFolder dir;
    TdmMain dm(TStoreFiles{dir / "user.db", dir / "machine.db"}, nullptr);
    // The signal's first argument is the help context number found.
    QSignalSpy spy(&dm, &TdmMain::HelpContextPopup);

    QWidget owner;
    SetHelpContext(&owner, 7);
    QDialog dialog(&owner); // a window of its own: the owner's topic is not reached
    auto* group = new QGroupBox(&dialog);
    auto* label = new QLabel(group);
    auto* plain = new QLabel(&dialog);
    auto* own = new QLabel(group);
    SetHelpContext(own, 12);

    struct TCase {
        QWidget* Control;
        int Expected; // 0: nothing shown
    };
    // A label in a group with no context finds nothing; the plain label finds nothing either,
    // because the search stops at the dialog and never reaches the owner's 7.
    const TCase cases[] = {{label, 0}, {own, 12}, {plain, 0}};
    for (const TCase& c : cases) {
        spy.clear();
        dm.PopupFor(c.Control, QPoint(0, 0));
        // The menu is closed again and the action triggered directly, as a click on What's This?
        // would.
        dm.PopupMenu1->hide();
        dm.WhatsThis1->trigger();
        if (c.Expected == 0) {
            EXPECT_EQ(spy.count(), 0);
        } else {
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy.at(0).at(0).toInt(), c.Expected);
        }
    }
    // Once the group has a context, the label inside it finds 300 through its parent.
    SetHelpContext(group, 300);
    spy.clear();
    dm.PopupFor(label, QPoint(0, 0));
    dm.PopupMenu1->hide();
    dm.WhatsThis1->trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 300);
}

} // namespace

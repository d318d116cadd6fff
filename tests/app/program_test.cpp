// The whole program on a settings store that fails: it starts, deals, closes and ends
// normally, and shows each kind of failure once.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <QElapsedTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <sqlite3.h>
#include <functional>
#include <fstream>

#include "app/program.h"
#include "engine/saved_game_file.h"
#include "storage/registry_veltora.h"
#include "support/data_module.h"
#include "dialogs/net_settings.h"
#include "support/full_disk.h"
#include "table/main_window.h"

namespace {

// Runs the program; once its window is up and painting, Play runs (when given) and
// the window is closed as the player would close it. Returns the texts the error box
// showed.
QStringList RunAndClose(const std::string& configFolder, int& exitCode,
                        const std::function<void(TfmVelMain&)>& play = {})
{
    setenv("VELTORA_CONFIG_DIR", configFolder.c_str(), 1);
    auto* app = dynamic_cast<TVeltoraApplication*>(QCoreApplication::instance());
    EXPECT_NE(app, nullptr);
    QStringList shown;
    const auto previous = app->ShowException;
    app->ShowException = [&shown](const QString& text) { shown << text; };
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&closer, &play] {
        TfmVelMain* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = dynamic_cast<TfmVelMain*>(w); m && m->isVisible())
                window = m;
        // Painting starts once the splash is gone and the first hand is on the table.
        if (window && !window->PaintingOff) {
            closer.stop();
            if (play)
                play(*window);
            window->close();
            QCoreApplication::quit();
        }
    });
    closer.start();
    exitCode = RunVeltora(*app);
    app->ShowException = previous;
    return shown;
}

TEST(Program, FullDiskAtStartAndAtExitIsShownOnceEachAndTheProgramGoesOn)
{
    TFullDisk disk;
    disk.Fill();
    int rc = -1;
    const QStringList shown = RunAndClose(disk.Folder() + "/config", rc);
    EXPECT_EQ(rc, 0);
    // Start-up: the migration's write; exit: the first of the settings writes.
    ASSERT_EQ(shown.size(), 2) << shown.join("\n").toStdString();
    for (const QString& text : shown)
        EXPECT_TRUE(text.contains("full")) << text.toStdString();
}

// The disk fills during a match: at the exit the player reads one sentence that the
// game, the match's result and the window's place are lost and why.
TEST(Program, FullDiskAtExitIsToldInOneSentence)
{
    TFullDisk disk;
    const QByteArray data = qgetenv("VELTORA_DATA_DIR");
    setenv("VELTORA_DATA_DIR", (disk.Folder() + "/data").c_str(), 1);
    QDir().mkpath(QString::fromStdString(disk.Folder() + "/data"));
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->accept();
    });
    answer.start();
    int rc = -1;
    const QStringList shown = RunAndClose(disk.Folder() + "/config", rc, [&disk](TfmVelMain& window) {
        disk.Fill();
        window.ExitSoundLimitMs = 0;
        window.Engine().GameInProgress = true;
        IGameDialogs& d = window.Engine().Dialogs();
        TEndOfHandContext match{"Player", "Computer", "the computer", false};
        d.AddMatchHistory(5200, 3100, match);
        d.CommitStatistics();
    });
    setenv("VELTORA_DATA_DIR", data.constData(), 1);
    EXPECT_EQ(rc, 0);
    // A tmpfs refuses the autosave too; the injected failure reaches SQLite alone.
    const QString lost = disk.Mounted() ? "the game in progress, the scores and statistics of the last games and the "
                                          "window's place on the screen"
                                        : "the scores and statistics of the last games and the window's place on "
                                          "the screen";
    EXPECT_EQ(shown, QStringList{"Veltora could not save " + lost + " because the disk is full."})
        << shown.join("\n").toStdString();
}

TEST(Program, StoreThatTakesNoWritesIsNoticedOnceAndItsFileLeftAlone)
{
    const std::string folder = std::getenv("VELTORA_DATA_DIR") + std::string("-plain");
    std::ofstream(folder) << "a file where the settings folder should be";
    int rc = -1;
    const QStringList shown = RunAndClose(folder, rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(shown.size(), 1) << shown.join("\n").toStdString();
    EXPECT_TRUE(shown[0].contains(QString::fromStdString(folder + "/user.db"))) << shown[0].toStdString();
    std::ifstream in(folder);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a file where the settings folder should be");
}

QAction* MenuItem(TfmVelMain& window, const QString& text)
{
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->text() == text)
                return item;
    return nullptr;
}

TEST(Program, ProxySettingsFromTheMenuReachTheHttpClient)
{
    const std::string folder = std::getenv("VELTORA_DATA_DIR") + std::string("-proxy");
    int rc = -1;
    QString proxy;
    RunAndClose(folder, rc, [&proxy](TfmVelMain& window) {
        QAction* item = MenuItem(window, "Proxy Settings...");
        ASSERT_NE(item, nullptr);
        // Answered once the dialog is up.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&answer] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<TfmNetSettings*>(w); d && d->isVisible()) {
                    answer.stop();
                    d->edProxyServer->setText("127.0.0.1");
                    d->edProxyPort->setText("3128");
                    d->btOK->click();
                }
        });
        answer.start();
        item->trigger();
        proxy = dmMain->HttpClient->Proxy + ":" + dmMain->HttpClient->ProxyPort;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(proxy, "127.0.0.1:3128");
}

// A signal during a modal dialog: the dialog is cancelled and the window closed as
// Exit closes it, with the autosave; the program returns 0.
TEST(Program, SignalClosesTheOpenDialogAndTheWindow)
{
    setenv("VELTORA_CONFIG_DIR", (std::getenv("VELTORA_DATA_DIR") + std::string("-signal")).c_str(), 1);
    const QString autosave = QString::fromLocal8Bit(std::getenv("VELTORA_DATA_DIR")) + "/autosave.vel";
    QFile::remove(autosave);
    bool accepted = false;
    bool opened = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = dynamic_cast<TfmNetSettings*>(w); d && d->isVisible()) {
                driver.stop();
                QObject::connect(d, &QDialog::accepted, [&accepted] { accepted = true; });
                std::raise(SIGTERM);
                return;
            }
            auto* window = dynamic_cast<TfmVelMain*>(w);
            if (window && window->isVisible() && !window->PaintingOff && !opened) {
                opened = true;
                window->Engine().GameInProgress = true;
                window->ExitSoundLimitMs = 0;
                if (QAction* item = MenuItem(*window, "Proxy Settings..."))
                    QTimer::singleShot(0, item, [item] { item->trigger(); });
            }
        }
    });
    driver.start();
    auto* app = dynamic_cast<TVeltoraApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(RunVeltora(*app), 0);
    EXPECT_FALSE(driver.isActive());
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(FileHasSavedGameTag(QFile::encodeName(autosave).toStdString())) << autosave.toStdString();
    // The handlers are the program's only while it runs.
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Another program holds the store's write lock at a match's end and lets it go
// before the player exits: the player is told once, and the match reaches the store.
TEST(Program, StatisticsRefusedByABusyStoreReachTheStoreByTheExit)
{
    const std::string folder = std::getenv("VELTORA_DATA_DIR") + std::string("-busy");
    QStringList boxes;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->accept();
        }
    });
    answer.start();
    int rc = -1;
    RunAndClose(folder, rc, [&folder](TfmVelMain& window) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((folder + "/user.db").c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        IGameDialogs& d = window.Engine().Dialogs();
        TEndOfHandContext match{"Player", "Computer", "the computer", false};
        d.AddMatchHistory(5200, 3100, match);
        d.CommitStatistics();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    });
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString();
    EXPECT_TRUE(boxes[0].contains("not saved yet because another program is using")) << boxes[0].toStdString();
    TRegistryVeltora store(TStoreFiles{folder + "/user.db", folder + "/machine.db"});
    store.Key = kVeltoraKey;
    const std::string newest = store.ReadString("MatchHistory\\Match0", "");
    EXPECT_NE(newest.find("Player - Computer: 5200 - 3100"), std::string::npos) << newest;
}

// Standard error of this process, kept in a file while the object lives.
class TCapturedErrors {
public:
    explicit TCapturedErrors(const std::string& file) : File_(file)
    {
        std::fflush(stderr);
        Saved_ = ::dup(2);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~TCapturedErrors() { Restore(); }
    TCapturedErrors(const TCapturedErrors&) = delete;
    TCapturedErrors& operator=(const TCapturedErrors&) = delete;
    std::string Text()
    {
        Restore();
        std::ifstream in(File_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void Restore()
    {
        if (Saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(Saved_, 2);
        ::close(Saved_);
        Saved_ = -1;
    }
    std::string File_;
    int Saved_ = -1;
};

// A signal at logout while another program holds the store's write lock and a
// match's statistics wait to be saved: every wait of the exit together ends within a
// few seconds, no box is shown, and the terminal reads one sentence on what was lost.
TEST(Program, SignalWithTheStoreHeldAndStatisticsKeptEndsWithinTheExitWaits)
{
    const std::string folder = std::getenv("VELTORA_DATA_DIR") + std::string("-held");
    setenv("VELTORA_CONFIG_DIR", folder.c_str(), 1);
    auto* app = dynamic_cast<TVeltoraApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QStringList shown;
    const auto previous = app->ShowException;
    app->ShowException = [&shown](const QString& text) { shown << text; };
    bool signalled = false;
    QStringList boxesAfter;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (signalled)
                boxesAfter << box->text();
            box->accept();
        }
    });
    answer.start();
    sqlite3* other = nullptr;
    QElapsedTimer sinceSignal;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = dynamic_cast<TfmVelMain*>(w);
            if (!window || !window->isVisible() || window->PaintingOff)
                continue;
            driver.stop();
            window->ExitSoundLimitMs = 0;
            ASSERT_EQ(sqlite3_open((folder + "/user.db").c_str(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            IGameDialogs& d = window->Engine().Dialogs();
            TEndOfHandContext match{"Player", "Computer", "the computer", false};
            d.AddMatchHistory(5200, 3100, match);
            d.CommitStatistics();  // refused, kept, told once
            signalled = true;
            sinceSignal.start();
            std::raise(SIGTERM);
            return;
        }
    });
    driver.start();
    TCapturedErrors errors(folder + "-stderr.txt");
    const int rc = RunVeltora(*app);
    const qint64 took = sinceSignal.elapsed();
    const std::string told = errors.Text();
    app->ShowException = previous;
    if (other) {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(signalled);
    // Three seconds of waits at most, where each write once waited five and showed a box.
    EXPECT_LT(took, 8000);
    EXPECT_TRUE(shown.isEmpty()) << shown.join("\n").toStdString();
    EXPECT_TRUE(boxesAfter.isEmpty()) << boxesAfter.join("\n").toStdString();
    EXPECT_NE(told.find("Veltora could not save the scores and statistics of the last games and the window's place on "
                        "the screen because another program is using its settings file " +
                        folder + "/user.db.\n"),
              std::string::npos)
        << told;
}

// The Game menu reaches Load and Save: each opens its file dialog, which is cancelled.
TEST(Program, GameMenuLoadAndSaveOpenTheirFileDialogs)
{
    struct Seen {
        QString title;
        QStringList filters;
        QString suffix;
        bool saving;
        bool confirmsOverwrite;
    };
    std::vector<Seen> seen;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&seen] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            seen.push_back({d->windowTitle(), d->nameFilters(), d->defaultSuffix(),
                            d->acceptMode() == QFileDialog::AcceptSave,
                            !d->testOption(QFileDialog::DontConfirmOverwrite)});
            d->reject();
        }
    });
    answer.start();
    int rc = -1;
    const std::string folder = std::getenv("VELTORA_DATA_DIR") + std::string("-menu");
    RunAndClose(folder, rc, [](TfmVelMain& window) {
        for (const char* text : {"&Load...", "&Save..."})
            for (QAction* a : window.findChildren<QAction*>())
                if (a->text() == text)
                    a->trigger();
    });
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(seen.size(), 2u);
    const QStringList filters{"Veltora Games (*.vel)", "All Files (*)"};
    EXPECT_EQ(seen[0].title, "Load Veltora Game");
    EXPECT_FALSE(seen[0].saving);
    EXPECT_EQ(seen[1].title, "Save Veltora Game");
    EXPECT_TRUE(seen[1].saving);
    EXPECT_FALSE(seen[1].confirmsOverwrite);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.filters, filters);
        EXPECT_EQ(s.suffix, "vel");
    }
}

} // namespace

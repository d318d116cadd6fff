// Libraries put in the folder the game is started from are never loaded: not
// the sound module's at start, not the online module's when the lobby opens.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <link.h>

#include "program_process.h"

namespace {

constexpr int kPatienceMs = 30000;

// Where the loader finds a library for this process; empty when it cannot.
QString SystemCopyOf(const char* library)
{
    void* handle = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return {};
    link_map* map = nullptr;
    QString path;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map)
        path = QFile::decodeName(map->l_name);
    dlclose(handle);
    return path;
}

QByteArray MapsOf(const QProcess& process)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

TEST(WorkingFolder, LendsTheGameNoLibrary)
{
    QTemporaryDir folder;
    const QString start = folder.path() + "/start";
    ASSERT_TRUE(QDir().mkpath(start));
    // Working copies of the real libraries: loaded from here, they would run.
    const char* const libraries[] = {"libSDL2_mixer-2.0.so.0", "libgloox.so.18"};
    for (const char* library : libraries) {
        const QString system = SystemCopyOf(library);
        ASSERT_FALSE(system.isEmpty()) << library;
        ASSERT_TRUE(QFile::copy(system, start + '/' + library)) << library;
    }

    TOffscreenProgram program(folder.path(), kPatienceMs);
    program.Process.setWorkingDirectory(start);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitFor(TOffscreenProgram::Ready)) << program.Last.constData();
    // The sound module comes once the window shows, the online module with the lobby (F5).
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.HasLoaded(libraries[0]); }, kPatienceMs));
    ASSERT_EQ(program.Ask("key F5"), "ok");
    ASSERT_TRUE(program.WaitFor([](const QByteArray& s) { return StateValue(s, "lobbywindow") == "1"; }))
        << program.Last.constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.HasLoaded(libraries[1]); }, kPatienceMs));

    const QByteArray maps = MapsOf(program.Process);
    EXPECT_FALSE(maps.contains(QFile::encodeName(start))) << maps.constData();

    EXPECT_EQ(program.Ask("close"), "ok");
    EXPECT_TRUE(program.WaitFor([](const QByteArray& s) { return StateValue(s, "lobbywindow") == "0"; }));
    EXPECT_EQ(program.Ask("quit"), "ok");
    EXPECT_TRUE(program.Process.waitForFinished(kPatienceMs));
}

} // namespace

// The store under faults: groups of writes, locks held elsewhere, bad files, a full
// disk and a read-only folder.
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "storage/store_transaction.h"
#include "support/full_disk.h"
#include "store_fixture.h"

namespace {

std::string Path(int i)
{
    return "Stats\\Value" + std::to_string(i);
}

// Another connection to the file, as another process would hold it.
class TOtherConnection {
public:
    explicit TOtherConnection(const std::string& file)
    {
        EXPECT_EQ(sqlite3_open(file.c_str(), &Db_), SQLITE_OK);
    }
    ~TOtherConnection()
    {
        if (Db_)
            sqlite3_close(Db_);
    }
    TOtherConnection(const TOtherConnection&) = delete;
    TOtherConnection& operator=(const TOtherConnection&) = delete;
    int Exec(const std::string& sql) { return sqlite3_exec(Db_, sql.c_str(), nullptr, nullptr, nullptr); }
    // The first column of the first row, or -1.
    int Number(const std::string& sql)
    {
        int n = -1;
        sqlite3_exec(
            Db_, sql.c_str(),
            [](void* out, int, char** row, char**) {
                *static_cast<int*>(out) = row[0] ? std::atoi(row[0]) : -1;
                return 0;
            },
            &n, nullptr);
        return n;
    }

private:
    sqlite3* Db_ = nullptr;
};

// Every byte the store has put on disk for the user's file.
std::string FileBytes(const std::string& file)
{
    std::string all;
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream in(file + suffix, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

TEST_F(StoreTest, GroupOfWritesIsOneCommitAllOrNothing)
{
    struct TCase {
        const char* Name;
        // Runs the group; true when it is expected to be committed.
        std::function<bool(TRegistryVeltora&)> Run;
    };
    const auto writeAll = [](TRegistryVeltora& s) {
        for (int i = 0; i < 50; ++i)
            s.WriteValue(Path(i), std::int32_t{i});
    };
    const TCase cases[] = {
        {"committed", [&](TRegistryVeltora& s) {
             TStoreTransaction t(s);
             writeAll(s);
             t.Commit();
             return true;
         }},
        {"scope left without commit", [&](TRegistryVeltora& s) {
             TStoreTransaction t(s);
             writeAll(s);
             return false;
         }},
        {"exception inside the scope", [&](TRegistryVeltora& s) {
             try {
                 TStoreTransaction t(s);
                 writeAll(s);
                 throw std::runtime_error("dialog failed");
             } catch (const std::runtime_error&) {
             }
             return false;
         }},
        {"a write of the group refused", [&](TRegistryVeltora& s) {
             TOtherConnection(Files.UserFile)
                 .Exec("CREATE TRIGGER refuse BEFORE INSERT ON reg_values WHEN NEW.name = 'Value25' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
             TStoreTransaction t(s);
             EXPECT_THROW(writeAll(s), ERegistryException);
             // The caller goes on regardless: the commit refuses the half group.
             s.WriteValue(Path(49), std::int32_t{49});
             EXPECT_THROW(t.Commit(), ERegistryException);
             return false;
         }},
        {"nested scopes commit with the outermost", [&](TRegistryVeltora& s) {
             TStoreTransaction outer(s);
             {
                 TStoreTransaction inner(s);
                 writeAll(s);
                 inner.Commit();
             }
             EXPECT_FALSE(NewStore()->ValueExists(Path(0)));
             outer.Commit();
             return true;
         }},
        {"an inner scope rolled back fails the outer", [&](TRegistryVeltora& s) {
             TStoreTransaction outer(s);
             {
                 TStoreTransaction inner(s);
                 writeAll(s);
             }
             EXPECT_THROW(outer.Commit(), ERegistryException);
             return false;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Dir.Path());
        std::filesystem::create_directories(Dir.Path());
        auto s = NewStore();
        s->WriteValue("Settings\\Sound", true);
        const bool committed = c.Run(*s);
        auto reader = NewStore();
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(reader->ValueExists(Path(i)), committed) << i;
        // The store goes on working after the group.
        s->WriteValue("Settings\\After", std::int32_t{1});
        EXPECT_TRUE(NewStore()->ValueExists("Settings\\After"));
    }
}

TEST_F(StoreTest, GroupReadsItsOwnWritesAndOthersSeeThemOnlyAfterTheCommit)
{
    auto s = NewStore();
    s->WriteValue(Path(1), std::int32_t{1});
    TStoreTransaction t(*s);
    s->WriteValue(Path(1), std::int32_t{2});
    s->WriteValue(Path(2), "two");
    EXPECT_EQ(s->ReadValue(Path(1), std::int32_t{0}).Integer(), 2);
    EXPECT_TRUE(s->DeleteKey("Stats"));
    EXPECT_FALSE(s->ValueExists(Path(2)));
    s->WriteValue(Path(3), std::int32_t{3});
    EXPECT_EQ(NewStore()->ReadValue(Path(1), std::int32_t{0}).Integer(), 1);
    t.Commit();
    auto reader = NewStore();
    EXPECT_FALSE(reader->ValueExists(Path(1)));
    EXPECT_EQ(reader->ReadValue(Path(3), std::int32_t{0}).Integer(), 3);
}

// A lock held elsewhere for longer than a moment: the write waits for it; past the
// wait it is raised, never dropped.
TEST_F(StoreTest, WriteWaitsForALockHeldElsewhereAndRaisesPastTheWait)
{
    NewStore()->WriteValue("Settings\\Sound", std::int32_t{5});
    {
        TOtherConnection other(Files.UserFile);
        ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
        // Held for well over the old 200 ms, well under the store's wait.
        std::thread release([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            other.Exec("COMMIT");
        });
        auto s = NewStore();
        EXPECT_NO_THROW(s->WriteValue("Settings\\Sound", std::int32_t{6}));
        release.join();
        EXPECT_EQ(NewStore()->ReadValue("Settings\\Sound", std::int32_t{0}).Integer(), 6);
    }
    {
        TOtherConnection other(Files.UserFile);
        ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
        auto s = NewStore();
        s->SetLockWait(100);
        int dropped = 0;
        s->OnWritesDropped = [&](const std::string&, const std::string&) { ++dropped; };
        // The other connection keeps the lock: reads go on, the write is raised as locked.
        EXPECT_EQ(s->ReadValue("Settings\\Sound", std::int32_t{0}).Integer(), 6);
        try {
            s->WriteValue("Settings\\Sound", std::int32_t{7});
            ADD_FAILURE() << "written under another's lock";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Cause(), ERegistryException::Locked) << e.what();
        }
        {
            TStoreTransaction t(*s);
            EXPECT_THROW(s->WriteValue("Settings\\Sound", std::int32_t{7}), ERegistryException);
            EXPECT_THROW(t.Commit(), ERegistryException);
        }
        EXPECT_EQ(s->WriteProblem(), ""); // a lock is no reason to warn
        EXPECT_EQ(dropped, 0);
        other.Exec("ROLLBACK");
        s->WriteValue("Settings\\Sound", std::int32_t{8});
        EXPECT_EQ(NewStore()->ReadValue("Settings\\Sound", std::int32_t{0}).Integer(), 8);
    }
}

// The exit's deadline: however many writes meet a lock held elsewhere, together they
// wait no longer than it (each alone would wait the store's full 5 s).
TEST_F(StoreTest, LockDeadlineBoundsAllWaitsTogether)
{
    NewStore()->WriteValue("Settings\\Sound", std::int32_t{5});
    TOtherConnection other(Files.UserFile);
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    auto s = NewStore();
    s->SetLockWait(TRegistryDatabase::kDefaultLockWaitMs);
    const auto start = std::chrono::steady_clock::now();
    s->SetLockDeadline(start + std::chrono::milliseconds(400));
    int refused = 0;
    for (int i = 0; i < 6; ++i) {
        try {
            if (i % 2 == 0) {
                s->WriteValue(Path(i), std::int32_t{i});
            } else {
                TStoreTransaction t(*s);
                s->WriteValue(Path(i), std::int32_t{i});
                t.Commit();
            }
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Cause(), ERegistryException::Locked) << e.what();
            ++refused;
        }
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(refused, 6);
    // Well under one full wait even on a loaded machine; 30 s without the deadline.
    EXPECT_LT(waited, std::chrono::milliseconds(TRegistryDatabase::kDefaultLockWaitMs));
    // Reads still answer, and once the lock is gone a write past the deadline goes
    // through without waiting.
    EXPECT_EQ(s->ReadValue("Settings\\Sound", std::int32_t{0}).Integer(), 5);
    other.Exec("ROLLBACK");
    EXPECT_NO_THROW(s->WriteValue(Path(9), std::int32_t{9}));
    EXPECT_EQ(NewStore()->ReadValue(Path(9), std::int32_t{0}).Integer(), 9);
}

// Writes refused earlier and kept go before any later write, single or grouped, and
// while they are refused the later write is refused too: no write lands before them.
TEST_F(StoreTest, KeptWritesGoBeforeAnyLaterWrite)
{
    auto s = NewStore();
    s->WriteValue(Path(0), std::int32_t{0});
    std::vector<std::pair<std::string, std::int32_t>> kept{{Path(1), 1}};
    int runs = 0;
    s->BeforeWrite = [&] {
        ++runs;
        if (kept.empty())
            return;
        TStoreTransaction group(*s);
        for (const auto& [path, value] : kept)
            s->WriteValue(path, value);
        group.Commit();
        kept.clear();
    };
    s->SetLockWait(50);
    {
        TOtherConnection other(Files.UserFile);
        ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
        EXPECT_THROW(s->WriteValue(Path(2), std::int32_t{2}), ERegistryException);
        EXPECT_THROW(s->DeleteKey("Stats"), ERegistryException);
        EXPECT_THROW(TStoreTransaction t(*s), ERegistryException);
        other.Exec("ROLLBACK");
    }
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_FALSE(s->ValueExists(Path(2)));
    EXPECT_EQ(runs, 3);

    // Once a group: the kept write first, then the group's two in one commit.
    {
        TStoreTransaction group(*s);
        s->WriteValue(Path(2), std::int32_t{2});
        s->WriteValue(Path(3), std::int32_t{3});
        group.Commit();
    }
    EXPECT_EQ(runs, 4);
    EXPECT_TRUE(kept.empty());
    auto fresh = NewStore();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fresh->ReadValue(Path(i), std::int32_t{-1}).Integer(), i);
}

// A value emptied to get rid of it (a password moved out of the store) leaves no
// trace in the files, also when another process was reading the file then: the
// erase waits a moment, says it could not finish, loses nothing, and the next
// commit after the reader is gone finishes it.
TEST_F(StoreTest, OldVersionsGoOnceAReaderOfAnotherProcessLetsThem)
{
    const std::string secret = "old pr0xy s3cret";
    const std::string count = "SELECT count(*) FROM reg_values WHERE data = '" + secret + "'";
    for (const bool readerSeesTheOldValue : {true, false}) {
        SCOPED_TRACE(readerSeesTheOldValue ? "the reader began before the change" : "the reader began after it");
        auto s = NewStore();
        s->WriteValue("Network\\Proxy Pass", secret);
        TOtherConnection reader(Files.UserFile);
        auto startReading = [&] {
            ASSERT_EQ(reader.Exec("BEGIN"), SQLITE_OK);
            ASSERT_GE(reader.Number(count), 0);
        };
        if (readerSeesTheOldValue)
            startReading();
        s->WriteValue("Network\\Proxy Pass", std::string());
        if (!readerSeesTheOldValue)
            startReading();

        EXPECT_FALSE(s->EraseOldVersions());
        EXPECT_EQ(NewStore()->ReadString("Network\\Proxy Pass", "?"), "");
        EXPECT_EQ(reader.Number(count), readerSeesTheOldValue ? 1 : 0);
        EXPECT_NE(FileBytes(Files.UserFile).find(secret), std::string::npos);

        ASSERT_EQ(reader.Exec("COMMIT"), SQLITE_OK);
        const std::int32_t next = readerSeesTheOldValue ? 1 : 2;
        s->WriteValue("Settings\\Sound", next);
        EXPECT_EQ(FileBytes(Files.UserFile).find(secret), std::string::npos);
        EXPECT_EQ(NewStore()->ReadString("Network\\Proxy Pass", "?"), "");
        EXPECT_EQ(NewStore()->ReadValue("Settings\\Sound", std::int32_t{0}).Integer(), next);
        EXPECT_TRUE(s->EraseOldVersions());
    }
}

TEST_F(StoreTest, TwoWritersLoseNothing)
{
    NewStore()->WriteValue("Settings\\Sound", true);
    constexpr int kWrites = 300;
    std::atomic<int> failures{0};
    auto writer = [&](int id) {
        auto s = NewStore();
        for (int i = 0; i < kWrites; ++i) {
            try {
                s->WriteValue("Writer" + std::to_string(id) + "\\V" + std::to_string(i), std::int32_t{i});
            } catch (const ERegistryException&) {
                ++failures;
            }
        }
    };
    std::thread a(writer, 1);
    std::thread b(writer, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    auto reader = NewStore();
    int present = 0;
    for (int id = 1; id <= 2; ++id)
        for (int i = 0; i < kWrites; ++i)
            present += reader->ValueExists("Writer" + std::to_string(id) + "\\V" + std::to_string(i));
    EXPECT_EQ(present, 2 * kWrites);
}

} // namespace

namespace {

// A file or folder in place of the store that it must refuse: reads give defaults,
// writes are dropped without an error, one notice names the file and the reason, and
// what lies there is left exactly as it was.
TEST_F(StoreTest, RefusedFilesAreLeftAloneAndNoticedOnce)
{
    struct TCase {
        const char* Name;
        std::function<void(StoreTest&)> Setup;
        std::string Witness; // a file whose bytes must not change
        const char* Reason;  // part of the notice's reason
    };
    const auto otherProgramsDb = [](const std::string& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE prefs(name, value); INSERT INTO prefs VALUES('a', 1);", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    };
    const TCase cases[] = {
        {"garbage", [](StoreTest& t) { t.Dir.WriteFile("user.db", std::string(4096, '\x17')); }, "user.db",
         "not a database"},
        {"a folder in its place", [](StoreTest& t) { std::filesystem::create_directory(t.Dir / "user.db"); }, "",
         "folder"},
        {"truncated database",
         [](StoreTest& t) {
             {
                 auto s = t.NewStore();
                 TStoreTransaction g(*s);
                 for (int i = 0; i < 400; ++i)
                     s->WriteValue(Path(i), std::string(200, 'v'));
                 g.Commit();
             }
             std::filesystem::resize_file(t.Files.UserFile, std::filesystem::file_size(t.Files.UserFile) / 2);
         },
         "user.db", "malformed"},
        {"another program's database", [&](StoreTest& t) { otherProgramsDb(t.Files.UserFile); }, "user.db",
         "not a settings file"},
        {"link to another program's database",
         [&](StoreTest& t) {
             otherProgramsDb(t.Dir / "other.db");
             std::filesystem::create_symlink(t.Dir / "other.db", t.Files.UserFile);
         },
         "other.db", "symbolic link"},
        {"link to an empty file",
         [](StoreTest& t) {
             t.Dir.WriteFile("empty", "");
             chmod((t.Dir / "empty").c_str(), 0644);
             std::filesystem::create_symlink(t.Dir / "empty", t.Files.UserFile);
         },
         "empty", "symbolic link"},
        {"config path is a file",
         [](StoreTest& t) {
             t.Dir.WriteFile("plain", "not a folder");
             t.Files.UserFile = t.Dir / "plain/user.db";
         },
         "plain", ""},
        {"file of another user",
         [](StoreTest& t) {
             t.NewStore()->WriteValue("Settings\\Sound", std::int32_t{5});
             if (chown(t.Files.UserFile.c_str(), 65534, 65534) != 0)
                 t.Files.UserFile.clear(); // not possible here: the case is skipped
         },
         "user.db", "another user"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Dir.Path());
        std::filesystem::create_directories(Dir.Path());
        Files.UserFile = Dir / "user.db";
        c.Setup(*this);
        if (Files.UserFile.empty())
            continue;
        const std::string before = c.Witness.empty() ? "" : Dir.ReadFile(c.Witness);
        std::vector<std::string> notices;
        {
            auto s = NewStore();
            s->OnWritesDropped = [&](const std::string& file, const std::string& reason) {
                notices.push_back(file + ": " + reason);
            };
            EXPECT_EQ(s->ReadValue("Settings\\Sound", "d").Text(), "d");
            EXPECT_NE(s->WriteProblem(), "");
            s->NoticeWriteProblem();
            for (int i = 0; i < 3; ++i)
                EXPECT_NO_THROW(s->WriteValue("Settings\\Sound", std::int32_t{i}));
            EXPECT_FALSE(s->DeleteKey("Settings"));
            {
                TStoreTransaction g(*s);
                s->WriteValue("Settings\\Music", true);
                EXPECT_NO_THROW(g.Commit());
            }
            EXPECT_FALSE(s->ValueExists("Settings\\Music"));
        }
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(Files.UserFile + ": "), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find(c.Reason), std::string::npos) << notices[0];
        if (!c.Witness.empty()) {
            EXPECT_EQ(Dir.ReadFile(c.Witness), before);
            EXPECT_FALSE(Dir.Exists(c.Witness + "-wal"));
        }
        if (std::string(c.Name) == "link to an empty file") {
            struct stat st {};
            ASSERT_EQ(stat((Dir / "empty").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0644u);
        }
    }
}

TEST_F(StoreTest, WritableOrMissingFileGivesNoNotice)
{
    int notices = 0;
    auto s = NewStore();
    s->OnWritesDropped = [&](const std::string&, const std::string&) { ++notices; };
    s->NoticeWriteProblem(); // missing: created on the first write
    EXPECT_FALSE(Dir.Exists("user.db"));
    s->WriteValue("Settings\\Sound", true);
    s->NoticeWriteProblem();
    EXPECT_EQ(notices, 0);
}

} // namespace

namespace {

// A full disk (a small tmpfs, or an injected write failure where nothing can be
// mounted): every write either raises or is stored, a group is all or nothing, nothing
// is dropped silently, and the store takes writes again once there is room.
TEST(StoreFullDisk, WritesAreRaisedNeverLost)
{
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "no file yet" : "existing file");
        TFullDisk disk;
        const TStoreFiles files{disk.Folder() + "/cfg/user.db", disk.Folder() + "/cfg/machine.db"};
        auto s = std::make_unique<TRegistryVeltora>(files);
        s->Key = kVeltoraKey;
        int notices = 0;
        s->OnWritesDropped = [&](const std::string&, const std::string&) { ++notices; };
        if (!fresh)
            s->WriteValue("Settings\\Sound", true);
        disk.Fill();

        std::vector<int> stored;
        int raised = 0;
        for (int i = 0; i < 100; ++i) {
            try {
                s->WriteValue(Path(i), std::string(1000, 'a') + std::to_string(i));
                stored.push_back(i);
            } catch (const ERegistryException& e) {
                ++raised;
                EXPECT_NE(std::string(e.what()).find("full"), std::string::npos) << e.what();
            }
        }
        EXPECT_GT(raised, 0);
        bool groupCommitted = false;
        try {
            TStoreTransaction t(*s);
            for (int i = 0; i < 20; ++i)
                s->WriteValue("Group\\V" + std::to_string(i), std::string(1000, 'g'));
            t.Commit();
            groupCommitted = true;
        } catch (const ERegistryException&) {
        }
        EXPECT_FALSE(groupCommitted);
        EXPECT_EQ(notices, 0);
        EXPECT_EQ(s->WriteProblem(), "");

        disk.Free();
        EXPECT_NO_THROW(s->WriteValue("Settings\\After", std::int32_t{1}));
        s.reset();
        TRegistryVeltora reader(files);
        reader.Key = kVeltoraKey;
        for (int i : stored)
            EXPECT_EQ(reader.ReadValue(Path(i), "").Text(), std::string(1000, 'a') + std::to_string(i)) << i;
        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE(reader.ValueExists("Group\\V" + std::to_string(i)));
        EXPECT_TRUE(reader.ValueExists("Settings\\After"));
    }
}

// As a user whom permissions bind: a read-only folder or file is still read, its
// writes are dropped with the notice, and nothing is created or changed beside it.
// As root the case runs in a child process that becomes "nobody".
TEST_F(StoreTest, ReadOnlyFolderOrFileIsStillRead)
{
    struct TCase {
        const char* Name;
        mode_t Folder;
        mode_t File;
    };
    const TCase cases[] = {
        {"read-only folder", 0500, 0600},
        {"read-only file", 0700, 0400},
        {"both read-only", 0500, 0400},
    };
    const bool root = geteuid() == 0;
    chmod(Dir.Path().c_str(), 0711);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string folder = Dir / c.Name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Files.UserFile = folder + "/user.db";
        {
            auto s = NewStore();
            s->WriteValue("Settings\\Sound", std::int32_t{5});
            s->WriteValue("Settings\\Level", "Expert");
        }
        ASSERT_FALSE(std::filesystem::exists(Files.UserFile + "-wal"));
        const std::string before = Dir.ReadFile(std::string(c.Name) + "/user.db");
        if (root) {
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
            ASSERT_EQ(chown(Files.UserFile.c_str(), 65534, 65534), 0);
        }
        chmod(Files.UserFile.c_str(), c.File);
        chmod(folder.c_str(), c.Folder);

        // Each failed check sets one bit of the result.
        auto run = [&]() -> int {
            int failed = 0;
            auto s = NewStore();
            int notices = 0;
            s->OnWritesDropped = [&](const std::string&, const std::string&) { ++notices; };
            failed |= (s->ReadValue("Settings\\Sound", std::int32_t{0}).Integer() != 5) << 0;
            failed |= (s->ReadValue("Settings\\Level", "").Text() != "Expert") << 1;
            try {
                s->WriteValue("Settings\\Sound", std::int32_t{6});
                s->WriteValue("Settings\\Sound", std::int32_t{7});
            } catch (...) {
                failed |= 1 << 2;
            }
            failed |= (s->ReadValue("Settings\\Sound", std::int32_t{0}).Integer() != 5) << 3;
            failed |= (notices != 1) << 4;
            failed |= (s->WriteProblem().find("read-only") == std::string::npos) << 5;
            s.reset();
            failed |= (NewStore()->ReadValue("Settings\\Sound", std::int32_t{0}).Integer() != 5) << 6;
            return failed;
        };
        int failed = 0;
        if (root) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const bool dropped = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 &&
                                     geteuid() == 65534;
                _exit(dropped ? run() : 0x80);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            failed = WEXITSTATUS(status);
            if (failed == 0x80) {
                chmod(folder.c_str(), 0700);
                GTEST_SKIP() << "this machine does not let a test become an unprivileged user";
            }
        } else {
            failed = run();
        }
        EXPECT_EQ(failed, 0) << "failed checks (bits): " << failed;
        chmod(folder.c_str(), 0700);
        EXPECT_EQ(Dir.ReadFile(std::string(c.Name) + "/user.db"), before);
        // A reader may leave SQLite's empty lock files where the folder takes them.
        EXPECT_EQ(Dir.ReadFile(std::string(c.Name) + "/user.db-wal"), "");
        if (c.Folder == 0500) {
            EXPECT_FALSE(std::filesystem::exists(Files.UserFile + "-shm"));
        }
    }
}

} // namespace

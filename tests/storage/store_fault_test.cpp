// The store under faults: groups of writes, locks held elsewhere, bad files, a full
// disk and a read-only folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "storage/store_transaction.h"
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

private:
    sqlite3* Db_ = nullptr;
};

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
        // The other connection keeps the lock: reads go on, the write is raised.
        EXPECT_EQ(s->ReadValue("Settings\\Sound", std::int32_t{0}).Integer(), 6);
        EXPECT_THROW(s->WriteValue("Settings\\Sound", std::int32_t{7}), ERegistryException);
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

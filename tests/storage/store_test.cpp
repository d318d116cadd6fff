/*
 * Tests for the settings store. They cover how TBrkApart splits and joins text, how a value path
 * becomes a key and a value name, values written by one store instance and read back by a second
 * one on the fixture's temporary files, and key listing and deletion. Further tests cover access
 * rights, file modes, corrupt and vanished files, nested read batches with transactions, writes
 * refused by SQLite triggers, typed conversions and where the environment puts the files.
 * StoreTest::NewStore sets the program key, and WriteRaw writes typed raw values past the store,
 * into the user file or the machine file.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "storage/brkapart.h"
#include "storage/registry_veltora.h"
#include "store_fixture.h"
#include "storage/store_transaction.h"

namespace {

using Parts = std::vector<std::string>;

// The table checks that empty pieces are dropped unless AllowEmptyString is set. The separator
// matches regardless of case by default, so "aXbxc" with "x" splits at both letters. An empty
// separator keeps the whole string as one item, and an empty base gives no items.
TEST(BrkApart, SplitsAndJoins)
{
    struct TCase {
        std::string Base;
        std::string Sep;
        bool AllowEmpty;
        bool CaseSensitive;
        Parts Expected;
    };
    const TCase cases[] = {
        {"\\Settings\\Sound", "\\", false, false, {"Settings", "Sound"}},
        {"a\\\\b\\", "\\", false, false, {"a", "b"}},
        {"a\\\\b", "\\", true, false, {"a", "", "b"}},
        {"aXbxc", "x", false, false, {"a", "b", "c"}},
        {"aXbxc", "x", false, true, {"aXb", "c"}},
        {"abc", "", false, false, {"abc"}},
        {"", "\\", false, false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Base);
        TBrkApart b;
        b.BaseString = c.Base;
        b.BreakString = c.Sep;
        b.AllowEmptyString = c.AllowEmpty;
        b.CaseSensitive = c.CaseSensitive;
        b.BreakApart();
        EXPECT_EQ(b.StringList, c.Expected);
    }

    // Join puts BreakString between items. An empty first item is kept, which gives the leading
    // "\\", but later empty items are skipped unless AllowEmptyString is set.
    TBrkApart j;
    j.BreakString = "\\";
    j.StringList = {"", "x", "", "y"};
    j.Join();
    EXPECT_EQ(j.BaseString, "\\x\\y"); // the first item always, later empty ones not
    // With empty items allowed, the empty third item adds its own separator: "" + "\\x" + "\\" +
    // "\\y" gives "\\x\\\\y".
    j.AllowEmptyString = true;
    j.Join();
    EXPECT_EQ(j.BaseString, "\\x\\\\y");
    // An empty list gives an empty BaseString, so Join replaces the earlier result instead of
    // appending to it.
    j.StringList.clear();
    j.Join();
    EXPECT_EQ(j.BaseString, "");
}

TEST(StorePaths, SplitsValuePaths)
{
    // The files lie in a folder that does not exist; this test calls only the path helpers.
    TRegistryEnhanced r(TStoreFiles{"/nonexistent/u.db", "/nonexistent/m.db"});
    struct TCase {
        std::string Path, Normal, KeyPart, ValueName, StoredKey;
    };
    // StoredKey: the key the value lies in below the base key "\\Software\\V\\".
    const TCase cases[] = {
        {"Settings\\Sound", "\\Settings\\Sound", "\\Settings", "Sound", "Software\\V\\Settings"},
        {"\\Settings\\Sound\\", "\\Settings\\Sound", "\\Settings", "Sound", "Software\\V\\Settings"},
        {"Settings\\\\Sound", "\\Settings\\\\Sound", "\\Settings", "Sound", "Software\\V\\Settings"},
        {"Beginner\\Sub\\Score1", "\\Beginner\\Sub\\Score1", "\\Beginner\\Sub", "Score1", "Software\\V\\Beginner\\Sub"},
        {"Sound", "\\Sound", "", "Sound", "Software\\V"},
        {"\\", "", "", "\\", "Software\\V"},
        {"", "", "", "", "Software\\V"},
    };
    // Key is cleared first, so the expected key parts come without a base key. Doubled backslashes
    // stay in the normalized path but not in the key part. A lone "\\" normalizes to "" yet is
    // itself the value name.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        r.Key.clear();
        EXPECT_EQ(r.NormalizePath(c.Path), c.Normal);
        EXPECT_EQ(r.KeyPartOf(c.Path), c.KeyPart);
        EXPECT_EQ(r.ValueNameOf(c.Path), c.ValueName);
        // With this base key, ValuePathOf drops the outer backslashes and appends the key part, so
        // "Beginner\\Sub\\Score1" lies in "Software\\V\\Beginner\\Sub" under the name "Score1".
        r.Key = "\\Software\\V\\";
        const TRegistryEnhanced::TValuePath where = r.ValuePathOf(c.Path);
        EXPECT_EQ(where.Key, c.StoredKey);
        EXPECT_EQ(where.Name, c.ValueName);
    }
}

// Puts the kind and the content into one string, so a single EXPECT_EQ compares both and prints
// both on failure. Every kind other than Integer and Boolean is shown through Text().
std::string Describe(const TSettingValue& v)
{
    switch (v.Kind()) {
    case TSettingValue::TKind::Integer:
        return "int " + std::to_string(v.Integer());
    case TSettingValue::TKind::Boolean:
        return v.Boolean() ? "bool true" : "bool false";
    default:
        return "text '" + v.Text() + "'";
    }
}

// Each case writes through its Setup and reads with another instance, then checks the result
// against Default or Expected. Default is what comes back for a missing or unusable value.
TEST_F(StoreTest, ReadsBackWhatWasWritten)
{
    struct TCase {
        const char* Name;
        std::function<void(StoreTest&, TRegistryVeltora&)> Setup;
        std::string ReadPath;
        TSettingValue Default;
        TSettingValue Expected;
    };
    // These helpers build Setup callbacks that capture their arguments by value, since the
    // callbacks are stored in the case table and run later.
    const auto write = [](std::string path, TSettingValue v) {
        return [path, v](StoreTest&, TRegistryVeltora& s) { s.WriteValue(path, v); };
    };
    const auto raw = [](std::string section, std::string name, TRawValue v, bool machine = false) {
        return [=](StoreTest& t, TRegistryVeltora&) { t.WriteRaw(section, name, v, machine); };
    };
    // Value names and key names match regardless of capitals. Booleans read back as the integers 1
    // and 0. A binary value reads as its byte count up to 2048 bytes; one byte more gives the
    // default. Multi-strings, qwords and dwords with unreadable data give the default. The dword
    // 0xFFFFFFFF reads as -1 in 32 bits. Values in the machine file are read only below the older
    // key, and only when the user file lacks them.
    const TCase cases[] = {
        {"plain path", write("Settings\\Sound", std::int32_t{7}), "Settings\\Sound", std::int32_t{0}, std::int32_t{7}},
        {"leading backslash", write("Settings\\Sound", std::int32_t{7}), "\\Settings\\Sound", std::int32_t{0},
         std::int32_t{7}},
        {"doubled backslash", write("Settings\\Sound", std::int32_t{7}), "Settings\\\\Sound", std::int32_t{0},
         std::int32_t{7}},
        {"trailing backslash", write("Settings\\Sound", std::int32_t{7}), "Settings\\Sound\\", std::int32_t{0},
         std::int32_t{7}},
        {"value of the base key", write("Sound", "base"), "SOUND", "", "base"},
        {"a lone leading backslash stays in the name", write("Sound", "base"), "\\Sound", "dflt", "dflt"},
        {"base key value is not the section's", write("Sound", "base"), "Settings\\Sound", "dflt", "dflt"},
        {"other capitals", write("Settings\\Mouse Options", "Double Click"), "SETTINGS\\Mouse options", "",
         "Double Click"},
        {"true reads back 1", write("Settings\\AutoSave", true), "Settings\\AutoSave", false, std::int32_t{1}},
        {"false reads back 0", write("Settings\\AutoSave", false), "Settings\\AutoSave", true, std::int32_t{0}},
        {"text of digits stays text", write("Settings\\Level", "123"), "Settings\\Level", "", "123"},
        {"negative integer", write("Settings\\Delay", std::int32_t{-5}), "Settings\\Delay", std::int32_t{0},
         std::int32_t{-5}},
        {"empty text", write("Settings\\Name", ""), "Settings\\Name", "dflt", ""},
        {"missing value gives the default", write("Settings\\Sound", true), "Settings\\Music", true, true},
        {"missing key gives the default", nullptr, "Nowhere\\Music", "x", "x"},
        {"overwrite changes the kind", [](StoreTest&, TRegistryVeltora& s) {
             // The second write replaces the integer with text, so the stored kind follows the
             // last write.
             s.WriteValue("Settings\\V", std::int32_t{3});
             s.WriteValue("Settings\\V", "three");
         },
         "Settings\\V", "", "three"},
        {"binary of 10 bytes", raw("Settings", "Blob", Binary(10)), "Settings\\Blob", std::int32_t{-1},
         std::int32_t{10}},
        {"binary of 2048 bytes", raw("Settings", "Blob", Binary(2048)), "Settings\\Blob", std::int32_t{-1},
         std::int32_t{2048}},
        {"binary of 2049 bytes", raw("Settings", "Blob", Binary(2049)), "Settings\\Blob", std::int32_t{-1},
         std::int32_t{-1}},
        {"multi-string", raw("Settings", "Multi", {rtMultiString, false, 0, std::string("a\0b\0", 4)}),
         "Settings\\Multi", "d", "d"},
        {"qword", raw("Settings", "Q", {rtQword, true, 1LL << 40, ""}), "Settings\\Q", std::int32_t{9},
         std::int32_t{9}},
        {"unreadable dword", raw("Settings", "Bad", {rtDword, false, 0, "xyz"}), "Settings\\Bad", std::int32_t{4},
         std::int32_t{4}},
        {"unsigned dword pattern", raw("Settings", "Color", {rtDword, true, 0xFFFFFFFFLL, ""}), "Settings\\Color",
         std::int32_t{0}, std::int32_t{-1}},
        {"expandable string is not expanded", raw("Music", "Dir", {rtExpandString, false, 0, "%HOME%/x"}),
         "Music\\Dir", "", "%HOME%/x"},
        {"fallback to the older key", raw("Settings", "Level", {rtString, false, 0, "Expert"}, true),
         "Settings\\Level", "Beginner", "Expert"},
        {"current key wins over the older", [](StoreTest& t, TRegistryVeltora& s) {
             t.WriteRaw("Settings", "Level", {rtString, false, 0, "Expert"}, true);
             // The lower-case "level" still takes precedence over the machine file's "Level",
             // because names match regardless of capitals.
             s.WriteValue("Settings\\level", "Advanced");
         },
         "Settings\\Level", "Beginner", "Advanced"},
        {"machine root under the current key is not read",
         [](StoreTest& t, TRegistryVeltora&) {
             // Written below the current key rather than the older key that WriteRaw uses for the
             // machine root, so the fallback cannot find it.
             TRegistryDatabase::CreateStoreFile(t.Files.MachineFile);
             TRegistryDatabase db(t.Files.MachineFile, false);
             db.WriteValue(std::string(kVeltoraKey) + "\\Settings", "Level", {rtString, false, 0, "Expert"});
         },
         "Settings\\Level", "Beginner", "Beginner"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Emptying the folder for each case keeps one case's files from affecting the next.
        std::filesystem::remove_all(Dir.Path());
        std::filesystem::create_directories(Dir.Path());
        auto writer = NewStore();
        if (c.Setup)
            c.Setup(*this, *writer);
        // A second instance reads: what was written is in the file.
        auto reader = NewStore();
        // Since Describe includes the kind, a written true must come back as "int 1", not as "bool
        // true".
        EXPECT_EQ(Describe(reader->ReadValue(c.ReadPath, c.Default)), Describe(c.Expected));
        // Reading leaves the root key, base key and access rights as NewStore set them.
        EXPECT_EQ(reader->RootKey, hkCurrentUser);
        EXPECT_EQ(reader->Key, kVeltoraKey);
        EXPECT_EQ(reader->Access, kAllAccess);
    }
}

TEST_F(StoreTest, BinaryReadFillsTheBuffer)
{
    // A binary read returns its length as an integer and leaves the bytes in BinaryBuffer, which
    // is read after ReadValue.
    WriteRaw("Settings", "Blob", {rtBinary, false, 0, "0123456789"});
    auto s = NewStore();
    ASSERT_EQ(s->ReadValue("Settings\\Blob", std::int32_t{0}).Integer(), 10);
    EXPECT_EQ(std::string(s->BinaryBuffer().begin(), s->BinaryBuffer().begin() + 10), "0123456789");
}

TEST_F(StoreTest, KeysAreCreatedListedAndDeleted)
{
    auto s = NewStore();
    // Before the first write even the base key is absent. Writing a deep path creates every key on
    // the way.
    EXPECT_FALSE(s->KeyExists(""));
    s->WriteValue("Expert\\Score1", std::int32_t{900});
    s->WriteValue("Expert\\Deep\\Er\\X", std::int32_t{1});
    s->WriteValue("ExpertMatch\\Score1", std::int32_t{4000});
    s->WriteValue("Beginner\\Score1", std::int32_t{100});
    EXPECT_TRUE(s->KeyExists(""));
    EXPECT_TRUE(s->KeyExists("expert\\DEEP"));
    EXPECT_TRUE(s->ValueExists("EXPERT\\score1"));
    EXPECT_FALSE(s->ValueExists("Expert\\Score2"));

    std::vector<std::string> names;
    // Only direct subkeys of the base are listed, so "Deep" does not appear.
    s->GetKeyNames("", names);
    EXPECT_EQ(names, (Parts{"Beginner", "Expert", "ExpertMatch"}));
    names = {"kept"};
    // For a missing key the vector is left untouched. For a key with no subkeys it is emptied.
    s->GetKeyNames("Missing", names);
    EXPECT_EQ(names, Parts{"kept"});
    s->GetKeyNames("Beginner", names);
    EXPECT_TRUE(names.empty());

    // Deletion removes the whole subtree regardless of capitals. "ExpertMatch" survives, so whole
    // key names are compared, not a text prefix.
    EXPECT_TRUE(s->DeleteKey("EXPERT"));
    EXPECT_FALSE(s->KeyExists("Expert"));
    EXPECT_FALSE(s->KeyExists("Expert\\Deep\\Er"));
    EXPECT_FALSE(s->ValueExists("Expert\\Deep\\Er\\X"));
    EXPECT_EQ(s->ReadValue("ExpertMatch\\Score1", std::int32_t{0}).Integer(), 4000);
    EXPECT_EQ(s->ReadValue("Beginner\\Score1", std::int32_t{0}).Integer(), 100);
    EXPECT_FALSE(s->DeleteKey("Expert"));
    // Deleting the base key itself through an empty path is refused.
    EXPECT_FALSE(s->DeleteKey(""));

    s->Key.clear(); // without a base key nothing is written or deleted
    s->WriteValue("Loose", std::int32_t{1});
    EXPECT_FALSE(s->DeleteKey("Software"));
    EXPECT_FALSE(s->ValueExists("Loose"));
}

TEST_F(StoreTest, AccessRightsLimitWhatACallDoes)
{
    auto s = NewStore();
    s->WriteValue("Settings\\Sound", true);
    // With read rights only, writes and deletes have no effect. With write rights only, reads
    // return the default.
    s->Access = kRead;
    s->WriteValue("Settings\\Sound", false);
    EXPECT_FALSE(s->DeleteKey("Settings"));
    EXPECT_EQ(s->ReadValue("Settings\\Sound", std::int32_t{9}).Integer(), 1);
    s->Access = kWrite;
    EXPECT_EQ(s->ReadValue("Settings\\Sound", std::int32_t{9}).Integer(), 9);
    EXPECT_TRUE(s->KeyExists("Settings")); // tested with read rights whatever Access says
    s->RootKey = hkUsers;
    // Under another root the same base key is not found.
    EXPECT_FALSE(s->KeyExists(""));
}

TEST_F(StoreTest, NewUserRootIsOwnerOnlyAndReadsCreateNothing)
{
    // The user file lies in folders that do not exist yet. A read must not create them; the first
    // write creates them with mode 0700 and the file with mode 0600.
    Files.UserFile = Dir / "cfg/veltora/user.db";
    auto s = NewStore();
    EXPECT_EQ(s->ReadValue("Settings\\Sound", "d").Text(), "d");
    EXPECT_FALSE(Dir.Exists("cfg"));
    s->WriteValue("Settings\\Sound", true);
    struct stat st {};
    ASSERT_EQ(stat((Dir / "cfg/veltora").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(Files.UserFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A bad user root gives defaults, takes no writes, raises nothing and is left as it was.
TEST_F(StoreTest, BadFilesGiveDefaultsAndSurvive)
{
    // Corrupt: not a database at all.
    const std::string garbage(4096, '\x17');
    // 4096 copies of one byte are not an SQLite database.
    Dir.WriteFile("user.db", garbage);
    {
        auto s = NewStore();
        EXPECT_EQ(s->ReadValue("Settings\\Sound", "d").Text(), "d");
        EXPECT_NO_THROW(s->WriteValue("Settings\\Sound", true));
        EXPECT_FALSE(s->ValueExists("Settings\\Sound"));
        EXPECT_FALSE(s->DeleteKey("Settings"));
        std::vector<std::string> names{"kept"};
        s->GetKeyNames("", names);
        EXPECT_EQ(names, Parts{"kept"});
    }
    // The store is destroyed at the end of the inner block, so the file is compared after every
    // handle has been released.
    EXPECT_EQ(Dir.ReadFile("user.db"), garbage);
}

TEST_F(StoreTest, FileRemovedWhileRunningIsOpenedAfresh)
{
    // The database and its SQLite -wal and -shm companion files are removed while the store lives.
    // The next read gives the default rather than the old 5, and the write recreates the file for
    // a new instance to read.
    auto s = NewStore();
    s->WriteValue("Settings\\Sound", std::int32_t{5});
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(Files.UserFile + suffix);
    EXPECT_EQ(s->ReadValue("Settings\\Sound", std::int32_t{0}).Integer(), 0);
    s->WriteValue("Settings\\Sound", std::int32_t{5});
    EXPECT_EQ(NewStore()->ReadValue("Settings\\Sound", std::int32_t{0}).Integer(), 5);
}

// A run of reads may share one state of the files; writes in between, groups,
// nesting and files that appear or change meanwhile keep their usual results.
TEST_F(StoreTest, BatchedReadsKeepEveryResult)
{
    // Creates the machine value and then removes the file, so the batch starts without a machine
    // file and the file appears again inside it.
    WriteRaw("Old", "Kept", {rtString, false, 0, "older"}, true);
    std::filesystem::remove(Files.MachineFile);
    auto s = NewStore();
    s->WriteValue("Settings\\Sound", std::int32_t{5});
    auto other = NewStore();

    // BeginReads nests. The BeginReads below is ended by the first EndReads, and this outer one is
    // ended by the second.
    s->BeginReads();
    EXPECT_EQ(s->ReadInteger("Settings\\Sound", 0), 5);
    EXPECT_EQ(s->ReadString("Old\\Kept", "none"), "none"); // no machine file yet
    // A write ends the shared state; the reads after it see the write.
    EXPECT_NO_THROW(s->WriteValue("Settings\\Sound", std::int32_t{6}));
    EXPECT_EQ(s->ReadInteger("Settings\\Sound", 0), 6);
    s->BeginReads();
    EXPECT_EQ(s->ReadInteger("Settings\\Sound", 0), 6);
    {
        // The transaction commits while a read batch is open, and the read right after it sees the
        // committed value.
        TStoreTransaction group(*s);
        EXPECT_NO_THROW(s->WriteValue("Settings\\Delay", std::int32_t{100}));
        EXPECT_NO_THROW(group.Commit());
    }
    EXPECT_EQ(s->ReadInteger("Settings\\Delay", 0), 100);
    s->EndReads();
    // Still inside the outer run: another program's changes may wait until its end.
    other->WriteValue("Settings\\Aggression", std::int32_t{70});
    WriteRaw("Old", "Kept", {rtString, false, 0, "older"}, true);
    (void)s->ReadInteger("Settings\\Aggression", 0);
    s->EndReads();

    // Once the outer run ends, both the other instance's write and the recreated machine file are
    // seen.
    EXPECT_EQ(s->ReadInteger("Settings\\Aggression", 0), 70);
    EXPECT_EQ(s->ReadString("Old\\Kept", "none"), "older");
    // The reverse direction also holds: writes made during the batch, including those in the
    // transaction, reach a separate instance.
    EXPECT_EQ(other->ReadInteger("Settings\\Delay", 0), 100);
    EXPECT_EQ(other->ReadInteger("Settings\\Sound", 0), 6);
    // Unbalanced ends do nothing; the store goes on working.
    s->EndReads();
    s->WriteValue("Settings\\Sound", std::int32_t{7});
    EXPECT_EQ(other->ReadInteger("Settings\\Sound", 0), 7);
}

// Only a write refused after its key was opened is raised; a key that cannot be
// created did not open, so nothing is written and nothing is reported.
TEST_F(StoreTest, WriteRefusedAfterTheKeyOpenedIsRaised)
{
    struct TCase {
        const char* Name;
        const char* Trigger;
        std::string Path;
        bool Throws;
    };
    // Each trigger aborts inserts of one name. Settings already exists, so the first refusal comes
    // after its key opened and is raised. In the other cases the key "Fresh" itself cannot be
    // inserted, so the call returns quietly.
    const TCase cases[] = {
        {"value refused in an existing key",
         "CREATE TRIGGER refuse BEFORE INSERT ON reg_values WHEN NEW.name = 'Refused' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "Settings\\Refused", true},
        {"new key refused",
         "CREATE TRIGGER refuse BEFORE INSERT ON reg_keys WHEN NEW.name = 'Fresh' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "Fresh\\Refused", false},
        {"new key below a new key refused",
         "CREATE TRIGGER refuse BEFORE INSERT ON reg_keys WHEN NEW.name = 'Fresh' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "Fresh\\Deeper\\Refused", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Dir.Path());
        std::filesystem::create_directories(Dir.Path());
        // The temporary store is destroyed at the end of this statement, before the separate
        // SQLite connection adds the trigger. The instance named fresh then opens a file that
        // already has the trigger.
        NewStore()->WriteValue("Settings\\Sound", true);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Files.UserFile.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.Trigger, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        auto fresh = NewStore();
        if (c.Throws)
            EXPECT_THROW(fresh->WriteValue(c.Path, std::int32_t{1}), ERegistryException);
        else
            EXPECT_NO_THROW(fresh->WriteValue(c.Path, std::int32_t{1}));
        // No value is stored, and no part of the new key chain is left behind.
        EXPECT_FALSE(fresh->ValueExists(c.Path));
        EXPECT_FALSE(fresh->KeyExists("Fresh\\Deeper"));
        // The store goes on working after the refusal.
        EXPECT_NO_THROW(fresh->WriteValue("Settings\\Accepted", std::int32_t{1}));
        EXPECT_TRUE(fresh->ValueExists("Settings\\Accepted"));
    }
}

// Nonzero integers read as true and zero as false, while non-numeric text gives the default. Digit
// text converts to an integer, and integers read as decimal text. Every call goes through the
// ISettingsReader reference.
TEST_F(StoreTest, TypedReadsConvert)
{
    auto s = NewStore();
    s->WriteValue("S\\Int", std::int32_t{7});
    s->WriteValue("S\\Zero", std::int32_t{0});
    s->WriteValue("S\\Digits", "12");
    s->WriteValue("S\\Word", "abc");
    ISettingsReader& r = *s;
    EXPECT_TRUE(r.ReadBool("S\\Int", false));
    EXPECT_FALSE(r.ReadBool("S\\Zero", true));
    EXPECT_TRUE(r.ReadBool("S\\Word", true));
    EXPECT_FALSE(r.ReadBool("S\\Word", false));
    EXPECT_TRUE(r.ReadBool("S\\Missing", true));
    EXPECT_EQ(r.ReadInteger("S\\Digits", 0), 12);
    EXPECT_EQ(r.ReadInteger("S\\Word", 3), 3);
    EXPECT_EQ(r.ReadString("S\\Int", ""), "7");
    EXPECT_EQ(r.ReadString("S\\Word", ""), "abc");
}

// Sets or unsets an environment variable for a scope. The destructor restores the earlier value,
// or removes the variable if it had none. Name_ keeps only the pointer, so the name must outlive
// the guard; string literals do.
class EnvGuard {
public:
    EnvGuard(const char* name, const std::optional<std::string>& value) : Name_(name)
    {
        if (const char* old = std::getenv(name))
            Old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvGuard()
    {
        if (Old_)
            setenv(Name_, Old_->c_str(), 1);
        else
            unsetenv(Name_);
    }

private:
    const char* Name_;
    std::optional<std::string> Old_;
};

// Each block restores the environment on exit. VELTORA_CONFIG_DIR holds both files. Without it the
// user file goes to XDG_CONFIG_HOME/veltora and the machine file stays at a fixed path under /etc.
TEST(StoreLocations, EnvironmentMovesTheFolders)
{
    TTempFolder dir;
    {
        EnvGuard config("VELTORA_CONFIG_DIR", dir / "conf");
        const TStoreFiles f = DefaultStoreFiles();
        EXPECT_EQ(f.UserFile, dir / "conf/user.db");
        EXPECT_EQ(f.MachineFile, dir / "conf/machine.db");
    }
    {
        EnvGuard config("VELTORA_CONFIG_DIR", std::nullopt);
        EnvGuard xdg("XDG_CONFIG_HOME", dir / "xdg");
        const TStoreFiles f = DefaultStoreFiles();
        EXPECT_EQ(f.UserFile, dir / "xdg/veltora/user.db");
        EXPECT_EQ(f.MachineFile, "/etc/veltora/machine.db");
    }
    {
        EnvGuard data("VELTORA_DATA_DIR", dir / "data/sub");
        // UserDataFolder returns the folder with a trailing slash and creates it, including
        // missing parents.
        EXPECT_EQ(UserDataFolder(), dir / "data/sub/");
        EXPECT_TRUE(std::filesystem::is_directory(dir / "data/sub"));
    }
    {
        EnvGuard data("VELTORA_DATA_DIR", std::nullopt);
        EnvGuard xdg("XDG_DATA_HOME", dir / "share");
        // Without VELTORA_DATA_DIR the data folder is "veltora" below XDG_DATA_HOME.
        EXPECT_EQ(UserDataFolder(), dir / "share/veltora/");
    }
}

} // namespace

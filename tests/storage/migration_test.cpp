/*
 * Tests the reading of old-style ini files and the one-time migration of settings into the store.
 * MigrationTest builds a temporary tree with conf, prog, data and windows folders, points the
 * store's old-settings-folder value at windows and runs MigrateSettings. It then checks the stored
 * values and which files were copied or deleted. The stored "Settings\Version" selects the steps,
 * or the old ini's Version when none is stored, and a second run must change nothing. IcqTest
 * checks that RegisterIcqExternal writes into the machine file only when the ICQ key already
 * exists there.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <optional>

#include "storage/ini_file.h"
#include "storage/migration.h"
#include "temp_folder.h"

namespace {

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase)
{
    TTempFolder dir;
    // The file uses CRLF line ends, pads the section name and a key with spaces, repeats Version
    // and quotes a value. The reads below must still find every value, and the quotes around "on"
    // are stripped.
    dir.WriteFile("a.ini", "\xEF\xBB\xBF; old settings\r\n"
                           "[Other]\r\nVersion=1\r\n"
                           "[ veltora settings ]\r\n"
                           "  VERSION = 250 \r\n"
                           "Version=999\r\n"
                           "Music=\"on\"\r\n"
                           "Number of Cards=Two\r\n"
                           "Bad=12x\r\n");
    TIniFile ini;
    ASSERT_TRUE(ini.Load(dir / "a.ini"));
    EXPECT_EQ(ini.ReadInteger("Veltora Settings", "Version", 0), 250); // the first occurrence
    EXPECT_EQ(ini.ReadInteger("Other", "version", 0), 1);
    EXPECT_EQ(ini.ReadString("Veltora Settings", "music", "On"), "on");
    EXPECT_EQ(ini.ReadString("Veltora Settings", "NUMBER OF CARDS", "One"), "Two");
    EXPECT_EQ(ini.ReadString("Veltora Settings", "Sound", "Yes"), "Yes");
    // "12x" is no whole number, so the default 7 comes back instead of 12.
    EXPECT_EQ(ini.ReadInteger("Veltora Settings", "Bad", 7), 7);

    TIniFile missing;
    // Load reports false for a missing file, and reads on that empty object give the defaults.
    EXPECT_FALSE(missing.Load(dir / "none.ini"));
    EXPECT_EQ(missing.ReadInteger("Veltora Settings", "Version", 0), 0);
}

class MigrationTest : public ::testing::Test {
protected:
    TTempFolder Dir;
    // The user and machine store files both lie under conf, one of the folders SetUp creates.
    TStoreFiles Files{Dir / "conf/user.db", Dir / "conf/machine.db"};
    // prog holds the obsolete files and saved games the migration may delete, and data receives
    // the copy of the old ini.
    TMigrationPaths Paths{Dir / "prog/veltora", Dir / "prog/", Dir / "data/"};

    void SetUp() override
    {
        // windows is where the tests put the old ini; tests call SetUp again after emptying the
        // tree to rebuild all four folders.
        for (const char* f : {"conf", "prog", "data", "windows"})
            std::filesystem::create_directories(Dir / f);
    }

    // Opens a new store on the two files on each call, with Key set so that paths like
    // "Settings\Version" resolve under kVeltoraKey.
    std::unique_ptr<TRegistryVeltora> Store()
    {
        auto s = std::make_unique<TRegistryVeltora>(Files);
        s->Key = kVeltoraKey;
        return s;
    }

    // The old-settings-folder value is set before each run so that MigrateSettings finds the old
    // ini in windows.
    void Migrate()
    {
        auto s = Store();
        s->WriteValue(kOldSettingsFolderValue, Dir / "windows");
        MigrateSettings(*s, Paths);
    }

    // Reads through a freshly opened store; the default -1 tells an absent value from any imported
    // one.
    std::int32_t Int(const std::string& path, std::int32_t def = -1) { return Store()->ReadInteger(path, def); }
};

TEST_F(MigrationTest, RunsTheStepsThatTheStoredVersionCalls)
{
    struct TCase {
        const char* Name;
        std::optional<std::int32_t> Stored; // "Settings\Version" before the run
        std::optional<std::int32_t> IniVersion; // the old file's version; none: no old file
        bool Imported;
        bool Copied;
        bool ObsoleteDeleted;
        bool SavedGamesDeleted;
    };
    // The rows pin each edge of the steps. Import and removal of the obsolete files run for 250,
    // 300 and 399 but not 400, and the old ini is copied for 250 but not 300. Saved games are
    // deleted up to 41498 but not at 41499, 60000, a negative number or the current version. A
    // stored version wins over the old file's, as the row with 250 and 41499 shows.
    const TCase cases[] = {
        {"nothing stored, no old file", std::nullopt, std::nullopt, false, false, false, false},
        {"nothing stored, old file 250", std::nullopt, 250, true, true, true, true},
        {"nothing stored, old file 300", std::nullopt, 300, true, false, true, true},
        {"nothing stored, old file 400", std::nullopt, 400, false, false, false, true},
        {"nothing stored, old file 41499", std::nullopt, 41499, false, false, false, false},
        {"stored 250 beats the old file's 41499", 250, 41499, true, true, true, true},
        {"stored 399", 399, 250, true, false, true, true},
        {"stored 400", 400, 250, false, false, false, true},
        {"stored 41498", 41498, 250, false, false, false, true},
        {"stored 41499", 41499, 250, false, false, false, false},
        {"stored 60000", 60000, 250, false, false, false, false},
        {"stored negative", -3, 250, false, false, false, false},
        {"current version", kSettingsVersion, 250, false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty tree, so SetUp runs again to rebuild the folders.
        std::filesystem::remove_all(Dir.Path());
        SetUp();
        if (c.Stored)
            Store()->WriteValue("Settings\\Version", *c.Stored);
        if (c.IniVersion)
            Dir.WriteFile("windows/VELTORA.ini",
                          "[Veltora Settings]\nVersion=" + std::to_string(*c.IniVersion) + "\nSound=No\n");
        // Both .vel files count as saved games whatever the case of the extension, and VEL640.DLL
        // and veltora.ini count as obsolete files. keep.txt matches neither and must always stay.
        Dir.WriteFile("prog/old.vel", "x");
        Dir.WriteFile("prog/Other.VEL", "x");
        Dir.WriteFile("prog/VEL640.DLL", "x");
        Dir.WriteFile("prog/veltora.ini", "x");
        Dir.WriteFile("prog/keep.txt", "x");
        Dir.WriteFile("data/autosave.vel", "x");

        Migrate();

        EXPECT_EQ(Int("Settings\\Version"), kSettingsVersion);
        // Background Color is absent from the old file yet reads 128 once imported, and Sound=No
        // becomes 0.
        EXPECT_EQ(Int("Settings\\Background Color"), c.Imported ? 128 : -1);
        EXPECT_EQ(Int("Settings\\Sound"), c.Imported ? 0 : -1);
        EXPECT_EQ(Dir.Exists("data/veltora.ini"), c.Copied);
        EXPECT_EQ(Dir.Exists("prog/VEL640.DLL"), !c.ObsoleteDeleted);
        EXPECT_EQ(Dir.Exists("prog/veltora.ini"), !c.ObsoleteDeleted);
        EXPECT_EQ(Dir.Exists("prog/old.vel"), !c.SavedGamesDeleted);
        EXPECT_EQ(Dir.Exists("prog/Other.VEL"), !c.SavedGamesDeleted);
        EXPECT_TRUE(Dir.Exists("prog/keep.txt"));
        EXPECT_TRUE(Dir.Exists("data/autosave.vel")); // the user's data folder is never touched

        // The next start changes nothing.
        Dir.WriteFile("prog/new.vel", "x");
        // Written as true, the value reads back as 1; if the second run imported again, Sound
        // would go back to 0.
        Store()->WriteValue("Settings\\Sound", true);
        Migrate();
        // new.vel would be deleted as a saved game if the version check let the steps run again.
        EXPECT_TRUE(Dir.Exists("prog/new.vel"));
        EXPECT_EQ(Int("Settings\\Sound"), 1);
    }
}

TEST_F(MigrationTest, ImportsTheOldSettings)
{
    // The padding makes the text exactly 250 bytes, which the assert checks; the copy must then
    // match it byte for byte.
    const std::string old = "[Veltora Settings]\n"
                            "Version=250\n"
                            "Music=on\n"
                            "Sound=Yes\n"
                            "AutoSave=yes\n"
                            "Draw Extra=No\n"
                            "Number of Canastas=Two\n"
                            "Number of Cards=one\n"
                            "; the remaining keys are missing\n"
                            "padding=" +
                            std::string(250 - 162, '.') + "\n";
    ASSERT_EQ(old.size(), 250u);
    Dir.WriteFile("windows/veltora.ini", old);
    Migrate();
    EXPECT_EQ(Dir.ReadFile("data/veltora.ini"), old); // copied whole
    auto s = Store();
    struct TExpect {
        const char* Path;
        std::int32_t Value;
    };
    // Keys missing from the old file come out as 1, or 128 for the colour. "Yes" gives 1, while
    // "yes" and "No" give 0, and both "Two" and the lower-case "one" give 2.
    const TExpect expected[] = {
        {"Settings\\Music", 0}, // "on" is not "On"
        {"Settings\\Sound", 1},
        {"Settings\\AutoSave", 0},
        {"Settings\\Canasta Required", 1},
        {"Settings\\Draw Extra", 0},
        {"Settings\\Three Block", 1},
        {"Settings\\Add to Canasta", 1},
        {"Settings\\Top Card Counts", 1},
        {"Settings\\Initial block", 1},
        {"Settings\\Natural pair", 1},
        {"Settings\\Number of Canastas", 2},
        {"Settings\\Number of Cards", 2},
        {"Settings\\Background Color", 128},
    };
    for (const TExpect& e : expected) {
        SCOPED_TRACE(e.Path);
        const TSettingValue v = s->ReadValue(e.Path, "missing");
        // Each imported value must be stored as an integer, not as the text of the old file.
        EXPECT_TRUE(v.IsInteger());
        EXPECT_EQ(v.Integer(), e.Value);
    }
}

// The copy of the old file is the user's own: owner-only, never written through a link,
// and an old file that already lies in the data folder is kept as it is.
TEST_F(MigrationTest, CopiesTheOldFileOwnerOnly)
{
    const std::string old = "[Veltora Settings]\nVersion=250\nSound=No\n";
    struct TCase {
        const char* Name;
        std::function<void(const TTempFolder&)> Setup;
        const char* OldFolder; // below Dir
        std::string Outside;   // what the file outside the data folder holds afterwards
    };
    const TCase cases[] = {
        {"fresh copy", nullptr, "windows", ""},
        {"an older copy is overwritten",
         [](const TTempFolder& d) {
             // The stale copy is longer than the old file and readable by all, so the checks show
             // both that it now holds only the old text and that its mode became 0600.
             d.WriteFile("data/veltora.ini", "stale copy, longer than the old file itself....");
             chmod((d / "data/veltora.ini").c_str(), 0644);
         },
         "windows", ""},
        {"a link in place of the copy is not followed",
         [](const TTempFolder& d) {
             d.WriteFile("elsewhere.txt", "keep");
             // data/veltora.ini is a link to elsewhere.txt, and both the link and the file it
             // points to must stay as they were.
             std::filesystem::create_symlink(d / "elsewhere.txt", d / "data/veltora.ini");
         },
         "windows", "keep"},
        {"the old file in the data folder itself", nullptr, "data", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Dir.Path());
        SetUp();
        Dir.WriteFile(std::string(c.OldFolder) + "/veltora.ini", old);
        if (c.Setup)
            c.Setup(Dir);
        auto s = Store();
        s->WriteValue(kOldSettingsFolderValue, Dir / c.OldFolder);
        MigrateSettings(*s, Paths);

        EXPECT_EQ(Int("Settings\\Sound"), 0); // imported in every case
        // Only the link case sets Outside; its copy is not read, since reading it would follow the
        // link.
        if (!c.Outside.empty()) {
            EXPECT_EQ(Dir.ReadFile("elsewhere.txt"), c.Outside);
            EXPECT_TRUE(std::filesystem::is_symlink(Dir / "data/veltora.ini"));
            continue;
        }
        EXPECT_EQ(Dir.ReadFile("data/veltora.ini"), old);
        struct stat st {};
        ASSERT_EQ(stat((Dir / "data/veltora.ini").c_str(), &st), 0);
        // When the old file already lies in data it is its own copy, so its mode is not checked.
        if (std::string(c.OldFolder) != "data") {
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
}

class IcqTest : public MigrationTest {
protected:
    // Counts all rows of reg_values in the machine file, opened read-only; -1 means the file could
    // not be opened or the query failed.
    std::int64_t MachineValues()
    {
        sqlite3* db = nullptr;
        std::int64_t n = -1;
        if (sqlite3_open_v2(Files.MachineFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM reg_values", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        // Closed even when the open failed, since sqlite3_open_v2 can hand back a handle then too,
        // and closing a null handle does nothing.
        sqlite3_close(db);
        return n;
    }

    void MachineKey(const std::string& key)
    {
        // Creates the machine file if needed and writes one Marker value, so the key exists and
        // adds one row to MachineValues.
        TRegistryDatabase::CreateStoreFile(Files.MachineFile);
        TRegistryDatabase db(Files.MachineFile, false);
        ASSERT_TRUE(db.WriteValue(key, "Marker", {rtString, false, 0, "x"}));
    }
};

TEST_F(IcqTest, WritesTheEntriesOnlyWhenTheIcqKeyExists)
{
    auto s = Store();
    // With no machine file at all, the call must leave the store's RootKey and Key as they were.
    RegisterIcqExternal(*s, "/opt/veltora/veltora"); // no machine root at all
    EXPECT_EQ(s->RootKey, hkCurrentUser);
    EXPECT_EQ(s->Key, kVeltoraKey);

    MachineKey("Software\\Other");
    RegisterIcqExternal(*s, "/opt/veltora/veltora");
    // Only the marker is there: a machine key other than the ICQ one gets no entries.
    EXPECT_EQ(MachineValues(), 1);
    EXPECT_FALSE(s->KeyExists("")); // nothing went to the user's root either

    MachineKey("Software\\Mirabilis\\ICQ\\Owners\\1234");
    MachineKey("Software\\Mirabilis\\ICQ\\Owners\\5678");
    // Two owner keys now exist, and the third argument becomes each entry's URL.
    RegisterIcqExternal(*s, "/opt/veltora/veltora", "http://example.test/");
    // This is the three markers plus 27 values written under the ICQ key; only the defaults key
    // and one owner are read back below.
    EXPECT_EQ(MachineValues(), 3 + 27);
    EXPECT_EQ(s->RootKey, hkCurrentUser);
    EXPECT_EQ(s->Key, kVeltoraKey);

    // A separate reader on the machine root, so the checks leave the state of s alone.
    TRegistryEnhanced icq(Files);
    icq.RootKey = hkLocalMachine;
    icq.Key = kIcqKey;
    for (const std::string key : {"DefaultPrefs\\GlobalExt\\Veltora", "Owners\\5678\\Prefs\\Externals\\Veltora"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(icq.ReadValue(key + "\\Command Line", "").Text(), "/ip:%i");
        EXPECT_EQ(icq.ReadValue(key + "\\Server Path", "").Text(), "/opt/veltora/veltora");
        EXPECT_EQ(icq.ReadValue(key + "\\Client Command Line", "").Text(), "/ip:%i /join");
        EXPECT_EQ(icq.ReadValue(key + "\\URL", "").Text(), "http://example.test/");
        EXPECT_EQ(icq.ReadValue(key + "\\Type", "").Text(), "ClientServer");
    }
}

} // namespace

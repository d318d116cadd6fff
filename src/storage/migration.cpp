/*
 * MigrateSettings runs when "Settings\Version" differs from kSettingsVersion. It loads the old ini
 * from the old settings folder and takes the old version from it when the store has none. By the
 * age of that version, it copies the ini to the user's data folder, imports its settings into the
 * store and deletes obsolete files of the program folder. It then writes the current version, so
 * the next start does nothing. RegisterIcqExternal writes under the ICQ key of the machine root
 * and puts back the store's RootKey and Key through a scoped object.
 */
#include "storage/migration.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "storage/ini_file.h"
#include "storage/store_paths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOldIniName = "veltora.ini";
constexpr const char* kOldSection = "Veltora Settings";

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The old file copied in blocks of 100 bytes to an owner-only file; a source that does
// not open copies nothing, and a source that is the destination itself is left alone.
void CopyOldIni(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return;
    std::error_code ec;
    // Writing with O_TRUNC onto the source itself would empty it before it is read.
    if (fs::equivalent(from, to, ec))
        return;
    MakeFolderPrivate(fs::path(to).parent_path().string());
    // O_NOFOLLOW refuses a link at the destination. The mode 0600 applies only to a new file, so
    // fchmod also narrows an existing one.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    std::array<char, 100> block{};
    while (true) {
        in.read(block.data(), block.size());
        const std::streamsize got = in.gcount();
        // 250 bytes copy as 100, 100 and 50; 200 bytes copy as 100 and 100, and then a read of 0
        // ends the loop. A short write stops the copy.
        if (got > 0 && ::write(fd, block.data(), static_cast<std::size_t>(got)) != got)
            break;
        if (got < static_cast<std::streamsize>(block.size()))
            break;
    }
    ::close(fd);
}

void DeleteNoCase(const std::string& folder, const std::string& name)
{
    const std::string found = FindFileNoCase(folder, name);
    if (found.empty())
        return;
    std::error_code ec;
    const fs::path path = fs::path(folder) / found;
    // A folder that happens to have the name is kept.
    if (!fs::is_directory(path, ec))
        fs::remove(path, ec);
}

// Every "*.vel" of the program folder, never of the user's data folder.
void DeleteOldSavedGames(const std::string& programFolder)
{
    std::error_code ec;
    std::vector<fs::path> found;
    // Iteration stops at the first error. Files are collected first and removed afterwards, so the
    // folder is not changed while it is being listed.
    for (fs::directory_iterator it(programFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".vel") == 0 &&
            !it->is_directory(ec))
            found.push_back(it->path());
    }
    for (const fs::path& p : found)
        fs::remove(p, ec);
}

void ImportIniSettings(TRegistryVeltora& store, const TIniFile& ini)
{
    // Each value is capped at 255 characters; a missing key yields def.
    auto text = [&](const char* key, const char* def) { return ini.ReadString(kOldSection, key, def).substr(0, 255); };

    // Always 128, whatever the ini holds.
    store.WriteValue("Settings\\Background Color", std::int32_t{128});
    // The comparison is case-sensitive: only "On" gives true, and "on" gives false.
    store.WriteValue("Settings\\Music", text("Music", "On") == "On");
    static constexpr std::array<const char*, 9> yesKeys = {
        "Sound",        "AutoSave",        "Canasta Required", "Draw Extra",  "Three Block",
        "Add to Canasta", "Top card counts", "Initial block",    "Natural pair",
    };
    for (const char* key : yesKeys)
        store.WriteValue(std::string("Settings\\") + key, text(key, "Yes") == "Yes");
    for (const char* key : {"Number of Canastas", "Number of Cards"})
        store.WriteValue(std::string("Settings\\") + key, std::int32_t{text(key, "One") == "One" ? 1 : 2});
}

} // namespace

std::string DefaultOldSettingsFolder()
{
    const char* prefix = std::getenv("WINEPREFIX");
    // An empty WINEPREFIX counts as unset.
    const std::string wine = prefix && *prefix ? std::string(prefix) : HomeFolder() + "/.wine";
    return WithSlash(wine) + "drive_c/windows/";
}

void MigrateSettings(TRegistryVeltora& store, const TMigrationPaths& paths)
{
    std::int32_t v = store.ReadInteger("Settings\\Version", 0);
    if (v == kSettingsVersion)
        return;

    const std::string oldFolder =
        WithSlash(store.ReadString(kOldSettingsFolderValue, DefaultOldSettingsFolder()));
    const std::string oldName = FindFileNoCase(oldFolder, kOldIniName);
    // Without a case-insensitive match the plain name is used, so Load fails and every read gives
    // its default.
    const std::string oldFile = oldFolder + (oldName.empty() ? std::string(kOldIniName) : oldName);
    TIniFile ini;
    ini.Load(oldFile);

    // With no version in the store or the ini, v stays 0: nothing is imported, but the current
    // version is still written.
    if (v == 0)
        v = ini.ReadInteger(kOldSection, "Version", 0);
    // Blocks are cumulative. For v=250: copy, import, delete the old files and saved games, import
    // again, delete saved games again. For v=300: import, then the v<400 block. For v=40000: only
    // saved games are deleted. For v=42000: nothing.
    if (v > 0) {
        if (v < 300) {
            // The copy goes to the user's data folder: the program folder is not ours to write.
            CopyOldIni(oldFile, paths.DataFolder + kOldIniName);
            ImportIniSettings(store, ini);
        } else if (v == 300) {
            ImportIniSettings(store, ini);
        }
        if (v < 400) {
            for (const char* name : {"VEL640.DLL", "VEL800.DLL", "VEL1024.DLL", "VELTORA.INI"})
                DeleteNoCase(paths.ProgramFolder, name);
            DeleteOldSavedGames(paths.ProgramFolder);
            ImportIniSettings(store, ini);
        }
        if (v < 41499)
            DeleteOldSavedGames(paths.ProgramFolder);
    }
    // Any other stored value, including a higher one, is replaced by kSettingsVersion.
    store.WriteValue("Settings\\Version", kSettingsVersion);
}

void RegisterIcqExternal(TRegistryEnhanced& store, const std::string& programFile, const std::string& webSite)
{
    // The destructor restores RootKey and Key on every exit, including the early return and an
    // exception from a write.
    struct TRestore {
        TRegistryEnhanced& Store;
        TRootKey Root;
        std::string Key;
        ~TRestore()
        {
            Store.RootKey = Root;
            Store.Key = Key;
        }
    } restore{store, store.RootKey, store.Key};

    store.RootKey = hkLocalMachine;
    store.Key = kIcqKey;
    // Nothing is created when the ICQ key is absent.
    if (!store.KeyExists(""))
        return;

    auto writeEntry = [&](const std::string& key) {
        const std::array<std::pair<const char*, std::string>, 9> values = {{
            {"Command Line", "/ip:%i"},
            {"Path", programFile},
            {"Client Path", programFile},
            {"Client Command Line", "/ip:%i /join"},
            {"Server Path", programFile},
            {"Server Command Line", "/ip:%i /invite"},
            {"URL", webSite},
            {"Type", "ClientServer"},
            {"Group", "Games"},
        }};
        for (const auto& [name, text] : values)
            store.WriteValue(key + "\\" + name, text);
    };
    // One global default entry is written, plus one entry per subkey name of "Owners".
    writeEntry("DefaultPrefs\\GlobalExt\\Veltora");
    std::vector<std::string> owners;
    store.GetKeyNames("Owners", owners);
    for (const std::string& owner : owners)
        writeEntry("Owners\\" + owner + "\\Prefs\\Externals\\Veltora");
}

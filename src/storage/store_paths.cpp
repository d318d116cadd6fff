/*
 * Works out where the program's files live on a POSIX system and prepares those folders.
 * Environment variables come first, then the XDG base folders with home-relative fallbacks, and
 * then the password database. MakeFolderPrivate creates missing folders one path component at a
 * time. FindFileNoCase looks up a single directory entry without regard to ASCII case.
 */
#include "storage/store_paths.h"

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string EnvText(const char* name)
{
    const char* v = std::getenv(name);
    // An unset variable and one set to an empty string both give "", so every caller treats the
    // two alike.
    return v ? std::string(v) : std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else HOME + fallback.
std::string XdgFolder(const char* variable, const char* fallback)
{
    std::string v = EnvText(variable);
    // A relative value such as "cfg" is ignored and the HOME-based fallback is used, e.g.
    // "/home/u/.config".
    if (!v.empty() && v.front() == '/')
        return v;
    return HomeFolder() + "/" + fallback;
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string HomeFolder()
{
    std::string home = EnvText("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    // This is reached only when HOME is empty and the password database has no entry for the user.
    return "/tmp";
}

TStoreFiles DefaultStoreFiles()
{
    const std::string testDir = EnvText("VELTORA_CONFIG_DIR");
    if (!testDir.empty())
        return {WithSlash(testDir) + "user.db", WithSlash(testDir) + "machine.db"};
    return {XdgFolder("XDG_CONFIG_HOME", ".config") + "/veltora/user.db", "/etc/veltora/machine.db"};
}

std::string UserDataFolder()
{
    std::string folder = EnvText("VELTORA_DATA_DIR");
    if (folder.empty())
        folder = XdgFolder("XDG_DATA_HOME", ".local/share") + "/veltora";
    folder = WithSlash(folder);
    // The result is not checked, so the path is returned even when the folder could not be
    // created.
    MakeFolderPrivate(folder);
    return folder;
}

bool MakeFolderPrivate(const std::string& folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    fs::path path = fs::path(folder).lexically_normal();
    // A trailing slash leaves an empty last component: "/a/b/" normalises to "/a/b/", whose
    // parent_path is "/a/b".
    if (path.has_filename() == false)
        path = path.parent_path();
    fs::path built;
    // An absolute path iterates as "/", "a", "b". The loop builds "/", "/a", "/a/b" and creates
    // only those that are missing, with mode 0700. Existing folders keep their modes.
    for (const fs::path& part : path) {
        built /= part;
        if (fs::is_directory(built, ec))
            continue;
        // EEXIST is tolerated because the folder may appear between the check and the mkdir call.
        if (mkdir(built.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return fs::is_directory(folder, ec);
}

std::string FindFileNoCase(const std::string& folder, const std::string& name)
{
    std::error_code ec;
    // An exact match is taken without listing the folder.
    if (fs::exists(fs::path(folder) / name, ec))
        return name;
    // A folder that cannot be read, or an iteration error, ends the loop and yields an empty
    // result.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (strcasecmp(entry.c_str(), name.c_str()) == 0)
            return entry;
    }
    return {};
}

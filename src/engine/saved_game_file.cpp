#include "engine/saved_game_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/saved_game.h"

namespace {

// Opens a regular file for reading, never in a way that can block: a FIFO, a
// folder or a device is refused before it is opened, and the open file checked
// again. -1 with the reason when it is refused or cannot be opened.
int OpenRegularFile(const std::string& path, std::string* why)
{
    struct stat st {};
    const auto refuse = [why](const char* reason) {
        if (why)
            *why = reason;
        return -1;
    };
    if (::stat(path.c_str(), &st) != 0)
        return refuse(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return refuse(S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("it is not a regular file");
    }
    return fd;
}

// Reads up to `limit` bytes; false on a read error.
bool ReadUpTo(int fd, std::string& bytes, std::size_t limit)
{
    char buffer[65536];
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

TSavedFileKind CheckSavedGameFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return TSavedFileKind::Missing;
    const int fd = OpenRegularFile(path, nullptr);
    if (fd < 0)
        return TSavedFileKind::Unreadable;
    std::string head;
    const bool read = ReadUpTo(fd, head, SavedGameTagLength);
    ::close(fd);
    if (!read)
        return TSavedFileKind::Unreadable;
    return head == std::string_view(SavedGameTag, SavedGameTagLength) ? TSavedFileKind::Tagged
                                                                     : TSavedFileKind::Untagged;
}

bool FileHasSavedGameTag(const std::string& path, bool* exists)
{
    const TSavedFileKind kind = CheckSavedGameFile(path);
    if (exists)
        *exists = kind != TSavedFileKind::Missing;
    return kind == TSavedFileKind::Tagged;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* why)
{
    bytes.clear();
    const int fd = OpenRegularFile(path, why);
    if (fd < 0)
        return false;
    // A saved game is a few kilobytes; anything past 1 MiB is no saved game.
    constexpr std::size_t Limit = 1 << 20;
    const bool ok = ReadUpTo(fd, bytes, Limit);
    if (!ok && why)
        *why = std::strerror(errno);
    ::close(fd);
    return ok;
}

namespace {

// The file a path names once its symbolic links are followed (also a link to a
// file that does not exist yet); the path itself after too many links.
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            return path;
        std::string next(target.data(), static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        if (next.empty() || next[0] != '/')
            next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
        path = next;
    }
    return path;
}

} // namespace

bool WriteFileAtomically(const std::string& given, const std::string& bytes, std::string* why)
{
    auto fail = [&](const char* step) {
        if (why)
            *why = std::string(step) + ": " + std::strerror(errno);
        return false;
    };
    auto refuse = [&](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    // A link is kept: its target is replaced, from a temporary file beside it.
    const std::string path = FollowLinks(given);
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return refuse(S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
        // Checked by its mode bits too: the owner of every file may write it anyway.
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
            return refuse("the file is read-only");
        mode = st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string temp = path + ".XXXXXX";
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return fail("cannot create the file");
    temp = pattern.data();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int saved = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            errno = saved;
            return fail("cannot write the file");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = saved;
        return fail("cannot write the file");
    }
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail("cannot write the file");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail("cannot replace the file");
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

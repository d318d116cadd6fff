// A folder on a disk that a test can fill: a small tmpfs mounted for the test where the
// process may mount one, else an ordinary temporary folder where SQLite's writes fail
// as on a full disk (an injected failure: a shim over the default VFS).
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace full_disk_detail {

// Holds the registered VFS, the real default VFS it forwards to, the method table every shim file
// uses, the folder whose files can fail, and the switch that makes them fail.
struct TShim {
    sqlite3_vfs Vfs{};
    sqlite3_vfs* Real = nullptr;
    sqlite3_io_methods Methods{};
    std::string Folder;
    bool Full = false;
};

inline TShim& Shim()
{
    // A function-local static lives until the program ends, so the VFS registered with SQLite
    // keeps pointing at valid memory, and every TFullDisk shares this one shim.
    static TShim shim;
    return shim;
}

// A file of the shim: the real file follows this header.
struct TFile {
    // Base must stay the first member, because SQLite hands back a sqlite3_file* and F casts it to
    // TFile*.
    sqlite3_file Base;
    bool InFolder;
    // The real VFS's file lives in the bytes right after this header. Install sets szOsFile to
    // sizeof(TFile) plus the real size, so SQLite allocates room for both.
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

inline TFile* F(sqlite3_file* f) { return reinterpret_cast<TFile*>(f); }

inline int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    TShim& s = Shim();
    TFile* f = F(file);
    // A file counts as in the folder when its name starts with the folder and its trailing slash:
    // for the folder "/tmp/d1/", "/tmp/d1/x.db" matches but "/tmp/d12/x.db" does not. Files opened
    // with no name never fail.
    f->InFolder = name && !s.Folder.empty() && std::strncmp(name, s.Folder.c_str(), s.Folder.size()) == 0;
    const int rc = s.Real->xOpen(s.Real, name, f->Real(), flags, outFlags);
    // A null pMethods tells SQLite that the open failed and that xClose must not be called, so the
    // shim's table is set only when the real open left one.
    f->Base.pMethods = f->Real()->pMethods ? &s.Methods : nullptr;
    return rc;
}

inline void Install(const std::string& folder)
{
    TShim& s = Shim();
    s.Folder = folder;
    // Later calls only move Folder; the VFS is copied and registered once.
    if (s.Real)
        return;
    s.Real = sqlite3_vfs_find(nullptr);
    s.Vfs = *s.Real;
    s.Vfs.zName = "full-disk-shim";
    s.Vfs.szOsFile = static_cast<int>(sizeof(TFile)) + s.Real->szOsFile;
    s.Vfs.xOpen = Open;
    sqlite3_io_methods& m = s.Methods;
    m.iVersion = 3;
    m.xClose = [](sqlite3_file* f) {
        const int rc = F(f)->Real()->pMethods->xClose(F(f)->Real());
        return rc;
    };
    m.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
        return F(f)->Real()->pMethods->xRead(F(f)->Real(), p, n, o);
    };
    m.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        // Only writes to files in the folder fail, and only while Full is set; reads and all other
        // calls pass through.
        if (F(f)->InFolder && Shim().Full)
            return SQLITE_FULL;
        return F(f)->Real()->pMethods->xWrite(F(f)->Real(), p, n, o);
    };
    m.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return F(f)->Real()->pMethods->xTruncate(F(f)->Real(), n); };
    m.xSync = [](sqlite3_file* f, int flags) { return F(f)->Real()->pMethods->xSync(F(f)->Real(), flags); };
    m.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return F(f)->Real()->pMethods->xFileSize(F(f)->Real(), n); };
    m.xLock = [](sqlite3_file* f, int l) { return F(f)->Real()->pMethods->xLock(F(f)->Real(), l); };
    m.xUnlock = [](sqlite3_file* f, int l) { return F(f)->Real()->pMethods->xUnlock(F(f)->Real(), l); };
    m.xCheckReservedLock = [](sqlite3_file* f, int* r) {
        return F(f)->Real()->pMethods->xCheckReservedLock(F(f)->Real(), r);
    };
    m.xFileControl = [](sqlite3_file* f, int op, void* a) {
        return F(f)->Real()->pMethods->xFileControl(F(f)->Real(), op, a);
    };
    m.xSectorSize = [](sqlite3_file* f) { return F(f)->Real()->pMethods->xSectorSize(F(f)->Real()); };
    m.xDeviceCharacteristics = [](sqlite3_file* f) {
        return F(f)->Real()->pMethods->xDeviceCharacteristics(F(f)->Real());
    };
    m.xShmMap = [](sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
        return F(f)->Real()->pMethods->xShmMap(F(f)->Real(), pg, sz, extend, p);
    };
    m.xShmLock = [](sqlite3_file* f, int o, int n, int flags) {
        return F(f)->Real()->pMethods->xShmLock(F(f)->Real(), o, n, flags);
    };
    m.xShmBarrier = [](sqlite3_file* f) { F(f)->Real()->pMethods->xShmBarrier(F(f)->Real()); };
    m.xShmUnmap = [](sqlite3_file* f, int del) { return F(f)->Real()->pMethods->xShmUnmap(F(f)->Real(), del); };
    m.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
        return F(f)->Real()->pMethods->xFetch(F(f)->Real(), o, n, p);
    };
    m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
        return F(f)->Real()->pMethods->xUnfetch(F(f)->Real(), o, p);
    };
    // The second argument makes the shim the default VFS, so connections that name no VFS go
    // through it.
    sqlite3_vfs_register(&s.Vfs, 1);
}

} // namespace full_disk_detail

class TFullDisk {
public:
    // Force the injected failure with VELTORA_TEST_NO_MOUNT=1.
    TFullDisk()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veltora-full-XXXXXX").string();
        Folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
        const char* noMount = std::getenv("VELTORA_TEST_NO_MOUNT");
        // Mounted_ is true only when the variable does not force the shim, the folder exists and
        // mounting succeeds, which needs the right to mount. The 512 KiB tmpfs is small enough to
        // fill quickly.
        Mounted_ = !(noMount && *noMount == '1') && !Folder_.empty() &&
                   ::mount("tmpfs", Folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k,mode=0700") == 0;
        if (!Mounted_)
            full_disk_detail::Install(Folder_ + "/");
    }
    ~TFullDisk()
    {
        // The filler is removed, or Full is cleared, before the folder is released.
        Free();
        if (Mounted_)
            ::umount2(Folder_.c_str(), MNT_DETACH);
        else
            full_disk_detail::Shim().Folder.clear();
        std::error_code ec;
        std::filesystem::remove_all(Folder_, ec);
    }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

    const std::string& Folder() const { return Folder_; }
    bool Mounted() const { return Mounted_; }

    // Takes every free block (tmpfs), or makes every write below the folder fail.
    void Fill()
    {
        if (!Mounted_) {
            full_disk_detail::Shim().Full = true;
            return;
        }
        const int fd = ::open((Folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        static const char block[4096] = {};
        // Writes zeroed blocks until write returns 0 or fails, which on tmpfs happens once its
        // space is used up.
        while (::write(fd, block, sizeof block) > 0) {
        }
        ::close(fd);
    }
    void Free()
    {
        if (!Mounted_) {
            full_disk_detail::Shim().Full = false;
            return;
        }
        std::error_code ec;
        std::filesystem::remove(Folder_ + "/filler", ec);
    }

private:
    std::string Folder_;
    bool Mounted_ = false;
};

#include "storage/registry_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "storage/store_paths.h"

namespace fs = std::filesystem;

namespace {

// Reads wait briefly: in WAL mode only a checkpoint or an exclusive holder blocks them.
constexpr int kReadWaitMs = 200;
// How long the erase of old versions waits for readers of other processes.
constexpr int kEraseWaitMs = 1000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys("
    " path TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,"
    " parent TEXT NOT NULL COLLATE NOCASE,"
    " name TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS reg_keys_parent ON reg_keys(parent);"
    "CREATE TABLE IF NOT EXISTS reg_values("
    " key TEXT NOT NULL COLLATE NOCASE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data,"
    " PRIMARY KEY(key, name)) WITHOUT ROWID;";

constexpr const char* kSelectKey = "SELECT 1 FROM reg_keys WHERE path = ?1";
constexpr const char* kSelectValue = "SELECT type, data FROM reg_values WHERE key = ?1 AND name = ?2";
constexpr const char* kSelectSubkeys = "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY name COLLATE NOCASE";
constexpr const char* kInsertKey = "INSERT OR IGNORE INTO reg_keys(path, parent, name) VALUES(?1, ?2, ?3)";
constexpr const char* kInsertValue = "INSERT OR REPLACE INTO reg_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4)";
constexpr const char* kDeleteValues =
    "DELETE FROM reg_values WHERE key = ?1 OR substr(key, 1, length(?1) + 1) = (?1 || '\\') COLLATE NOCASE";
constexpr const char* kDeleteKeys =
    "DELETE FROM reg_keys WHERE path = ?1 OR substr(path, 1, length(?1) + 1) = (?1 || '\\') COLLATE NOCASE";

// Resets a cached statement when the scope ends.
class TUse {
public:
    explicit TUse(sqlite3_stmt* s) : S_(s) {}
    ~TUse()
    {
        if (S_) {
            sqlite3_reset(S_);
            sqlite3_clear_bindings(S_);
        }
    }
    TUse(const TUse&) = delete;
    TUse& operator=(const TUse&) = delete;
    sqlite3_stmt* get() const { return S_; }
    explicit operator bool() const { return S_ != nullptr; }

private:
    sqlite3_stmt* S_;
};

void BindText(sqlite3_stmt* s, int index, const std::string& text)
{
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ParentOf(const std::string& key)
{
    const std::size_t at = key.rfind('\\');
    return at == std::string::npos ? std::string() : key.substr(0, at);
}

std::string LeafOf(const std::string& key)
{
    const std::size_t at = key.rfind('\\');
    return at == std::string::npos ? key : key.substr(at + 1);
}

// Errors after which the connection is closed and the next call opens the file afresh.
bool NeedsReopen(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_IOERR ||
           primary == SQLITE_CANTOPEN || primary == SQLITE_SCHEMA;
}

bool SameValue(const TRawValue& a, const TRawValue& b)
{
    return a.Type == b.Type && a.IsInteger == b.IsInteger && a.Integer == b.Integer && a.Bytes == b.Bytes;
}

// Failures that mean the file takes no writes at all: the write is dropped, as for a
// key that cannot be opened. Everything else (full disk, I/O error, a lock held too
// long) is a refusal of the write itself and is raised.
bool IsRefusal(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CONSTRAINT:
        return true;
    default:
        return false;
    }
}

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

// A path as an SQLite URI that opens the file read-only and immutable.
std::string ImmutableUri(const std::string& file)
{
    std::string uri = "file:";
    static const char hex[] = "0123456789ABCDEF";
    for (const unsigned char c : file) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}

} // namespace

// One write: its own durable transaction, or a savepoint inside the open group.
namespace {
ERegistryException::TCause CauseOf(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERegistryException::Locked;
    case SQLITE_FULL:
        return ERegistryException::DiskFull;
    default:
        return ERegistryException::Other;
    }
}
} // namespace

class TRegistryDatabase::TStep {
public:
    explicit TStep(TRegistryDatabase& db) : Db_(db) {}
    ~TStep()
    {
        if (Active_)
            Undo();
    }
    TStep(const TStep&) = delete;
    TStep& operator=(const TStep&) = delete;

    // False when the file takes no writes (DropReason says why); throws when the lock
    // is not granted within the wait or the disk refuses.
    bool Begin(const std::string& what)
    {
        Group_ = Db_.GroupDepth_ > 0;
        try {
            if (!Db_.ForWrite())
                return false;
        } catch (const ERegistryException&) {
            Db_.GroupFailed_ = Db_.GroupFailed_ || Group_;
            throw;
        }
        if (Group_ && !Db_.InTransaction() && !Run("BEGIN IMMEDIATE", what))
            return false;
        if (!Run(Group_ ? "SAVEPOINT step" : "BEGIN IMMEDIATE", what))
            return false;
        Active_ = true;
        return true;
    }

    void Commit(const std::string& what)
    {
        const int rc = sqlite3_exec(Db_.Db_, Group_ ? "RELEASE step" : "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            Fail(what, rc);
        Active_ = false;
        Db_.EmptyLogIfOwed();
    }

    void Undo()
    {
        Active_ = false;
        if (!Db_.InTransaction())
            return;
        if (Group_)
            sqlite3_exec(Db_.Db_, "ROLLBACK TO step; RELEASE step", nullptr, nullptr, nullptr);
        else
            sqlite3_exec(Db_.Db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Rolls the step back and raises the failure; inside a group the group fails too.
    [[noreturn]] void Fail(const std::string& what, int rc)
    {
        const std::string message = what + ": " + (Db_.Db_ ? sqlite3_errmsg(Db_.Db_) : sqlite3_errstr(rc));
        if (Active_)
            Undo();
        if (Group_)
            Db_.GroupFailed_ = true;
        Db_.Check(rc);
        throw ERegistryException(message, CauseOf(rc));
    }

    // Drops the write: the step is undone and the reason recorded.
    bool Drop(const std::string& reason)
    {
        Undo();
        Db_.Problem_ = reason;
        return false;
    }

private:
    // False when the file refuses the statement as one that takes no writes.
    bool Run(const char* sql, const std::string& what)
    {
        const int rc = sqlite3_exec(Db_.Db_, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return true;
        if (!IsRefusal(rc))
            Fail(what, rc);
        Db_.Problem_ = sqlite3_errmsg(Db_.Db_);
        Db_.Check(rc);
        return false;
    }

private:
    TRegistryDatabase& Db_;
    bool Group_ = false;
    bool Active_ = false;
};

TRegistryDatabase::TRegistryDatabase(std::string file, bool userRoot) : File_(std::move(file)), UserRoot_(userRoot) {}

TRegistryDatabase::~TRegistryDatabase() { Close(); }

bool TRegistryDatabase::InTransaction() const
{
    return Db_ && !sqlite3_get_autocommit(Db_);
}

void TRegistryDatabase::ReleaseReads()
{
    if (!ReadsHeld_)
        return;
    ReadsHeld_ = false;
    if (InTransaction())
        sqlite3_exec(Db_, "COMMIT", nullptr, nullptr, nullptr);
}

void TRegistryDatabase::EndReads()
{
    if (ReadDepth_ == 0 || --ReadDepth_ > 0)
        return;
    MissingInReads_ = false;
    ReleaseReads();
}

void TRegistryDatabase::Close()
{
    ReleaseReads();
    if (InTransaction() && GroupDepth_ > 0)
        GroupFailed_ = true;
    for (auto& [sql, stmt] : Statements_)
        sqlite3_finalize(stmt);
    Statements_.clear();
    if (Db_ && Writable_ && !Broken_)
        EmptyLogIfOwed();
    if (Db_)
        sqlite3_close_v2(Db_);
    Db_ = nullptr;
    Writable_ = false;
    SetUp_ = false;
    Broken_ = false;
}

void TRegistryDatabase::Check(int rc)
{
    // Closed at the start of the next call: cached statements may still be in use.
    if (NeedsReopen(rc))
        Broken_ = true;
}

sqlite3* TRegistryDatabase::Refuse(const std::string& reason)
{
    Close();
    Problem_ = reason;
    return nullptr;
}

sqlite3* TRegistryDatabase::Open(bool write)
{
    Close();
    Problem_.clear();
    const fs::path folder = fs::path(File_).parent_path();
    struct stat st {};
    if (::lstat(File_.c_str(), &st) != 0) {
        const int error = errno;
        if (error != ENOENT)
            return Refuse(ErrnoText(error));
        if (!write || !UserRoot_)
            return nullptr;
        // A new user root: owner-only folder and file.
        if (!MakeFolderPrivate(folder.string()))
            return Refuse("its folder cannot be created (" + ErrnoText(errno) + ")");
        const int fd = ::open(File_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return Refuse(ErrnoText(errno));
        if (fd >= 0)
            ::close(fd);
        if (::lstat(File_.c_str(), &st) != 0)
            return Refuse(ErrnoText(errno));
    }
    if (UserRoot_) {
        // Only a regular file of this user: never a link to someone else's file.
        if (S_ISLNK(st.st_mode))
            return Refuse("it is a symbolic link");
        if (S_ISDIR(st.st_mode))
            return Refuse("it is a folder");
        if (!S_ISREG(st.st_mode))
            return Refuse("it is not a regular file");
        if (st.st_uid != ::geteuid())
            return Refuse("it belongs to another user");
    }
    Device_ = st.st_dev;
    Inode_ = st.st_ino;

    // A file or folder that cannot be written is still read: read-only, and immutable
    // when SQLite cannot create its lock files beside it.
    bool canWrite = UserRoot_ || write;
    if (canWrite && (::access(File_.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0)) {
        Problem_ = ::access(File_.c_str(), W_OK) != 0 ? "the file is read-only" : "its folder is read-only";
        canWrite = false;
    }
    const int flags = (canWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX |
                      (UserRoot_ ? SQLITE_OPEN_NOFOLLOW : 0);
    const std::string readOnlyProblem = Problem_;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool immutable = attempt == 1;
        sqlite3* db = nullptr;
        const std::string name = immutable ? ImmutableUri(File_) : File_;
        if (sqlite3_open_v2(name.c_str(), &db, flags | (immutable ? SQLITE_OPEN_URI : 0), nullptr) != SQLITE_OK) {
            const std::string why = db ? sqlite3_errmsg(db) : "cannot open";
            sqlite3_close_v2(db);
            return Refuse(why);
        }
        Db_ = db;
        sqlite3_extended_result_codes(Db_, 1);
        sqlite3_busy_timeout(Db_, WaitFor(write ? LockWaitMs_ : kReadWaitMs));
        // A file that is no database fails here, one of another program has other
        // tables; either is left exactly as it is.
        sqlite3_stmt* tables = nullptr;
        int rc = sqlite3_prepare_v2(Db_, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &tables, nullptr);
        bool foreign = false;
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(tables)) == SQLITE_ROW) {
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
                const std::string table = t ? t : "";
                foreign = foreign || (table != "reg_keys" && table != "reg_values" && table.rfind("sqlite_", 0) != 0);
            }
        }
        sqlite3_finalize(tables);
        if (rc == SQLITE_DONE && foreign)
            return Refuse("it is not a settings file of this program");
        if (rc == SQLITE_DONE)
            break;
        const std::string why = sqlite3_errmsg(Db_);
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            Close(); // locked, not damaged: nothing to report
            if (write)
                throw ERegistryException("Cannot open the settings: " + why, ERegistryException::Locked);
            return nullptr;
        }
        if (canWrite || immutable)
            return Refuse(why);
        Close(); // no lock files possible here: try again immutable
    }
    Problem_ = readOnlyProblem;
    Writable_ = canWrite && sqlite3_db_readonly(Db_, "main") == 0;
    if (canWrite && !Writable_)
        Problem_ = "the file is read-only";
    return Db_;
}

bool TRegistryDatabase::SetUpForWrite()
{
    if (SetUp_)
        return true;
    // The first row of a pragma; nothing when the file refuses it (Problem_ says why).
    auto pragma = [this](const char* sql) -> std::optional<std::string> {
        std::string result;
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(Db_, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            result = t ? t : "";
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc == SQLITE_OK || rc == SQLITE_DONE)
            return result;
        if (!IsRefusal(rc))
            Raise("Cannot prepare the settings file", rc);
        Problem_ = sqlite3_errmsg(Db_);
        return std::nullopt;
    };
    // A damaged file is never written to.
    const std::optional<std::string> check = pragma("PRAGMA quick_check(1)");
    if (!check || *check != "ok") {
        Refuse(check ? "the file is damaged" : Problem_);
        return false;
    }
    if (UserRoot_) {
        const std::optional<std::string> mode = pragma("PRAGMA journal_mode");
        if (!mode || (*mode != "wal" && !pragma("PRAGMA journal_mode=WAL"))) {
            Refuse(Problem_);
            return false;
        }
        sqlite3_exec(Db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        // Space that a change frees is overwritten, so a replaced value leaves no trace
        // in the file's pages once the log is checkpointed (EraseOldVersions).
        sqlite3_exec(Db_, "PRAGMA secure_delete=ON", nullptr, nullptr, nullptr);
    }
    const int rc = sqlite3_exec(Db_, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (!IsRefusal(rc))
            Raise("Cannot prepare the settings file", rc);
        Refuse(sqlite3_errmsg(Db_));
        return false;
    }
    SetUp_ = true;
    return true;
}

bool TRegistryDatabase::EraseOldVersions()
{
    ReleaseReads();
    if (!UserRoot_ || InTransaction() || !ForWrite())
        return false;
    return EmptyLog(kEraseWaitMs);
}

bool TRegistryDatabase::EmptyLog(int waitMs)
{
    // Copies the log into the file and empties it. A reader of another process that
    // still uses the log keeps it whole (its pages past the reader's view stay in the
    // log, never lost); nothing is changed but what the reader allows.
    sqlite3_busy_timeout(Db_, WaitFor(waitMs));
    const int rc = sqlite3_wal_checkpoint_v2(Db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(Db_, WaitFor(LockWaitMs_));
    EraseOwed_ = rc != SQLITE_OK;
    return !EraseOwed_;
}

void TRegistryDatabase::EmptyLogIfOwed()
{
    if (!EraseOwed_ || InTransaction())
        return;
    // A cached query not reset yet would keep a read of our own on the log.
    for (auto& [sql, stmt] : Statements_)
        sqlite3_reset(stmt);
    EmptyLog(0);
}

void TRegistryDatabase::Raise(const std::string& what, int rc)
{
    const std::string message = what + ": " + (Db_ ? sqlite3_errmsg(Db_) : sqlite3_errstr(rc));
    Check(rc);
    throw ERegistryException(message, CauseOf(rc));
}

int TRegistryDatabase::WaitFor(int waitMs) const
{
    if (!Deadline_)
        return waitMs;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*Deadline_ - TClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, waitMs));
}

bool TRegistryDatabase::StillSameFile() const
{
    struct stat st {};
    return ::lstat(File_.c_str(), &st) == 0 && st.st_dev == Device_ && st.st_ino == Inode_;
}

sqlite3* TRegistryDatabase::ForRead()
{
    if (ReadsHeld_ && Broken_)
        ReleaseReads();
    if (InTransaction())
        return Db_;
    if (ReadDepth_ > 0 && MissingInReads_)
        return nullptr;
    // A file deleted or replaced behind our back is opened afresh, as a new handle would.
    if (Broken_ || (Db_ && !StillSameFile()))
        Close();
    if (!Db_ && !Open(false)) {
        MissingInReads_ = ReadDepth_ > 0 && Problem_.empty();
        return nullptr;
    }
    sqlite3_busy_timeout(Db_, WaitFor(kReadWaitMs));
    // The reads that follow share one snapshot (taken by the first of them).
    if (ReadDepth_ > 0 && sqlite3_exec(Db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
        ReadsHeld_ = true;
    return Db_;
}

sqlite3* TRegistryDatabase::ForWrite()
{
    ReleaseReads();
    if (InTransaction())
        return Db_;
    if (Broken_ || (Db_ && !StillSameFile()))
        Close();
    if (!Db_ || !Writable_) {
        if (!Open(true))
            return nullptr;
        if (!Writable_) {
            if (Problem_.empty())
                Problem_ = "the file is read-only";
            return nullptr;
        }
    }
    sqlite3_busy_timeout(Db_, WaitFor(LockWaitMs_));
    return SetUpForWrite() ? Db_ : nullptr;
}

std::string TRegistryDatabase::WriteProblem()
{
    struct stat st {};
    if (::lstat(File_.c_str(), &st) != 0 && errno == ENOENT) {
        if (!UserRoot_)
            return "the file does not exist";
        // Created on the first write: the nearest existing folder must take it.
        std::error_code ec;
        fs::path folder = fs::path(File_).parent_path();
        while (!folder.empty() && !fs::exists(fs::symlink_status(folder, ec)) && folder != folder.parent_path())
            folder = folder.parent_path();
        if (!fs::is_directory(folder, ec))
            return folder.string() + " is not a folder";
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            return "its folder cannot be created (" + ErrnoText(errno) + ")";
        return {};
    }
    ReleaseReads();
    if (InTransaction())
        return {};
    if (Broken_ || (Db_ && !StillSameFile()))
        Close();
    if (!Db_ && !Open(false))
        return Problem_;
    return Writable_ ? std::string() : Problem_;
}

sqlite3_stmt* TRegistryDatabase::Prepare(const char* sql)
{
    if (!Db_)
        return nullptr;
    if (auto it = Statements_.find(sql); it != Statements_.end())
        return it->second;
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(Db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        Check(rc);
        return nullptr;
    }
    Statements_[sql] = stmt;
    return stmt;
}

bool TRegistryDatabase::KeyExists(const std::string& key)
{
    if (!ForRead())
        return false;
    if (key.empty())
        return Prepare(kSelectKey) != nullptr; // the root exists wherever the store is readable
    TUse s(Prepare(kSelectKey));
    if (!s)
        return false;
    BindText(s.get(), 1, key);
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Check(rc);
    return rc == SQLITE_ROW;
}

std::optional<TRawValue> TRegistryDatabase::ReadValue(const std::string& key, const std::string& name)
{
    if (!ForRead())
        return std::nullopt;
    TUse s(Prepare(kSelectValue));
    if (!s)
        return std::nullopt;
    BindText(s.get(), 1, key);
    BindText(s.get(), 2, name);
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            Check(rc);
        return std::nullopt;
    }
    TRawValue v;
    v.Type = sqlite3_column_int(s.get(), 0);
    switch (sqlite3_column_type(s.get(), 1)) {
    case SQLITE_INTEGER:
        v.IsInteger = true;
        v.Integer = sqlite3_column_int64(s.get(), 1);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(s.get(), 1);
        const int size = sqlite3_column_bytes(s.get(), 1);
        if (data && size > 0)
            v.Bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
        break;
    }
    default:
        break;
    }
    return v;
}

std::optional<std::vector<std::string>> TRegistryDatabase::SubkeyNames(const std::string& key)
{
    if (!KeyExists(key))
        return std::nullopt;
    TUse s(Prepare(kSelectSubkeys));
    if (!s)
        return std::nullopt;
    BindText(s.get(), 1, key);
    std::vector<std::string> names;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    if (rc != SQLITE_DONE) {
        Check(rc);
        return std::nullopt;
    }
    return names;
}

bool TRegistryDatabase::WriteValue(const std::string& key, const std::string& name, const TRawValue& value)
{
    // An unchanged value needs no transaction; a match end rewrites mostly equal values.
    if (Db_ && Writable_ && SetUp_ && !Broken_ && (InTransaction() || StillSameFile())) {
        if (auto old = ReadValue(key, name); old && SameValue(*old, value))
            return true;
    }
    const std::string what = "Failed to set data for '" + name + "'";
    TStep step(*this);
    if (!step.Begin(what))
        return false;
    // Open the key: create it and the keys above it.
    for (std::string path = key; !path.empty(); path = ParentOf(path)) {
        TUse s(Prepare(kInsertKey));
        if (!s)
            return step.Drop(sqlite3_errmsg(Db_));
        BindText(s.get(), 1, path);
        BindText(s.get(), 2, ParentOf(path));
        BindText(s.get(), 3, LeafOf(path));
        const int rc = sqlite3_step(s.get());
        if (rc == SQLITE_DONE)
            continue;
        if (!IsRefusal(rc))
            step.Fail(what, rc);
        // A key that cannot be created did not open: nothing is written.
        const std::string why = "the key " + path + " cannot be created (" + sqlite3_errmsg(Db_) + ")";
        Check(rc);
        return step.Drop(why);
    }
    // The key is open; from here a refusal is the caller's error.
    int rc;
    {
        TUse s(Prepare(kInsertValue));
        if (!s)
            step.Fail(what, sqlite3_errcode(Db_));
        BindText(s.get(), 1, key);
        BindText(s.get(), 2, name);
        sqlite3_bind_int(s.get(), 3, value.Type);
        if (value.IsInteger)
            sqlite3_bind_int64(s.get(), 4, value.Integer);
        else if (value.Type == rtBinary)
            sqlite3_bind_blob(s.get(), 4, value.Bytes.data(), static_cast<int>(value.Bytes.size()), SQLITE_TRANSIENT);
        else
            BindText(s.get(), 4, value.Bytes);
        rc = sqlite3_step(s.get());
    }
    if (rc != SQLITE_DONE)
        step.Fail(what, rc);
    step.Commit(what);
    return true;
}

bool TRegistryDatabase::DeleteTree(const std::string& key)
{
    if (key.empty())
        return false;
    const std::string what = "Failed to delete key '" + key + "'";
    TStep step(*this);
    if (!step.Begin(what))
        return false;
    {
        TUse s(Prepare(kSelectKey));
        if (!s)
            step.Fail(what, sqlite3_errcode(Db_));
        BindText(s.get(), 1, key);
        const int rc = sqlite3_step(s.get());
        if (rc == SQLITE_DONE) {
            step.Undo(); // no such key
            Problem_.clear();
            return false;
        }
        if (rc != SQLITE_ROW)
            step.Fail(what, rc);
    }
    for (const char* sql : {kDeleteValues, kDeleteKeys}) {
        TUse s(Prepare(sql));
        if (!s)
            step.Fail(what, sqlite3_errcode(Db_));
        BindText(s.get(), 1, key);
        const int rc = sqlite3_step(s.get());
        if (rc != SQLITE_DONE)
            step.Fail(what, rc);
    }
    step.Commit(what);
    return true;
}

void TRegistryDatabase::BeginGroup()
{
    if (GroupDepth_++ == 0)
        GroupFailed_ = false;
}

void TRegistryDatabase::EndGroup(bool commit)
{
    if (GroupDepth_ == 0)
        return;
    if (--GroupDepth_ > 0) {
        if (!commit)
            GroupFailed_ = true;
        return;
    }
    const bool failed = GroupFailed_;
    GroupFailed_ = false;
    if (!commit || failed) {
        if (InTransaction())
            sqlite3_exec(Db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (commit)
            throw ERegistryException("The settings were not saved: a write of the group failed");
        return;
    }
    if (!InTransaction())
        return; // nothing was written
    const int rc = sqlite3_exec(Db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = std::string("The settings were not saved: ") + sqlite3_errmsg(Db_);
        if (InTransaction())
            sqlite3_exec(Db_, "ROLLBACK", nullptr, nullptr, nullptr);
        Check(rc);
        throw ERegistryException(message, CauseOf(rc));
    }
    EmptyLogIfOwed();
}

bool TRegistryDatabase::CreateStoreFile(const std::string& file)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

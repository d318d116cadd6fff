#include "storage/registry_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "storage/store_paths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBusyTimeoutMs = 200;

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

} // namespace

TRegistryDatabase::TRegistryDatabase(std::string file, bool userRoot) : File_(std::move(file)), UserRoot_(userRoot) {}

TRegistryDatabase::~TRegistryDatabase() { Close(); }

void TRegistryDatabase::Close()
{
    for (auto& [sql, stmt] : Statements_)
        sqlite3_finalize(stmt);
    Statements_.clear();
    if (Db_)
        sqlite3_close_v2(Db_);
    Db_ = nullptr;
    Writable_ = false;
    Broken_ = false;
}

void TRegistryDatabase::Check(int rc)
{
    // Closed at the start of the next call: cached statements may still be in use.
    if (NeedsReopen(rc))
        Broken_ = true;
}

bool TRegistryDatabase::Exec(const char* sql)
{
    const int rc = sqlite3_exec(Db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Check(rc);
        return false;
    }
    return true;
}

sqlite3* TRegistryDatabase::Open(bool write)
{
    Close();
    std::error_code ec;
    if (!fs::exists(File_, ec)) {
        if (!write || !UserRoot_)
            return nullptr;
        // A new user root: owner-only folder and file.
        if (!MakeFolderPrivate(fs::path(File_).parent_path().string()))
            return nullptr;
        const int fd = ::open(File_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return nullptr;
        if (fd >= 0)
            ::close(fd);
    }
    const int flags = (write || UserRoot_ ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(File_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    Db_ = db;
    struct stat st {};
    if (::stat(File_.c_str(), &st) == 0) {
        Device_ = st.st_dev;
        Inode_ = st.st_ino;
    }
    sqlite3_busy_timeout(Db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(Db_, 1);
    // A file that is no database fails here; it is left exactly as it is.
    if (!Exec("SELECT count(*) FROM sqlite_master")) {
        Close();
        return nullptr;
    }
    Writable_ = sqlite3_db_readonly(Db_, "main") == 0;
    if (Writable_) {
        if (UserRoot_) {
            Exec("PRAGMA journal_mode=WAL");
            Exec("PRAGMA synchronous=FULL");
        }
        if (!Exec(kSchema))
            Writable_ = false;
    }
    if (Broken_) {
        Close();
        return nullptr;
    }
    return Db_;
}

bool TRegistryDatabase::StillSameFile() const
{
    struct stat st {};
    return ::stat(File_.c_str(), &st) == 0 && st.st_dev == Device_ && st.st_ino == Inode_;
}

sqlite3* TRegistryDatabase::ForRead()
{
    // A file deleted or replaced behind our back is opened afresh, as a new handle would.
    if (Broken_ || (Db_ && !StillSameFile()))
        Close();
    return Db_ ? Db_ : Open(false);
}

sqlite3* TRegistryDatabase::ForWrite()
{
    if (Broken_ || (Db_ && !StillSameFile()))
        Close();
    if (Db_ && Writable_)
        return Db_;
    if (!Open(true) || !Writable_)
        return nullptr;
    return Db_;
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
    if (Db_ && Writable_ && !Broken_ && StillSameFile()) {
        if (auto old = ReadValue(key, name); old && SameValue(*old, value))
            return true;
    }
    if (!ForWrite())
        return false;
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    auto rollback = [this] {
        if (Db_ && !sqlite3_get_autocommit(Db_))
            sqlite3_exec(Db_, "ROLLBACK", nullptr, nullptr, nullptr);
    };
    // Open the key: create it and the keys above it.
    std::string path = key;
    while (!path.empty()) {
        TUse s(Prepare(kInsertKey));
        if (!s) {
            rollback();
            return false;
        }
        BindText(s.get(), 1, path);
        BindText(s.get(), 2, ParentOf(path));
        BindText(s.get(), 3, LeafOf(path));
        const int rc = sqlite3_step(s.get());
        if (rc != SQLITE_DONE) {
            // A key that cannot be created did not open: nothing is written or reported.
            rollback();
            Check(rc);
            return false;
        }
        path = ParentOf(path);
    }
    // The key is open; from here a refusal is the caller's error.
    int rc;
    {
        TUse s(Prepare(kInsertValue));
        if (!s) {
            rollback();
            return false;
        }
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
    if (rc == SQLITE_DONE)
        rc = sqlite3_exec(Db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        const std::string msg = Db_ ? sqlite3_errmsg(Db_) : sqlite3_errstr(rc);
        rollback();
        Check(rc);
        throw ERegistryException("Failed to set data for '" + name + "': " + msg);
    }
    return true;
}

bool TRegistryDatabase::DeleteTree(const std::string& key)
{
    if (key.empty() || !ForWrite())
        return false;
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    bool existed = false;
    bool ok = true;
    {
        TUse s(Prepare(kSelectKey));
        ok = static_cast<bool>(s);
        if (ok) {
            BindText(s.get(), 1, key);
            const int rc = sqlite3_step(s.get());
            existed = rc == SQLITE_ROW;
            ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
        }
    }
    for (const char* sql : {kDeleteValues, kDeleteKeys}) {
        if (!ok || !existed)
            break;
        TUse s(Prepare(sql));
        ok = static_cast<bool>(s);
        if (ok) {
            BindText(s.get(), 1, key);
            const int rc = sqlite3_step(s.get());
            ok = rc == SQLITE_DONE;
            if (!ok)
                Check(rc);
        }
    }
    if (ok && existed && sqlite3_exec(Db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    if (!sqlite3_get_autocommit(Db_))
        sqlite3_exec(Db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool TRegistryDatabase::CreateStoreFile(const std::string& file)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

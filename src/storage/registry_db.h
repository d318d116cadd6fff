// One root of the settings store: an SQLite file of keys and typed values with the
// registry's rules. Key paths are "A\B\C" without a leading backslash ("" is the
// root); key and value names match without regard to (ASCII) case.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

// A write that the store refused after its key was opened (disk full, I/O error, a
// lock held by another process for longer than the store waits).
class ERegistryException : public std::runtime_error {
public:
    // Why: the file locked by another process, a full disk, or anything else.
    enum TCause { Other, Locked, DiskFull };
    explicit ERegistryException(const std::string& what, TCause cause = Other)
        : std::runtime_error(what), Cause_(cause)
    {
    }
    TCause Cause() const { return Cause_; }

private:
    TCause Cause_;
};

struct sqlite3;
struct sqlite3_stmt;

// Value types, numbered as the registry numbers them.
enum TRegType : int {
    rtString = 1,       // REG_SZ
    rtExpandString = 2, // REG_EXPAND_SZ
    rtBinary = 3,       // REG_BINARY
    rtDword = 4,        // REG_DWORD
    rtMultiString = 7,  // REG_MULTI_SZ
    rtQword = 11,       // REG_QWORD
};

// A stored value as it lies in the file.
struct TRawValue {
    int Type = 0;
    bool IsInteger = false;  // the data column holds an integer
    std::int64_t Integer = 0;
    std::string Bytes;       // text or blob data
};

class TRegistryDatabase {
public:
    // How long a write waits for a lock held by another connection.
    static constexpr int kDefaultLockWaitMs = 5000;
    // The longest a write from the open window may hold it up.
    static constexpr int kWindowLockWaitMs = 250;

    // UserRoot: the file may be created (owner-only) on the first write and runs in WAL
    // mode; it must be a regular file of this user, never a link. Otherwise the file is
    // only ever opened, never created.
    TRegistryDatabase(std::string file, bool userRoot);
    ~TRegistryDatabase();
    TRegistryDatabase(const TRegistryDatabase&) = delete;
    TRegistryDatabase& operator=(const TRegistryDatabase&) = delete;

    const std::string& File() const { return File_; }
    void SetLockWait(int milliseconds) { LockWaitMs_ = milliseconds; }
    // From now on every wait for a lock ends by this time at the latest, however many
    // reads and writes share it (the exit's); nothing lifts it.
    using TClock = std::chrono::steady_clock;
    void SetLockDeadline(TClock::time_point deadline) { Deadline_ = deadline; }

    bool KeyExists(const std::string& key);
    // Nothing when the value is missing or cannot be read.
    std::optional<TRawValue> ReadValue(const std::string& key, const std::string& name);
    // Nothing when the key is missing or cannot be read.
    std::optional<std::vector<std::string>> SubkeyNames(const std::string& key);

    // Stores a value, creating the key and every missing key above it, in one durable
    // transaction (or in the open group). False when the key could not be opened or
    // created: the file is missing and cannot be created, damaged, no regular file of
    // this user, read-only, or the key was refused; nothing is written and DropReason()
    // says why. A failure after that (disk full, I/O error, a lock held for longer than
    // the lock wait) throws ERegistryException and writes nothing.
    bool WriteValue(const std::string& key, const std::string& name, const TRawValue& value);

    // Deletes the key, every key below it and their values. True when the key existed
    // and is gone; fails like WriteValue.
    bool DeleteTree(const std::string& key);

    // Writes between BeginGroup and EndGroup are one transaction: EndGroup(true) commits
    // it durably or throws ERegistryException and writes nothing (also when a write of
    // the group threw); EndGroup(false) rolls it back. Groups nest: only the outermost
    // commits, and an inner one that rolls back makes the outer commit fail.
    void BeginGroup();
    void EndGroup(bool commit);
    bool InGroup() const { return GroupDepth_ > 0; }

    // Reads between BeginReads and EndReads see one state of the file, taken at the
    // first of them, and skip the per-read checks and locks; a missing file is looked
    // for once. A write in between ends that state first. Nest like groups.
    void BeginReads() { ++ReadDepth_; }
    void EndReads();

    // The user's file keeps no earlier version of a changed value: the write-ahead log
    // goes into the file (whose freed space is overwritten) and is emptied. A reader of
    // another process that still uses the log is waited for briefly. False when that
    // could not be done now (inside a group, the file read-only, the reader still
    // there); the log is then emptied by the first later commit or close that finds
    // it free.
    bool EraseOldVersions();

    // Why the last dropped write was dropped.
    const std::string& DropReason() const { return Problem_; }
    // Why a write would be dropped now (see WriteValue); empty when the file takes
    // writes or is only locked. Creates and changes nothing.
    std::string WriteProblem();

    // Creates an empty store file (for the machine root, which the program never creates).
    static bool CreateStoreFile(const std::string& file);

private:
    class TStep;

    sqlite3* ForRead();
    sqlite3* ForWrite();
    sqlite3* Open(bool write);
    sqlite3* Refuse(const std::string& reason);
    bool SetUpForWrite();
    sqlite3_stmt* Prepare(const char* sql);
    void Close();
    // Drops the connection after errors that only a fresh open can cure.
    void Check(int rc);
    [[noreturn]] void Raise(const std::string& what, int rc);
    bool StillSameFile() const;
    // How long a wait of up to waitMs may last now, with the deadline.
    int WaitFor(int waitMs) const;
    bool InTransaction() const;
    // Ends the read state of BeginReads before a write or a close.
    void ReleaseReads();
    // Empties the log, waiting up to waitMs for readers; false when it could not.
    bool EmptyLog(int waitMs);
    // After a commit, or before a close: an erase still owed is tried without waiting.
    void EmptyLogIfOwed();

    std::string File_;
    bool UserRoot_;
    int LockWaitMs_ = kDefaultLockWaitMs;
    std::optional<TClock::time_point> Deadline_;
    sqlite3* Db_ = nullptr;
    bool Writable_ = false;
    bool SetUp_ = false;
    bool Broken_ = false;
    unsigned long long Device_ = 0;
    unsigned long long Inode_ = 0;
    std::string Problem_;
    int GroupDepth_ = 0;
    int ReadDepth_ = 0;
    bool ReadsHeld_ = false;      // the read transaction of BeginReads is open
    bool MissingInReads_ = false; // the file was missing at a read of this run of reads
    // EraseOldVersions could not empty the log yet.
    bool EraseOwed_ = false;
    bool GroupFailed_ = false;
    std::unordered_map<const char*, sqlite3_stmt*> Statements_;
};

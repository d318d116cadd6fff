// One root of the settings store: an SQLite file of keys and typed values with the
// registry's rules. Key paths are "A\B\C" without a leading backslash ("" is the
// root); key and value names match without regard to (ASCII) case.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

// A write that the store refused after its key was opened (disk full, I/O error).
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
    // UserRoot: the file may be created (owner-only) on the first write and runs in WAL
    // mode; otherwise the file is only ever opened, never created.
    TRegistryDatabase(std::string file, bool userRoot);
    ~TRegistryDatabase();
    TRegistryDatabase(const TRegistryDatabase&) = delete;
    TRegistryDatabase& operator=(const TRegistryDatabase&) = delete;

    const std::string& File() const { return File_; }

    bool KeyExists(const std::string& key);
    // Nothing when the value is missing or cannot be read.
    std::optional<TRawValue> ReadValue(const std::string& key, const std::string& name);
    // Nothing when the key is missing or cannot be read.
    std::optional<std::vector<std::string>> SubkeyNames(const std::string& key);

    // Stores a value, creating the key and every missing key above it, in one
    // transaction. False when the key could not be opened or created (missing, locked,
    // read-only, full or unreadable file): nothing is written. A failure after that
    // throws ERegistryException.
    bool WriteValue(const std::string& key, const std::string& name, const TRawValue& value);

    // Deletes the key, every key below it and their values. True when the key existed
    // and is gone.
    bool DeleteTree(const std::string& key);

    // Creates an empty store file (for the machine root, which the program never creates).
    static bool CreateStoreFile(const std::string& file);

private:
    sqlite3* ForRead();
    sqlite3* ForWrite();
    sqlite3* Open(bool write);
    sqlite3_stmt* Prepare(const char* sql);
    void Close();
    // Drops the connection after errors that only a fresh open can cure.
    void Check(int rc);
    bool Exec(const char* sql);
    bool StillSameFile() const;

    std::string File_;
    bool UserRoot_;
    sqlite3* Db_ = nullptr;
    bool Writable_ = false;
    bool Broken_ = false;
    unsigned long long Device_ = 0;
    unsigned long long Inode_ = 0;
    std::unordered_map<const char*, sqlite3_stmt*> Statements_;
};

// The generic settings store with the registry's semantics, kept in one SQLite file
// per root. A value path "Section\Name" splits at its last backslash into a key below
// the base key Key and a value name. Every read passes a default and returns it when
// the value cannot be read; the store shows nothing and raises nothing, except
// ERegistryException for a write refused after its key was opened (disk full, I/O
// error, a lock held too long by another process).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/brkapart.h"
#include "storage/registry_db.h"
#include "storage/setting_value.h"
#include "storage/store_paths.h"

enum TAccess { kAllAccess, kExecute, kRead, kWrite };
enum TRootKey { hkClassesRoot, hkCurrentConfig, hkCurrentUser, hkDynData, hkLocalMachine, hkPerformanceData, hkUsers };
enum TBinaryType { btNone, btEncryptString, btExpandString, btBinary32BitMax, btBinary32BitMin };
enum TLangType { ltFrench, ltEnglish };

class TRegistryEnhanced {
public:
    static constexpr std::size_t kBinaryBufferSize = 2048;

    // The roots live in DefaultStoreFiles() or in the files given.
    TRegistryEnhanced();
    explicit TRegistryEnhanced(const TStoreFiles& files);
    ~TRegistryEnhanced();
    TRegistryEnhanced(const TRegistryEnhanced&) = delete;
    TRegistryEnhanced& operator=(const TRegistryEnhanced&) = delete;

    TAccess Access = kAllAccess;
    TBinaryType BinaryType = btNone; // only btNone is built
    std::string Key;
    TLangType LangType = ltEnglish;
    bool RaiseExceptions = false;
    TRootKey RootKey = hkCurrentUser;

    std::string NormalizePath(const std::string& s);
    std::string KeyPartOf(const std::string& path);
    std::string ValueNameOf(const std::string& path);
    // Where a value path points: its canonical key ("A\B", no leading backslash,
    // below Key) and its value name, as ValueKey and ValueNameOf give them.
    struct TValuePath {
        std::string Key;
        std::string Name;
    };
    TValuePath ValuePathOf(const std::string& path) const;

    TSettingValue ReadValue(const std::string& path, const TSettingValue& def);
    // The value as ReadValue gives it; nothing when the value does not exist.
    std::optional<TSettingValue> ReadExistingValue(const std::string& path, const TSettingValue& def);
    void WriteValue(const std::string& path, const TSettingValue& value);
    bool ValueExists(const std::string& path);
    bool KeyExists(const std::string& path);
    // Names of the direct subkeys; Names stays as it was when the key does not open.
    void GetKeyNames(const std::string& path, std::vector<std::string>& names);
    // Deletes a subkey of the base key with everything below it.
    bool DeleteKey(const std::string& name);
    // After a secret was overwritten: no earlier version of a value stays in the
    // user's file. False when that could not be done now.
    bool EraseOldVersions();
    // Reads of both roots between these see one state of each file (see TRegistryDatabase).
    void BeginStoreReads();
    void EndStoreReads();

    // The data of the last binary value read (as many bytes as that read returned).
    const std::array<std::uint8_t, kBinaryBufferSize>& BinaryBuffer() const { return Buffer_; }
    const TStoreFiles& Files() const { return Files_; }

    // Why writes to the user's file are dropped without an error (damaged, no regular
    // file of this user, read-only, its folder cannot be made); empty when it takes
    // writes. Creates and changes nothing.
    std::string WriteProblem();
    // Called once per store, with the file and the reason, the first time a write to
    // the user's file is dropped that way or NoticeWriteProblem finds it so.
    std::function<void(const std::string& file, const std::string& reason)> OnWritesDropped;
    // Raises that notice now when the user's file cannot take writes (at start-up).
    void NoticeWriteProblem();

    // How long a write waits for a lock that another process holds (5 s by default).
    void SetLockWait(int milliseconds);
    // Every later wait for a lock, in both files, ends by then at the latest.
    void SetLockDeadline(TRegistryDatabase::TClock::time_point deadline);

    // Runs before each write outside a group and before a group's first write: writes
    // refused earlier and kept go first, so that no later write lands before them. When
    // it throws ERegistryException the write is refused with it.
    std::function<void()> BeforeWrite;

private:
    friend class TStoreTransaction;
    void NoticeDropped(TRegistryDatabase* db);
    void RunBeforeWrite();

    TRegistryDatabase* Root();
    bool CanRead() const;
    bool CanWrite() const;
    // The canonical key of a value path and of a key path ("A\B", no leading backslash).
    std::string ValueKey(const std::string& path);
    std::string KeyOfKeyPath(const std::string& path);
    std::vector<std::string> Split(const std::string& s);

    TBrkApart Splitter_;
    std::array<std::uint8_t, kBinaryBufferSize> Buffer_{};
    TStoreFiles Files_;
    std::unique_ptr<TRegistryDatabase> User_;
    std::unique_ptr<TRegistryDatabase> Machine_;
    bool DropNoticed_ = false;
    bool InBeforeWrite_ = false;
};

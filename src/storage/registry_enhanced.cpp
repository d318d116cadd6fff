/*
 * Maps path-style settings calls onto two store files, the user root and the machine root, picked
 * by RootKey. Paths are relative to Key; their last part names the value and the rest a subkey.
 * Reads turn stored raw values into TSettingValue by type, falling back to the caller's default.
 * Writes first run BeforeWrite, store integers and booleans as DWORDs and text as strings, and
 * report a refused user-file write through OnWritesDropped at most once while DropNoticed_ stays
 * set. Access gates reads and writes, except KeyExists.
 */
#include "storage/registry_enhanced.h"

#include <cstring>
#include <limits>

namespace {

std::string JoinKey(const std::vector<std::string>& parts)
{
    std::string key;
    for (const std::string& p : parts) {
        if (!key.empty())
            key += '\\';
        key += p;
    }
    return key;
}

} // namespace

TRegistryEnhanced::TRegistryEnhanced() : TRegistryEnhanced(DefaultStoreFiles()) {}

// Both stores are built up front; per TRegistryDatabase, only the user file may be created, on its
// first write.
TRegistryEnhanced::TRegistryEnhanced(const TStoreFiles& files)
    : Files_(files),
      User_(std::make_unique<TRegistryDatabase>(files.UserFile, true)),
      Machine_(std::make_unique<TRegistryDatabase>(files.MachineFile, false))
{
}

TRegistryEnhanced::~TRegistryEnhanced() = default;

// Splitter_ is a shared member, so its settings are set again on every call and this method cannot
// be const.
std::vector<std::string> TRegistryEnhanced::Split(const std::string& s)
{
    // assign() rather than = "\\": GCC 12 at -O3 raises a false -Wrestrict on the latter.
    Splitter_.BreakString.assign(1, '\\');
    Splitter_.AllowEmptyString = false;
    Splitter_.BaseString = s;
    Splitter_.BreakApart();
    return Splitter_.StringList;
}

// Gives one leading backslash and no trailing one: "A\B\" loses its last character, then gains a
// front one, giving "\A\B"; "" and "\" give "".
std::string TRegistryEnhanced::NormalizePath(const std::string& s)
{
    if (s.empty() || s == "\\")
        return {};
    std::string r = s;
    if (r.back() == '\\')
        r.pop_back();
    if (r.empty() || r.front() != '\\')
        r.insert(r.begin(), '\\');
    return r;
}

// "A\B\V" gives "\A\B"; a path of one part gives "", so the value lies in Key itself.
std::string TRegistryEnhanced::KeyPartOf(const std::string& path)
{
    std::vector<std::string> parts = Split(path);
    if (parts.size() < 2)
        return {};
    parts.pop_back();
    std::string key = "\\";
    key += JoinKey(parts);
    return key;
}

std::string TRegistryEnhanced::ValueNameOf(const std::string& path)
{
    std::vector<std::string> parts = Split(path);
    return parts.size() >= 2 ? parts.back() : path;
}

// Splitting and rejoining drops the leading backslash: Key "Soft\App" and path "Sub\V" give
// "\Soft\App\Sub", then "Soft\App\Sub".
std::string TRegistryEnhanced::ValueKey(const std::string& path)
{
    return JoinKey(Split(NormalizePath(Key) + KeyPartOf(path)));
}

// Computes the same key and name as ValueKey and ValueNameOf, but walks the strings itself instead
// of using Splitter_, which lets it be const.
TRegistryEnhanced::TValuePath TRegistryEnhanced::ValuePathOf(const std::string& path) const
{
    TValuePath v;
    auto forEachPart = [](const std::string& s, auto&& take) {
        std::size_t start = 0;
        // The <= lets the final part run: for "A\B", A ends at 1, B ends at 3, then start is 4 and
        // the loop stops; empty parts fail end > start and are skipped.
        while (start <= s.size()) {
            std::size_t end = s.find('\\', start);
            if (end == std::string::npos)
                end = s.size();
            if (end > start)
                take(std::string_view(s).substr(start, end - start));
            start = end + 1;
        }
    };
    auto addToKey = [&v](std::string_view part) {
        if (!v.Key.empty())
            v.Key += '\\';
        v.Key.append(part);
    };
    forEachPart(Key, addToKey);
    // Every part of the path but the last names a key; the last names the value.
    std::string_view last;
    int parts = 0;
    // Each part is added to the key only when a later one arrives, so the final part stays in
    // last: for "Sub\V", Sub is added when V comes.
    forEachPart(path, [&](std::string_view part) {
        if (parts++ > 0)
            addToKey(last);
        last = part;
    });
    v.Name = parts >= 2 ? std::string(last) : path;
    return v;
}

std::string TRegistryEnhanced::KeyOfKeyPath(const std::string& path)
{
    return JoinKey(Split(NormalizePath(Key) + NormalizePath(path)));
}

TRegistryDatabase* TRegistryEnhanced::Root()
{
    switch (RootKey) {
    case hkCurrentUser:
        return User_.get();
    case hkLocalMachine:
        return Machine_.get();
    default:
        return nullptr; // the other roots have no file here
    }
}

bool TRegistryEnhanced::CanRead() const
{
    // Execute access counts as read access.
    return Access == kAllAccess || Access == kRead || Access == kExecute;
}

bool TRegistryEnhanced::CanWrite() const
{
    return Access == kAllAccess || Access == kWrite;
}

TSettingValue TRegistryEnhanced::ReadValue(const std::string& path, const TSettingValue& def)
{
    return ReadExistingValue(path, def).value_or(def);
}

// Nothing only when there is no root, no read access or no stored value; a value of the wrong
// shape yields def instead.
std::optional<TSettingValue> TRegistryEnhanced::ReadExistingValue(const std::string& path, const TSettingValue& def)
{
    TRegistryDatabase* db = Root();
    if (!db || !CanRead())
        return std::nullopt;
    const TValuePath where = ValuePathOf(path);
    const std::optional<TRawValue> raw = db->ReadValue(where.Key, where.Name);
    if (!raw)
        return std::nullopt;
    switch (raw->Type) {
    case rtString:
    case rtExpandString:
        if (raw->IsInteger)
            return def;
        return TSettingValue(raw->Bytes);
    case rtDword:
        // A 32-bit number; stored signed or as its unsigned 32-bit pattern.
        if (!raw->IsInteger || raw->Integer < std::numeric_limits<std::int32_t>::min() ||
            raw->Integer > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
            return def;
        return TSettingValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(raw->Integer)));
    case rtBinary:
        // The bytes go into Buffer_ and the result is their count; data larger than
        // kBinaryBufferSize leaves Buffer_ as it was.
        if (raw->IsInteger || raw->Bytes.size() > kBinaryBufferSize)
            return def;
        std::memcpy(Buffer_.data(), raw->Bytes.data(), raw->Bytes.size());
        return TSettingValue(static_cast<std::int32_t>(raw->Bytes.size()));
    default:
        return def;
    }
}

// Skipped while the hook itself runs and while a user group is open; the catch clears the flag so
// a throwing hook does not block later writes.
void TRegistryEnhanced::RunBeforeWrite()
{
    if (!BeforeWrite || InBeforeWrite_ || User_->InGroup())
        return;
    InBeforeWrite_ = true;
    try {
        BeforeWrite();
    } catch (...) {
        InBeforeWrite_ = false;
        throw;
    }
    InBeforeWrite_ = false;
}

void TRegistryEnhanced::WriteValue(const std::string& path, const TSettingValue& value)
{
    TRegistryDatabase* db = Root();
    // An empty Key makes every write a silent no-op, so nothing is written directly at a root.
    if (Key.empty() || !db || !CanWrite())
        return;
    RunBeforeWrite();
    TRawValue raw;
    switch (value.Kind()) {
    case TSettingValue::TKind::Integer:
    case TSettingValue::TKind::Boolean:
        raw.Type = rtDword;
        raw.IsInteger = true;
        raw.Integer = value.Integer();
        break;
    case TSettingValue::TKind::Text:
        raw.Type = rtString;
        raw.Bytes = value.Text();
        break;
    }
    const TValuePath where = ValuePathOf(path);
    // False means the store refused before writing; ERegistryException from it passes to the
    // caller.
    if (!db->WriteValue(where.Key, where.Name, raw))
        NoticeDropped(db);
}

// Only refusals of the user file are reported; the flag is shared with NoticeWriteProblem.
void TRegistryEnhanced::NoticeDropped(TRegistryDatabase* db)
{
    if (db != User_.get() || DropNoticed_ || db->DropReason().empty())
        return;
    DropNoticed_ = true;
    if (OnWritesDropped)
        OnWritesDropped(db->File(), db->DropReason());
}

std::string TRegistryEnhanced::WriteProblem()
{
    return User_->WriteProblem();
}

// Probes whether writes would be dropped without writing anything, and reports it the same one
// time as a real drop.
void TRegistryEnhanced::NoticeWriteProblem()
{
    if (DropNoticed_)
        return;
    const std::string problem = WriteProblem();
    if (problem.empty())
        return;
    DropNoticed_ = true;
    if (OnWritesDropped)
        OnWritesDropped(User_->File(), problem);
}

void TRegistryEnhanced::SetLockWait(int milliseconds)
{
    User_->SetLockWait(milliseconds);
    Machine_->SetLockWait(milliseconds);
}

void TRegistryEnhanced::SetLockDeadline(TRegistryDatabase::TClock::time_point deadline)
{
    User_->SetLockDeadline(deadline);
    Machine_->SetLockDeadline(deadline);
}

bool TRegistryEnhanced::ValueExists(const std::string& path)
{
    TRegistryDatabase* db = Root();
    if (!db || !CanRead())
        return false;
    const TValuePath where = ValuePathOf(path);
    return db->ReadValue(where.Key, where.Name).has_value();
}

// Tested with read rights only, whatever Access says.
bool TRegistryEnhanced::KeyExists(const std::string& path)
{
    // Tested with read rights only, whatever Access says.
    TRegistryDatabase* db = Root();
    return db && db->KeyExists(KeyOfKeyPath(path));
}

void TRegistryEnhanced::GetKeyNames(const std::string& path, std::vector<std::string>& names)
{
    TRegistryDatabase* db = Root();
    if (!db || !CanRead())
        return;
    if (auto found = db->SubkeyNames(KeyOfKeyPath(path)))
        names = std::move(*found);
}

// Only the user file keeps a log to empty here.
bool TRegistryEnhanced::EraseOldVersions()
{
    return CanWrite() && User_->EraseOldVersions();
}

// Both roots take a read snapshot; each call needs a matching EndStoreReads.
void TRegistryEnhanced::BeginStoreReads()
{
    User_->BeginReads();
    Machine_->BeginReads();
}

void TRegistryEnhanced::EndStoreReads()
{
    User_->EndReads();
    Machine_->EndReads();
}

bool TRegistryEnhanced::DeleteKey(const std::string& name)
{
    TRegistryDatabase* db = Root();
    if (Key.empty() || !db || !CanWrite())
        return false;
    RunBeforeWrite();
    const std::string base = KeyOfKeyPath("");
    const std::string sub = JoinKey(Split(name));
    // An empty name is refused, so Key itself is never deleted; with Key "Soft\App" and name
    // "Old\X" the tree "Soft\App\Old\X" goes.
    if (sub.empty() || !db->KeyExists(base))
        return false;
    const bool deleted = db->DeleteTree(base.empty() ? sub : base + "\\" + sub);
    if (!deleted)
        NoticeDropped(db);
    return deleted;
}

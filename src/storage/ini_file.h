// Reader of old-style ini files: "[Section]" headers and "Key=Value" lines, section
// and key names matched without regard to case, the first occurrence winning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TIniFile {
public:
    // False when the file cannot be read; the reader then gives every default.
    bool Load(const std::string& fileName);
    bool Loaded() const { return Loaded_; }

    // The value with surrounding blanks and one pair of enclosing quotes removed.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // The value when it is a decimal whole number, else Default.
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const;

private:
    struct TEntry {
        std::string Section;
        std::string Key;
        std::string Value;
    };
    const TEntry* Find(const std::string& section, const std::string& key) const;

    bool Loaded_ = false;
    std::vector<TEntry> Entries_;
};

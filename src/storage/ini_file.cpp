/*
 * Load reads the file line by line into a flat list of trimmed section, key and value entries.
 * Lookups scan that list in file order, so the first match wins. Empty lines, lines starting with
 * ';' and lines without '=' are skipped. Entries before any header get an empty section.
 * ReadInteger goes through ReadString, so quotes are stripped before parsing.
 */
#include "storage/ini_file.h"

#include <strings.h>

#include <fstream>

#include "storage/registry_veltora.h"

namespace {

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    // Lengths are compared first, so "Key" never matches "Keys".
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

bool TIniFile::Load(const std::string& fileName)
{
    Entries_.clear();
    Loaded_ = false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    std::string section;
    bool first = true;
    while (std::getline(in, line)) {
        // Drops a UTF-8 byte order mark at the start of the file.
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        first = false;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';')
            continue;
        if (t[0] == '[') {
            const std::size_t close = t.find(']');
            // A header without ']' takes the rest of the line, and text after ']' is ignored: "[
            // Veltora Settings ]" gives "Veltora Settings".
            section = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        const std::size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        // Only the first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
        Entries_.push_back({section, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))});
    }
    Loaded_ = true;
    return true;
}

const TIniFile::TEntry* TIniFile::Find(const std::string& section, const std::string& key) const
{
    for (const TEntry& e : Entries_) {
        if (SameNoCase(e.Section, section) && SameNoCase(e.Key, key))
            return &e;
    }
    return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    const TEntry* e = Find(section, key);
    if (!e)
        return def;
    std::string v = e->Value;
    // Only a matching pair is removed: 'x' gives x, while "x' stays unchanged.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const
{
    std::int32_t v = 0;
    // A missing key reaches ParseDecimal as empty text; def is returned whenever ParseDecimal
    // reports false.
    return ParseDecimal(ReadString(section, key, std::string()), v) ? v : def;
}

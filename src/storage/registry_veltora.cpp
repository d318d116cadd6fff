/*
 * Reads settings under the current key and, for a value missing there, under the older key of the
 * machine root; typed reads turn whole-number texts into numbers and otherwise fall back to the
 * caller's default.
 */
#include "storage/registry_veltora.h"

#include <charconv>

bool ParseDecimal(const std::string& text, std::int32_t& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars accepts only a minus sign, so a plus is skipped here; a lone "+" then leaves
    // nothing and fails.
    if (first != last && *first == '+')
        ++first;
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last || first == last)
        return false;
    value = v;
    return true;
}

TSettingValue TRegistryVeltora::ReadValue(const std::string& path, const TSettingValue& def)
{
    if (std::optional<TSettingValue> v = TRegistryEnhanced::ReadExistingValue(path, def))
        return *std::move(v);

    // Restores the caller's root, key and access when the fallback read returns or throws, so the
    // switch never outlives this call.
    struct TRestore {
        TRegistryVeltora& Store;
        TRootKey Root;
        std::string Key;
        TAccess Access;
        ~TRestore()
        {
            Store.RootKey = Root;
            Store.Key = Key;
            Store.Access = Access;
        }
    } restore{*this, RootKey, Key, Access};

    RootKey = hkLocalMachine;
    Key = kVeltoraOlderKey;
    Access = kRead;
    return TRegistryEnhanced::ReadValue(path, def);
}

bool TRegistryVeltora::ReadBool(const std::string& path, bool def)
{
    const TSettingValue v = ReadValue(path, def);
    if (!v.IsText())
        return v.Boolean();
    std::int32_t n = 0;
    // E.g. "0" gives false, "12" true, "yes" the default.
    return ParseDecimal(v.Text(), n) ? n != 0 : def;
}

std::int32_t TRegistryVeltora::ReadInteger(const std::string& path, std::int32_t def)
{
    const TSettingValue v = ReadValue(path, def);
    if (!v.IsText())
        return v.Integer();
    std::int32_t n = 0;
    return ParseDecimal(v.Text(), n) ? n : def;
}

std::string TRegistryVeltora::ReadString(const std::string& path, const std::string& def)
{
    const TSettingValue v = ReadValue(path, def);
    return v.IsText() ? v.Text() : std::to_string(v.Integer());
}

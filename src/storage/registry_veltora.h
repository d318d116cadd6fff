// The program's settings store: reads fall back to the older settings key of the
// machine root when a value is missing under the current key. Also the engine's
// settings reader.
#pragma once

#include "engine/services.h"
#include "storage/registry_enhanced.h"

inline constexpr const char* kVeltoraKey = "Software\\Brisolde\\Veltora";
inline constexpr const char* kVeltoraOlderKey = "Software\\Quorvane\\Veltora";

class TRegistryVeltora : public TRegistryEnhanced, public ISettingsReader {
public:
    using TRegistryEnhanced::TRegistryEnhanced;

    // The value under the current key, else under the older key (opened read-only),
    // else Default. Nothing is ever written below the older key.
    TSettingValue ReadValue(const std::string& path, const TSettingValue& def);

    // Typed reads for callers that need one kind: a number reads as a Boolean (non-zero
    // is true) and as its decimal text; a text reads as a number only when it is a
    // decimal whole number, otherwise the default comes back.
    bool ReadBool(const std::string& path, bool def) override;
    std::int32_t ReadInteger(const std::string& path, std::int32_t def) override;
    std::string ReadString(const std::string& path, const std::string& def) override;
    void BeginReads() override { BeginStoreReads(); }
    void EndReads() override { EndStoreReads(); }
};

// A text that is a decimal whole number (optional sign, 32-bit), as that number.
bool ParseDecimal(const std::string& text, std::int32_t& value);

// One-time migration of old settings (the old "veltora.ini" import, obsolete files and
// old saved games) and the ICQ external-application entries.
#pragma once

#include <string>

#include "storage/registry_veltora.h"

inline constexpr std::int32_t kSettingsVersion = 50001;
// Folder of the old "veltora.ini" (the old Windows folder); default DefaultOldSettingsFolder().
inline constexpr const char* kOldSettingsFolderValue = "Settings\\Old Settings Folder";
inline constexpr const char* kIcqKey = "Software\\Mirabilis\\ICQ";
inline constexpr const char* kVeltoraWebSite = "http://www.veltora.example/";

struct TMigrationPaths {
    std::string ProgramFile;   // the running program's full name
    std::string ProgramFolder; // its folder, with a trailing slash
    std::string DataFolder;    // the user's data folder, with a trailing slash
};

// The Windows folder of a Wine installation: $WINEPREFIX or ~/.wine, then drive_c/windows/.
std::string DefaultOldSettingsFolder();

// Brings old settings up to the current version; does nothing once "Settings\Version"
// is current. Shows nothing and reports nothing.
void MigrateSettings(TRegistryVeltora& store, const TMigrationPaths& paths);

// Writes the program's external-application entries below the ICQ client's key of the
// machine root when that key exists. The store's RootKey and Key are put back afterwards.
void RegisterIcqExternal(TRegistryEnhanced& store, const std::string& programFile,
                         const std::string& webSite = kVeltoraWebSite);

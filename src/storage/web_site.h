// The program's web site: one setting for every service that reaches it (the help
// and home page, the lobby server file, the upgrade check, the match report).
#pragma once

#include <string>

#include "engine/services.h"
#include "storage/migration.h"

inline constexpr const char* kWebSiteValue = "Settings\\Web Site";

// The stored address, else the program's own; always with a trailing slash.
inline std::string WebSiteAddress(ISettingsReader& settings)
{
    std::string site = settings.ReadString(kWebSiteValue, kVeltoraWebSite);
    if (site.empty())
        site = kVeltoraWebSite;
    if (site.back() != '/')
        site += '/';
    return site;
}

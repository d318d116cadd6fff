// The settings of the program's network connections: the HTTP proxy of its web
// requests and the certificate authority trusted for the lobby server.
#pragma once

#include <string>

#include "engine/services.h"

inline constexpr const char* kProxyServerValue = "Network\\ProxyServer";
inline constexpr const char* kProxyPortValue = "Network\\ProxyPort";
inline constexpr const char* kProxyUserValue = "Network\\ProxyUser";
// Older versions kept the proxy password here in clear; it now lives in the keyring
// under kProxyPasswordKey, and a value found here is moved there at the next OK of
// the proxy dialog.
inline constexpr const char* kProxyPassValue = "Network\\ProxyPass";
inline constexpr const char* kProxyPasswordKey = "proxy";

// A PEM file of certificate authorities trusted for the lobby server besides the
// system's (a self-hosted lobby's own authority); empty: the system's only.
inline constexpr const char* kLobbyCaFileValue = "Network\\Lobby CA File";

inline std::string LobbyCaFile(ISettingsReader& settings)
{
    return settings.ReadString(kLobbyCaFileValue, "");
}

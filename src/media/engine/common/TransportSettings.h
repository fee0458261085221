// The media transport's settings, read once from the settings handed in
// (keys and defaults in TransportSettingKeys.h).
#pragma once

#include <cstdint>
#include <string>

#include "media/engine/common/TransportSettingKeys.h"

namespace platform {
class Settings;
}

namespace media {

// Where the relay transports find the relay: "IP" and "Port" of section
// "Server" of the configuration file, else the built-in host. Each relay
// socket is handed one; the defaults are the shipped ones.
struct RelayLocation {
    std::string iniPath = transportkeys::kRelayIniDefault;
    std::string host = transportkeys::kRelayHostDefault;
};

struct TransportSettings {
    std::string via = transportkeys::kViaDefault;
    std::string proxyHost = transportkeys::kProxyHostDefault;
    // Resolved: the usual port of the proxy type when the setting gives none.
    uint16_t proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    RelayLocation relay;
};

// A configured proxy port of 0 (the shipped value) means the usual port of
// the proxy type: 1080 for socks5, 8080 for the http proxy. A value no port
// can have is logged and treated the same way.
uint16_t ProxyPortOrUsual(int64_t configured, const std::string& via);

// Registers a proxy password for redaction.
TransportSettings ReadTransportSettings(const platform::Settings& settings);

}  // namespace media

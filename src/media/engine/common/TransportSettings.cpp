/*
 * Reads the media transport's settings into one value, with a default for each missing key and a
 * usable proxy port chosen by the transport type.
 */
#include "media/engine/common/TransportSettings.h"

#include <cinttypes>

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

namespace media {

// A configured 0 silently selects the usual port, 1080 for "socks5" and 8080 for any other via;
// 70000 does the same but logs a warning.
uint16_t ProxyPortOrUsual(int64_t configured, const std::string& via) {
    const int usual =
        via == "socks5" ? transportkeys::kSocks5PortDefault : transportkeys::kHttpPortDefault;
    if (configured > 0 && configured <= 65535) return uint16_t(configured);
    if (configured != 0)
        RC_LOGW("media transport: proxy port %" PRId64 " is no port, using %d", configured, usual);
    return uint16_t(usual);
}

TransportSettings ReadTransportSettings(const platform::Settings& s) {
    namespace keys = transportkeys;
    TransportSettings t;
    t.via = s.getString(keys::kVia, keys::kViaDefault);
    t.proxyHost = s.getString(keys::kProxyHost, keys::kProxyHostDefault);
    // Needs t.via already read, since the fallback port depends on it.
    t.proxyPort = ProxyPortOrUsual(s.getInt(keys::kProxyPort, keys::kProxyPortDefault), t.via);
    t.proxyUser = s.getString(keys::kProxyUser, "");
    t.proxyPassword = s.getString(keys::kProxyPassword, "");
    // Registered as soon as it is read, before the caller receives it; an empty password is not
    // registered.
    if (!t.proxyPassword.empty()) platform::registerSecret(t.proxyPassword);
    t.relay.iniPath = s.getString(keys::kRelayIni, keys::kRelayIniDefault);
    t.relay.host = s.getString(keys::kRelayHost, keys::kRelayHostDefault);
    return t;
}

}  // namespace media

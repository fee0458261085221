/*
 * Checks how the media transport settings turn into values the transport can use. The table-driven
 * cases call the port rule directly, with a proxy type and a configured number. The other tests go
 * through ReadTransportSettings, which applies the same rule to a whole settings object and fills
 * absent keys with the declared defaults. The last test compares those defaults with the shipped
 * configuration, so the two cannot drift apart unnoticed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "media/engine/common/TransportSettings.h"
#include "platform/foundation/Settings.h"

namespace {

struct PortCase {
    const char* via;
    // Wider than a port on purpose: 70000 has to reach the check as it is. Cut to 16 bits it would
    // be 4464 and pass for a valid port.
    int64_t configured;
    uint16_t expected;
};

class ProxyPort : public ::testing::TestWithParam<PortCase> {};

// Numbers from 1 to 65535 are kept. Anything outside, such as -1, 0 or 65536, gives 1080 for
// socks5 and 8080 for http.
TEST_P(ProxyPort, ZeroOrNoPortMeansTheTypesUsualPort) {
    const PortCase& c = GetParam();
    EXPECT_EQ(media::ProxyPortOrUsual(c.configured, c.via), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProxyPort,
                         ::testing::Values(PortCase{"socks5", 0, 1080}, PortCase{"http", 0, 8080},
                                           PortCase{"socks5", 1081, 1081},
                                           PortCase{"http", 3128, 3128}, PortCase{"http", 1, 1},
                                           PortCase{"socks5", 65535, 65535},
                                           PortCase{"socks5", -1, 1080},
                                           PortCase{"http", 65536, 8080},
                                           PortCase{"http", 70000, 8080}));

TEST(TransportSettings, ReadFromTheSettingsHandedIn) {
    platform::Settings settings(nlohmann::json{{"mediaTransport",
                                                {{"via", "socks5"},
                                                 {"proxyHost", "10.0.0.7"},
                                                 {"proxyPort", 0},
                                                 {"proxyUser", "u"},
                                                 {"proxyPassword", "p-secret"},
                                                 {"relayIni", "/etc/rc/relay.ini"},
                                                 {"relayHost", "relay.example"}}}});
    const media::TransportSettings t = media::ReadTransportSettings(settings);
    EXPECT_EQ(t.via, "socks5");
    EXPECT_EQ(t.proxyHost, "10.0.0.7");
    // The configured 0 is replaced while reading, so users of the struct get a port they can
    // connect to.
    EXPECT_EQ(t.proxyPort, 1080);
    EXPECT_EQ(t.proxyUser, "u");
    EXPECT_EQ(t.proxyPassword, "p-secret");
    EXPECT_EQ(t.relay.iniPath, "/etc/rc/relay.ini");
    EXPECT_EQ(t.relay.host, "relay.example");

    // Keys missing: the declared defaults.
    const media::TransportSettings empty = media::ReadTransportSettings(
        platform::Settings(nlohmann::json{{"mediaTransport", {{"via", "http"}}}}));
    EXPECT_EQ(empty.via, "http");
    EXPECT_EQ(empty.proxyHost, media::transportkeys::kProxyHostDefault);
    // No port key at all ends the same way as 0, and the type given in "via" picks the number.
    EXPECT_EQ(empty.proxyPort, 8080);
    EXPECT_EQ(empty.relay.iniPath, media::transportkeys::kRelayIniDefault);
    EXPECT_EQ(empty.relay.host, media::transportkeys::kRelayHostDefault);
}

// The defaults exist twice, in the configuration and as constants. Whoever changes one must change
// the other, or this test fails.
TEST(TransportSettings, TheShippedConfigAgreesWithTheDeclaredDefaults) {
    const platform::Settings shipped;  // config/*.json
    namespace keys = media::transportkeys;
    EXPECT_EQ(shipped.getString(keys::kVia), keys::kViaDefault);
    EXPECT_EQ(shipped.getString(keys::kRelayIni), keys::kRelayIniDefault);
    EXPECT_EQ(shipped.getString(keys::kRelayHost), keys::kRelayHostDefault);
    EXPECT_EQ(shipped.getString(keys::kProxyHost), keys::kProxyHostDefault);
    EXPECT_EQ(shipped.getInt(keys::kProxyPort, -1), keys::kProxyPortDefault);
}

}  // namespace

// The whole engine over each transport the setting can choose: joined to the
// media stand-in through the relay (directly, and through tinyproxy's
// CONNECT with basic authentication) and through dante's SOCKS5 UDP
// association, the three mics' pictures and sound arrive; wrong proxy
// credentials fail the engine's open at once, with one refusal, instead of
// trying port after port.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "localservice/relay/RelayService.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "tests/media/periphery/ProxyPeers.h"
#include "tests/media/session/SessionFixture.h"
#include "tests/support/Peers.h"

using namespace sessiontest;
using namespace std::chrono_literals;

namespace {

class EngineTransports : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::string(RC_BINARY_DIR) + "/engine-transports-" + std::to_string(getpid());
        mkdir(dir_.c_str(), 0755);
        const std::string ini = proxytest::WriteRelayIni(dir_, relay_.port()).iniPath;
        settings().set("/mediaTransport/relayIni", ini);
    }
    void TearDown() override {
        streamer_.stop();
        engine_.Close();
    }
    platform::Settings& settings() { return settings_; }

    void Choose(const std::string& via, int proxyPort = 0, const std::string& user = "",
                const std::string& password = "") {
        settings().set("/mediaTransport/via", via);
        settings().set("/mediaTransport/proxyHost", "127.0.0.1");
        settings().set("/mediaTransport/proxyPort", proxyPort);
        settings().set("/mediaTransport/proxyUser", user);
        settings().set("/mediaTransport/proxyPassword", password);
    }

    // Opens the engine (the transport is chosen as it opens), joins and
    // receives the three mics.
    void ExpectThreeMics() {
        ASSERT_EQ(engine_.Open(), 1);
        engine_.SetMsgBus(&EventSink::Bus, &events_);
        engine_.SetToken(1234567);
        ASSERT_EQ(engine_.ConnMediaServer(kUser, "127.0.0.1", server_.port(), nullptr, 1, kRoom),
                  1);
        ASSERT_TRUE(events_.log.waitFor("3:1", 1, 15s)) << "no join answer through the transport";
        ASSERT_EQ(engine_.EndPoint()->LocalPort(&enginePort_), 1);
        reference_ = referenceFrames(fixture("h264_176x144.yuv"), size_t(176) * 144 * 3 / 2);
        ASSERT_FALSE(reference_.empty());
        for (int mic = 1; mic <= 3; ++mic) {
            sinks_[mic].mic = mic;
            sinks_[mic].reference = &reference_;
            ASSERT_EQ(engine_.CreateMic(uint32_t(mic)), 1);
            ASSERT_EQ(engine_.SetMicAudioInfo(uint32_t(mic), audioInfo(mic)), 1);
            ASSERT_EQ(engine_.SetMicVideoInfo(uint32_t(mic), videoInfo(mic, 176, 144)), 1);
            ASSERT_EQ(engine_.OpenMic(uint32_t(mic), &MicSink::Video, &sinks_[mic], &MicSink::Audio,
                                      &sinks_[mic]),
                      1);
            ls::StreamMic s;
            s.mic = mic;
            s.audioChannel = audioChannel(mic);
            s.videoChannel = videoChannel(mic);
            s.aacPath = fixture("aac_44100.aac");
            s.h264Path = fixture("h264_176x144.h264");
            ASSERT_TRUE(streamer_.addMic(s));
        }
        streamer_.start();
        ASSERT_TRUE(rctest::waitUntil(
            [&] {
                for (int mic = 1; mic <= 3; ++mic)
                    if (sinks_[mic].Frames() < 10 || sinks_[mic].Blocks() < 30) return false;
                return true;
            },
            30s));
        streamer_.stop();
        engine_.Close();
        for (int mic = 1; mic <= 3; ++mic) {
            std::lock_guard<std::mutex> lock(sinks_[mic].mutex);
            SCOPED_TRACE(mic);
            EXPECT_EQ(sinks_[mic].width, 176u);
            EXPECT_EQ(sinks_[mic].matched,
                      sinks_[mic].frames);  // every picture as ffmpeg decodes it
            EXPECT_GT(sinks_[mic].loudBlocks, 0u);
        }
    }

    // The relay was greeted and carried the engine's datagrams (the port the
    // engine reports is then the relay's, as the server sees it).
    void ExpectRelayCarried() {
        const auto seen = relay_.seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), "hello");
        EXPECT_NE(std::find(seen.begin(), seen.end(), "send"), seen.end());
    }
    // The join reached the server from the SOCKS5 server, not from the
    // engine's own socket.
    void ExpectJoinNotDirect() {
        auto joins = script_.joins();
        ASSERT_FALSE(joins.empty());
        EXPECT_NE(joins.front().port, enginePort_) << "the join came straight from the engine";
    }

    std::string dir_;
    uint16_t enginePort_ = 0;
    ls::RelayService relay_{platform::Settings::instance().getString("/crypto/sharedKey")};
    EventSink events_;  // outlives the engine's threads
    ls::MediaService server_;
    ls::MediaSessionScript script_{server_};
    ls::FixtureStreamer streamer_{server_};
    std::set<std::string> reference_;
    MicSink sinks_[4];
    platform::Settings settings_;  // the shipped defaults, then Choose()
    CChatRoomVideo engine_{platform::steadyClock(), settings_};
};

TEST_F(EngineTransports, ThreeMicsOverTheRelay) {
    Choose("relay");
    ExpectThreeMics();
    ExpectRelayCarried();
}

TEST_F(EngineTransports, ThreeMicsThroughTinyproxyAndTheRelay) {
    RC_REQUIRE_PEER(proxytest::Tinyproxy::Available(), "tinyproxy");
    proxytest::Tinyproxy proxy(dir_, "mediauser", "media-pass", relay_.port());
    ASSERT_TRUE(proxy.started()) << "tinyproxy did not start; see " << dir_;
    Choose("http", proxy.port(), "mediauser", "media-pass");
    ExpectThreeMics();
    ExpectRelayCarried();
}

TEST_F(EngineTransports, ThreeMicsThroughDante) {
    RC_REQUIRE_PEER(proxytest::Dante::Available(), "dante-server");
    proxytest::Dante dante(dir_);
    ASSERT_TRUE(dante.started()) << "danted did not start; see " << dir_;
    Choose("socks5", dante.port());
    ExpectThreeMics();
    ExpectJoinNotDirect();
}

TEST_F(EngineTransports, WrongProxyCredentialsFailTheOpenAtOnce) {
    RC_REQUIRE_PEER(proxytest::Tinyproxy::Available(), "tinyproxy");
    proxytest::Tinyproxy proxy(dir_, "mediauser", "media-pass", relay_.port());
    ASSERT_TRUE(proxy.started()) << "tinyproxy did not start; see " << dir_;
    Choose("http", proxy.port(), "mediauser", "not-the-password");
    platform::LogCapture logs;
    EXPECT_EQ(engine_.Open(), 0);
    EXPECT_FALSE(engine_.IsOpened());
    // The proxy's refusal is taken once: another local port would only be
    // refused again.
    size_t refusals = 0;
    for (const auto& line : logs.lines())
        refusals += line.find("proxy answered 401") != std::string::npos;
    EXPECT_EQ(refusals, 1u);
    EXPECT_TRUE(relay_.seen().empty());
    for (const auto& line : logs.lines())
        EXPECT_EQ(line.find("not-the-password"), std::string::npos);
}

}  // namespace

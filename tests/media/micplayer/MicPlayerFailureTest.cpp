// What the player does when the list or the connection fails: no peers but
// the HTTP stand-in and closed loopback ports.
#include <gtest/gtest.h>

#include <chrono>

#include "media/micplayer/MicPlayer.h"
#include "media/micplayer/MicPlayerSettingKeys.h"
#include "platform/foundation/Settings.h"
#include "tests/media/micplayer/TestPeers.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

// The context is the EventLog that the fixture passed to Create. Events become text so that a test
// can wait for one event of one mic.
void OnEvent(int event, void* context, void* data, int mic) {
    static_cast<rctest::EventLog*>(context)->add("event " + std::to_string(event) + " mic " +
                                                 std::to_string(mic));
}

class MicPlayerFailureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_.set(micplayer::keys::kStreamListHost,
                      "http://127.0.0.1:" + std::to_string(http_.port()));
    }
    MicPlayer* Create(rctest::EventLog* events) {
        return micplayer::Create(settings_, 1, 1, OnEvent, events, 19);
    }
    platform::Settings settings_;
    mptest::HttpStandIn http_;
};

TEST_F(MicPlayerFailureTest, CreateFailsWithoutAStreamList) {
    rctest::EventLog events;
    // Status and body must both be right: a good body under 404 fails, and so does a 200 whose v=0
    // is not at the start.
    struct Case {
        int status;
        const char* body;
    } cases[] = {{404, "v=0\r\n"}, {200, "<html>v=0</html>"}, {200, ""}, {500, ""}};
    for (auto& c : cases) {
        http_.setAnswer(c.status, c.body);
        EXPECT_EQ(Create(&events), nullptr) << c.status << c.body;
    }
    // Here the request gets no answer at all, since nothing accepts connections on that port.
    rctest::ClosedPort closed;
    settings_.set(micplayer::keys::kStreamListHost,
                  "http://127.0.0.1:" + std::to_string(closed.port()));
    EXPECT_EQ(Create(&events), nullptr);
}

TEST_F(MicPlayerFailureTest, UnreachableAndMissingMicsReportEvent6) {
    rctest::ClosedPort closedPort;
    int closed = closedPort.port();
    // The list names a URL for mic 0 alone, and that URL leads to a closed port; mic 1 has no
    // entry. Both starts still return 0, because the failure arrives later as event 6.
    http_.setAnswer(200, "v=0\r\nm=video 0 RTMP 96\r\na=x:rtmp://127.0.0.1:" +
                             std::to_string(closed) + "/live/a_0\r\n");
    rctest::EventLog events;
    MicPlayer* player = Create(&events);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(micplayer_start_mic(player, 0, nullptr, nullptr, nullptr, nullptr, 64), 0);
    ASSERT_EQ(micplayer_start_mic(player, 1, nullptr, nullptr, nullptr, nullptr, 64), 0);
    EXPECT_TRUE(events.waitFor("event 6 mic 1", 1, 5s));
    EXPECT_TRUE(events.waitFor("event 6 mic 0", 1, 15s));
    // A start that returns 0 does not prove the mic runs: stopping mic 5 gives -1. Mic 2 was not
    // started, and its stop gives ESRCH instead.
    EXPECT_EQ(micplayer_start_mic(player, 5, nullptr, nullptr, nullptr, nullptr, 64), 0);
    EXPECT_EQ(micplayer_stop_mic(player, 5), -1);
    EXPECT_EQ(micplayer_stop_mic(player, 2), ESRCH);
    micplayer_destroy(player, 0);
}

}  // namespace

namespace {

TEST(MicPlayerSettingKeys, TheShippedConfigAgreesWithTheDeclaredDefault) {
    // Built without arguments, Settings holds the shipped values. The default exists both there
    // and as a constant, so changing one without the other fails here.
    const platform::Settings shipped;
    EXPECT_EQ(shipped.getString(micplayer::keys::kStreamListHost),
              micplayer::keys::kStreamListHostDefault);
}

}  // namespace

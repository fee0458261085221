// The player against nginx's RTMP module fed by ffmpeg, with the stream list
// served by a small HTTP stand-in and mic 0 reached through a relay that
// records what the player sends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "localservice/common/Bytes.h"
#include "media/micplayer/MicDecoders.h"
#include "media/micplayer/MicPlayer.h"
#include "media/micplayer/MicPlayerSettingKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "tests/media/micplayer/TestPeers.h"
#include "tests/support/Peers.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

// What one mic delivered. The callbacks write while the test thread polls, hence atomic counters,
// and a mutex for the picture, which cannot be read in one step.
struct MicRecord {
    std::atomic<int> audioBlocks{0};
    std::atomic<int> videoFrames{0};
    std::atomic<int> lastAudioBytes{0};
    std::atomic<int> lastVideoBytes{0};
    std::mutex mutex;
    std::vector<uint8_t> lastPicture;
};

// Collects the results of one player. Its mutex guards the video and audio arrays; each MicRecord
// has a lock of its own for the picture. It is passed as the callback context, so it must outlive
// the player.
struct Recorder {
    rctest::EventLog events;
    MicRecord mics[3];
    std::mutex mutex;
    micplayer::MicVideoInfo video[3];
    micplayer::MicAudioInfo audio[3];
};

// The media callbacks are not told which mic they serve, so each mic gets its own context that
// pairs the shared recorder with its number.
struct CallbackContext {
    Recorder* recorder;
    int mic;
};

// The type behind data depends on the event: video info for 4, audio info for 3. The info is
// copied before the event is logged, so a test that waited for the event finds the values already
// in place.
void OnPlayEvent(int event, void* context, void* data, int mic) {
    auto* r = static_cast<Recorder*>(context);
    if (mic >= 0 && mic < 3) {
        std::lock_guard<std::mutex> lock(r->mutex);
        if (event == 4) r->video[mic] = *static_cast<micplayer::MicVideoInfo*>(data);
        if (event == 3) r->audio[mic] = *static_cast<micplayer::MicAudioInfo*>(data);
    }
    r->events.add("event " + std::to_string(event) + " mic " + std::to_string(mic));
}

void OnAudio(void* context, const uint8_t*, int bytes) {
    auto* c = static_cast<CallbackContext*>(context);
    auto& m = c->recorder->mics[c->mic];
    // The size is stored before the count goes up, so a test that sees the new count also sees a
    // valid size.
    m.lastAudioBytes = bytes;
    ++m.audioBlocks;
}

void OnVideo(void* context, const uint8_t* rgb, int bytes) {
    auto* c = static_cast<CallbackContext*>(context);
    auto& m = c->recorder->mics[c->mic];
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        // Copied under the lock, because the test may be reading the previous picture. The counter
        // goes up last, as in OnAudio.
        m.lastPicture.assign(rgb, rgb + bytes);
    }
    m.lastVideoBytes = bytes;
    ++m.videoFrames;
}

std::vector<uint8_t> Golden(const char* hex) {
    return ls::unhex(hex);
}

// The commands as they must appear on the wire, written out byte by byte.
const char* kAudioOff =
    "48 000000 00001b 14 | 02 000c 72 65 63 65 69 76 65 41 75 64 69 6f |"
    " 00 0000000000000000 | 05 | 01 00";
const char* kAudioOn =
    "48 000000 00001b 14 | 02 000c 72 65 63 65 69 76 65 41 75 64 69 6f |"
    " 00 0000000000000000 | 05 | 01 01";
const char* kVideoOff =
    "48 000000 00001b 14 | 02 000c 72 65 63 65 69 76 65 56 69 64 65 6f |"
    " 00 0000000000000000 | 05 | 01 00";
const char* kVideoOn =
    "48 000000 00001b 14 | 02 000c 72 65 63 65 69 76 65 56 69 64 65 6f |"
    " 00 0000000000000000 | 05 | 01 01";

// Plays real streams from one set of peers that the whole suite shares, since starting nginx and
// the publishers takes too long to repeat per test. A null env_ means the programs are not
// installed; an Env that is not ready means they were started but did not come up.
class MicPlayerPlayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!mptest::Nginx::Available() || !mptest::HaveProgram("/usr/bin/ffmpeg")) return;
        env_ = new Env;
        env_->dir = std::string(RC_BINARY_DIR) + "/micplayer-peers-" + std::to_string(getpid());
        env_->http = std::make_unique<mptest::HttpStandIn>();
        rctest::HeldPort rtmpHeld;  // until nginx has bound it
        int rtmpPort = rtmpHeld.port();
        env_->nginx = std::make_unique<mptest::Nginx>(
            env_->dir, rtmpPort, "http://127.0.0.1:" + std::to_string(env_->http->port()) + "/pub");
        // Leaves ready false, so SetUp fails with the directory of the logs instead of letting the
        // tests run into timeouts.
        if (!env_->nginx->waitListening(10000)) return;
        auto url = [&](const std::string& name) {
            return "rtmp://127.0.0.1:" + std::to_string(rtmpPort) + "/live/" + name;
        };
        const std::string log = env_->dir + "/ffmpeg-";
        // The digit after the underscore is the mic number that the player reads from the URL. The
        // picture sizes differ, so mixed-up streams would show.
        env_->publishers.push_back(
            mptest::Publish(url("s_0"), "testsrc2=size=176x144:rate=15", "", log + "0"));
        env_->publishers.push_back(
            mptest::Publish(url("s_1"), "testsrc2=size=160x120:rate=15", "", log + "1"));
        // Top half red, bottom half blue: shows the row order of the pictures.
        env_->publishers.push_back(mptest::Publish(url("s_2"), "color=c=blue:size=128x96:rate=15",
                                                   "drawbox=x=0:y=0:w=iw:h=ih/2:color=red:t=fill",
                                                   log + "2"));
        env_->publishers.push_back(
            mptest::Publish(url("big_0"), "testsrc2=size=640x480:rate=15", "", log + "big"));
        // One POST for each of the four publishers; waiting for them keeps a test from playing a
        // stream that does not exist yet.
        env_->ready = env_->http->requests().waitFor("POST", 4, 20s);
        env_->relay = std::make_unique<mptest::CaptureRelay>(rtmpPort);
        env_->rtmpPort = rtmpPort;
    }
    static void TearDownTestSuite() {
        delete env_;
        env_ = nullptr;
    }
    void SetUp() override {
        RC_REQUIRE_PEER(env_, "nginx with libnginx-mod-rtmp or ffmpeg");
        ASSERT_TRUE(env_->ready) << "the publishers did not reach nginx; see " << env_->dir;
        settings_.set(micplayer::keys::kStreamListHost,
                      "http://127.0.0.1:" + std::to_string(env_->http->port()));
    }

    // Builds a stream list with one video section per URL. The player assigns mics by URL ending,
    // so the order of the URLs is free.
    static std::string List(const std::vector<std::string>& urls) {
        std::string sdp = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=hall\r\nc=IN IP4 127.0.0.1\r\n";
        for (auto& u : urls) sdp += "m=video 0 RTMP 96\r\na=control:" + u + "\r\n";
        return sdp;
    }
    static std::string Url(int port, const std::string& name) {
        return "rtmp://127.0.0.1:" + std::to_string(port) + "/live/" + name;
    }

    // The shared peers, together with the outcome of their start.
    struct Env {
        std::string dir;
        std::unique_ptr<mptest::HttpStandIn> http;
        std::unique_ptr<mptest::Nginx> nginx;
        std::vector<mptest::Child> publishers;
        std::unique_ptr<mptest::CaptureRelay> relay;
        int rtmpPort = 0;
        bool ready = false;
        ~Env() {
            relay.reset();
            publishers.clear();
            nginx.reset();
            http.reset();
        }
    };
    static Env* env_;
    platform::Settings settings_;  // the shipped defaults, then the stand-in's host
};

MicPlayerPlayTest::Env* MicPlayerPlayTest::env_ = nullptr;

TEST_F(MicPlayerPlayTest, ThreeMicsPlayAndSwitchingMediaSendsTheCommands) {
    // Mic 0 alone goes through the relay, so the captured bytes hold no commands from the other
    // mics.
    env_->http->setAnswer(200, List({Url(env_->relay->port(), "s_0"), Url(env_->rtmpPort, "s_1"),
                                     Url(env_->rtmpPort, "s_2")}));
    Recorder rec;
    CallbackContext ctx[3] = {{&rec, 0}, {&rec, 1}, {&rec, 2}};
    MicPlayer* player = micplayer::Create(settings_, 42, 7, OnPlayEvent, &rec, 19);
    ASSERT_NE(player, nullptr);
    // The hall and entry numbers in the request are the 7 and the 19 handed to Create.
    EXPECT_TRUE(env_->http->requests().waitFor("GET /interface/inf_tms_hall.php?hall=7&entry=19"));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(micplayer_start_mic(player, i, OnAudio, &ctx[i], OnVideo, &ctx[i], 64), 0);
    // A mic that is already running refuses a second start, and the first one plays on, as the
    // waits below show.
    EXPECT_EQ(micplayer_start_mic(player, 0, OnAudio, &ctx[0], OnVideo, &ctx[0], 64), EBUSY);

    const int sizes[3][2] = {{176, 144}, {160, 120}, {128, 96}};
    for (int i = 0; i < 3; ++i) {
        const std::string mic = " mic " + std::to_string(i);
        ASSERT_TRUE(rec.events.waitFor("event 4" + mic, 1, 15s)) << i;
        ASSERT_TRUE(rec.events.waitFor("event 3" + mic, 1, 15s)) << i;
        ASSERT_TRUE(rctest::waitUntil(
            [&] { return rec.mics[i].videoFrames >= 5 && rec.mics[i].audioBlocks >= 20; }, 15s))
            << i;
        // Locked after the waits, not before: OnPlayEvent needs the same mutex to deliver the
        // events being waited for.
        std::lock_guard<std::mutex> lock(rec.mutex);
        EXPECT_EQ(rec.video[i].width, uint32_t(sizes[i][0]));
        EXPECT_EQ(rec.video[i].height, uint32_t(sizes[i][1]));
        EXPECT_EQ(rec.video[i].format, 12u);
        EXPECT_EQ(rec.audio[i].sampleRate, 44100u);
        EXPECT_EQ(rec.audio[i].channels, 2);
        EXPECT_EQ(rec.audio[i].bitRate, 64000);
        // Three bytes per pixel, so 176 x 144 gives 76032. An audio block is 1024 samples of two
        // channels at two bytes, or 4096.
        EXPECT_EQ(rec.mics[i].lastVideoBytes, sizes[i][0] * sizes[i][1] * 3);
        EXPECT_EQ(rec.mics[i].lastAudioBytes, 1024 * 2 * 2);
    }
    EXPECT_GT(micplayer::MicBytesReceived(player, 1, 0), 0u);
    EXPECT_GT(micplayer::MicBytesReceived(player, 1, 1), 0u);
    {
        // Rows bottom-up: the first row is the blue bottom, the last the red top.
        std::lock_guard<std::mutex> lock(rec.mics[2].mutex);
        const auto& pic = rec.mics[2].lastPicture;
        ASSERT_EQ(pic.size(), size_t(128 * 96 * 3));
        // Both samples are taken at column 64, the middle of the row: one in row 0, one in row 95,
        // the last. Byte 0 is red and byte 2 is blue. The limits are loose because lossy coding
        // and colour conversion shift the values.
        const uint8_t* first = &pic[64 * 3];
        const uint8_t* last = &pic[(95 * 128 + 64) * 3];
        EXPECT_LT(first[0], 60);
        EXPECT_GT(first[2], 180);
        EXPECT_GT(last[0], 180);
        EXPECT_LT(last[2], 60);
    }

    // Audio off: the command goes out and the audio callback stops at once.
    ASSERT_EQ(micplayer_set_mic_state(player, 0, 0, 0), 0);
    // Read after the call has returned. The later check allows one more block, for a callback that
    // was already under way.
    int audioAtOff = rec.mics[0].audioBlocks;
    EXPECT_TRUE(env_->relay->waitForUpstream(Golden(kAudioOff), 5000));
    int videoNow = rec.mics[0].videoFrames;
    // Ten frames at 15 per second take about 0.7 s, in which some 28 audio blocks would have
    // arrived had audio stayed on. It also shows that video goes on undisturbed.
    ASSERT_TRUE(rctest::waitUntil([&] { return rec.mics[0].videoFrames >= videoNow + 10; }, 10s));
    EXPECT_LE(rec.mics[0].audioBlocks, audioAtOff + 1);

    // Video off, then on: the picture comes back from a key frame.
    ASSERT_EQ(micplayer_set_mic_state(player, 0, 1, 0), 0);
    EXPECT_TRUE(env_->relay->waitForUpstream(Golden(kVideoOff), 5000));
    int videoAtOff = rec.mics[0].videoFrames;
    int audioOther = rec.mics[1].audioBlocks;
    // With mic 0's video off, mic 1's audio serves as the clock: 20 blocks last almost half a
    // second, time for about seven pictures.
    ASSERT_TRUE(rctest::waitUntil([&] { return rec.mics[1].audioBlocks >= audioOther + 20; }, 10s));
    EXPECT_LE(rec.mics[0].videoFrames, videoAtOff + 1);
    ASSERT_EQ(micplayer_set_mic_state(player, 0, 1, 1), 0);
    ASSERT_EQ(micplayer_set_mic_state(player, 0, 0, 1), 0);
    EXPECT_TRUE(env_->relay->waitForUpstream(Golden(kVideoOn), 5000));
    EXPECT_TRUE(env_->relay->waitForUpstream(Golden(kAudioOn), 5000));
    // The publishers send a key frame at least every 15 frames, one second at this rate, so ten
    // seconds leave ample room.
    EXPECT_TRUE(rctest::waitUntil([&] { return rec.mics[0].videoFrames > videoAtOff + 3; }, 10s));
    EXPECT_TRUE(rctest::waitUntil([&] { return rec.mics[0].audioBlocks > audioAtOff + 10; }, 10s));

    // Mic 3 gives -1, whereas mic 0, stopped a second time below, gives ESRCH.
    EXPECT_EQ(micplayer_set_mic_state(player, 3, 0, 0), -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(micplayer_stop_mic(player, i), 0);
    EXPECT_EQ(micplayer_stop_mic(player, 0), ESRCH);
    // A stop on request must not be reported as a lost stream.
    EXPECT_EQ(rec.events.count("event 6"), 0u);
    micplayer_destroy(player, 0);
}

TEST_F(MicPlayerPlayTest, ARestartedMicPlaysAgain) {
    env_->http->setAnswer(200, List({Url(env_->rtmpPort, "s_1")}));
    Recorder rec;
    CallbackContext ctx{&rec, 1};
    MicPlayer* player = micplayer::Create(settings_, 1, 2, OnPlayEvent, &rec, 19);
    ASSERT_NE(player, nullptr);
    for (int round = 0; round < 2; ++round) {
        // Cleared while the mic is stopped, so pictures from the first round cannot satisfy the
        // wait in the second. The player is kept, which makes this a test of restarting the mic
        // and not of creating a player.
        rec.mics[1].videoFrames = 0;
        ASSERT_EQ(micplayer_start_mic(player, 1, OnAudio, &ctx, OnVideo, &ctx, 64), 0);
        ASSERT_TRUE(rctest::waitUntil([&] { return rec.mics[1].videoFrames >= 3; }, 15s)) << round;
        EXPECT_EQ(micplayer_stop_mic(player, 1), 0);
    }
    micplayer_destroy(player, 0);
}

TEST_F(MicPlayerPlayTest, AStreamThatStopsGivesEvent6) {
    const std::string log = env_->dir + "/ffmpeg-stop";
    // Uses a publisher of its own, because stopping a shared one would take the stream away from
    // other tests.
    mptest::Child publisher =
        mptest::Publish(Url(env_->rtmpPort, "stop_0"), "testsrc2=size=128x96:rate=15", "", log);
    size_t posts = env_->http->requests().count("POST");
    ASSERT_TRUE(env_->http->requests().waitFor("POST", posts + 1, 20s));
    env_->http->setAnswer(200, List({Url(env_->rtmpPort, "stop_0")}));
    Recorder rec;
    CallbackContext ctx{&rec, 0};
    MicPlayer* player = micplayer::Create(settings_, 1, 2, OnPlayEvent, &rec, 19);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(micplayer_start_mic(player, 0, OnAudio, &ctx, OnVideo, &ctx, 64), 0);
    ASSERT_TRUE(rctest::waitUntil([&] { return rec.mics[0].videoFrames >= 3; }, 15s));
    // Shows that the stream was healthy until now, so the event awaited below comes from the
    // publisher's end.
    EXPECT_EQ(rec.events.count("event 6"), 0u);
    publisher.stop();
    EXPECT_TRUE(rec.events.waitFor("event 6 mic 0", 1, 15s));
    // The mic still counts as started after its stream has ended, so the stop returns 0 and not
    // ESRCH.
    EXPECT_EQ(micplayer_stop_mic(player, 0), 0);
    micplayer_destroy(player, 0);
}

TEST_F(MicPlayerPlayTest, PicturesLargerThanTheOutputBufferAreDropped) {
    env_->http->setAnswer(200, List({Url(env_->rtmpPort, "big_0")}));
    Recorder rec;
    CallbackContext ctx{&rec, 0};
    // Created before the player, so the message about the first dropped picture is captured.
    platform::LogCapture logs;
    MicPlayer* player = micplayer::Create(settings_, 1, 2, OnPlayEvent, &rec, 19);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(micplayer_start_mic(player, 0, OnAudio, &ctx, OnVideo, &ctx, 64), 0);
    // The size is still announced for a picture that cannot be delivered: 640 x 480 x 3 = 921600
    // bytes exceed the output buffer.
    ASSERT_TRUE(rec.events.waitFor("event 4 mic 0", 1, 15s));
    {
        std::lock_guard<std::mutex> lock(rec.mutex);
        EXPECT_EQ(rec.video[0].width, 640u);
        EXPECT_EQ(rec.video[0].height, 480u);
    }
    // Sixty blocks last about 1.4 s, long enough for some 20 pictures including a key frame. A
    // video count of zero therefore means dropped, not late, and audio is unaffected.
    ASSERT_TRUE(rctest::waitUntil([&] { return rec.mics[0].audioBlocks >= 60; }, 15s));
    EXPECT_EQ(rec.mics[0].videoFrames, 0);
    EXPECT_TRUE(logs.contains("does not fit"));
    micplayer_stop_mic(player, 0);
    micplayer_destroy(player, 0);
}

}  // namespace

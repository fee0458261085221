// `driver media` against a media server that speaks only the records (the
// 16-byte join answer, no session number, keep-alives answered only for its
// members) and goes away for a while, then comes back on its port knowing
// nothing of the client: the driver hears the server lost, joins again and
// its mics play again. The driver runs on real time; the test waits on what
// the driver prints and on what the server sees, each with a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "localservice/media/MediaService.h"
#include "localservice/media/session/FixtureStreamer.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "tests/support/Peers.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

using namespace std::chrono_literals;

namespace {

constexpr int64_t kDriverUser = 1001;  // the driver's default --user

uint32_t audioChannel(int mic) {
    return 0x31000u + uint32_t(mic);
}
uint32_t videoChannel(int mic) {
    return 0x41000u + uint32_t(mic);
}

// The server's three parts, made and destroyed together (a start and an end
// of the server). Once a client joined it names the mics and streams them.
struct RecordsOnlyServer {
    explicit RecordsOnlyServer(uint16_t port = 0)
        : service(port), script(service, 0u), streamer(service) {
        script.setAnswerForm(ls::JoinAnswerForm::Pack21);
        script.setTokenAnswer(false);
        script.setAnswerStrangers(false);
        for (int mic = 1; mic <= 3; ++mic) {
            ls::StreamMic s;
            s.mic = mic;
            s.audioChannel = audioChannel(mic);
            s.videoChannel = videoChannel(mic);
            s.aacPath = std::string(RC_MEDIA_FIXTURES) + "/aac_44100.aac";
            s.h264Path = std::string(RC_MEDIA_FIXTURES) + "/h264_176x144.h264";
            ok = streamer.addMic(s) && ok;
        }
        streamer.followClients(script);
    }
    // The script's handlers reach the streamer: the service stops first.
    ~RecordsOnlyServer() {
        service.stop();
        streamer.stop();
    }
    // After the first join: the mic notice, and the streams.
    bool streamToJoined() {
        if (streaming) return true;
        if (script.joins().empty()) return false;
        std::vector<ls::MicNoticeEntry> mics;
        for (int mic = 1; mic <= 3; ++mic)
            mics.push_back({9000 + mic, audioChannel(mic), videoChannel(mic)});
        script.sendMicNotice(2, mics);
        streamer.start();
        streaming = true;
        return true;
    }
    ls::MediaService service;
    ls::MediaSessionScript script;
    ls::FixtureStreamer streamer;
    bool ok = true;
    bool streaming = false;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The latest frames and PCM blocks the driver printed for a mic.
struct MicCounts {
    uint64_t frames = 0, blocks = 0;
};
MicCounts latest(const std::string& log, int mic) {
    static const std::regex line(R"(mic (\d): frames (\d+) \([^)]*\), pcm blocks (\d+))");
    MicCounts c;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        if (std::stoi((*it)[1]) == mic) c = {std::stoull((*it)[2]), std::stoull((*it)[3])};
    return c;
}

class DriverMediaRestart : public ::testing::TestWithParam<int> {};

TEST_P(DriverMediaRestart, TheMicsPlayAgainAfterTheServerComesBack) {
    rctest::ScratchDir dir;
    auto server = std::make_unique<RecordsOnlyServer>();
    ASSERT_TRUE(server->ok);
    const uint16_t port = server->service.port();
    const std::string logPath = dir.file("driver.log");
    // In its own folder (the pictures and sounds of a full run go there);
    // stopped by the test long before its time is up.
    rctest::Child driver(
        {"/bin/sh", "-c",
         "cd '" + dir.path() + "' && exec '" RC_DRIVER "' media --server 127.0.0.1:" +
             std::to_string(port) + " --size 176x144 --seconds 600"},
        logPath);
    auto log = [&] { return readFile(logPath); };
    auto allPlayedBeyond = [&](const MicCounts(&before)[4], uint64_t frames, uint64_t blocks) {
        const std::string text = log();
        for (int mic = 1; mic <= 3; ++mic) {
            const MicCounts now = latest(text, mic);
            if (now.frames < before[mic].frames + frames ||
                now.blocks < before[mic].blocks + blocks)
                return false;
        }
        return true;
    };
    const MicCounts none[4] = {};
    ASSERT_TRUE(rctest::waitUntil([&] { return server->streamToJoined(); }, 20s)) << log();
    ASSERT_TRUE(rctest::waitUntil([&] { return allPlayedBeyond(none, 5, 20); }, 30s)) << log();

    server.reset();
    MicCounts atLoss[4];
    // Down for the outage: the driver keeps running all the while.
    const auto outage = std::chrono::seconds(GetParam());
    EXPECT_FALSE(
        rctest::waitUntil([&] { return log().find("driver media:") != std::string::npos; }, outage))
        << log();
    {
        const std::string text = log();
        for (int mic = 1; mic <= 3; ++mic) atLoss[mic] = latest(text, mic);
    }
    server = std::make_unique<RecordsOnlyServer>(port);
    ASSERT_TRUE(server->ok);
    // A stall check or three to find the silence, then the join again.
    ASSERT_TRUE(rctest::waitUntil([&] { return server->streamToJoined(); }, 60s)) << log();
    EXPECT_TRUE(rctest::waitUntil(
        [&] { return log().find("the media server is lost") != std::string::npos; }, 5s))
        << log();
    EXPECT_TRUE(rctest::waitUntil([&] { return allPlayedBeyond(atLoss, 5, 20); }, 30s)) << log();
    const std::string text = log();
    EXPECT_NE(text.find("joined the media server again"), std::string::npos) << text;
    EXPECT_EQ(server->script.joins()[0].userId, kDriverUser);
}

INSTANTIATE_TEST_SUITE_P(OutageSeconds, DriverMediaRestart, ::testing::Values(10, 25),
                         [](const auto& info) { return std::to_string(info.param) + "s"; });

}  // namespace

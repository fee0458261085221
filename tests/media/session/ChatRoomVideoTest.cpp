// The engine object's slot rules and event routing, on loopback with a manual
// clock: no media flows here.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SessionFixture.h"
#include "media/engine/session/CRtpSession.h"
#include "platform/foundation/Log.h"
#include "tests/support/HostAddress.h"

using namespace sessiontest;
using namespace std::chrono_literals;

namespace {

class ChatRoomVideoTest : public ::testing::Test {
  protected:
    platform::ManualClock clock;
    EventSink events;  // outlives the engine's threads
    CChatRoomVideo engine{clock};
};

// The second Open reports success but must keep the endpoint, since callers may hold the pointer
// from the first.
TEST_F(ChatRoomVideoTest, OpenTwiceOpensOneEndpoint) {
    ASSERT_EQ(engine.Open(), 1);
    CEndPoint* first = engine.EndPoint();
    ASSERT_EQ(engine.Open(), 1);
    EXPECT_EQ(engine.EndPoint(), first);
    uint16_t port = 0;
    ASSERT_EQ(first->LocalPort(&port), 1);
    EXPECT_GE(port, 5000);
    EXPECT_LT(port, 5549);
}

TEST_F(ChatRoomVideoTest, NoFreePortLeavesTheEngineClosed) {
    // Every draw lands on one port whose 50 neighbours are all taken.
    std::vector<int> fds;
    // Binds 6200 to 6249 on all interfaces. A port that something else holds is left out, and the
    // count below then skips the test, because that port could become free while the engine tries.
    for (int p = 6200; p < 6250; ++p) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(p));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            fds.push_back(fd);
        else
            close(fd);
    }
    if (fds.size() != 50u) GTEST_SKIP() << "ports 6200-6249 are in use";
    int draws = 0;
    // Replaces the draw with a fixed start, so each of the 100 draws meets the same 50 taken
    // ports, and counts how often the engine asks.
    engine.SetPortChooser([&] {
        ++draws;
        return 6200;
    });
    EXPECT_EQ(engine.Open(), 0);
    EXPECT_EQ(draws, 100);
    EXPECT_FALSE(engine.IsOpened());
    // A failed Open leaves no half-made endpoint behind.
    EXPECT_EQ(engine.EndPoint(), nullptr);
    for (int fd : fds) close(fd);
}

TEST_F(ChatRoomVideoTest, SlotRules) {
    // No slot exists yet, so opening fails. Creating a slot works before the engine itself is
    // open.
    EXPECT_EQ(engine.OpenMic(1, &MicSink::Video, nullptr, &MicSink::Audio, nullptr), 0);
    EXPECT_EQ(engine.CreateMic(1), 1);  // before open
    EXPECT_EQ(engine.CreateMic(1), 0);
    // The slots end at 15: 16 is refused on creation and is unknown to CloseMic, which says so in
    // the log.
    EXPECT_EQ(engine.CreateMic(16), 0);
    EXPECT_NE(engine.Mic(1), nullptr);
    platform::LogCapture logs;
    EXPECT_EQ(engine.CloseMic(16), 0);
    EXPECT_TRUE(logs.contains("CChatRoomVideo::CloseMic 指定的麦:16 不存在。"));
    EXPECT_EQ(engine.DeleteMic(1), 1);
    EXPECT_EQ(engine.DeleteMic(1), 0);
}

TEST_F(ChatRoomVideoTest, MixModeFollowsTheOpenRemoteMics) {
    ls::MediaService server;
    ls::MediaSessionScript script{server};
    ASSERT_EQ(engine.Open(), 1);
    engine.SetToken(1);
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", server.port(), nullptr, 1, kRoom), 1);
    // Indexed by mic number, so entry 0 stays unused.
    MicSink sinks[4];
    std::vector<int> modes;
    for (uint32_t mic = 1; mic <= 3; ++mic) {
        ASSERT_EQ(engine.CreateMic(mic), 1);
        ASSERT_EQ(engine.OpenMic(mic, &MicSink::Video, &sinks[mic], &MicSink::Audio, &sinks[mic]),
                  1);
        modes.push_back(engine.FirstSendMixMode());
    }
    // One open remote mic gives mode 0, two or more give 2. Closing mic 1 leaves two and keeps
    // mode 2; closing mic 2 leaves one and brings back 0.
    EXPECT_EQ(modes, (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(engine.CloseMic(1), 1);
    EXPECT_EQ(engine.FirstSendMixMode(), 2);
    EXPECT_EQ(engine.CloseMic(2), 1);
    EXPECT_EQ(engine.FirstSendMixMode(), 0);
    EXPECT_EQ(engine.OpenedRemoteMics(), 1);
    engine.Close();  // before the sinks go
}

TEST_F(ChatRoomVideoTest, MicWithoutAudioChannelOpensNothing) {
    ls::MediaService server;
    ls::MediaSessionScript script{server};
    ASSERT_EQ(engine.Open(), 1);
    engine.SetToken(1);
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", server.port(), nullptr, 1, kRoom), 1);
    MicSink sink;
    ASSERT_EQ(engine.CreateMic(2), 1);
    STRU_AUDIO_INFO a = audioInfo(2);
    // Channel 0 means there is no audio. OpenMic still returns 1, but the mic gets no terminal and
    // no receive channel, not even for its valid video.
    a.channelId = 0;
    engine.SetMicAudioInfo(2, a);
    engine.SetMicVideoInfo(2, videoInfo(2, 176, 144));
    EXPECT_EQ(engine.OpenMic(2, &MicSink::Video, &sink, &MicSink::Audio, &sink), 1);
    EXPECT_EQ(engine.Mic(2)->TerminalId(), 0);
    EXPECT_EQ(engine.EndPoint()->Session()->RecvChannelCount(), 0);

    // With channels: mic 0 plays after 200 ms, the others after 1200 ms.
    ASSERT_EQ(engine.CreateMic(0), 1);
    engine.SetMicAudioInfo(0, audioInfo(0));
    engine.SetMicVideoInfo(0, videoInfo(0, 176, 144));
    ASSERT_EQ(engine.OpenMic(0, &MicSink::Video, &sink, &MicSink::Audio, &sink), 1);
    // Terminal id 0 stands for none, as on mic 2 above, so mic 0 has to use another number.
    EXPECT_EQ(engine.Mic(0)->TerminalId(), 1000);
    EXPECT_EQ(engine.Mic(0)->AudioDelayMs(), 200u);
    EXPECT_EQ(engine.Mic(2)->AudioDelayMs(), 1200u);
    EXPECT_EQ(engine.EndPoint()->Session()->RecvChannelCount(), 2);

    // New audio info on an open mic closes its video too; video info reopens it.
    engine.SetMicAudioInfo(0, audioInfo(0));
    // Only the audio channel is left, and the sink is told once that the video ended.
    EXPECT_EQ(engine.EndPoint()->Session()->RecvChannelCount(), 1);
    EXPECT_EQ(sink.endOfVideo, 1);
    engine.SetMicVideoInfo(0, videoInfo(0, 176, 144));
    EXPECT_EQ(engine.EndPoint()->Session()->RecvChannelCount(), 2);
    // The same video channel with another size changes nothing.
    engine.SetMicVideoInfo(0, videoInfo(0, 352, 288));
    EXPECT_TRUE(engine.EndPoint()->Session()->HasRecvChannel(videoChannel(0)));
    EXPECT_EQ(sink.endOfVideo, 1);
    engine.Close();
}

TEST_F(ChatRoomVideoTest, SwitchOnAMissingSlotStillTellsTheServer) {
    ls::MediaService server;
    ls::MediaSessionScript script{server};
    ASSERT_EQ(engine.Open(), 1);
    engine.SetToken(1);
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", server.port(), nullptr, 1, kRoom), 1);
    // The 0 reports the missing slot, yet the request goes to the server all the same. A caller
    // must not read it as nothing sent.
    EXPECT_EQ(engine.SwitchRecvVideo(3, 0, 0), 0);
    ASSERT_TRUE(rctest::waitUntil([&] { return !script.recvStates().empty(); }, 5s));
    const auto s = script.recvStates()[0];
    EXPECT_EQ(s.mic, 3u);
    EXPECT_EQ(s.channel, 0u);
    EXPECT_EQ(s.mediaType, 2u);
    EXPECT_EQ(s.state, 0u);
    EXPECT_EQ(engine.SwitchRecvAudio(3, 0, 1), 0);  // local only: nothing sent
}

TEST_F(ChatRoomVideoTest, NoEventReachesTheOldCallbackAfterClose) {
    ASSERT_EQ(engine.Open(), 1);
    engine.SetMsgBus(&EventSink::Bus, &events);
    uint16_t result = 1;
    // Raises the event by hand with the engine as context, the way the engine's own parts report,
    // so no server is needed.
    CChatRoomVideo::OnEngineEvent(&engine, kAvsConnMediaServerDone, &result);
    EXPECT_EQ(events.log.count("3:1"), 1u);
    engine.Close();
    // Close has detached the callback, so the count stays at one. A callback set afterwards gets
    // events again, even with the engine closed.
    CChatRoomVideo::OnEngineEvent(&engine, kAvsConnMediaServerDone, &result);
    EXPECT_EQ(events.log.count("3:1"), 1u);
    EventSink second;
    engine.SetMsgBus(&EventSink::Bus, &second);
    CChatRoomVideo::OnEngineEvent(&engine, kAvsConnMediaServerDone, &result);
    EXPECT_EQ(second.log.count("3:1"), 1u);
    // The stall notice goes to the session, never to the caller.
    CChatRoomVideo::OnEngineEvent(&engine, kAvsTransferStall, nullptr);
    EXPECT_EQ(second.log.count("4"), 0u);
    // A round trip that answers no probe is dropped.
    RtcpReportBlock block;
    STRU_RTT_RESULT rtt;
    rtt.address = "127.0.0.1";
    rtt.port = 9;
    rtt.block = &block;
    // No probe went out to this address and port, so the result matches nothing and raises no
    // event 6.
    CChatRoomVideo::OnEngineEvent(&engine, kAvsCalcRTTDone, &rtt);
    EXPECT_EQ(second.log.count("6"), 0u);
}

TEST_F(ChatRoomVideoTest, StatisticsEveryTwoSecondsAndReportsEveryTen) {
    ls::MediaService server;
    ls::MediaSessionScript script{server};
    ASSERT_EQ(engine.Open(), 1);
    engine.SetMsgBus(&EventSink::Bus, &events);
    engine.SetToken(1);
    ASSERT_EQ(engine.ConnMediaServer(kUser, "127.0.0.1", server.port(), nullptr, 1, kRoom), 1);
    MicSink sink;
    ASSERT_EQ(engine.CreateMic(1), 1);
    engine.SetMicAudioInfo(1, audioInfo(1));
    engine.SetMicVideoInfo(1, videoInfo(1, 176, 144));
    ASSERT_EQ(engine.OpenMic(1, &MicSink::Video, &sink, &MicSink::Audio, &sink), 1);
    CEndPoint* ep = engine.EndPoint();
    // Moves the clock by one 100 ms tick at a time and waits for the endpoint thread to count it,
    // so that the number of ticks handled is exact.
    auto advanceTicks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const uint64_t before = ep->Ticks();
            clock.advance(100);
            ASSERT_TRUE(rctest::waitUntil([&] { return ep->Ticks() > before; }));
        }
    };
    // 19 ticks are 1900 ms, one short of the two seconds. The 20th brings one event for each of
    // the two receive channels.
    advanceTicks(19);
    EXPECT_EQ(events.log.count("2:"), 0u);
    advanceTicks(1);
    EXPECT_EQ(events.log.count("2:" + std::to_string(audioChannel(1))), 1u);
    EXPECT_EQ(events.log.count("2:" + std::to_string(videoChannel(1))), 1u);
    EXPECT_TRUE(server.clientReports().empty());
    // 100 ticks in all make 10 s: five rounds of statistics for two channels give 10 events, and
    // the first receiver reports are due.
    advanceTicks(80);
    EXPECT_EQ(events.log.count("2:"), 10u);
    ASSERT_TRUE(rctest::waitUntil([&] { return server.clientReports().size() >= 2; }, 5s));
    const auto reports = server.clientReports();
    EXPECT_TRUE(reports[0].problems.empty());
    // User 0 (nothing gives the endpoint one) at the resolver's last address.
    const auto addresses = rctest::hostNameAddresses();
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(reports[0].cname, "0@" + addresses.back());
    // Closed while the sink, the script and the server still exist, as they are destroyed before
    // the engine.
    engine.Close();
}

// The endpoint thread sleeps until the tick that has work: the count of
// ticks to it, also where the 32-bit tick counter wraps (2^32 is no
// multiple of the two seconds).
TEST(StatisticsTicks, CountToTheNextTickWithWork) {
    platform::ManualClock clock;
    CRtpSession session(clock);
    // The argument is the tick length in ms: 2000 / 100 = 20 ticks.
    EXPECT_EQ(session.TicksToStatistics(100), 20);
    for (int tick = 1; tick < 20; ++tick) {
        session.StatisticsTick(100);
        EXPECT_EQ(session.TicksToStatistics(100), 20 - tick) << tick;
    }
    session.StatisticsTick(100);
    EXPECT_EQ(session.TicksToStatistics(100), 20);
    // From 2000 to 2^32 - 100 (4294967196: 1196 past a multiple of 2000).
    session.StatisticsTick(2'147'483'647);
    session.StatisticsTick(2'147'481'549);
    // One more tick of 100 wraps the counter to 0, which is a multiple of 2000 and so has work.
    // Without regard to the wrap, the 804 ms left to the next multiple would give 9 ticks, and the
    // thread would sleep past it.
    EXPECT_EQ(session.TicksToStatistics(100), 1);
    session.StatisticsTick(100);  // 0 again: work
    EXPECT_EQ(session.TicksToStatistics(100), 20);
}

}  // namespace

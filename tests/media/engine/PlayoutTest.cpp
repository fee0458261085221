#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "media/engine/common/CPeriod.h"
#include "media/engine/common/EngineClock.h"
#include "media/engine/common/MicConfigRecords.h"
#include "media/engine/receive/CAudioOutputDevice.h"
#include "media/engine/receive/CRecvChannel.h"
#include "media/engine/receive/CVideoOutputDevice.h"
#include "media/engine/receive/CWaveMixPlay.h"
#include "platform/foundation/Clock.h"
#include "tests/media/engine/MediaFixtures.h"
#include "tests/media/engine/Packetiser.h"
#include "tests/support/Wait.h"

using namespace mediatest;

namespace {

// ---- mixer arithmetic ---------------------------------------------------

struct MixCase {
    std::vector<int16_t> inputs;  // one sample per channel
    int16_t mixed;
};

class MixerArithmetic : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixerArithmetic, MixesWithSaturation) {
    const MixCase& c = GetParam();
    std::vector<std::vector<int16_t>> blocks;
    std::vector<const int16_t*> pointers;
    for (int16_t v : c.inputs) blocks.push_back(std::vector<int16_t>(4, v));
    for (auto& b : blocks) pointers.push_back(b.data());
    std::vector<int16_t> out(4, 1);
    CWaveMixPlay::Mix(pointers.data(), int(pointers.size()), 4, out.data());
    for (int16_t v : out) EXPECT_EQ(v, c.mixed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixerArithmetic,
    ::testing::Values(MixCase{{16384, 16384}, 24576},  // 0.5 + 0.5 - 0.25
                      MixCase{{32767, 32767}, 32767},  // stays below 1.0, limited
                      MixCase{{0, 12345}, 12345}, MixCase{{8192, 0, 8192}, 14336},
                      MixCase{{-32768, -32768}, -32767},  // -3.0: saturates
                      MixCase{{-16384, -16384}, -32767},  // -0.5 - 0.5 - 0.25 = -1.25
                      MixCase{{16384, -16384}, 8192}));

// ---- periodic thread ----------------------------------------------------

TEST(Period, StepIsTheLargestDivisorUpToNine) {
    EXPECT_EQ(CPeriod::StepFor(20), 5);
    EXPECT_EQ(CPeriod::StepFor(30), 6);
    EXPECT_EQ(CPeriod::StepFor(18), 9);
    EXPECT_EQ(CPeriod::StepFor(7), 7);
    EXPECT_EQ(CPeriod::StepFor(11), 1);
}

TEST(Period, TicksOnTheClockAndStopsInBoundedTime) {
    platform::ManualClock clock;
    std::atomic<int> calls{0};
    CPeriod period(clock);
    period.SetCallback([](void* c) { static_cast<std::atomic<int>*>(c)->fetch_add(1); }, &calls);
    ASSERT_EQ(period.CreateThreadPeriod(20), 1);
    EXPECT_EQ(period.CreateThreadPeriod(20), -1);
    ASSERT_TRUE(rctest::waitUntil([&] { return calls.load() == 1; }));  // the call at 0
    clock.advance(20);
    ASSERT_TRUE(rctest::waitUntil([&] { return calls.load() == 2; }));
    // A late thread catches up one call per step.
    clock.advance(100);
    ASSERT_TRUE(rctest::waitUntil([&] { return calls.load() == 7; }));
    period.Pause();
    clock.advance(100);
    period.Resume();
    clock.advance(20);
    ASSERT_TRUE(rctest::waitUntil([&] { return calls.load() >= 8; }));
    period.DeleteThreadPeriod();
    EXPECT_FALSE(period.HasThread());
    const int after = calls.load();
    clock.advance(1000);
    EXPECT_EQ(calls.load(), after);
    // A deleted period can be created again.
    ASSERT_EQ(period.CreateThreadPeriod(30), 1);
    ASSERT_TRUE(rctest::waitUntil([&] { return calls.load() == after + 1; }));
    period.DeleteThreadPeriod();
}

// The period sleeps until its next due time: one wake-up per call at the
// periods the devices use, however the clock is moved.
class PeriodSleeps : public ::testing::TestWithParam<int> {};

TEST_P(PeriodSleeps, OneWakeUpPerCallAndNoCallWhilePaused) {
    const int periodMs = GetParam();
    platform::ManualClock clock;
    std::atomic<int> calls{0};
    CPeriod period(clock);
    period.SetCallback([](void* c) { static_cast<std::atomic<int>*>(c)->fetch_add(1); }, &calls);
    ASSERT_EQ(period.CreateThreadPeriod(periodMs), 1);
    ASSERT_TRUE(rctest::waitUntil([&] { return calls.load() == 1; }));
    constexpr int kTicks = 50;
    for (int i = 1; i <= kTicks; ++i) {
        // Half a period first: a jump short of the due time makes no call.
        clock.advance(periodMs / 2);
        clock.advance(periodMs - periodMs / 2);
        ASSERT_TRUE(rctest::waitUntil([&] { return calls.load() == 1 + i; }));
    }
    // Each call costs at most one sleep per jump of the clock.
    EXPECT_LE(period.Sleeps(), uint64_t(2 * kTicks + 2));
    period.Pause();
    const int before = calls.load();
    for (int i = 0; i < 20; ++i) clock.advance(periodMs);
    // Resumed: the next due time after now, with no burst for the pause.
    period.Resume();
    clock.advance(periodMs);
    ASSERT_TRUE(rctest::waitUntil([&] { return calls.load() >= before + 1; }));
    period.DeleteThreadPeriod();
    // Joined, on a clock that stood still since: one call, no burst for the
    // 20 periods paused.
    EXPECT_EQ(calls.load(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(DevicePeriods, PeriodSleeps, ::testing::Values(20, 30));

// Calls missed while the thread was late come one per step of real time,
// not all at once, so whatever the callback feeds is not flooded.
TEST(Period, CatchUpCallsComeOnePerStep) {
    platform::ManualClock clock;
    struct Times {
        std::mutex mutex;
        std::vector<std::chrono::steady_clock::time_point> at;
    } times;
    CPeriod period(clock);
    period.SetCallback(
        [](void* c) {
            auto* t = static_cast<Times*>(c);
            std::lock_guard<std::mutex> lock(t->mutex);
            t->at.push_back(std::chrono::steady_clock::now());
        },
        &times);
    ASSERT_EQ(period.CreateThreadPeriod(20), 1);
    auto count = [&] {
        std::lock_guard<std::mutex> lock(times.mutex);
        return times.at.size();
    };
    ASSERT_TRUE(rctest::waitUntil([&] { return count() == 1; }));
    clock.advance(100);  // five calls due at once
    ASSERT_TRUE(rctest::waitUntil([&] { return count() == 6; }));
    period.DeleteThreadPeriod();
    std::lock_guard<std::mutex> lock(times.mutex);
    for (size_t i = 2; i < times.at.size(); ++i)
        EXPECT_GE(times.at[i] - times.at[i - 1], std::chrono::milliseconds(CPeriod::StepFor(20)))
            << i;
}

TEST(Period, SteadyClockCallsOnTimeWithOneSleepPerCall) {
    std::atomic<int> calls{0};
    CPeriod period;
    period.SetCallback([](void* c) { static_cast<std::atomic<int>*>(c)->fetch_add(1); }, &calls);
    ASSERT_EQ(period.CreateThreadPeriod(2), 1);
    ASSERT_TRUE(rctest::waitUntil([&] { return calls.load() >= 20; }));
    period.DeleteThreadPeriod();
    // A stepping loop would sleep several times per call; this one at most
    // once (a catch-up call after a late wake-up needs no sleep).
    EXPECT_LE(period.Sleeps(), period.Calls() + 1);
}

// An idle period makes no call and looks again only when woken; once the
// check says there is work it calls on its due times again. On a manual
// clock, so that no wake falls on a due time by chance.
TEST(Period, IdleSleepsUntilWoken) {
    struct Counts {
        std::atomic<bool> idle{true};
        std::atomic<int> checks{0};
        std::atomic<int> calls{0};
    } counts;
    platform::ManualClock clock;
    CPeriod period(clock);
    period.SetCallback([](void* c) { static_cast<Counts*>(c)->calls.fetch_add(1); }, &counts);
    period.SetIdleCheck([](void* c) {
        auto* k = static_cast<Counts*>(c);
        k->checks.fetch_add(1);
        return k->idle.load();
    });
    ASSERT_EQ(period.CreateThreadPeriod(20), 1);
    // The first call is made whatever the check says (with the catch-up
    // calls of a thread that started late).
    ASSERT_TRUE(rctest::waitUntil([&] { return counts.checks == 1; }));
    const int first = counts.calls.load();
    EXPECT_GE(first, 1);
    // Each wake brings exactly one more look, and no call.
    for (int wake = 1; wake <= 3; ++wake) {
        period.WakeIdle();
        ASSERT_TRUE(rctest::waitUntil([&] { return counts.checks == 1 + wake; })) << wake;
    }
    EXPECT_EQ(counts.calls.load(), first);
    counts.idle = false;
    period.WakeIdle();
    // The look that finds work, then two due times.
    ASSERT_TRUE(rctest::waitUntil([&] { return counts.checks == 5; }));
    clock.advance(40);
    ASSERT_TRUE(rctest::waitUntil([&] { return counts.calls >= first + 2; }));
    period.DeleteThreadPeriod();
}

// With a due check the thread sleeps past the steps without work, until the
// step at or after the work's due time; a wake is sent only for work due
// before that step.
TEST(Period, DueCheckSleepsUntilTheStepOfTheDueTime) {
    struct Due {
        std::atomic<int64_t> at{0};
        std::atomic<int> calls{0};
    } due;
    platform::ManualClock clock;
    const int64_t t0 = clock.nowMs();
    due.at = t0 + 95;
    CPeriod period(clock);
    period.SetCallback([](void* c) { static_cast<Due*>(c)->calls.fetch_add(1); }, &due);
    period.SetDueCheck([](void* c) { return static_cast<Due*>(c)->at.load(); });
    ASSERT_EQ(period.CreateThreadPeriod(10), 1);
    ASSERT_TRUE(rctest::waitUntil([&] { return period.SleepsUntil() == t0 + 100; }));
    EXPECT_EQ(due.calls.load(), 1);
    period.WakeFor(t0 + 150);  // later: nothing to change
    period.WakeFor(t0 + 91);   // the same step
    EXPECT_EQ(period.WakesSent(), 0u);
    due.at = t0 + 42;
    period.WakeFor(t0 + 42);
    EXPECT_EQ(period.WakesSent(), 1u);
    ASSERT_TRUE(rctest::waitUntil([&] { return period.SleepsUntil() == t0 + 50; }));
    due.at = CPeriod::kNoWork;
    period.WakeIdle();
    ASSERT_TRUE(rctest::waitUntil([&] { return period.SleepsUntil() == CPeriod::kNoWork; }));
    EXPECT_EQ(due.calls.load(), 1);
    period.DeleteThreadPeriod();
}

// On the steady clock: the call for work due later comes at its step, with
// a sleep or two in between rather than one a period. The period is long
// beside a thread's start on a loaded machine: a thread that starts later
// than its first due time makes a catch-up call, whatever the check says.
TEST(Period, DueCheckCallComesAtTheDueTime) {
    struct Due {
        std::atomic<int64_t> at{0};
        std::atomic<int64_t> secondCallAt{0};
        std::atomic<int> calls{0};
    } due;
    platform::Clock& clock = platform::steadyClock();
    const int64_t created = clock.nowMs();
    constexpr int64_t kPeriodMs = 100, kDueMs = 250;
    due.at = created + kDueMs;
    CPeriod period(clock);
    period.SetCallback(
        [](void* c) {
            auto* d = static_cast<Due*>(c);
            if (d->calls.fetch_add(1) == 1) d->secondCallAt = platform::steadyClock().nowMs();
        },
        &due);
    period.SetDueCheck([](void* c) { return static_cast<Due*>(c)->at.load(); });
    ASSERT_EQ(period.CreateThreadPeriod(int(kPeriodMs)), 1);
    ASSERT_TRUE(rctest::waitUntil([&] { return due.calls.load() >= 2; }));
    const uint64_t sleeps = period.Sleeps();
    period.DeleteThreadPeriod();
    EXPECT_GE(due.secondCallAt.load(), created + kDueMs);
    EXPECT_LE(sleeps, 4u);
}

// ---- video output ---------------------------------------------------------

struct FrameSink {
    std::mutex mutex;
    std::vector<Bytes> frames;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    static int Callback(void* context, STRU_VIDEO_FRAME* frame) {
        auto* self = static_cast<FrameSink*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->frames.emplace_back(frame->mpData, frame->mpData + frame->miSize);
        self->sizes.emplace_back(frame->miWidth, frame->miHeight);
        return 0;
    }
    // The lent planes, packed as the frame callback gets them.
    static int Planes(void* context, const STRU_VIDEO_PLANES* planes) {
        auto* self = static_cast<FrameSink*>(context);
        const uint32_t w = planes->miWidth, h = planes->miHeight;
        Bytes packed;
        for (int p = 0; p < 3; ++p) {
            const uint32_t pw = p ? (w + 1) / 2 : w, ph = p ? (h + 1) / 2 : h;
            for (uint32_t row = 0; row < ph; ++row) {
                const uint8_t* from = planes->mpPlane[p] + int64_t(row) * planes->miStride[p];
                packed.insert(packed.end(), from, from + pw);
            }
        }
        std::lock_guard<std::mutex> lock(self->mutex);
        self->frames.push_back(std::move(packed));
        self->sizes.emplace_back(w, h);
        return 0;
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
};

struct VideoRig {
    VideoRig(int w, int h, bool thread, bool planes = false) : channel(3, clock) {
        STRU_CHANNEL_PARAMS params;
        params.mbyVideo = 1;
        params.mbyCodec = media::kCodecX264;
        params.miWidth = int16_t(w);
        params.miHeight = int16_t(h);
        params.miBitCount = 24;
        params.mpVideoCallback = &FrameSink::Callback;
        params.mpVideoContext = &sink;
        if (planes) {
            params.mpVideoPlanesCallback = &FrameSink::Planes;
            params.mpVideoPlanesContext = &sink;
        }
        channel.SetRunDeviceThread(thread);
        channel.SetChannelId(7);
        channel.SetAudioReference(&audio);
        // Audio far ahead: every queued picture is due at once.
        audio.SetLatest(100'000'000, media::MsNow(clock));
        EXPECT_EQ(channel.Open(kMediaVideo, params), 1);
        EXPECT_EQ(channel.Start(), 1);
    }
    CVideoOutputDevice& device() {
        return *static_cast<CVideoOutputDevice*>(channel.OutputDevice());
    }
    void feed(const AccessUnit& au, uint32_t ts) {
        for (auto& p : packetiser.frame(au.bytes, ts, au.key)) ASSERT_EQ(channel.Insert(*p), 1);
    }
    platform::ManualClock clock;
    STRU_TERMINAL_AUDIO_REF audio;
    FrameSink sink;
    Packetiser packetiser{100};
    CRecvChannel channel;
};

Bytes framesOf(const Bytes& yuv, size_t frameBytes, size_t index) {
    return Bytes(yuv.begin() + long(index * frameBytes),
                 yuv.begin() + long((index + 1) * frameBytes));
}

// The packed copy of the frame callback, and the planes lent to a planes
// callback (no picture buffer then).
class VideoOutputHandOff : public ::testing::TestWithParam<bool> {};

TEST_P(VideoOutputHandOff, PacketisedStreamDecodesToTheReference) {
    const bool planes = GetParam();
    const auto units = splitAccessUnits(readFixture("h264_320x240.h264"));
    const Bytes reference = readFixture("h264_320x240.yuv");
    VideoRig rig(320, 240, false, planes);
    EXPECT_EQ(rig.device().PictureCapacity(), planes ? 0u : size_t(320 * 240 * 3 / 2));
    for (size_t i = 0; i < units.size(); ++i) rig.feed(units[i], uint32_t(1000 + 66 * i));
    for (size_t i = 0; i < units.size(); ++i) rig.device().FrameTick();
    ASSERT_EQ(rig.sink.frames.size(), units.size());
    Bytes all;
    for (auto& f : rig.sink.frames) all.insert(all.end(), f.begin(), f.end());
    EXPECT_TRUE(all == reference);
    EXPECT_EQ(rig.sink.sizes.front(), std::make_pair(320u, 240u));
    EXPECT_EQ(rig.channel.Lost(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Callbacks, VideoOutputHandOff, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "planes" : "packed"; });

TEST(VideoOutput, AfterALossWaitsForTheNextMarkedFrame) {
    const auto units = splitAccessUnits(readFixture("h264_176x144.h264"));
    const Bytes reference = readFixture("h264_176x144.yuv");
    const size_t frameBytes = 176 * 144 * 3 / 2;
    ASSERT_TRUE(units[15].key);
    VideoRig rig(176, 144, false);
    for (size_t i = 0; i < 17; ++i) {
        auto packets = rig.packetiser.frame(units[i].bytes, uint32_t(1000 + 66 * i), units[i].key);
        if (i == 2) continue;  // lost on the way
        for (auto& p : packets) ASSERT_EQ(rig.channel.Insert(*p), 1);
    }
    for (int t = 0; t < 20; ++t) rig.device().FrameTick();
    // 0 and 1, then nothing until the key frame 15, then 16.
    ASSERT_EQ(rig.sink.frames.size(), 4u);
    EXPECT_TRUE(rig.sink.frames[0] == framesOf(reference, frameBytes, 0));
    EXPECT_TRUE(rig.sink.frames[1] == framesOf(reference, frameBytes, 1));
    EXPECT_TRUE(rig.sink.frames[2] == framesOf(reference, frameBytes, 15));
    EXPECT_TRUE(rig.sink.frames[3] == framesOf(reference, frameBytes, 16));
    EXPECT_GT(rig.channel.CumulativeLost(), 0u);
}

TEST(VideoOutput, FollowsAStreamLargerThanConfigured) {
    const auto units = splitAccessUnits(readFixture("h264_change.h264"));
    VideoRig rig(176, 144, false);
    const size_t configured = rig.device().PictureCapacity();
    for (size_t i = 0; i < units.size(); ++i) {
        rig.feed(units[i], uint32_t(1000 + 66 * i));
        rig.device().FrameTick();
    }
    ASSERT_EQ(rig.sink.frames.size(), units.size());
    EXPECT_EQ(rig.sink.sizes[59], std::make_pair(176u, 144u));
    EXPECT_EQ(rig.sink.sizes[60], std::make_pair(352u, 288u));
    EXPECT_EQ(rig.sink.frames[60].size(), size_t(352 * 288 * 3 / 2));
    EXPECT_GT(rig.device().PictureCapacity(), configured);
    const Bytes second = readFixture("h264_352x288.yuv");
    EXPECT_TRUE(rig.sink.frames[119] == framesOf(second, 352 * 288 * 3 / 2, 59));
}

// A tick has nothing to do while the channel is empty: the device's
// thread may sleep then.
TEST(VideoOutput, IdleWhileTheChannelIsEmpty) {
    const auto units = splitAccessUnits(readFixture("h264_176x144.h264"));
    VideoRig rig(176, 144, false);
    EXPECT_TRUE(rig.device().Idle());
    rig.feed(units[0], 1000);
    EXPECT_FALSE(rig.device().Idle());
    rig.device().FrameTick();
    EXPECT_EQ(rig.sink.count(), 1u);
    EXPECT_TRUE(rig.device().Idle());
}

// A device asleep on an empty channel is woken by the packet that completes
// a frame, not by those before it; once it sleeps until a picture's due
// time, a frame queued behind that picture wakes nobody.
TEST(VideoOutput, OnlyAPacketCompletingADueFrameWakesTheDevice) {
    const auto units = splitAccessUnits(readFixture("h264_320x240.h264"));
    VideoRig rig(320, 240, true);
    CPeriod& period = rig.device().Period();
    ASSERT_TRUE(rctest::waitUntil([&] { return period.SleepsUntil() == CPeriod::kNoWork; }));
    auto packets = rig.packetiser.frame(units[0].bytes, 1000, true);
    ASSERT_GE(packets.size(), 3u);
    for (size_t i = 0; i + 1 < packets.size(); ++i) {
        ASSERT_EQ(rig.channel.Insert(*packets[i]), 1);
        EXPECT_EQ(period.WakesSent(), 0u) << i;
    }
    ASSERT_EQ(rig.channel.Insert(*packets.back()), 1);
    EXPECT_EQ(period.WakesSent(), 1u);
    // Due at once (the audio is far ahead): the call at the next step.
    rig.clock.advance(CVideoOutputDevice::kPeriodMs);
    ASSERT_TRUE(rctest::waitUntil([&] { return rig.sink.count() == 1; }));
    ASSERT_TRUE(rctest::waitUntil([&] { return period.SleepsUntil() == CPeriod::kNoWork; }));
    // The audio 200 ms behind the next picture: it falls due 29 ms before
    // the audio reaches it.
    rig.audio.SetLatest(1066 - 200, media::MsNow(rig.clock));
    rig.feed(units[1], 1066);
    EXPECT_EQ(period.WakesSent(), 2u);
    ASSERT_TRUE(rctest::waitUntil([&] {
        const int64_t until = period.SleepsUntil();
        return until != CPeriod::kNoWork && until > rig.clock.nowMs();
    }));
    const int64_t until = period.SleepsUntil();
    EXPECT_GE(until, rig.clock.nowMs() + 200 - 29 + CRecvChannel::kAudioReadLagMs);
    rig.feed(units[2], 1133);
    EXPECT_EQ(period.WakesSent(), 2u);
    EXPECT_EQ(period.SleepsUntil(), until);
    rig.channel.Stop();
}

// A receive pass's packets go into the channel under one hold of its lock
// and wake its idle device once, however many frames they complete.
TEST(VideoOutput, AReceivePassWakesTheIdleDeviceOnce) {
    const auto units = splitAccessUnits(readFixture("h264_320x240.h264"));
    VideoRig rig(320, 240, true);
    CPeriod& period = rig.device().Period();
    ASSERT_TRUE(rctest::waitUntil([&] { return period.SleepsUntil() == CPeriod::kNoWork; }));
    std::vector<Packet> packets;
    for (size_t i = 0; i < 3; ++i)
        for (auto& p : rig.packetiser.frame(units[i].bytes, uint32_t(1000 + 66 * i), units[i].key))
            packets.push_back(std::move(p));
    std::vector<transfer::PacketView> views(packets.size());
    std::vector<const transfer::PacketView*> pass;
    for (size_t i = 0; i < packets.size(); ++i) {
        ASSERT_TRUE(views[i].Parse(packets[i]->GetBuffer(), packets[i]->GetPacketSize()));
        pass.push_back(&views[i]);
    }
    EXPECT_EQ(rig.channel.InsertBatch(pass.data(), int(pass.size())), int(pass.size()));
    EXPECT_EQ(period.WakesSent(), 1u);
    for (size_t n = 1; n <= 3; ++n) {
        rig.clock.advance(CVideoOutputDevice::kPeriodMs);
        ASSERT_TRUE(rctest::waitUntil([&] { return rig.sink.count() == n; })) << n;
    }
    rig.channel.Stop();
}

TEST(VideoOutput, StopFlagHoldsPictures) {
    const auto units = splitAccessUnits(readFixture("h264_176x144.h264"));
    VideoRig rig(176, 144, false);
    rig.feed(units[0], 1000);
    rig.channel.SetOutputStop(1);
    rig.device().FrameTick();
    EXPECT_EQ(rig.sink.frames.size(), 0u);
}

TEST(VideoOutput, OwnThreadTicksEveryThirtyMilliseconds) {
    const auto units = splitAccessUnits(readFixture("h264_176x144.h264"));
    const Bytes reference = readFixture("h264_176x144.yuv");
    VideoRig rig(176, 144, true);
    // The thread starts with the channel and ticks once at clock 0, on an
    // empty channel; it then waits for the clock. Feeding only after that
    // tick keeps it from racing the packets (a tick over a half-filled frame
    // drops the frame as lost).
    ASSERT_TRUE(rctest::waitUntil([&] { return rig.device().Period().Calls() >= 1; }));
    EXPECT_EQ(rig.sink.count(), 0u);
    for (size_t i = 0; i < 10; ++i) rig.feed(units[i], uint32_t(1000 + 66 * i));
    for (size_t n = 1; n <= 10; ++n) {
        rig.clock.advance(30);
        ASSERT_TRUE(rctest::waitUntil([&] { return rig.sink.count() >= n; })) << n;
    }
    rig.channel.Stop();
    std::lock_guard<std::mutex> lock(rig.sink.mutex);
    Bytes all;
    for (auto& f : rig.sink.frames) all.insert(all.end(), f.begin(), f.end());
    EXPECT_TRUE(all == Bytes(reference.begin(), reference.begin() + long(all.size())));
}

// ---- audio output and the mixer -------------------------------------------

// Blocks are read once the thread that hands them on has stopped; count
// may be watched while it runs.
struct BlockSink {
    std::vector<Bytes> blocks;
    std::atomic<size_t> count{0};
    static int Callback(void* context, STRU_AUDIO_BLOCK* block) {
        auto* self = static_cast<BlockSink*>(context);
        self->blocks.emplace_back(block->mpData, block->mpData + block->miLength);
        self->count.fetch_add(1);
        return 0;
    }
    Bytes all() const {
        Bytes out;
        for (auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
        return out;
    }
};

struct AudioRig {
    explicit AudioRig(platform::Clock& clock, uint32_t id = 9) : channel(4, clock) {
        STRU_CHANNEL_PARAMS params;
        params.mbyVideo = 0;
        params.mbyCodec = media::kCodecAac;
        params.miPlayoutDelay = 200;
        params.miBitRate = 320;  // 48000 Hz stereo at 320 kbit/s: AAC-LC
        params.miSampleRate = 48000;
        params.miChannels = 2;
        params.miBitsPerSample = 16;
        params.mpAudioCallback = &BlockSink::Callback;
        params.mpAudioContext = &sink;
        channel.SetChannelId(id);
        EXPECT_EQ(channel.Open(kMediaAudio, params), 1);
        EXPECT_EQ(channel.Start(), 1);
    }
    CAudioOutputDevice& device() {
        return *static_cast<CAudioOutputDevice*>(channel.OutputDevice());
    }
    BlockSink sink;
    CRecvChannel channel;
};

std::vector<Bytes> rawFrames() {
    std::vector<Bytes> frames;
    for (auto& f : splitAdts(readFixture("aac_48000.aac")))
        frames.push_back(lgFrame(adtsPayload(f)));
    return frames;
}

// What a mix consumer takes: every mixed block, one after the other.
struct MixSink {
    Bytes mixed;
    uint32_t passes = 0;
    static void Take(void* context, const int16_t* samples, uint32_t count) {
        auto* self = static_cast<MixSink*>(context);
        const auto* p = reinterpret_cast<const uint8_t*>(samples);
        self->mixed.insert(self->mixed.end(), p, p + 2 * size_t(count));
        ++self->passes;
    }
};

int maxPlayoutStep(const Bytes& a, const Bytes& b) {
    int worst = 0;
    for (size_t i = 0; i + 1 < std::min(a.size(), b.size()); i += 2) {
        int16_t x, y;
        std::memcpy(&x, &a[i], 2);
        std::memcpy(&y, &b[i], 2);
        worst = std::max(worst, std::abs(int(x) - int(y)));
    }
    return worst;
}

TEST(AudioOutput, MixerPullsTheStreamThroughTheChannel) {
    const auto frames = rawFrames();
    const Bytes reference = readFixture("aac_48000.pcm");
    platform::ManualClock clock;
    AudioRig rig(clock);
    CWaveMixPlay mixer(clock);
    MixSink mix;
    mixer.SetMixConsumer(&MixSink::Take, &mix);
    mixer.SetBlockBytes(rig.device().BlockBytes());
    ASSERT_EQ(mixer.BlockBytes(), 3840u);  // 20 ms of 48 kHz stereo
    ASSERT_EQ(mixer.AddChannel(&rig.channel), 1);
    // Frames arrive as they are sent, in real time, 100 ms ahead of playout.
    size_t sent = 0;
    auto offset = [](size_t i) { return uint32_t(i * 1024 * 1000 / 48000); };
    for (uint32_t elapsed = 0; elapsed < 8000 && rig.sink.blocks.size() < frames.size();
         elapsed += 20) {
        while (sent < frames.size() && offset(sent) <= elapsed + 100) {
            ASSERT_EQ(
                rig.channel.Insert(*makePacket(uint16_t(sent), 5000 + offset(sent),
                                               frames[sent].data(), uint32_t(frames[sent].size()))),
                1);
            ++sent;
        }
        mixer.DealMixSound();
        clock.advance(20);
    }
    const Bytes& mixed = mix.mixed;
    EXPECT_EQ(mix.passes, mixer.MixCount());
    EXPECT_EQ(rig.channel.HeadIndex(), rig.channel.TailIndex());
    ASSERT_EQ(rig.sink.blocks.size(), frames.size());
    const Bytes pcm = rig.sink.all();
    ASSERT_EQ(pcm.size(), reference.size());
    EXPECT_LE(maxPlayoutStep(pcm, reference), 1);
    // One channel: every mixed block is the channel's PCM unchanged, then
    // zeros where the channel had no frame due yet.
    size_t position = 0;
    const size_t block = mixer.BlockBytes();
    for (size_t b = 0; b + block <= mixed.size(); b += block) {
        size_t n = 0;
        while (n < block && position + n < pcm.size() && mixed[b + n] == pcm[position + n]) ++n;
        n &= ~size_t(1);
        for (size_t z = n; z < block; ++z) ASSERT_EQ(mixed[b + z], 0) << b << " " << z;
        position += n;
    }
    EXPECT_GT(position, pcm.size() * 9 / 10);
    EXPECT_EQ(rig.channel.Lost(), 0u);
    EXPECT_EQ(mixer.RemoveChannel(9), 1);
    EXPECT_EQ(mixer.RemoveChannel(9), 0);
}

TEST(AudioOutput, TwoChannelsMixIntoSlotZero) {
    const auto frames = rawFrames();
    platform::ManualClock clock;
    AudioRig a(clock, 9), b(clock, 10);
    CWaveMixPlay mixer(clock);
    MixSink mix;
    mixer.SetMixConsumer(&MixSink::Take, &mix);
    mixer.SetBlockBytes(3840);
    mixer.AddChannel(&a.channel);
    mixer.AddChannel(&b.channel);
    for (size_t i = 0; i < 20; ++i) {
        auto p = makePacket(uint16_t(i), uint32_t(5000 + i * 21), frames[i].data(),
                            uint32_t(frames[i].size()));
        ASSERT_EQ(a.channel.Insert(*p), 1);
        ASSERT_EQ(b.channel.Insert(*p), 1);
    }
    clock.advance(200);
    mixer.DealMixSound();
    ASSERT_EQ(mixer.MixCount(), 1u);
    ASSERT_FALSE(a.sink.blocks.empty());
    const Bytes& block = a.sink.blocks[0];
    std::vector<int16_t> samples(1920);
    std::memcpy(samples.data(), block.data(), 3840);
    const int16_t* both[2] = {samples.data(), samples.data()};
    std::vector<int16_t> expected(1920);
    CWaveMixPlay::Mix(both, 2, 1920, expected.data());
    EXPECT_EQ(std::memcmp(mixer.Mixed(), expected.data(), 3840), 0);
    ASSERT_EQ(mix.mixed.size(), 3840u);
    EXPECT_EQ(std::memcmp(mix.mixed.data(), expected.data(), 3840), 0);
}

// With nothing taking the mix, a pass decodes what is due and hands each
// frame's block on whole: the same PCM reaches the callback, nothing is
// copied into the mixer's slots, and no pass runs ahead of the frames.
TEST(AudioOutput, WithoutAMixConsumerDueFramesAreHandedOnWhole) {
    const auto frames = rawFrames();
    const Bytes reference = readFixture("aac_48000.pcm");
    platform::ManualClock clock;
    AudioRig rig(clock);
    CWaveMixPlay mixer(clock);
    mixer.SetBlockBytes(rig.device().BlockBytes());
    ASSERT_EQ(mixer.AddChannel(&rig.channel), 1);
    size_t sent = 0;
    auto offset = [](size_t i) { return uint32_t(i * 1024 * 1000 / 48000); };
    size_t mostPerPass = 0;
    for (uint32_t elapsed = 0; elapsed < 8000 && rig.sink.blocks.size() < frames.size();
         elapsed += 20) {
        while (sent < frames.size() && offset(sent) <= elapsed + 100) {
            ASSERT_EQ(
                rig.channel.Insert(*makePacket(uint16_t(sent), 5000 + offset(sent),
                                               frames[sent].data(), uint32_t(frames[sent].size()))),
                1);
            ++sent;
        }
        const size_t before = rig.sink.blocks.size();
        mixer.DealMixSound();
        mostPerPass = std::max(mostPerPass, rig.sink.blocks.size() - before);
        // Nothing is left over for a next pass.
        EXPECT_EQ(mixer.Idle(), rig.channel.Empty());
        clock.advance(20);
    }
    ASSERT_EQ(rig.sink.blocks.size(), frames.size());
    const Bytes pcm = rig.sink.all();
    ASSERT_EQ(pcm.size(), reference.size());
    EXPECT_LE(maxPlayoutStep(pcm, reference), 1);
    // A frame lasts 21.3 ms: a 20 ms pass finds one due, now and then two.
    EXPECT_LE(mostPerPass, 2u);
    EXPECT_EQ(rig.channel.Lost(), 0u);
    const Bytes zeros(3840, 0);
    EXPECT_EQ(std::memcmp(mixer.Mixed(), zeros.data(), zeros.size()), 0);
}

// Scales 16-bit samples by the concealment gain, truncating toward zero.
Bytes quieter(const Bytes& in) {
    Bytes out = in;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        int16_t s;
        std::memcpy(&s, &out[i], 2);
        s = int16_t(float(s) * CAudioOutputDevice::kConcealGain);
        std::memcpy(&out[i], &s, 2);
    }
    return out;
}

TEST(AudioOutput, LostFramesRepeatTheLastBlockEachTimeQuieter) {
    const auto frames = rawFrames();
    platform::ManualClock clock;
    AudioRig rig(clock);
    // Slots: [0] [hole] [middle piece without its first] [hole] [4].
    const uint32_t ts = 5000;  // one timestamp: every frame due at once
    ASSERT_EQ(
        rig.channel.Insert(*makePacket(0, ts, frames[10].data(), uint32_t(frames[10].size()))), 1);
    ASSERT_EQ(rig.channel.Insert(
                  *makePacket(2, ts, frames[12].data(), uint32_t(frames[12].size()), false, 0)),
              1);
    ASSERT_EQ(
        rig.channel.Insert(*makePacket(4, ts, frames[14].data(), uint32_t(frames[14].size()))), 1);
    clock.advance(200);
    Bytes buffer(60000);
    uint32_t delivered = 0;
    ASSERT_EQ(rig.device().ReadPcm(buffer.data(), uint32_t(buffer.size()), &delivered), 1);
    ASSERT_EQ(rig.sink.blocks.size(), 5u);
    const Bytes& heard = rig.sink.blocks[0];
    EXPECT_TRUE(rig.sink.blocks[1] == heard);
    EXPECT_TRUE(rig.sink.blocks[2] == quieter(heard));
    EXPECT_TRUE(rig.sink.blocks[3] == quieter(quieter(heard)));
    EXPECT_FALSE(rig.device().Concealing());
    EXPECT_EQ(delivered, 5u * 4096u);
    EXPECT_EQ(rig.channel.CumulativeLost(), 3u);
    // The seams are ramped in what the mixer gets, not in the blocks.
    EXPECT_NE(std::memcmp(buffer.data() + 4096, heard.data(), 256), 0);
    EXPECT_EQ(std::memcmp(buffer.data() + 4096 + 1024, heard.data() + 1024, 3072), 0);
}

// Decoding what is due hands on the same blocks as a read for the mix,
// losses hidden the same way.
TEST(AudioOutput, DecodingWhatIsDueRepeatsLostFramesLikeTheMixRead) {
    const auto frames = rawFrames();
    platform::ManualClock clock;
    AudioRig rig(clock);
    const uint32_t ts = 5000;  // one timestamp: every frame due at once
    ASSERT_EQ(
        rig.channel.Insert(*makePacket(0, ts, frames[10].data(), uint32_t(frames[10].size()))), 1);
    ASSERT_EQ(rig.channel.Insert(
                  *makePacket(2, ts, frames[12].data(), uint32_t(frames[12].size()), false, 0)),
              1);
    ASSERT_EQ(
        rig.channel.Insert(*makePacket(4, ts, frames[14].data(), uint32_t(frames[14].size()))), 1);
    clock.advance(200);
    EXPECT_EQ(rig.device().DecodeDue(), 5);
    ASSERT_EQ(rig.sink.blocks.size(), 5u);
    const Bytes& heard = rig.sink.blocks[0];
    EXPECT_TRUE(rig.sink.blocks[1] == heard);
    EXPECT_TRUE(rig.sink.blocks[2] == quieter(heard));
    EXPECT_TRUE(rig.sink.blocks[3] == quieter(quieter(heard)));
    EXPECT_FALSE(rig.device().Concealing());
    EXPECT_TRUE(rig.device().Idle());
    EXPECT_EQ(rig.device().DecodeDue(), 0);
}

TEST(AudioOutput, StopFlagStopsReading) {
    const auto frames = rawFrames();
    platform::ManualClock clock;
    AudioRig rig(clock);
    ASSERT_EQ(
        rig.channel.Insert(*makePacket(0, 5000, frames[0].data(), uint32_t(frames[0].size()))), 1);
    clock.advance(200);
    rig.channel.SetOutputStop(1);
    Bytes buffer(3840);
    uint32_t delivered = 0;
    EXPECT_EQ(rig.device().ReadPcm(buffer.data(), 3840, &delivered), 0);
    EXPECT_TRUE(rig.sink.blocks.empty());
}

TEST(Mixer, ThreadRunsOnTheClockAndClosesInBoundedTime) {
    const auto frames = rawFrames();
    platform::ManualClock clock;
    AudioRig rig(clock);
    for (size_t i = 0; i < 30; ++i) {
        ASSERT_EQ(rig.channel.Insert(*makePacket(uint16_t(i), uint32_t(5000 + i * 21),
                                                 frames[i].data(), uint32_t(frames[i].size()))),
                  1);
    }
    CWaveMixPlay mixer(clock);
    mixer.SetBlockBytes(3840);
    ASSERT_EQ(mixer.Start(), 1);  // starting empties the list
    mixer.AddChannel(&rig.channel);
    EXPECT_TRUE(mixer.IsRunning());
    clock.advance(200);
    ASSERT_TRUE(rctest::waitUntil([&] { return mixer.MixCount() >= 1; }));
    mixer.CloseDevice();
    EXPECT_FALSE(mixer.IsRunning());
    EXPECT_EQ(mixer.ChannelCount(), 0);
}

// A pass has nothing to do while no device has PCM left over or a packet
// queued; while a consumer takes the mix, PCM decoded beyond a block waits
// for the next pass.
TEST(Mixer, IdleWhileNoDeviceHasPcmOrPackets) {
    const auto frames = rawFrames();
    platform::ManualClock clock;
    AudioRig rig(clock);
    CWaveMixPlay mixer(clock);
    MixSink mix;
    mixer.SetMixConsumer(&MixSink::Take, &mix);
    mixer.SetBlockBytes(3840);
    EXPECT_TRUE(mixer.Idle());
    ASSERT_EQ(mixer.AddChannel(&rig.channel), 1);
    EXPECT_TRUE(mixer.Idle());
    ASSERT_EQ(
        rig.channel.Insert(*makePacket(0, 5000, frames[0].data(), uint32_t(frames[0].size()))), 1);
    EXPECT_FALSE(mixer.Idle());
    clock.advance(200);  // the playout delay
    mixer.DealMixSound();
    ASSERT_EQ(rig.sink.blocks.size(), 1u);
    // 4096 bytes decoded, 3840 handed on: the rest waits for the next pass.
    EXPECT_FALSE(mixer.Idle());
    mixer.DealMixSound();
    EXPECT_TRUE(mixer.Idle());
    EXPECT_EQ(mixer.MixCount(), 2u);
}

// On the steady clock an idle mixer sleeps; the channel's first packet
// wakes it, and the stream plays.
TEST(Mixer, APacketWakesTheSleepingMixer) {
    const auto frames = rawFrames();
    platform::Clock& clock = platform::steadyClock();
    AudioRig rig(clock);
    CWaveMixPlay mixer(clock);
    mixer.SetBlockBytes(3840);
    ASSERT_EQ(mixer.Start(), 1);
    ASSERT_EQ(mixer.AddChannel(&rig.channel), 1);
    ASSERT_TRUE(rctest::waitUntil([&] { return mixer.Calls() >= 1; }));
    for (size_t i = 0; i < 20; ++i)
        ASSERT_EQ(rig.channel.Insert(*makePacket(uint16_t(i), uint32_t(5000 + i * 21),
                                                 frames[i].data(), uint32_t(frames[i].size()))),
                  1);
    ASSERT_TRUE(rctest::waitUntil([&] { return mixer.MixCount() >= 1; }));
    mixer.CloseDevice();
    EXPECT_GE(rig.sink.blocks.size(), 1u);
}

// The mixer sleeps until the step at which a frame falls due: a packet
// that arrives wakes it for that frame's time, and no pass comes before.
TEST(Mixer, SleepsUntilTheFirstFrameIsDue) {
    const auto frames = rawFrames();
    platform::Clock& clock = platform::steadyClock();
    AudioRig rig(clock);
    CWaveMixPlay mixer(clock);
    mixer.SetBlockBytes(3840);
    ASSERT_EQ(mixer.Start(), 1);
    ASSERT_EQ(mixer.AddChannel(&rig.channel), 1);
    ASSERT_TRUE(rctest::waitUntil([&] { return mixer.SleepsUntil() == CPeriod::kNoWork; }));
    const uint64_t calls = mixer.Calls();
    const uint64_t sleeps = mixer.Sleeps();
    // The add may have woken it too (when it was already asleep): counted
    // from here. The packet wakes it once at most (not at all when the
    // thread was still looking after that wake: it then sees the packet).
    const uint64_t wakes = mixer.WakesSent();
    const int64_t insertedAt = clock.nowMs();
    ASSERT_EQ(
        rig.channel.Insert(*makePacket(0, 5000, frames[0].data(), uint32_t(frames[0].size()))), 1);
    EXPECT_LE(mixer.WakesSent() - wakes, 1u);
    ASSERT_TRUE(rctest::waitUntil([&] { return rig.sink.count.load() >= 1; }));
    const int64_t heardAt = clock.nowMs();
    mixer.CloseDevice();
    // The playout delay (200 ms) passed before the frame was read, and the
    // mixer made one pass for it rather than one every 20 ms.
    EXPECT_GE(heardAt - insertedAt, 200);
    EXPECT_LE(mixer.Calls() - calls, 2u);
    EXPECT_LE(mixer.Sleeps() - sleeps, 4u);
}

TEST(Mixer, ReadsWhileAnotherThreadInsertsAndTheClockRuns) {
    const auto frames = rawFrames();
    platform::ManualClock clock;
    AudioRig rig(clock);
    CWaveMixPlay mixer(clock);
    mixer.SetBlockBytes(3840);
    ASSERT_EQ(mixer.Start(), 1);
    mixer.AddChannel(&rig.channel);
    // The transfer's thread files packets while the mixer's thread reads.
    std::atomic<size_t> inserted{0};
    std::thread feeder([&] {
        for (size_t i = 0; i < 60; ++i) {
            auto p = makePacket(uint16_t(i), uint32_t(5000 + i * 1024 * 1000 / 48000),
                                frames[i].data(), uint32_t(frames[i].size()));
            ASSERT_EQ(rig.channel.Insert(*p), 1);
            inserted.store(i + 1);
        }
    });
    for (int step = 0; step < 150; ++step) {
        // The clock never runs ahead of what the feeder has filed (a frame
        // is 21 ms, a step 20), or a slow feeder's frames would arrive late;
        // the two threads still overlap.
        const size_t ahead = std::min<size_t>(60, size_t(step) + 10);
        ASSERT_TRUE(rctest::waitUntil([&] { return inserted.load() >= ahead; })) << step;
        const uint64_t calls = mixer.Calls();
        clock.advance(20);
        ASSERT_TRUE(rctest::waitUntil([&] { return mixer.Calls() > calls; })) << step;
    }
    feeder.join();
    mixer.CloseDevice();
    EXPECT_EQ(rig.sink.blocks.size(), 60u);
    EXPECT_EQ(rig.channel.CumulativeLost(), 0u);
}

}  // namespace

// The glue over the mic-stream player, over a fake player table on the
// manual clock: one player per room, the mics it starts, the events and the
// restart 3 s after a failed connection, the switches and the close.
#include <gtest/gtest.h>

#include <cstring>

#include "AlsoftHeadless.h"
#include "FakeEngine.h"
#include "media/micplayer/MicDecoders.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/media/LRMediaWebclientMangerState.h"
#include "tests/model/current/CurrentRoomTestEnvironment.h"
#include "tests/support/Wait.h"

using namespace services::media;
using mediatest::fakeEngine;

namespace {

// The player functions as text lines; the contexts as the player holds them.
struct FakePlayer {
    // Guards all the fields below, as the table's functions are called both from the test's thread
    // and from the thread of the bridge's state queue.
    platform::Mutex mutex;
    std::vector<std::string> calls GUARDED_BY(mutex);
    bool createFails GUARDED_BY(mutex) = false;
    micplayer_event_callback onEvent GUARDED_BY(mutex) = nullptr;
    void* eventContext GUARDED_BY(mutex) = nullptr;
    // Indexed by the player's mic number, 0 to 2, which is one less than the number the screen
    // uses.
    micplayer_video_callback onVideo[3] GUARDED_BY(mutex) = {};
    void* videoContext[3] GUARDED_BY(mutex) = {};
    micplayer_audio_callback onAudio[3] GUARDED_BY(mutex) = {};
    void* audioContext[3] GUARDED_BY(mutex) = {};
    // A state change held inside the player until it is destroyed (or a
    // short bound passes), to see whether destroy waits for it.
    platform::CondVar changed;
    bool holdState GUARDED_BY(mutex) = false;
    bool releaseState GUARDED_BY(mutex) = false;
    bool inState GUARDED_BY(mutex) = false;
    bool destroyed GUARDED_BY(mutex) = false;
    bool destroyedInState GUARDED_BY(mutex) = false;

    // Hands over the calls so far and empties the list, so each check sees only what happened
    // since the last take. Tests also call it just to drop the lines of their set-up.
    std::vector<std::string> take() {
        platform::MutexLock l(mutex);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

// The table's functions capture nothing and so can't be given a fixture; they all reach this one
// instance. It outlives each test, which is why SetUp has to put its flags back.
FakePlayer& fake() {
    static FakePlayer p;
    return p;
}

// Never dereferenced: it only has to be non-null, which means a successful create, and
// recognisable when it comes back to startMic.
MicPlayer* const kHandle = reinterpret_cast<MicPlayer*>(0x1234);

// Built once and kept for the whole run, because the hooks hold its address and not a copy.
const MicPlayerTable& fakeTable() {
    static const MicPlayerTable t = [] {
        MicPlayerTable t;
        t.create = [](const platform::Settings&, uint64_t user, int hall,
                      micplayer_event_callback cb, void* ctx, int entry) -> MicPlayer* {
            platform::MutexLock l(fake().mutex);
            // The context is printed as text, so this relies on the bridge passing a
            // zero-terminated string; the 1 in "create 500 8001 1 19" is that context, between the
            // hall and the entry.
            fake().calls.push_back("create " + std::to_string(user) + " " + std::to_string(hall) +
                                   " " + static_cast<const char*>(ctx) + " " +
                                   std::to_string(entry));
            // The attempt is already recorded at this point, but the callback isn't stored: a
            // failed create shows up in the calls and leaves no new event target.
            if (fake().createFails) return nullptr;
            fake().onEvent = cb;
            fake().eventContext = ctx;
            return kHandle;
        };
        t.startMic = [](MicPlayer* p, int mic, micplayer_audio_callback a, void* ac,
                        micplayer_video_callback v, void* vc, int bps) {
            platform::MutexLock l(fake().mutex);
            int32_t row;
            // Only the first four bytes of the audio context are read, as the row number; copying
            // them asks nothing of the context's type beyond that start.
            std::memcpy(&row, ac, sizeof row);
            fake().calls.push_back("start " + std::to_string(mic) + " row " + std::to_string(row) +
                                   " video " + static_cast<const char*>(vc) + " bps " +
                                   std::to_string(bps));
            // Keeps the callbacks with their contexts so that a test can deliver frames and PCM as
            // the player would.
            if (mic >= 0 && mic < 3) {
                fake().onVideo[mic] = v;
                fake().videoContext[mic] = vc;
                fake().onAudio[mic] = a;
                fake().audioContext[mic] = ac;
            }
            return p == kHandle ? 0 : -1;
        };
        t.setMicState = [](MicPlayer*, int mic, int type, int state) {
            platform::MutexLock l(fake().mutex);
            fake().calls.push_back("state " + std::to_string(mic) + " " + std::to_string(type) +
                                   " " + std::to_string(state));
            // The call was recorded on entry, before this hold, so the list of calls can't tell
            // whether the change had left the player when destroy came; inState is there for that.
            if (fake().holdState) {
                fake().inState = true;
                fake().changed.notifyAll();
                // Waiting gives up the mutex, so a destroy from another thread can get in and be
                // noticed. If the lock were held instead, destroy would block on it and an overlap
                // would never show. With a bridge that waits, the hold ends on releaseState or
                // after 300 ms.
                fake().changed.waitFor(fake().mutex, std::chrono::milliseconds(300),
                                       []() REQUIRES(fake().mutex) {
                                           return fake().destroyed || fake().releaseState;
                                       });
                fake().inState = false;
            }
            return 0;
        };
        t.stopMic = [](MicPlayer*, int mic) {
            platform::MutexLock l(fake().mutex);
            fake().calls.push_back("stop " + std::to_string(mic));
            return 0;
        };
        t.destroy = [](MicPlayer*, int) {
            platform::MutexLock l(fake().mutex);
            fake().calls.push_back("destroy");
            // True only if a state change is still held at this moment, which is the overlap the
            // close tests look for.
            if (fake().inState) fake().destroyedInState = true;
            fake().destroyed = true;
            // Wakes a held state change at once, so an overlapping destroy does not cost the full
            // 300 ms.
            fake().changed.notifyAll();
        };
        return t;
    }();
    return t;
}

// Holds no lock, since these tests call the video callbacks from their own thread and the start
// events come through the main loop they run themselves.
class Screen : public LRMediaWebclientMangerDelegate {
  public:
    bool wantsMicVideo() const override { return true; }
    void playMicVideo(const uint8_t*, int width, int height, int index) override {
        frames.push_back(std::to_string(index) + " " + std::to_string(width) + "x" +
                         std::to_string(height));
    }
    void OnMediaMessageStart(int mic) override { started.push_back(mic); }
    void OnAudioMessageStart(int mic) override { audio.push_back(mic); }
    std::vector<std::string> frames;
    std::vector<int> started, audio;
};

class MicStreamGlue : public ::testing::Test, public RoomFixture {
  protected:
    void SetUp() override {
        (void)mediatest::alsoftWaveFile();
        fakeEngine().reset();
        // Drops lines that the previous test's teardown may have left, such as the destroy made
        // when its bridge ended.
        fake().take();
        {
            platform::MutexLock l(fake().mutex);
            fake().createFails = false;
            fake().holdState = false;
            fake().releaseState = false;
            fake().inState = false;
            fake().destroyed = false;
            fake().destroyedInState = false;
        }
        user = std::make_shared<LRCurrentUserItem>();
        user->ID.set(kMe);
        room->ID.set(0x100000000LL + 8001);  // the player gets the low 32 bits
        user->currentRoomItem.set(room);
        for (int i = 0; i < 4; ++i) {
            auto m = std::make_shared<LRMicInfoItem>();
            m->initWithMicIndex(i, true, 0, 0, 0, 0);
            // A different rate for each item shows which one was used: player mic 0 must start
            // with 101, the rate of item 1, and not with 100.
            m->bitsPerSec.set(100 + i);
            room->addMicInfoItem(m);
        }
        MediaBridgeHooks hooks;
        hooks.currentUser = [this] { return user; };
        hooks.userSwitchVideo = [] { return true; };
        hooks.micPlayer = &fakeTable();
        bridge = LRMediaWebclientManger::create(mediatest::fakeEngineTable(), env->loop, hooks);
        screen = std::make_shared<Screen>();
        bridge->setDelegate(screen);
    }
    void TearDown() override { bridge.reset(); }
    // Plays the part of the player raising an event. The callback is copied under the lock but
    // called without it, because the bridge may call a table function in return, and those take
    // the same mutex.
    void event(int type, void* data, int mic) {
        micplayer_event_callback cb;
        void* ctx;
        {
            platform::MutexLock l(fake().mutex);
            cb = fake().onEvent;
            ctx = fake().eventContext;
        }
        ASSERT_NE(cb, nullptr);
        cb(type, ctx, data, mic);
    }

    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<LRMediaWebclientManger> bridge;
    std::shared_ptr<Screen> screen;
};

TEST_F(MicStreamGlue, CreateMediaTwiceMakesOnePlayerAndStartsTheRoomsMics) {
    bridge->createMedia();
    bridge->createMedia();
    // The second createMedia adds no line at all. Items 1 to 3 become player mics 0 to 2, each
    // with its own row, its one-based number as video context and its own rate.
    EXPECT_EQ(fake().take(), (std::vector<std::string>{
                                 "create 500 8001 1 19",
                                 "start 0 row 0 video 1 bps 101",
                                 "start 1 row 1 video 2 bps 102",
                                 "start 2 row 2 video 3 bps 103",
                             }));
    EXPECT_TRUE(bridge->micPlayerRunning());
}

// User, hall and rate come from the arguments and not from the current user's room. 0x200000000 +
// 42 is cut to its low 32 bits, 42, and both mics get the given 64; the third mic isn't started.
TEST_F(MicStreamGlue, CreateForAGivenRoomStartsMicsZeroAndOne) {
    bridge->createMediaWithRoomID(0x200000000LL + 42, 777, 64);
    EXPECT_EQ(fake().take(), (std::vector<std::string>{
                                 "create 777 42 1 19",
                                 "start 0 row 0 video 1 bps 64",
                                 "start 1 row 1 video 2 bps 64",
                             }));
}

TEST_F(MicStreamGlue, FailedCreateLeavesNoPlayer) {
    {
        platform::MutexLock l(fake().mutex);
        fake().createFails = true;
    }
    bridge->createMedia();
    EXPECT_EQ(fake().take(), (std::vector<std::string>{"create 500 8001 1 19"}));
    EXPECT_FALSE(bridge->micPlayerRunning());
    bridge->openVideoMicOfIndex(1);  // only the engine is switched
    EXPECT_TRUE(fake().take().empty());
}

TEST_F(MicStreamGlue, ConnectionFailureRestartsThatMicThreeSecondsLater) {
    bridge->createMedia();
    fake().take();
    event(kMicEventConnectionFailed, nullptr, 1);
    // The event has to be handled before the clock moves, so that the 3000 ms count from here. The
    // clock then stops 1 ms short, where nothing may have happened yet.
    env->loop.runUntilIdle();
    env->loop.advance(2999);
    env->loop.runUntilIdle();
    EXPECT_TRUE(fake().take().empty());
    env->loop.advance(1);
    env->loop.runUntilIdle();
    // The stop comes before the start, and the mic returns with the row, context and rate it had
    // before.
    EXPECT_EQ(fake().take(), (std::vector<std::string>{"stop 1", "start 1 row 1 video 2 bps 102"}));
}

// A restart pending when the user leaves never reaches the next room's player.
TEST_F(MicStreamGlue, CloseMediaCancelsAPendingRestart) {
    bridge->createMedia();
    event(kMicEventConnectionFailed, nullptr, 1);
    env->loop.runUntilIdle();
    env->loop.advance(1000);
    // The restart was due at 3000 ms and the close comes at 1000 ms. The 5000 ms that follow go
    // well past that time with a new player running, so a timer left alive would show as a stop
    // and a start.
    bridge->closeMedia();
    bridge->createMedia();
    fake().take();
    env->loop.advance(5000);
    env->loop.runUntilIdle();
    EXPECT_TRUE(fake().take().empty());
}

TEST_F(MicStreamGlue, ReadyEventsAnnounceTheMic) {
    bridge->createMedia();
    micplayer::MicVideoInfo info;
    info.width = 320;
    info.height = 240;
    info.format = 12;
    event(kMicEventVideoReady, &info, 0);
    event(kMicEventAudioReady, nullptr, 0);
    event(5, nullptr, 0);  // others are ignored
    env->loop.runUntilIdle();
    // Player mic 0 is announced as 1 for video and as 0 for audio.
    EXPECT_EQ(screen->started, (std::vector<int>{1}));
    EXPECT_EQ(screen->audio, (std::vector<int>{0}));
    auto mic1 = room->micList()[1];
    EXPECT_EQ(mic1->videoWidth.get(), 320);
    EXPECT_EQ(mic1->videoHeight.get(), 240);
    EXPECT_EQ(mic1->videoFormat.get(), 12);
    // No video event came for player mic 1, so its item keeps the width it began with.
    EXPECT_EQ(room->micList()[2]->videoWidth.get(), 176);

    // Frames of mic 1 now carry its size; mic 2 is still 176 x 144.
    micplayer_video_callback v0, v1;
    void *c0, *c1;
    {
        platform::MutexLock l(fake().mutex);
        v0 = fake().onVideo[0];
        v1 = fake().onVideo[1];
        c0 = fake().videoContext[0];
        c1 = fake().videoContext[1];
    }
    // Sized for the larger picture, 230400 bytes; the second call passes the same buffer but only
    // 176 * 144 * 3 = 76032 bytes of it.
    std::vector<uint8_t> rgb(320 * 240 * 3);
    v0(c0, rgb.data(), int(rgb.size()));
    v1(c1, rgb.data(), 176 * 144 * 3);
    EXPECT_EQ(screen->frames, (std::vector<std::string>{"1 320x240", "2 176x144"}));
}

TEST_F(MicStreamGlue, SwitchesFollowThePlayerWhileItRuns) {
    bridge->openAudioMicOfIndex(2);
    bridge->closeVideoMicOfIndex(2);
    // With no player yet, switching a mic must not reach the table.
    EXPECT_TRUE(fake().take().empty());
    bridge->createMedia();
    fake().take();
    bridge->openAudioMicOfIndex(2);
    bridge->closeAudioMicOfIndex(1);
    bridge->openVideoMicOfIndex(3);
    bridge->closeVideoMicOfIndex(2);
    // Each line reads mic, type, state. The mic is the switch's index less one, type 0 is audio
    // and 1 is video, and state 1 is on: opening audio of mic 2 gives "state 1 0 1", closing video
    // of mic 2 gives "state 1 1 0".
    EXPECT_EQ(fake().take(), (std::vector<std::string>{"state 1 0 1", "state 0 0 0", "state 2 1 1",
                                                       "state 1 1 0"}));
}

TEST_F(MicStreamGlue, CloseMediaDestroysThePlayerAndCancelsQueuedStates) {
    bridge->createMedia();
    fake().take();
    // One state change held behind a running operation, then the close.
    platform::Mutex m;
    platform::CondVar cv;
    bool release = false, running = false;
    // Occupies the queue so that the state change added next has to wait behind it. The 10 s bound
    // keeps a failing test from hanging here.
    bridge->setMicStateQueue().addOperation([&] {
        platform::MutexLock l(m);
        running = true;
        cv.notifyAll();
        cv.waitFor(m, std::chrono::seconds(10), [&] { return release; });
    });
    auto change = std::make_shared<LRSetMicStateOperation>(bridge);
    change->initWithIndex(0, 1, 1);
    bridge->setMicStateQueue().addOperation(change);
    {
        platform::MutexLock l(m);
        // Without this wait the close could come before the blocker has started and meet two
        // queued operations instead of one running and one queued.
        ASSERT_TRUE(cv.waitFor(m, std::chrono::seconds(10), [&] { return running; }));
    }
    // The blocker is released only after this returns, so a close that waited for the whole queue
    // would sit out its 10 s.
    bridge->closeMedia();
    {
        platform::MutexLock l(m);
        release = true;
        cv.notifyAll();
    }
    // Needed before the checks, and also because the blocker uses this test's local mutex and
    // flags, which must outlive it.
    bridge->setMicStateQueue().waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(change->isCancelled());
    // No "state 0 1 1" appears: the change was cancelled while queued and never reached the
    // destroyed player.
    EXPECT_EQ(fake().take(), (std::vector<std::string>{"destroy"}));
    EXPECT_FALSE(bridge->micPlayerRunning());
    bridge->createMedia();  // the running flag was cleared
    EXPECT_EQ(fake().take().front(), "create 500 8001 1 19");
}

// A close on main while the queue's thread is inside a state change: the
// player is destroyed only once the change has left it.
TEST_F(MicStreamGlue, CloseMediaWaitsForAStateChangeInsideThePlayer) {
    bridge->createMedia();
    fake().take();
    {
        platform::MutexLock l(fake().mutex);
        fake().holdState = true;
    }
    auto change = std::make_shared<LRSetMicStateOperation>(bridge);
    // The operation takes the player's numbering directly, unlike the switches: mic 0, type 1,
    // state 1 is recorded as "state 0 1 1".
    change->initWithIndex(0, 1, 1);
    bridge->setMicStateQueue().addOperation(change);
    {
        platform::MutexLock l(fake().mutex);
        // The close has to meet a change that is already inside the player; one still queued would
        // merely be cancelled, which is another case.
        ASSERT_TRUE(fake().changed.waitFor(fake().mutex, std::chrono::seconds(10),
                                           []() REQUIRES(fake().mutex) { return fake().inState; }));
    }
    bridge->closeMedia();
    bridge->setMicStateQueue().waitUntilAllOperationsAreFinished();
    platform::MutexLock l(fake().mutex);
    // The order of the calls alone would prove nothing, since the state line is written on entry
    // and would come first even if destroy broke in. This flag shows that the change had left.
    // Nothing sets releaseState here, so the hold runs out by its 300 ms bound.
    EXPECT_FALSE(fake().destroyedInState);
    EXPECT_EQ(fake().calls, (std::vector<std::string>{"state 0 1 1", "destroy"}));
}

// The screen lets the bridge go while a state change runs: the change's
// reference is the last, and the bridge (owner of that queue) ends on main.
TEST_F(MicStreamGlue, BridgeLetGoDuringAStateChangeEndsOnMain) {
    bridge->createMedia();
    fake().take();
    {
        platform::MutexLock l(fake().mutex);
        fake().holdState = true;
    }
    auto change = std::make_shared<LRSetMicStateOperation>(bridge);
    change->initWithIndex(1, 0, 1);
    bridge->setMicStateQueue().addOperation(change);
    {
        platform::MutexLock l(fake().mutex);
        ASSERT_TRUE(fake().changed.waitFor(fake().mutex, std::chrono::seconds(10),
                                           []() REQUIRES(fake().mutex) { return fake().inState; }));
    }
    // Watches the bridge's end without keeping it alive. The test still holds the change itself,
    // so expiry also shows that a finished change keeps no reference to the bridge.
    std::weak_ptr<LRMediaWebclientManger> weak = bridge;
    bridge.reset();
    {
        platform::MutexLock l(fake().mutex);
        fake().releaseState = true;
        fake().changed.notifyAll();
    }
    ASSERT_TRUE(rctest::waitUntil([&] {
        // The bridge's end is handed to the main loop, so the loop must be run on every try;
        // waiting without it would never see the pointer expire.
        env->loop.runUntilIdle();
        return weak.expired();
    }));
    // Letting the bridge go destroys the player as well, although closeMedia was never called, and
    // does so after the state change.
    EXPECT_EQ(fake().take(), (std::vector<std::string>{"state 1 0 1", "destroy"}));
}

// The screen reads width x height x 3 bytes of a player frame: shorter frames,
// or a mic whose size is not known, never reach it.
TEST_F(MicStreamGlue, PlayerFramesShorterThanTheMicsSizeAreDropped) {
    // List item 2 is player mic 1, which now has no usable size.
    room->micList()[2]->videoWidth.set(0);
    bridge->createMedia();
    micplayer::MicVideoInfo info;
    info.width = 320;
    info.height = 240;
    info.format = 12;
    // The loop isn't run between this event and the frames, so the new size has to be in place
    // when the event call returns.
    event(kMicEventVideoReady, &info, 0);
    micplayer_video_callback video[3];
    void* context[3];
    {
        platform::MutexLock l(fake().mutex);
        for (int m = 0; m < 3; ++m) {
            video[m] = fake().onVideo[m];
            context[m] = fake().videoContext[m];
        }
    }
    struct Case {
        int playerMic;
        int bytes;
        bool shown;
    };
    // Player mic 0 now needs 320 * 240 * 3 = 230400 bytes: exactly that is shown, one byte less is
    // dropped, and so are the 76032 that its former size would have allowed. Mic 1 shows nothing
    // whatever the length, as a zero width must not turn into a needed size of 0 that every frame
    // meets.
    const Case cases[] = {
        {0, 320 * 240 * 3, true},      {0, 320 * 240 * 3 - 1, false},
        {0, 176 * 144 * 3, false},     {1, 0, false},
        {1, 176 * 144 * 3 + 7, false},  // mic 2's width is 0
        {2, 176 * 144 * 3, true},      {2, 176 * 144 * 3 - 3, false},
    };
    // As large as the longest case, so no case claims more bytes than the buffer has.
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (const auto& c : cases) {
        const size_t before = screen->frames.size();
        video[c.playerMic](context[c.playerMic], rgb.data(), c.bytes);
        EXPECT_EQ(screen->frames.size() - before, c.shown ? 1u : 0u)
            << "player mic " << c.playerMic << ", " << c.bytes << " bytes";
    }
}

TEST_F(MicStreamGlue, QueuedStateChangeReachesThePlayer) {
    bridge->createMedia();
    fake().take();
    auto change = std::make_shared<LRSetMicStateOperation>(bridge);
    change->initWithIndex(2, 1, 0);
    bridge->setMicStateQueue().addOperation(change);
    // The change runs on the queue's own thread, so its call is certain to be recorded only after
    // this wait.
    bridge->setMicStateQueue().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(fake().take(), (std::vector<std::string>{"state 2 1 0"}));
}

// The player's PCM re-arms the background log-out timer; the engine's does not.
TEST_F(MicStreamGlue, PlayerPcmReArmsTheBackgroundTimer) {
    int posted = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, LRMediaWebclientManger::kBackgroundNoAudioLogOutTime,
        [&](const platform::Notification&) { ++posted; });
    bridge->openPlayerPart();
    bridge->createMedia();
    micplayer_audio_callback audio;
    void* context;
    {
        platform::MutexLock l(fake().mutex);
        audio = fake().onAudio[0];
        context = fake().audioContext[0];
    }
    ASSERT_NE(audio, nullptr);
    bridge->applicationDidEnterBackground();
    env->loop.runUntilIdle();
    // Brings the clock to 1000 s after entering the background, before the log-out is due, and the
    // PCM arrives at that point.
    env->loop.advance(1000 * 1000);
    std::vector<uint8_t> pcm(4096);
    audio(context, pcm.data(), int(pcm.size()));
    // Runs what the PCM callback left for the main loop before the clock moves on, so that the new
    // period counts from 1000 s.
    env->loop.runUntilIdle();
    int queued = 0;
    // Gives -1 when there is no player, which keeps that case apart from a player with an empty
    // row.
    bridge->withPlayer([&](OpenALPlayer* p) { queued = p ? OpenALPlayerQueuedCount(p, 0) : -1; });
    EXPECT_EQ(queued, 1);
    // Now 2799 s after entering the background but 1799 s after the PCM. A timer still counting
    // from the start would have posted at 1800 s, within this step; the re-armed one posts a
    // second later.
    env->loop.advance(1799 * 1000);
    EXPECT_EQ(posted, 0);
    env->loop.advance(1000);
    EXPECT_EQ(posted, 1);
    // The observer holds a reference to the local counter, so it has to be removed before the test
    // returns.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(MicStreamGlue, CloseMediaPartWaitsForCreateEnd) {
    bridge->createMedia();
    fake().take();
    bridge->closeMediaPart();
    env->loop.advance(1000);
    // The close was asked for while the creation had not been reported as ended, so even a full
    // second of the clock must not destroy the player.
    EXPECT_TRUE(fake().take().empty());
    bridge->createEnd();
    // Once createEnd has been called, the pending close goes through within 500 ms of the clock,
    // without a second request.
    env->loop.advance(500);
    EXPECT_EQ(fake().take(), (std::vector<std::string>{"destroy"}));
}

}  // namespace

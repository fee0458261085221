// Frames arrive on the engine's video threads (one per mic) while the main
// thread rebuilds the carousel on each new mic list, enters the room again
// and leaves: no frame reaches a tile being taken down, and once the
// rebuilding stops every mic's frames reach its new tile.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/widgets/LRShowVideoView.h"
#include "tests/app/room/screen/RoomScreenFixture.h"
#include "tests/support/VideoFrames.h"

namespace {

using roomtest::RoomFixture;
using Tile = LRShowVideoView;

constexpr int kMics = 3;
constexpr int kRebuilds = 12;

class CarouselThreads : public RoomFixture {
  public:
    // Feeders, one per mic, each sending its mic's frames until stopped;
    // every other frame changes size, so the tiles make their buffers again.
    void startFeeders() {
        for (int mic = 1; mic <= kMics; ++mic)
            feeders.emplace_back([this, mic] {
                const auto small = rctest::videoFrame(88, 72, {mic * 60, 10, 10});
                const auto big = rctest::videoFrame(176, 144, {mic * 60, 20, 20});
                for (uint64_t n = 0; !stop.load(); ++n) {
                    const auto& f = n % 2 ? big : small;
                    const int w = n % 2 ? 176 : 88, h = n % 2 ? 144 : 72;
                    screen->playMicVideo(f.data(), w, h, mic);
                    ++sent;
                }
            });
    }
    void stopFeeders() {
        stop = true;
        for (auto& t : feeders) t.join();
        feeders.clear();
    }
    void TearDown() override {
        if (!feeders.empty()) stopFeeders();
        RoomFixture::TearDown();
    }

    std::vector<std::thread> feeders;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sent{0};
};

TEST_F(CarouselThreads, MicListsRebuildTheCarouselWhileFramesArrive) {
    addUser(30, "Carol", 3);  // every mic has a speaker
    pushRoomScreen();
    screen->OnMicList(nullptr);
    app.advance(1.1);  // the video gate opens
    ASSERT_TRUE(screen->shouldPlayVideo());
    startFeeders();
    for (int i = 0; i < kRebuilds; ++i) {
        room->currentMicIndex.set(unsigned(i % kMics + 1));
        if (i % 5 == 4)
            screen->OnLoginRoomSucc();  // the cells loaded again
        else
            screen->OnMicList(nullptr);
        if (i % 3 == 0) screen->OnSpeakerList();
        const uint64_t until = sent.load() + 6;
        ASSERT_TRUE(app.loop().runUntil([&] { return sent.load() >= until; }, 10000));
        if (i % 4 == 0) app.render();
        app.advance(0.05);
    }
    stopFeeders();
    app.runUntilIdle();

    // The table frames go to is the carousel's own, and one more frame
    // from a video thread reaches each mic's tile.
    for (int mic = 1; mic <= kMics; ++mic) {
        SCOPED_TRACE(mic);
        auto cell = screen->videoListView()->circleViewWithIndex(mic - 1);
        ASSERT_TRUE(cell);
        auto tile =
            std::dynamic_pointer_cast<Tile>(cell->viewWithTag(LRRoomViewController::kVideoTileTag));
        ASSERT_TRUE(tile);
        EXPECT_EQ(screen->micTile(mic), tile);
        std::thread([&, mic] {
            const auto f = rctest::videoFrame(320, 240, {mic * 60, 30, 30});
            screen->playMicVideo(f.data(), 320, 240, mic);
        }).join();
        app.runUntilIdle();
        EXPECT_EQ(tile->width(), 320);
        EXPECT_EQ(tile->showVideoType(), Tile::kVideo);
    }
}

TEST_F(CarouselThreads, LeavingTheScreenWhileFramesArrive) {
    pushRoomScreen();
    screen->OnMicList(nullptr);
    app.advance(1.1);
    startFeeders();
    const uint64_t until = sent.load() + 30;
    ASSERT_TRUE(app.loop().runUntil([&] { return sent.load() >= until; }, 10000));
    // Leaving closes the gate; frames after it are dropped on their thread.
    nav->popViewControllerAnimated(false);
    app.runUntilIdle();
    EXPECT_FALSE(screen->shouldPlayVideo());
    const uint64_t more = sent.load() + 30;
    ASSERT_TRUE(app.loop().runUntil([&] { return sent.load() >= more; }, 10000));
    stopFeeders();
    app.runUntilIdle();
    EXPECT_EQ(nav->topViewController(), hall);
}

}  // namespace

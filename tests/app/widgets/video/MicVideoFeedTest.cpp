// The feed from the bridge delegate's frames to the mics' tiles: which frame
// reaches which tile, and, with a feeder thread running, that a tile taken
// out of the feed gets no frame afterwards and is released on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "app/widgets/LRMicVideoFeed.h"
#include "app/widgets/LRShowVideoView.h"
#include "platform/testkit/HeadlessApp.h"
#include "tests/support/VideoFrames.h"

namespace {

using Tile = LRShowVideoView;

std::vector<std::shared_ptr<Tile>> feedTiles(testkit::HeadlessApp& app, int n) {
    std::vector<std::shared_ptr<Tile>> tiles;
    for (int i = 0; i < n; ++i) {
        tiles.push_back(Tile::initWithFrame({10 + i * 330.0, 100, 320, 240}, nullptr));
        app.show(tiles.back());
    }
    return tiles;
}

// The first byte of the frame a tile shows (0 before any frame).
int shownMark(const Tile& tile) {
    return tile.frameBytes().empty() ? 0 : tile.frameBytes()[0];
}

struct FeedCase {
    const char* name;
    int index;
    bool videoOn;
    int tileReached;  // 0 none, else the mic number whose tile shows the frame
};

class MicFeedRoutes : public ::testing::TestWithParam<FeedCase> {};

TEST_P(MicFeedRoutes, AFrameGoesToItsMicsTileOrNowhere) {
    const FeedCase& c = GetParam();
    testkit::HeadlessApp app;
    auto tiles = feedTiles(app, 3);
    LRMicVideoFeed feed;
    // Mic 2 has no tile.
    feed.setTiles({tiles[0], nullptr, tiles[2]});
    feed.setVideoOn(c.videoOn);
    const auto frame = rctest::videoFrame(176, 144, {90, 10, 20});
    feed.playMicVideo(frame.data(), 176, 144, c.index);
    app.runUntilIdle();
    for (int mic = 1; mic <= 3; ++mic) {
        SCOPED_TRACE(mic);
        const auto& tile = tiles[size_t(mic - 1)];
        EXPECT_EQ(shownMark(*tile), mic == c.tileReached ? 90 : 0);
        EXPECT_EQ(tile->showVideoType(), mic == c.tileReached ? Tile::kVideo : Tile::kLoading);
    }
    EXPECT_EQ(feed.framesDelivered(), c.tileReached ? 1u : 0u);
    EXPECT_EQ(feed.framesDropped(), c.tileReached ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MicFeedRoutes,
    ::testing::Values(FeedCase{"mic1", 1, true, 1}, FeedCase{"mic3", 3, true, 3},
                      FeedCase{"micWithoutTile", 2, true, 0}, FeedCase{"micZero", 0, true, 0},
                      FeedCase{"micBeyondTheTiles", 4, true, 0},
                      FeedCase{"negativeMic", -1, true, 0}, FeedCase{"drawingOff", 1, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MicFeed, ASideNoPictureCanHaveIsRefusedBeforeTheTileReadsAByte) {
    testkit::HeadlessApp app;
    auto tiles = feedTiles(app, 1);
    LRMicVideoFeed feed;
    feed.setTiles(tiles);
    const uint8_t byte = 0;
    feed.playMicVideo(&byte, 100000, 100000, 1);
    feed.playMicVideo(&byte, -3, 144, 1);
    app.runUntilIdle();
    EXPECT_EQ(tiles[0]->droppedImageBuffers(), 2u);
    EXPECT_FALSE(tiles[0]->hasVideoData());
}

TEST(MicFeed, OneTileSetAndTakenOutByMicNumber) {
    testkit::HeadlessApp app;
    auto tiles = feedTiles(app, 2);
    LRMicVideoFeed feed;
    feed.setTile(3, tiles[0]);
    EXPECT_EQ(feed.tileOfMic(3), tiles[0]);
    EXPECT_EQ(feed.tileOfMic(1), nullptr);
    feed.setTile(1, tiles[1]);
    feed.setTile(3, nullptr);
    feed.setTile(0, tiles[0]);  // no mic 0
    EXPECT_EQ(feed.tileOfMic(3), nullptr);
    EXPECT_EQ(feed.tileOfMic(1), tiles[1]);
    const auto frame = rctest::videoFrame(176, 144, {44, 0, 0});
    feed.playMicVideo(frame.data(), 176, 144, 3);
    feed.playMicVideo(frame.data(), 176, 144, 1);
    app.runUntilIdle();
    EXPECT_EQ(shownMark(*tiles[0]), 0);
    EXPECT_EQ(shownMark(*tiles[1]), 44);
}

// A feeder thread stands for a mic's engine video thread; the main thread
// takes the tiles out of the feed while frames come.
TEST(MicFeedThreads, ATileTakenOutGetsNoFrameAfterwardsAndIsReleasedOnTheMainThread) {
    testkit::HeadlessApp app;
    auto tiles = feedTiles(app, 1);
    std::weak_ptr<Tile> weakTile = tiles[0];
    LRMicVideoFeed feed;
    feed.setTiles(tiles);
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        for (int f = 1; !stop.load(); f = f % 250 + 1) {
            auto frame = rctest::videoFrame(176, 144, {f, 0, 0});
            feed.playMicVideo(frame.data(), 176, 144, 1);
        }
    });
    ASSERT_TRUE(app.loop().runUntil([&] { return feed.framesDelivered() >= 20; }));
    // The window and the test's list let go; the feed holds the last reference.
    tiles[0]->removeFromSuperview();
    tiles.clear();
    ASSERT_FALSE(weakTile.expired());
    feed.clear();
    // Released inside clear(), here: the frame path held no reference.
    EXPECT_TRUE(weakTile.expired());
    const uint64_t delivered = feed.framesDelivered();
    ASSERT_TRUE(app.loop().runUntil([&] { return feed.framesDropped() >= 20; }));
    stop.store(true);
    feeder.join();
    app.runUntilIdle();
    EXPECT_EQ(feed.framesDelivered(), delivered);
}

TEST(MicFeedThreads, ATileReplacedMidStreamShowsNoFrameStartedBeforeItWasReplaced) {
    testkit::HeadlessApp app;
    auto tiles = feedTiles(app, 2);
    LRMicVideoFeed feed;
    feed.setTiles({tiles[0]});
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        for (int f = 1; !stop.load(); f = f % 250 + 1) {
            auto frame = rctest::videoFrame(176, 144, {f, f, 0});
            feed.playMicVideo(frame.data(), 176, 144, 1);
        }
    });
    ASSERT_TRUE(app.loop().runUntil([&] { return feed.framesDelivered() >= 10; }));
    feed.setTiles({tiles[1]});
    const uint64_t beforeSwap = feed.framesDelivered();
    ASSERT_TRUE(app.loop().runUntil([&] { return feed.framesDelivered() >= beforeSwap + 10; }));
    // The old tile's last frame is frozen from here on.
    app.runUntilIdle();
    tiles[0]->setShowVideoType(Tile::kVideo);
    app.runUntilIdle();
    const int frozen = shownMark(*tiles[0]);
    ASSERT_TRUE(app.loop().runUntil([&] { return feed.framesDelivered() >= beforeSwap + 30; }));
    stop.store(true);
    feeder.join();
    app.runUntilIdle();
    EXPECT_EQ(shownMark(*tiles[0]), frozen);
    EXPECT_GT(shownMark(*tiles[1]), 0);
}

}  // namespace

/*
 * Feeds generated frames to video tiles from other threads and checks the pixels, bytes and states
 * the tiles end up with. In the fixture's tests a generator thread hands frames to the mics screen
 * through a callback, and the rendered pixels are compared with the colour computed for the last
 * frame number. The last test goes without that screen and lets three threads write straight into
 * one tile each while the main thread keeps using them. In both, the feeders are stopped and the
 * loop is drained before results are compared, since a later frame would change them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "app/widgets/DRNCircleView.h"
#include "app/widgets/LRShowVideoView.h"
#include "platform/testkit/HeadlessApp.h"
#include "tests/support/VideoFrames.h"
#include "tools/gallery/MicFeed.h"
#include "tools/gallery/MicsScreen.h"

namespace {

using gallery::MicFeed;
using gallery::MicsScreen;
using rctest::Rgb;
using rctest::rgbOf;
using Tile = LRShowVideoView;

Rgb probe(testkit::HeadlessApp& app, ui::Point p) {
    return rgbOf(app.pixel(int(p.x), int(p.y)));
}

Rgb asRgb(const MicFeed::Rgb& c) {
    return {c[0], c[1], c[2]};
}

// The mics screen fed by its generator thread, as the gallery shows it.
class MicsFeedTest : public ::testing::Test {
  protected:
    // The target is relative to the frames already sent, so a test can run the feed again. At
    // least this many frames go out, perhaps more, so callers read framesSent() afterwards to
    // learn which was last.
    void runFeed(uint64_t frames) {
        const uint64_t until = feed.framesSent() + frames;
        feed.start();
        ASSERT_TRUE(app.loop().runUntil([&] { return feed.framesSent() >= until; }));
        feed.stop();
        app.runUntilIdle();
    }

    // The order of these three matters: the app is built on the screen's window, and the feed's
    // callback uses the screen. Being last, the feed is destroyed first.
    MicsScreen screen = gallery::makeMicsScreen();
    testkit::HeadlessApp app{screen.window};
    MicFeed feed{352, 288, [this](const uint8_t* rgb, size_t n, int w, int h, int mic) {
                     screen.playMicVideo(rgb, n, w, h, mic);
                 }};
};

TEST_F(MicsFeedTest, EachTilesMiddleShowsItsMicsLatestColour) {
    app.render();
    runFeed(5);
    // Frames are numbered from 0, so after 5 frames the last one is number 4.
    const uint64_t last = feed.framesSent() - 1;
    for (int mic = 1; mic <= MicsScreen::kMics; ++mic) {
        SCOPED_TRACE(mic);
        EXPECT_EQ(screen.tiles[size_t(mic - 1)]->showVideoType(), Tile::kVideo);
        EXPECT_EQ(probe(app, screen.tileCentre(mic)), asRgb(MicFeed::discColour(mic - 1, last)));
    }
    // Upright: the white band is at the top of the middle tile.
    const ui::Point top = screen.tiles[1]->convertPointToView({250, 5}, nullptr);
    // The point lies 5 below the tile's top edge, so a picture drawn upside down would fail here.
    EXPECT_EQ(probe(app, top), (Rgb{248, 248, 248}));
}

TEST_F(MicsFeedTest, ATapRotatesTheRingAndTheTilesKeepTheirMics) {
    app.render();
    runFeed(3);
    app.tap(screen.tileCentre(3));
    app.advance(0.35);
    // Mics count from 1 and the ring from 0, so mic 3 is index 2.
    EXPECT_EQ(screen.ring->selectedIndex(), 2);
    EXPECT_EQ(screen.tileCentre(3).x, MicsScreen::kRingCentreX);
    runFeed(3);
    const uint64_t last = feed.framesSent() - 1;
    for (int mic = 1; mic <= MicsScreen::kMics; ++mic)
        EXPECT_EQ(probe(app, screen.tileCentre(mic)), asRgb(MicFeed::discColour(mic - 1, last)));
}

TEST_F(MicsFeedTest, TwoSecondsAfterTheFeedStopsEveryTileShowsItsIndicator) {
    app.render();
    runFeed(3);
    // Stops just short of the two seconds; the 0.1 added below reaches them, which pins the limit
    // from both sides.
    app.advance(1.9);
    for (const auto& tile : screen.tiles) EXPECT_EQ(tile->showVideoType(), Tile::kVideo);
    app.advance(0.1);
    for (const auto& tile : screen.tiles) {
        EXPECT_EQ(tile->showVideoType(), Tile::kLoading);
        ASSERT_TRUE(tile->indicatorView());
        EXPECT_TRUE(tile->indicatorView()->isAnimating());
        EXPECT_TRUE(tile->viewWithTag(Tile::kBackgroundTag));
    }
}

// Three feeders (one per mic, as the engine has one video thread per mic)
// against the main thread, which redraws, renders, takes snapshots, asks for
// states and moves the clock (the end-of-play checks fire there) while
// frames change size under it.
TEST(TileThreads, FeedersAgainstTheMainThreadLeaveEachTileOnItsLastFrame) {
    testkit::HeadlessApp app;
    std::vector<std::shared_ptr<Tile>> tiles;
    for (int i = 0; i < 3; ++i) {
        tiles.push_back(Tile::initWithFrame({10 + i * 330.0, 100, 320, 240}, nullptr));
        app.show(tiles.back());
    }
    // 121 leaves 1 when divided by 3, so the last frame is a small one, and as a frame number it
    // still fits the first byte.
    constexpr int kFrames = 121;  // the last one 176 x 144
    std::atomic<int> running{3};
    std::vector<std::thread> feeders;
    for (int i = 0; i < 3; ++i) {
        feeders.emplace_back([&, i] {
            for (int f = 1; f <= kFrames; ++f) {
                const bool big = f % 3 == 0;
                const int w = big ? 352 : 176, h = big ? 288 : 144;
                auto bytes = rctest::videoFrame(w, h, {f, i * 80, 255 - f});
                // Height comes before width here, the reverse of videoFrame's order.
                tiles[size_t(i)]->setImageBuffer(bytes.data(), bytes.size(), h, w);
                // Frames 40, 80 and 120 turn the tile back to video, against the main thread,
                // which keeps setting tile 0 to loading.
                if (f % 40 == 0) tiles[size_t(i)]->setShowVideoType(Tile::kVideo);
            }
            --running;
        });
    }
    int turns = 0;
    while (running.load() > 0) {
        app.runUntilIdle();
        app.render();
        for (const auto& tile : tiles) {
            (void)tile->createCurrentImage();
            (void)tile->width();
        }
        if (++turns % 5 == 0) tiles[0]->setShowVideoType(Tile::kLoading);
        app.advance(0.01);
    }
    for (auto& t : feeders) t.join();
    app.runUntilIdle();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& tile = tiles[size_t(i)];
        EXPECT_EQ(tile->width(), 176);
        // The tile may have been left on loading by the main thread or by an end-of-play check.
        // Switching it to video brings up its last frame for the byte checks.
        if (tile->showVideoType() != Tile::kVideo) tile->setShowVideoType(Tile::kVideo);
        app.runUntilIdle();
        EXPECT_EQ(tile->frameBytes()[0], kFrames);
        EXPECT_EQ(tile->frameBytes()[1], i * 80);
    }
    // The end-of-play checks armed by the feeders still end the video here.
    app.advance(2.0);
    for (const auto& tile : tiles) EXPECT_EQ(tile->showVideoType(), Tile::kLoading);
}

}  // namespace

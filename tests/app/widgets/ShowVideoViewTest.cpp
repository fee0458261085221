/*
 * Runs a video tile in a headless window and checks its state, its buffer, its subviews and the
 * pixels on screen. Frames go into the tile's buffer and ask for a redraw, which happens when the
 * app's loop runs, so tests run the loop before looking at the result. The state decides whether
 * the picture, a background with an icon or a loading indicator is shown, and two seconds without
 * a frame turn video back into loading. A fake environment, installed before the tile is made,
 * supplies the settings the tile asks for. The state rules and the row reversal are static
 * functions and are tested from tables without a tile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/LRShowVideoView.h"
#include "app/widgets/LRShowVideoViewEnvironment.h"
#include "model/items/LRMicInfoItem.h"
#include "platform/testkit/HeadlessApp.h"
#include "tests/support/VideoFrames.h"

namespace {

using rctest::Rgb;
using rctest::rgbOf;
using rctest::videoFrame;
using Tile = LRShowVideoView;

// Answers straight from its public fields, so a test changes a setting by assigning to one. The
// defaults describe a foreground app with video on, no WWAN and a user on the mic.
class FakeTileEnvironment : public LRShowVideoViewEnvironment {
  public:
    bool background = false;
    bool videoOn = true, wwan = false, stopOnWwan = false, notUser = false;
    std::shared_ptr<LRUserItem> speaker;
    bool isEnterBackground() override { return background; }
    bool getUserSwitchViedoIndex() override { return videoOn; }
    bool isWWANStatu() override { return wwan; }
    bool getStopReceiveVideoWhenWWAN() override { return stopOnWwan; }
    bool isNotUserItem(int64_t) override { return notUser; }
    // The mic passed in is ignored, and the answer is null unless a test assigns a speaker.
    std::shared_ptr<LRUserItem> speakerOfMic(const LRMicInfoItem&) override { return speaker; }
};

// A tile of the room's size in a headless window, with a fake environment.
class TileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Installed before the tile exists, so whatever the tile asks during its creation is
        // answered by the fake too.
        LRShowVideoViewEnvironment::setShared(env);
        mic->initWithMicIndex(1, true, LRMicInfoItem::kAudioOpen | LRMicInfoItem::kVideoOpen, 0, 0,
                              0);
        tile = Tile::initWithFrame({100, 100, 500, 410}, mic);
        app.show(tile);
        app.render();
    }
    // The shared slot outlives the fixture, so it is emptied here to keep one test's settings out
    // of the next.
    void TearDown() override { LRShowVideoViewEnvironment::setShared(nullptr); }

    // Takes width first, while setImageBuffer takes height first. The bytes are freed when this
    // returns, before the loop draws, so the tile has to have copied them by then.
    void feed(int w, int h, Rgb colour) {
        auto bytes = videoFrame(w, h, colour);
        tile->setImageBuffer(bytes.data(), bytes.size(), h, w);
    }
    // The tile covers x 100 to 600 and y 100 to 510 in the window, which puts its centre at (350,
    // 305).
    Rgb centre() { return rgbOf(app.pixel(350, 305)); }
    std::shared_ptr<ui::ImageView> background() {
        return std::dynamic_pointer_cast<ui::ImageView>(tile->viewWithTag(Tile::kBackgroundTag));
    }
    // Returns an empty string when there is no background or it has no subview, and "(none)" when
    // the first subview is not an image view with an image. The two failures can thus be told
    // apart.
    std::string iconName() {
        auto bg = background();
        if (!bg || bg->subviews().empty()) return "";
        auto icon = std::dynamic_pointer_cast<ui::ImageView>(bg->subviews()[0]);
        return icon && icon->image() ? icon->image()->name() : "(none)";
    }
    // Existing is not enough: the indicator must also be inside this tile and be spinning.
    bool indicatorShown() {
        auto ind = tile->indicatorView();
        return ind && ind->superview().get() == tile.get() && ind->isAnimating();
    }

    // Members are destroyed in reverse order, so the fixture lets go of the tile before the mic,
    // the environment and the app.
    testkit::HeadlessApp app;
    std::shared_ptr<FakeTileEnvironment> env = std::make_shared<FakeTileEnvironment>();
    std::shared_ptr<LRMicInfoItem> mic = std::make_shared<LRMicInfoItem>();
    std::shared_ptr<Tile> tile;
};

// ---- the state rules

struct StateRule {
    // The state the tile is in, the one asked for and the one that must result.
    int current, requested, expected;
};

class TileStateRules : public ::testing::TestWithParam<StateRule> {};

TEST_P(TileStateRules, KeepAudioOnlyAndNotOpenAgainstLoadingAndVideo) {
    const StateRule& c = GetParam();
    EXPECT_EQ(Tile::nextShowVideoType(c.current, c.requested), c.expected)
        << "asking for " << c.requested << " in state " << c.current;
}

// Each row reads current, requested, expected. For example {2, 1, 2} keeps state 2 when loading is
// asked for as 1, while {2, 3, 1} gives it up for loading when the request is 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, TileStateRules,
    ::testing::Values(
        // Loading: kept off every icon state.
        StateRule{0, 1, 1}, StateRule{2, 1, 2}, StateRule{4, 1, 4}, StateRule{5, 1, 5},
        StateRule{6, 1, 6},
        // Video not open: not over audio only or not open.
        StateRule{0, 2, 2}, StateRule{1, 2, 2}, StateRule{4, 2, 4}, StateRule{5, 2, 5},
        StateRule{6, 2, 6},
        // 3 is loading, never kept.
        StateRule{0, 3, 1}, StateRule{2, 3, 1}, StateRule{4, 3, 4}, StateRule{6, 3, 6},
        // Audio only overrides everything.
        StateRule{2, 4, 4}, StateRule{5, 4, 4}, StateRule{6, 4, 4},
        // Not open: only 4 holds against it.
        StateRule{4, 5, 4}, StateRule{6, 5, 5}, StateRule{2, 5, 5}, StateRule{0, 5, 5},
        // Audio only by settings: not over 4 or 5.
        StateRule{5, 6, 5}, StateRule{4, 6, 4}, StateRule{0, 6, 6}, StateRule{2, 6, 6},
        // Video, and any other value as video.
        StateRule{1, 0, 0}, StateRule{2, 0, 2}, StateRule{6, 0, 6}, StateRule{1, 7, 0},
        StateRule{1, -1, 0}, StateRule{4, 99, 4},
        // Asking for the state it is in changes nothing.
        StateRule{1, 1, 1}, StateRule{4, 4, 4}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so -1 is spelled out. The pair
        // of current and requested state also has to be unique in the table, or two names would
        // clash.
        return "From" + std::to_string(info.param.current) + "Ask" +
               (info.param.requested < 0 ? std::string("Minus1")
                                         : std::to_string(info.param.requested));
    });

// ---- creation and the first frame

TEST_F(TileTest, ANewTileShowsTheBackgroundAndTheIndicatorUntilItsFirstFrame) {
    EXPECT_EQ(tile->showVideoType(), Tile::kLoading);
    // The buffer is there before the first frame, sized for 176 x 144 at 3 bytes per pixel: 76032.
    EXPECT_EQ(tile->bufferCapacity(), 76032u);
    EXPECT_EQ(tile->width(), 176);
    EXPECT_EQ(tile->height(), 144);
    ASSERT_TRUE(background());
    EXPECT_EQ(background()->frame(), (ui::Rect{0, 0, 500, 410}));
    EXPECT_EQ(background()->image()->name(), "BG_video_view");
    ASSERT_TRUE(indicatorShown());
    // Centred in the tile: (500 - 75) / 2 = 212.5 and (410 - 75) / 2 = 167.5.
    EXPECT_EQ(tile->indicatorView()->frame(), (ui::Rect{212.5, 167.5, 75, 75}));
    EXPECT_EQ(tile->indicatorView()->style(), ui::ActivityIndicatorViewStyle::White);

    feed(176, 144, {30, 200, 90});
    app.runUntilIdle();
    EXPECT_EQ(tile->showVideoType(), Tile::kVideo);
    // The first frame has to remove both the background and the indicator, or they would cover the
    // picture.
    EXPECT_TRUE(tile->subviews().empty());
    EXPECT_EQ(tile->frameWidth(), 176);
    EXPECT_EQ(centre(), (Rgb{30, 200, 90}));
}

struct Reallocation {
    const char* name;
    std::vector<std::pair<int, int>> frames;  // width, height in order
    size_t bytes;
};

// TileTest is already a gtest fixture, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TileBuffer : public TileTest, public ::testing::WithParamInterface<Reallocation> {};

TEST_P(TileBuffer, IsMadeAgainForEachNewFrameSize) {
    const Reallocation& c = GetParam();
    // The loop does not run between the frames, so the buffer must follow each size by itself and
    // not wait for a draw.
    for (auto [w, h] : c.frames) feed(w, h, {200, 100, 50});
    app.runUntilIdle();
    // The capacity is compared exactly: going from 352 x 288 back to 176 x 144 must shrink it, not
    // leave the largest size seen.
    EXPECT_EQ(tile->bufferCapacity(), c.bytes);
    EXPECT_EQ(size_t(tile->size()), c.bytes);
    EXPECT_EQ(tile->width(), c.frames.back().first);
    EXPECT_EQ(tile->height(), c.frames.back().second);
    // Drawn at the new size.
    EXPECT_EQ(tile->frameWidth(), c.frames.back().first);
    EXPECT_EQ(tile->frameHeight(), c.frames.back().second);
    EXPECT_EQ(centre(), (Rgb{200, 100, 50}));
}

// Sizes are width x height x 3: 352 x 288 makes 304128 and 640 x 480 makes 921600.
INSTANTIATE_TEST_SUITE_P(
    Cases, TileBuffer,
    ::testing::Values(Reallocation{"Cif176x144", {{176, 144}}, 76032},
                      Reallocation{"Cif352x288AfterQcif", {{176, 144}, {352, 288}}, 304128},
                      Reallocation{"SameSizeTwice", {{352, 288}, {352, 288}}, 304128},
                      Reallocation{"BackToQcif", {{352, 288}, {176, 144}}, 76032},
                      Reallocation{"Vga", {{640, 480}}, 921600}),
    [](const auto& info) { return std::string(info.param.name); });

// lengthDelta is added to width x height x 3 to form the announced length, so 0 means a length
// that fits the size.
struct BadBuffer {
    const char* name;
    bool nullData;
    int width, height;
    long lengthDelta;
};

class TileBadBuffer : public TileTest, public ::testing::WithParamInterface<BadBuffer> {};

TEST_P(TileBadBuffer, IsNotReadAndOnlyRedraws) {
    const BadBuffer& c = GetParam();
    feed(176, 144, {10, 20, 30});
    app.runUntilIdle();
    // White bytes, enough for 352 x 288, so a buffer read by mistake would show up against the
    // dark frame drawn before.
    std::vector<uint8_t> bytes(352 * 288 * 3, 0xFF);
    // QcifBytesForCif announces 304128 + 76032 - 304128 = 76032 bytes. A negative height gives
    // -304128, which is cut to 0 below because the conversion to size_t would wrap it to a huge
    // length.
    const long want = long(c.width) * c.height * 3 + c.lengthDelta;
    tile->setImageBuffer(c.nullData ? nullptr : bytes.data(), want < 0 ? 0 : size_t(want), c.height,
                         c.width);
    app.runUntilIdle();
    EXPECT_EQ(tile->width(), 176);
    EXPECT_EQ(tile->bufferCapacity(), 76032u);
    EXPECT_EQ(centre(), (Rgb{10, 20, 30}));
    // Null data is not counted as a dropped buffer; each of the other cases counts once.
    EXPECT_EQ(tile->droppedImageBuffers(), c.nullData ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TileBadBuffer,
    ::testing::Values(BadBuffer{"NoBytes", true, 352, 288, 0},
                      // A player frame announced larger than the data it carries.
                      BadBuffer{"ShorterThanItsSize", false, 352, 288, -1},
                      BadBuffer{"QcifBytesForCif", false, 352, 288, 76032 - 304128},
                      BadBuffer{"ZeroWidth", false, 0, 288, 0},
                      BadBuffer{"NegativeHeight", false, 352, -288, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TileTest, AClearedBufferIsMadeAgainByTheNextFrame) {
    feed(176, 144, {10, 20, 30});
    app.runUntilIdle();
    tile->clearImageBuffer();
    EXPECT_EQ(tile->bufferCapacity(), 0u);
    // A different size from before, so the capacity checked below can only come from this frame.
    feed(352, 288, {90, 80, 70});
    app.runUntilIdle();
    EXPECT_EQ(tile->bufferCapacity(), 304128u);
    EXPECT_EQ(centre(), (Rgb{90, 80, 70}));
}

TEST_F(TileTest, AFrameWrittenIntoTheBufferIsShownWithoutACopy) {
    // The converter writes straight into the tile's buffer, whose bytes the
    // surface then takes over; the storage it gives back takes the next.
    const uint8_t* into[3] = {};
    for (int i = 0; i < 3; ++i) {
        // Red is 0, 40 and then 80, so each pass shows whether its own frame reached the screen;
        // the snapshot below must have the 80 of the last one.
        const auto bytes = videoFrame(352, 288, {40 * i, 100, 50});
        tile->writeImageBuffer(288, 352, [&](uint8_t* out) {
            // The address is kept only to be compared later; the writing happens inside the
            // callback.
            into[i] = out;
            std::copy(bytes.begin(), bytes.end(), out);
        });
        app.runUntilIdle();
        // The shown frame lies at the very address the callback wrote to, which rules out a copy
        // on the way.
        EXPECT_EQ(tile->frameBytes().data(), into[i]);
        EXPECT_EQ(centre(), (Rgb{40 * i, 100, 50}));
    }
    EXPECT_EQ(into[2], into[0]);  // two buffers in turn
    EXPECT_EQ(tile->bufferCapacity(), 304128u);
    EXPECT_EQ(tile->showVideoType(), Tile::kVideo);
    // The share action's picture is the latest frame.
    gfx::ImagePtr picture = tile->createCurrentImage();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 352);
    EXPECT_EQ(rgbOf(picture->pixel(176, 144)), (Rgb{80, 100, 50}));
    // A size no picture may have is not written.
    bool called = false;
    // The height comes first and is 0 here. The writer must not be called, as there is no room to
    // write to, and the attempt counts as dropped.
    tile->writeImageBuffer(0, 352, [&](uint8_t*) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(tile->droppedImageBuffers(), 1u);
}

TEST_F(TileTest, AStreamOfFramesQueuesOneRedraw) {
    // Ten frames arrive before the loop gets a turn. One redraw must serve them all and show the
    // last, whose first byte is the red value 9.
    for (int i = 0; i < 10; ++i) feed(176, 144, {i, 0, 0});
    EXPECT_EQ(app.runUntilIdle(), 1u);
    EXPECT_EQ(tile->frameBytes()[0], 9);
}

// ---- the end of play

TEST_F(TileTest, GoesBackToLoadingTwoSecondsAfterTheLastFrame) {
    feed(176, 144, {1, 2, 3});
    app.advance(1.5);
    // This frame starts the two seconds again. Play would otherwise end at 2.0, but at 1.5 + 1.99
    // = 3.49 the tile still shows video, and it ends at 3.5.
    feed(176, 144, {1, 2, 3});
    app.advance(1.99);
    EXPECT_EQ(tile->showVideoType(), Tile::kVideo);
    EXPECT_TRUE(tile->subviews().empty());
    app.advance(0.01);
    EXPECT_EQ(tile->showVideoType(), Tile::kLoading);
    EXPECT_TRUE(background());
    EXPECT_TRUE(indicatorShown());
}

TEST_F(TileTest, FramesEvery66msKeepOneTimerAndTheVideo) {
    // 45 steps of 0.066 make 2.97 seconds, longer than the two-second limit, so video lasts only
    // if each frame pushes the end back. At most one pending timer shows that the timers do not
    // pile up.
    for (int i = 0; i < 45; ++i) {
        feed(176, 144, {1, 2, 3});
        app.advance(0.066);
        EXPECT_LE(app.loop().pendingTimers(), 1u);
    }
    EXPECT_EQ(tile->showVideoType(), Tile::kVideo);
    app.advance(2.0);
    EXPECT_EQ(tile->showVideoType(), Tile::kLoading);
    // The end-of-play timer is gone; only the loading spinner's step turns.
    ASSERT_TRUE(indicatorShown());
    EXPECT_EQ(app.loop().pendingTimers(), 1u);
    // Stopping the spinner removes its own timer, so a count of 0 proves that nothing else was
    // left waiting.
    tile->indicatorView()->stopAnimating();
    EXPECT_EQ(app.loop().pendingTimers(), 0u);
}

TEST_F(TileTest, AnIconStateOutlastsTheEndOfPlay) {
    tile->setShowVideoType(Tile::kAudioOnly);
    // A frame in audio only must not lead to loading later: 2.5 seconds is past the limit and the
    // icon is still there.
    feed(176, 144, {1, 2, 3});
    app.advance(2.5);
    EXPECT_EQ(tile->showVideoType(), Tile::kAudioOnly);
    EXPECT_EQ(iconName(), Tile::kAudioOnlyIcon);
}

// ---- what each state shows

struct StateLook {
    // A background with an empty icon string means that the background has no subview, which is
    // how the loading look differs from the icon states.
    int state;
    bool background;
    const char* icon;  // "" when none
    bool indicator;
};

class TileLook : public TileTest, public ::testing::WithParamInterface<StateLook> {};

TEST_P(TileLook, ShowsTheStatesPictures) {
    const StateLook& c = GetParam();
    tile->setShowVideoType(c.state);
    app.runUntilIdle();
    EXPECT_EQ(bool(background()), c.background);
    EXPECT_EQ(iconName(), c.icon);
    EXPECT_EQ(indicatorShown(), c.indicator);
    if (*c.icon) {
        auto icon = background()->subviews()[0];
        // The icon is centred in the background: (500 - 50) / 2 = 225 and (410 - 50) / 2 = 180.
        EXPECT_EQ(icon->frame(), (ui::Rect{225, 180, 50, 50}));
    }
}

// Asking for kNeverKept has to end in the loading look, with the background and a spinning
// indicator but no icon.
INSTANTIATE_TEST_SUITE_P(
    Cases, TileLook,
    ::testing::Values(StateLook{Tile::kVideoNotOpen, true, Tile::kNotOpenIcon, false},
                      StateLook{Tile::kNotOpen, true, Tile::kNotOpenIcon, false},
                      StateLook{Tile::kAudioOnly, true, Tile::kAudioOnlyIcon, false},
                      StateLook{Tile::kAudioOnlyBySettings, true, Tile::kAudioOnlyIcon, false},
                      StateLook{Tile::kNeverKept, true, "", true},
                      StateLook{Tile::kVideo, false, "", false}),
    [](const auto& info) { return "State" + std::to_string(info.param.state); });

TEST_F(TileTest, InAudioOnlyAFrameFillsTheBufferButTheIconStays) {
    tile->setShowVideoType(Tile::kAudioOnly);
    feed(352, 288, {1, 2, 3});
    app.runUntilIdle();
    EXPECT_EQ(tile->bufferCapacity(), 304128u);
    EXPECT_EQ(tile->showVideoType(), Tile::kAudioOnly);
    EXPECT_EQ(iconName(), Tile::kAudioOnlyIcon);
    // The bytes reached the tile's buffer, as the new capacity shows, but were not handed on for
    // display.
    EXPECT_FALSE(tile->hasFrame());
}

TEST_F(TileTest, WithoutTheBackgroundLoadingAndAudioOnlyShowTheLastFrame) {
    tile->setShowBgImageView(false);
    feed(176, 144, {200, 30, 30});
    app.runUntilIdle();
    tile->setShowVideoType(Tile::kLoading);
    app.runUntilIdle();
    EXPECT_FALSE(background());
    EXPECT_TRUE(indicatorShown());
    // Taken ten points in from the tile's corner, because the spinner covers the centre. Once it
    // is gone, the centre can be read again below.
    EXPECT_EQ(rgbOf(app.pixel(110, 110)), (Rgb{200, 30, 30}));
    tile->setShowVideoType(Tile::kAudioOnlyBySettings);
    app.runUntilIdle();
    EXPECT_FALSE(background());
    EXPECT_TRUE(tile->subviews().empty());  // no icon without the background
    EXPECT_EQ(centre(), (Rgb{200, 30, 30}));
}

// ---- the snapshot

struct RowsCase {
    const char* name;
    int width, height;
};

class TileSnapshotRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(TileSnapshotRows, AreReversedSoTheTopRowComesFirst) {
    const RowsCase& c = GetParam();
    std::vector<uint8_t> rows(size_t(c.width) * c.height * 3);
    // Each byte holds the number of its row. With a width of 3 a row is 9 bytes, so byte 10 gets
    // 10 / 9 = 1. The largest row number, 143, still fits in a byte.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i / (size_t(c.width) * 3));
    std::vector<uint8_t> out = Tile::reversedRows(rows.data(), c.width, c.height);
    // Row y of the result must hold the number height - 1 - y. With five rows, row 0 holds 4 and
    // the middle row 2 stays where it was.
    ASSERT_EQ(out.size(), rows.size());
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width * 3; ++x)
            ASSERT_EQ(out[size_t(y) * c.width * 3 + x], uint8_t(c.height - 1 - y));
}

INSTANTIATE_TEST_SUITE_P(Cases, TileSnapshotRows,
                         ::testing::Values(RowsCase{"OneRow", 4, 1}, RowsCase{"TwoRows", 1, 2},
                                           RowsCase{"OddRows", 3, 5}, RowsCase{"Qcif", 176, 144}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TileTest, TheCurrentImageIsATopDownPictureOfTheLatestFrameInVideoOnly) {
    EXPECT_EQ(tile->createCurrentImage(), nullptr);  // loading
    // A frame of two colours makes the direction visible: the first colour must end at the bottom
    // of the picture and the second at the top, as the rows of a frame are stored bottom first.
    auto bytes = videoFrame(176, 144, {255, 0, 0}, {0, 0, 255});
    tile->setImageBuffer(bytes.data(), bytes.size(), 144, 176);
    app.runUntilIdle();
    gfx::ImagePtr picture = tile->createCurrentImage();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 176);
    EXPECT_EQ(picture->pixelHeight(), 144);
    EXPECT_EQ(rgbOf(picture->pixel(5, 0)), (Rgb{0, 0, 255}));  // top row
    EXPECT_EQ(rgbOf(picture->pixel(5, 143)), (Rgb{255, 0, 0}));
    // A frame has been shown by now, so the null result below comes from the state and not from a
    // lack of data.
    tile->setShowVideoType(Tile::kNotOpen);
    EXPECT_EQ(tile->createCurrentImage(), nullptr);
}

// ---- shouldPlay and the background

TEST_F(TileTest, WithoutShouldPlayVideoRedrawsLeaveTheContentAsItWas) {
    feed(176, 144, {10, 10, 10});
    app.runUntilIdle();
    // The sequence number stands for what was last put on screen; if it stays equal, nothing new
    // was displayed.
    const uint64_t shown = tile->frameSequence();
    tile->setShouldPlay(false);
    feed(176, 144, {250, 250, 250});
    app.runUntilIdle();
    EXPECT_EQ(tile->frameSequence(), shown);
    EXPECT_EQ(centre(), (Rgb{10, 10, 10}));
    tile->setShouldPlay(true);
    // The frame sent while play was off was not displayed, so it is sent again before the new
    // colour is expected.
    feed(176, 144, {250, 250, 250});
    app.runUntilIdle();
    EXPECT_EQ(centre(), (Rgb{250, 250, 250}));
}

struct BackgroundCase {
    const char* name;
    int state;  // asked for while in the background
};

class TileInBackground : public TileTest, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(TileInBackground, DrawsNothingYetRemembersTheStateAsDrawn) {
    const BackgroundCase& c = GetParam();
    feed(176, 144, {40, 50, 60});
    app.runUntilIdle();
    const uint64_t shown = tile->frameSequence();
    // Switched only after a first frame is on screen, so there is content that has to stay
    // unchanged.
    env->background = true;
    if (c.state == Tile::kVideo)
        feed(176, 144, {200, 50, 60});
    else
        tile->setShowVideoType(c.state);
    app.runUntilIdle();
    // The state is recorded as if it had been drawn, although the two checks below show that
    // neither the subviews nor the frame changed. This record is what later holds back a repeated
    // state.
    EXPECT_EQ(tile->periousShowVideoType(), c.state);
    EXPECT_TRUE(tile->subviews().empty());
    EXPECT_EQ(tile->frameSequence(), shown);
    // Back in the foreground a repeated non-video state is not drawn again:
    // the tile shows what it showed before until the state changes.
    env->background = false;
    if (c.state == Tile::kVideo) {
        // Video is drawn for each new frame even when the state repeats, so one frame is enough to
        // bring the picture back.
        feed(176, 144, {200, 50, 60});
        app.runUntilIdle();
        EXPECT_EQ(centre(), (Rgb{200, 50, 60}));
    } else {
        tile->setShowVideoType(c.state);
        app.runUntilIdle();
        EXPECT_TRUE(tile->subviews().empty());
        // This differs from the remembered state, so the tile draws again and the icon appears.
        tile->setShowVideoType(Tile::kAudioOnly);
        app.runUntilIdle();
        EXPECT_EQ(iconName(), Tile::kAudioOnlyIcon);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TileInBackground,
                         ::testing::Values(BackgroundCase{"Video", Tile::kVideo},
                                           BackgroundCase{"NotOpen", Tile::kNotOpen},
                                           BackgroundCase{"VideoNotOpen", Tile::kVideoNotOpen}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the state from the settings

struct SettingsCase {
    const char* name;
    // The first three and notUser go to the fake environment, while localVideo and audioOpen are
    // set on the mic itself.
    bool videoOn, wwan, stopOnWwan, localVideo, notUser, audioOpen;
    int expected;
};

class TileFromSettings : public TileTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(TileFromSettings, FollowsTheUsersSwitchesAndTheMic) {
    const SettingsCase& c = GetParam();
    env->videoOn = c.videoOn;
    env->wwan = c.wwan;
    env->stopOnWwan = c.stopOnWwan;
    env->notUser = c.notUser;
    mic->localVideoOpenState.set(c.localVideo);
    // This replaces the whole mic state, so the video bit is gone in both cases. AllOn still
    // expects loading, which leaves the local video switch and the audio bit as the mic's say in
    // the result.
    mic->micState.set(c.audioOpen ? LRMicInfoItem::kAudioOpen : 0);
    tile->setShowVideoType(Tile::kAudioOnly);  // set directly, not by the rules
    // Under nextShowVideoType audio only would hold against 1, 2 and 6, so reaching those values
    // shows that the settings override the state the tile was in.
    tile->updateShowVideoType();
    EXPECT_EQ(tile->showVideoType(), c.expected);
}

// The result is 6 when video is switched off by the user, by the mic's local switch, or by WWAN
// together with the stop setting; WWAN alone still gives 1. An empty or muted mic gives 2, but
// only after those checks: VideoOffBeatsNobody meets both conditions and expects 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, TileFromSettings,
    ::testing::Values(SettingsCase{"AllOn", true, false, false, true, false, true, 1},
                      SettingsCase{"UserVideoOff", false, false, false, true, false, true, 6},
                      SettingsCase{"CellularStopsVideo", true, true, true, true, false, true, 6},
                      SettingsCase{"CellularAllowed", true, true, false, true, false, true, 1},
                      SettingsCase{"MicVideoOffHere", true, false, false, false, false, true, 6},
                      SettingsCase{"NobodyOnTheMic", true, false, false, true, true, true, 2},
                      SettingsCase{"MicAudioClosed", true, false, false, true, false, false, 2},
                      SettingsCase{"VideoOffBeatsNobody", false, false, false, true, true, false,
                                   6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

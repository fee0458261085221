#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Animation.h"
#include "platform/ui/VideoSurfaceView.h"
#include "tests/support/VideoFrames.h"

namespace {

using ui::Rect;
using ui::VideoSurfaceView;

using rctest::Rgb;

std::vector<uint8_t> frame(int w, int h, Rgb fill, Rgb top) {
    return rctest::videoFrame(w, h, fill, top);
}

Rgb rgb(const gfx::Color& c) {
    return rctest::rgbOf(c);
}

std::shared_ptr<VideoSurfaceView> surfaceIn(testkit::HeadlessApp& app, const Rect& frame) {
    auto v = std::make_shared<VideoSurfaceView>(frame);
    app.show(v);
    return v;
}

TEST(VideoSurface, ShowsTheFrameUprightAndStretchedToItsBounds) {
    testkit::HeadlessApp app;
    auto v = surfaceIn(app, {100, 100, 400, 300});
    auto bytes = frame(16, 12, {200, 40, 10}, {0, 0, 250});
    v->showFrame(bytes.data(), bytes.size(), 16, 12);
    EXPECT_EQ(rgb(app.pixel(300, 250)), (Rgb{200, 40, 10}));
    // The frame's top row (last in memory) is drawn at the top of the view,
    // 25 points high once stretched.
    EXPECT_EQ(rgb(app.pixel(300, 105)), (Rgb{0, 0, 250}));
    EXPECT_EQ(rgb(app.pixel(300, 395)), (Rgb{200, 40, 10}));
    // Nothing outside the view.
    EXPECT_EQ(rgb(app.pixel(90, 250)), (Rgb{0, 0, 0}));
}

struct BadFrame {
    const char* name;
    bool nullData;
    int width, height;
    long lengthDelta;  // bytes more or less than width x height x 3
};

class VideoSurfaceBadFrame : public ::testing::TestWithParam<BadFrame> {};

TEST_P(VideoSurfaceBadFrame, IsDroppedOnEitherEntry) {
    const BadFrame& c = GetParam();
    testkit::HeadlessApp app;
    auto v = surfaceIn(app, {0, 0, 100, 100});
    std::vector<uint8_t> bytes(64 * 64 * 3 + 16, 7);
    const long want = long(c.width) * c.height * 3 + c.lengthDelta;
    const size_t length = want < 0 ? 0 : size_t(want);
    v->showFrame(c.nullData ? nullptr : bytes.data(), length, c.width, c.height);
    v->submitFrame(c.nullData ? nullptr : bytes.data(), length, c.width, c.height);
    app.runUntilIdle();
    EXPECT_FALSE(v->hasFrame());
    EXPECT_EQ(v->droppedFrames(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoSurfaceBadFrame,
    ::testing::Values(BadFrame{"NoData", true, 8, 8, 0}, BadFrame{"OneByteShort", false, 8, 8, -1},
                      BadFrame{"ZeroWidth", false, 0, 8, 0},
                      BadFrame{"NegativeHeight", false, 8, -2, 0},
                      BadFrame{"WiderThanAnyPicture", false, gfx::Image::kMaxSide + 1, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoSurface, ALongerBufferIsReadOnlyForTheFrameItHolds) {
    testkit::HeadlessApp app;
    auto v = surfaceIn(app, {0, 0, 100, 100});
    auto bytes = frame(4, 4, {9, 9, 9}, {9, 9, 9});
    bytes.resize(bytes.size() + 100, 0xEE);
    v->showFrame(bytes.data(), bytes.size(), 4, 4);
    EXPECT_EQ(v->frameBytes().size(), 48u);
}

TEST(VideoSurface, FramesFromAnotherThreadWaitInOneSlotAndTheLatestWins) {
    testkit::HeadlessApp app;
    auto v = surfaceIn(app, {0, 0, 100, 100});
    std::thread feeder([&] {
        for (int i = 1; i <= 5; ++i) {
            auto bytes = frame(8, 8, {i * 40, 0, 0}, {i * 40, 0, 0});
            v->submitFrame(bytes.data(), bytes.size(), 8, 8);
        }
    });
    feeder.join();
    EXPECT_FALSE(v->hasFrame());  // nothing before the loop turns
    // Five frames, one task: the slot does not queue.
    EXPECT_EQ(app.runUntilIdle(), 1u);
    EXPECT_EQ(v->frameSequence(), 1u);
    EXPECT_EQ(rgb(app.pixel(50, 50)), (Rgb{200, 0, 0}));
}

TEST(VideoSurface, ConvertsEachFrameOnceHoweverOftenItIsRendered) {
    testkit::HeadlessApp app;
    auto v = surfaceIn(app, {0, 0, 100, 100});
    auto bytes = frame(8, 8, {1, 2, 3}, {1, 2, 3});
    v->showFrame(bytes.data(), bytes.size(), 8, 8);
    app.render();
    app.render();
    EXPECT_EQ(v->conversions(), 1u);
    v->showFrame(bytes.data(), bytes.size(), 8, 8);
    app.render();
    EXPECT_EQ(v->conversions(), 2u);
}

TEST(VideoSurface, AFrameForASurfaceThatIsGoneIsDropped) {
    testkit::HeadlessApp app;
    auto v = surfaceIn(app, {0, 0, 100, 100});
    auto bytes = frame(8, 8, {1, 2, 3}, {1, 2, 3});
    v->submitFrame(bytes.data(), bytes.size(), 8, 8);
    v->removeFromSuperview();
    v.reset();
    EXPECT_EQ(app.runUntilIdle(), 1u);  // the task runs and finds nobody
}

TEST(VideoSurface, ClearingForgetsTheFrame) {
    testkit::HeadlessApp app;
    auto v = surfaceIn(app, {0, 0, 100, 100});
    auto bytes = frame(8, 8, {200, 200, 200}, {200, 200, 200});
    v->showFrame(bytes.data(), bytes.size(), 8, 8);
    v->clearFrame();
    EXPECT_FALSE(v->hasFrame());
    EXPECT_EQ(rgb(app.pixel(50, 50)), (Rgb{0, 0, 0}));
}

// The host's side of the window, recording what it was offered.
class RecordingSink : public ui::VideoSink {
  public:
    bool accept = true;
    std::vector<std::weak_ptr<VideoSurfaceView>> offered;
    bool videoFrameChanged(const std::shared_ptr<VideoSurfaceView>& s) override {
        offered.push_back(s);
        return accept;
    }
};

enum class Cover {
    None,
    Later,           // a sibling added after it, over it
    LaterElsewhere,  // a sibling added after it, beside it
    Earlier,         // a sibling under it
    HiddenLater,     // a hidden sibling over it
    ParentTranslucent,
    ParentHidden,
    Rotated,
    ClippedByParent,
    Subview,
    Animating,
    OffScreen,
    ScaledParent,
    UncleOver,                // a later sibling of its parent overlaps it
    RoundedClipFilled,        // the parent clips to rounded corners the surface fills
    RoundedClipEdge,          // ... the surface lies on its edge, clear of the corners
    RoundedClipInsideCorner,  // ... the surface's corner lies just outside a rounded corner
};

struct CoverCase {
    const char* name;
    Cover cover;
    bool uncovered;
    Rect rect;  // expected window rectangle when uncovered
};

class VideoSurfaceCover : public ::testing::TestWithParam<CoverCase> {};

TEST_P(VideoSurfaceCover, DecidesWhetherTheHostMayDrawTheFrameItself) {
    const CoverCase& c = GetParam();
    testkit::HeadlessApp app;
    ui::AnimationLog::shared().clear();
    RecordingSink sink;
    VideoSurfaceView::setVideoSink(app.window().get(), &sink);
    auto parent = std::make_shared<ui::View>(Rect{100, 50, 600, 400});
    app.show(parent);
    auto v = std::make_shared<VideoSurfaceView>(Rect{50, 50, 200, 100});
    auto other = std::make_shared<ui::View>(Rect{0, 0, 100, 100});
    if (c.cover == Cover::Earlier) parent->addSubview(other);
    parent->addSubview(v);
    switch (c.cover) {
        case Cover::Later:
            parent->addSubview(other);
            other->setFrame({200, 120, 100, 100});
            break;
        case Cover::LaterElsewhere:
            parent->addSubview(other);
            other->setFrame({400, 300, 100, 100});
            break;
        case Cover::HiddenLater:
            parent->addSubview(other);
            other->setFrame({60, 60, 100, 100});
            other->setHidden(true);
            break;
        case Cover::ParentTranslucent:
            parent->setAlpha(0.5);
            break;
        case Cover::ParentHidden:
            parent->setHidden(true);
            break;
        case Cover::Rotated:
            v->setTransform(ui::AffineTransform::makeRotation(0.1));
            break;
        case Cover::ClippedByParent:
            parent->setClipsToBounds(true);
            v->setFrame({500, 50, 200, 100});
            break;
        case Cover::Subview:
            v->addSubview(std::make_shared<ui::View>(Rect{0, 0, 10, 10}));
            break;
        case Cover::Animating:
            // Something far away fading: moving things may sweep anywhere.
            app.show(other);
            other->setFrame({900, 700, 10, 10});
            ui::Animator::animateWithDuration(1.0, [&] { other->setAlpha(0.5); });
            break;
        case Cover::OffScreen:
            v->setFrame({850, 50, 200, 100});
            break;
        case Cover::ScaledParent:
            parent->setTransform(ui::AffineTransform::makeScale(0.5, 0.5));
            break;
        case Cover::RoundedClipFilled:
            parent->setClipsToBounds(true);
            parent->setCornerRadius(5);
            v->setFrame({0, 0, 600, 400});
            break;
        case Cover::RoundedClipEdge:
            parent->setClipsToBounds(true);
            parent->setCornerRadius(20);
            v->setFrame({0, 100, 200, 100});
            break;
        case Cover::RoundedClipInsideCorner:
            // The corner circle's centre is at (40, 40); (10, 10) is 42.4
            // from it, outside the radius of 40, though 10 from both edges.
            parent->setClipsToBounds(true);
            parent->setCornerRadius(40);
            v->setFrame({10, 10, 200, 100});
            break;
        case Cover::UncleOver: {
            auto uncle = std::make_shared<ui::View>(Rect{300, 150, 20, 20});
            app.show(uncle);
            break;
        }
        default:
            break;
    }
    app.render();
    auto bytes = frame(8, 8, {1, 2, 3}, {1, 2, 3});
    v->showFrame(bytes.data(), bytes.size(), 8, 8);
    std::optional<Rect> rect = v->uncoveredWindowRect();
    EXPECT_EQ(rect.has_value(), c.uncovered);
    if (rect && c.uncovered) {
        EXPECT_EQ(*rect, c.rect);
    }
    // Offered to the host only when uncovered; otherwise the window redraws.
    EXPECT_EQ(sink.offered.size(), c.uncovered ? 1u : 0u);
    if (c.cover != Cover::Animating) {
        EXPECT_EQ(app.window()->needsRender(), !c.uncovered);
    }
    VideoSurfaceView::setVideoSink(app.window().get(), nullptr);
}

const Rect kPlain{150, 100, 200, 100};

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoSurfaceCover,
    ::testing::Values(
        CoverCase{"Alone", Cover::None, true, kPlain},
        CoverCase{"SiblingOver", Cover::Later, false, {}},
        CoverCase{"SiblingBeside", Cover::LaterElsewhere, true, kPlain},
        CoverCase{"SiblingUnder", Cover::Earlier, true, kPlain},
        CoverCase{"HiddenSiblingOver", Cover::HiddenLater, true, kPlain},
        CoverCase{"TranslucentParent", Cover::ParentTranslucent, false, {}},
        CoverCase{"HiddenParent", Cover::ParentHidden, false, {}},
        CoverCase{"Rotated", Cover::Rotated, false, {}},
        CoverCase{"ClippedByParent", Cover::ClippedByParent, false, {}},
        CoverCase{"WithSubview", Cover::Subview, false, {}},
        CoverCase{"PartlyOffScreen", Cover::OffScreen, false, {}},
        // A parent of 600x400 at (100, 50) scaled by half about
        // its centre: its origin is at (250, 150).
        CoverCase{"ScaledParent", Cover::ScaledParent, true, {275, 175, 100, 50}},
        CoverCase{"LaterViewElsewhereInTheTree", Cover::UncleOver, false, {}},
        // A rounded clip around it cuts the corners of what reaches them:
        // the host blends those edges as it does the surface's own.
        CoverCase{"FillsARoundedClip", Cover::RoundedClipFilled, true, {100, 50, 600, 400}},
        CoverCase{"OnTheEdgeOfARoundedClip", Cover::RoundedClipEdge, true, {100, 150, 200, 100}},
        CoverCase{"InARoundedCorner", Cover::RoundedClipInsideCorner, true, {110, 60, 200, 100}},
        // Last: an animation's end stays known past its test
        // (each test's clock starts at the same time).
        CoverCase{"WhileAnimating", Cover::Animating, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer is kept between asks (it is asked for every frame and every
// present); any change in the window made after it is seen at the next ask,
// both ways.
struct LaterChange {
    const char* name;
    std::function<void(ui::View& parent, VideoSurfaceView& v, ui::View& other,
                       testkit::HeadlessApp& app)>
        change;
    bool uncovered;
};

class VideoSurfaceCoverChange : public ::testing::TestWithParam<LaterChange> {};

TEST_P(VideoSurfaceCoverChange, AChangeAfterAnAnswerIsSeenAtTheNextAsk) {
    const LaterChange& c = GetParam();
    testkit::HeadlessApp app;
    ui::AnimationLog::shared().clear();
    auto parent = std::make_shared<ui::View>(Rect{100, 50, 600, 400});
    app.show(parent);
    auto v = std::make_shared<VideoSurfaceView>(Rect{50, 50, 200, 100});
    parent->addSubview(v);
    // A later sibling beside it, hidden over it or not there: as each case needs.
    auto other = std::make_shared<ui::View>(Rect{400, 300, 100, 100});
    parent->addSubview(other);
    app.render();
    auto bytes = frame(8, 8, {1, 2, 3}, {1, 2, 3});
    v->showFrame(bytes.data(), bytes.size(), 8, 8);
    ASSERT_TRUE(v->uncoveredWindowRect().has_value());
    ASSERT_TRUE(v->uncoveredWindowRect().has_value());  // the kept answer
    c.change(*parent, *v, *other, app);
    EXPECT_EQ(v->uncoveredWindowRect().has_value(), c.uncovered);
    // And back: the sibling moved away again uncovers it where that was the cover.
    if (!c.uncovered && std::string(c.name) == "SiblingMovedOver") {
        other->setFrame({400, 300, 100, 100});
        EXPECT_TRUE(v->uncoveredWindowRect().has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, VideoSurfaceCoverChange,
    ::testing::Values(
        LaterChange{"SiblingMovedOver",
                    [](ui::View&, VideoSurfaceView&, ui::View& o, testkit::HeadlessApp&) {
                        o.setFrame({200, 120, 100, 100});
                    },
                    false},
        LaterChange{"SiblingMovedElsewhere",
                    [](ui::View&, VideoSurfaceView&, ui::View& o, testkit::HeadlessApp&) {
                        o.setFrame({450, 320, 100, 50});
                    },
                    true},
        LaterChange{"ViewAddedOverIt",
                    [](ui::View& p, VideoSurfaceView&, ui::View&, testkit::HeadlessApp&) {
                        p.addSubview(std::make_shared<ui::View>(Rect{60, 60, 10, 10}));
                    },
                    false},
        LaterChange{"ViewAddedOverItElsewhereInTheTree",
                    [](ui::View&, VideoSurfaceView&, ui::View&, testkit::HeadlessApp& app) {
                        app.show(std::make_shared<ui::View>(Rect{300, 150, 20, 20}));
                    },
                    false},
        LaterChange{"ChildOfTheSiblingGrownOverIt",
                    [](ui::View&, VideoSurfaceView&, ui::View& o, testkit::HeadlessApp&) {
                        auto child = std::make_shared<ui::View>(Rect{0, 0, 10, 10});
                        o.addSubview(child);
                        child->setFrame({-300, -200, 10, 10});
                    },
                    false},
        LaterChange{"ParentMadeTranslucent",
                    [](ui::View& p, VideoSurfaceView&, ui::View&, testkit::HeadlessApp&) {
                        p.setAlpha(0.5);
                    },
                    false},
        LaterChange{"SubviewAdded",
                    [](ui::View&, VideoSurfaceView& v, ui::View&, testkit::HeadlessApp&) {
                        v.addSubview(std::make_shared<ui::View>(Rect{0, 0, 10, 10}));
                    },
                    false},
        LaterChange{"MovedPartlyOffScreen",
                    [](ui::View&, VideoSurfaceView& v, ui::View&, testkit::HeadlessApp&) {
                        v.setFrame({850, 50, 200, 100});
                    },
                    false},
        LaterChange{"RemovedFromTheWindow",
                    [](ui::View&, VideoSurfaceView& v, ui::View&, testkit::HeadlessApp&) {
                        v.removeFromSuperview();
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// Its own rounded corners do not keep the host away: the frame is offered
// and the window has nothing to redraw for it; the pixels along its edge
// that it covers in part (its corners, scaled with the surface, and edges
// that lie between pixels) come with their coverage as the window draws it.
TEST(VideoSurface, ARoundedSurfaceIsOfferedWithItsEdgesCoverage) {
    testkit::HeadlessApp app;
    RecordingSink sink;
    VideoSurfaceView::setVideoSink(app.window().get(), &sink);
    auto parent = std::make_shared<ui::View>(Rect{100, 50, 600, 400});
    app.show(parent);
    parent->setTransform(ui::AffineTransform::makeScale(0.5, 0.5));
    auto v = std::make_shared<VideoSurfaceView>(Rect{50, 50, 200, 100});
    v->setClipsToBounds(true);
    v->setCornerRadius(10);
    parent->addSubview(v);
    app.render();
    ASSERT_FALSE(app.window()->needsRender());
    auto bytes = frame(8, 8, {1, 2, 3}, {1, 2, 3});
    v->showFrame(bytes.data(), bytes.size(), 8, 8);
    EXPECT_EQ(sink.offered.size(), 1u);
    EXPECT_FALSE(app.window()->needsRender());
    // At half scale: corners of 5 x 5 at (275, 175) ... (370, 220).
    const std::vector<Rect> corners = v->windowCornerRects();
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0], (Rect{275, 175, 5, 5}));
    EXPECT_EQ(corners[3], (Rect{370, 220, 5, 5}));
    // Whole pixels: only the corners' pixels are covered in part, each
    // corner's outermost not at all, and the arcs smoothed.
    auto coverageAt = [](const VideoSurfaceView::EdgeCoverage& e, int x, int y) {
        for (const VideoSurfaceView::EdgePixel& p : e.pixels)
            if (p.x == x && p.y == y) return int(p.coverage);
        return 255;
    };
    const VideoSurfaceView::EdgeCoverage edge = v->windowEdgeCoverage();
    EXPECT_EQ(edge.x0, 275);
    EXPECT_EQ(edge.y0, 175);
    EXPECT_EQ(edge.x1, 375);
    EXPECT_EQ(edge.y1, 225);
    ASSERT_FALSE(edge.pixels.empty());
    for (const VideoSurfaceView::EdgePixel& p : edge.pixels) {
        bool inCorner = false;
        for (const Rect& c : corners) inCorner = inCorner || c.contains({p.x + 0.5, p.y + 0.5});
        EXPECT_TRUE(inCorner) << p.x << "," << p.y;
    }
    for (const Rect& c : corners)
        EXPECT_EQ(coverageAt(edge, int(c.minX()) + (c.minX() > 300 ? 4 : 0),
                             int(c.minY()) + (c.minY() > 200 ? 4 : 0)),
                  0);
    EXPECT_TRUE(std::any_of(edge.pixels.begin(), edge.pixels.end(),
                            [](const auto& p) { return p.coverage > 0; }));
    // Between pixels: the straight edges' pixels are covered about half.
    parent->setTransform(ui::AffineTransform::makeTranslation(0.5, 0.5));
    const VideoSurfaceView::EdgeCoverage between = v->windowEdgeCoverage();
    EXPECT_EQ(between.x0, 150);
    EXPECT_EQ(between.x1, 351);
    const Rect place = v->convertRectToView(v->bounds(), nullptr);
    ASSERT_EQ(place.minX(), 150.5);
    for (int y : {int(place.midY()) - 10, int(place.midY()), int(place.midY()) + 10}) {
        EXPECT_NEAR(coverageAt(between, 150, y), 128, 2) << y;
        EXPECT_EQ(coverageAt(between, 151, y), 255) << y;
        EXPECT_EQ(coverageAt(between, 350, y), 0) << y;
    }
    // Square: no corners.
    v->setCornerRadius(0);
    parent->setTransform(ui::AffineTransform::makeScale(0.5, 0.5));
    EXPECT_TRUE(v->windowEdgeCoverage().pixels.empty());
    v->setCornerRadius(10);
    // A border is drawn over the frame: the window draws it all.
    v->setBorderWidth(1);
    app.render();
    v->showFrame(bytes.data(), bytes.size(), 8, 8);
    EXPECT_EQ(sink.offered.size(), 1u);
    VideoSurfaceView::setVideoSink(app.window().get(), nullptr);
}

// While the host shows a surface, its renders of the window's kept frame
// leave the frame out (what lies under it stays there, the surface's own
// background included); any other render, and every render once the host
// lets it go, draws the frame.
TEST(VideoSurface, AHostsRenderLeavesOutTheFrameOfASurfaceTheHostShows) {
    testkit::HeadlessApp app;
    auto v = surfaceIn(app, {100, 100, 200, 100});
    v->setBackgroundColor(gfx::Color{0, 0, 1, 1});
    auto bytes = frame(8, 8, {200, 10, 10}, {200, 10, 10});
    v->showFrame(bytes.data(), bytes.size(), 8, 8);
    auto kept = gfx::Image::create(1024, 768);
    v->setShownByHost(true);
    {
        VideoSurfaceView::HostRenderScope scope;
        app.window()->setNeedsRender();
        app.window()->renderDirty(kept);
    }
    EXPECT_EQ(rgb(kept->pixel(200, 150)), (Rgb{0, 0, 255}));
    EXPECT_EQ(v->conversions(), 0u);
    EXPECT_EQ(rgb(app.window()->renderImage()->pixel(200, 150)), (Rgb{200, 10, 10}));
    // Let go: the surface is drawn again, frame and all.
    v->setShownByHost(false);
    EXPECT_TRUE(app.window()->needsRender());
    {
        VideoSurfaceView::HostRenderScope scope;
        app.window()->renderDirty(kept);
    }
    EXPECT_EQ(rgb(kept->pixel(200, 150)), (Rgb{200, 10, 10}));
}

// Every pixel its own colour, different for each seed.
std::vector<uint8_t> patterned(int w, int h, int seed) {
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((i * 37 + size_t(seed) * 101) % 251);
    return bytes;
}

// The window redraws only a few small rectangles of a surface (its corners
// here): only the frame's pixels under them (and the few their smoothing
// reads) are converted, and they come out as a whole render draws them. A
// later whole render converts the rest.
TEST(VideoSurface, ARedrawOfAFewRectanglesConvertsOnlyTheirPixels) {
    struct Case {
        int width, height;  // frame; the surface is 250 x 200
    };
    for (const Case& c : {Case{320, 240}, Case{176, 144}, Case{640, 480}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        testkit::HeadlessApp app;
        RecordingSink sink;
        VideoSurfaceView::setVideoSink(app.window().get(), &sink);
        auto under = std::make_shared<ui::View>(Rect{40, 40, 300, 260});
        under->setBackgroundColor(gfx::Color{0.8, 0.6, 0.2, 1});
        app.show(under);
        auto v = std::make_shared<VideoSurfaceView>(Rect{20, 30, 250, 200});
        v->setClipsToBounds(true);
        v->setCornerRadius(12);
        under->addSubview(v);
        auto kept = gfx::Image::create(1024, 768);
        auto first = patterned(c.width, c.height, 1);
        v->showFrame(first.data(), first.size(), c.width, c.height);
        app.window()->setNeedsRender();
        app.window()->renderDirty(kept);
        const uint64_t pixels = v->convertedPixels();
        EXPECT_EQ(pixels, uint64_t(c.width) * uint64_t(c.height));
        auto next = patterned(c.width, c.height, 2);
        v->showFrame(next.data(), next.size(), c.width, c.height);
        ASSERT_EQ(sink.offered.size(), 2u);
        for (const Rect& r : v->windowCornerRects()) app.window()->markDirtyRect(r);
        const std::vector<Rect> corners = app.window()->dirtyRects();
        ASSERT_EQ(corners.size(), 4u);
        app.window()->renderDirty(kept);
        // Four corners of about 12 points, in frame pixels, with a margin.
        const double scale = std::max(c.width / 250.0, c.height / 200.0);
        const double side = 16 * scale + 6;
        EXPECT_GT(v->convertedPixels(), pixels);
        EXPECT_LE(double(v->convertedPixels() - pixels), 4 * side * side);
        gfx::ImagePtr whole = app.window()->renderImage();
        for (const Rect& r : corners)
            for (int y = int(r.minY()); y < int(std::ceil(r.maxY())); ++y)
                for (int x = int(r.minX()); x < int(std::ceil(r.maxX())); ++x)
                    ASSERT_EQ(rgb(kept->pixel(x, y)), rgb(whole->pixel(x, y))) << x << "," << y;
        // The whole window again: every pixel of the frame is converted now.
        app.window()->setNeedsRender();
        app.window()->renderDirty(kept);
        EXPECT_EQ(gfx::compareImages(*kept, *app.window()->renderImage(), 0).differingPixels, 0);
        VideoSurfaceView::setVideoSink(app.window().get(), nullptr);
    }
}

TEST(VideoSurface, AHostThatDeclinesLeavesTheFrameToTheWindow) {
    testkit::HeadlessApp app;
    RecordingSink sink;
    sink.accept = false;
    VideoSurfaceView::setVideoSink(app.window().get(), &sink);
    auto v = surfaceIn(app, {0, 0, 100, 100});
    app.render();
    auto bytes = frame(8, 8, {1, 2, 3}, {1, 2, 3});
    v->showFrame(bytes.data(), bytes.size(), 8, 8);
    EXPECT_EQ(sink.offered.size(), 1u);
    EXPECT_TRUE(app.window()->needsRender());
    VideoSurfaceView::setVideoSink(app.window().get(), nullptr);
}

// A feeder thread against the main thread: frames of a growing red value go
// in while the loop shows and renders them. What is shown only moves
// forwards, and the last frame is the one left.
TEST(VideoSurfaceThreads, AFeederAgainstTheMainThreadEndsOnItsLastFrame) {
    testkit::HeadlessApp app;
    auto v = surfaceIn(app, {0, 0, 64, 64});
    constexpr int kFrames = 200;
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int i = 1; i <= kFrames; ++i) {
            auto bytes = frame(16, 16, {i, 255 - i, 7}, {i, 255 - i, 7});
            v->submitFrame(bytes.data(), bytes.size(), 16, 16);
            if (i % 16 == 0) std::this_thread::yield();
        }
        done = true;
    });
    int lastRed = 0;
    bool forwards = true;
    while (!done.load()) {
        app.runUntilIdle();
        if (v->hasFrame()) {
            int red = v->frameBytes()[0];
            forwards = forwards && red >= lastRed;
            lastRed = red;
            app.render();
        }
        std::this_thread::yield();
    }
    feeder.join();
    app.runUntilIdle();
    EXPECT_TRUE(forwards);
    EXPECT_EQ(v->frameBytes()[0], kFrames);
    EXPECT_EQ(rgb(app.pixel(32, 32)), (Rgb{kFrames, 255 - kFrames, 7}));
    EXPECT_EQ(v->droppedFrames(), 0u);
}

}  // namespace

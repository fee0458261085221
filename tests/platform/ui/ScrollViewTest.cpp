// The scroll view on the manual clock: delegate order, paging, deceleration,
// bounce and content touches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

namespace {

using ui::Point;
using ui::ScrollView;

// Scripted touches on a headless app with a manual clock drive a scroll view, and the tests check
// where its offset ends and what its delegate heard. Fixture wires the parts together, and Log
// turns the callbacks into one string that a test compares whole, so a missing or misplaced call
// shows up. Two tables cover paging and the touches passed on to content. The later tests put
// subclasses in place of the plain scroll view, counting layout passes or shifting the offset in
// the middle of a scroll.
class Log : public ui::ScrollViewDelegate {
  public:
    std::vector<std::string> calls;
    // Takes a value for each didScroll, including those that collapse in calls, so a test can
    // check the path of the offset and not just its end.
    std::vector<Point> offsets;
    // Only neighbouring scrolls merge. Five moves of a drag give one didScroll, but the scrolls
    // after willBeginDecelerating give a second one.
    void add(const std::string& c) {
        // Runs of scrolls collapse into one entry.
        if (c == "didScroll" && !calls.empty() && calls.back() == c) return;
        calls.push_back(c);
    }
    void scrollViewDidScroll(ScrollView& s) override {
        offsets.push_back(s.contentOffset());
        add("didScroll");
    }
    void scrollViewWillBeginDragging(ScrollView& s) override {
        // The flag must already be set when the delegate hears of the drag, and already cleared
        // when it hears of the end.
        EXPECT_TRUE(s.isDragging());
        add("willBeginDragging");
    }
    // The target comes by reference and is left as it is, so the page logged is the scroll view's
    // own choice. The cast to int keeps fractions out of the expected strings.
    void scrollViewWillEndDragging(ScrollView&, Point, Point& target) override {
        add("willEndDragging(" + std::to_string(int(target.x)) + ")");
    }
    void scrollViewDidEndDragging(ScrollView& s, bool decelerate) override {
        EXPECT_FALSE(s.isDragging());
        add(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView& s) override {
        EXPECT_TRUE(s.isDecelerating());
        add("willBeginDecelerating");
    }
    void scrollViewDidEndDecelerating(ScrollView& s) override {
        EXPECT_FALSE(s.isDecelerating());
        add("didEndDecelerating");
    }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override {
        add("didEndScrollingAnimation");
    }
    // The separator goes in before each entry except the first, so expected strings have no blank
    // at either end and an empty log gives an empty string.
    std::string joined() const {
        std::string s;
        for (const std::string& c : calls) s += (s.empty() ? "" : " ") + c;
        return s;
    }
};

// Content of 900 in a view 300 wide gives pages at 0, 300 and 600, with 600 the furthest resting
// offset. The heights are equal, which leaves no vertical range.
struct Fixture {
    testkit::HeadlessApp app;
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(ui::Rect{0, 0, 300, 200});
    std::shared_ptr<Log> log = std::make_shared<Log>();
    Fixture(bool paging) {
        scroll->setContentSize({900, 200});
        scroll->setPagingEnabled(paging);
        scroll->setDelegate(log);
        app.show(scroll);
    }
};

TEST(ScrollView, ScriptedPagingDragGivesTheDelegateSequence) {
    Fixture f(true);
    // The finger goes 150 points left, so the offset grows from 0 to 150.
    f.app.drag({250, 100}, {100, 100}, 0.15, 5);
    EXPECT_EQ(f.log->joined(),
              "willBeginDragging didScroll willEndDragging(300) "
              "didEndDragging(decelerate) willBeginDecelerating");
    // The clock has not moved since the release, so the offset is still where the finger left it
    // although deceleration has begun.
    EXPECT_EQ(f.scroll->contentOffset().x, 150);
    // The two steps add up to 0.31 seconds and bracket the end of the slide: still running at
    // 0.29, at rest on the page by 0.31.
    f.app.advance(0.29);
    EXPECT_TRUE(f.scroll->isDecelerating());
    f.app.advance(0.02);
    EXPECT_EQ(f.scroll->contentOffset().x, 300);
    EXPECT_FALSE(f.scroll->isDecelerating());
    EXPECT_EQ(f.log->joined(),
              "willBeginDragging didScroll willEndDragging(300) didEndDragging(decelerate) "
              "willBeginDecelerating didScroll didEndDecelerating");
    // Offsets only grow on the way to the page.
    for (size_t i = 1; i < f.log->offsets.size(); ++i)
        EXPECT_GE(f.log->offsets[i].x, f.log->offsets[i - 1].x);
}

// One drag that starts from the middle page. A finger moving left, toX below fromX, raises the
// offset.
struct PageCase {
    const char* name;
    double fromX, toX, seconds;
    double page;  // where it comes to rest
};

class Paging : public ::testing::TestWithParam<PageCase> {};

TEST_P(Paging, SnapsToAPage) {
    const PageCase& c = GetParam();
    Fixture f(true);
    // Starting at 300 leaves a page free on both sides, so a flick can go either way.
    f.scroll->setContentOffset({300, 0});
    f.app.drag({c.fromX, 100}, {c.toX, 100}, c.seconds, 6);
    f.app.advance(1);
    EXPECT_EQ(f.scroll->contentOffset().x, c.page);
}

INSTANTIATE_TEST_SUITE_P(Cases, Paging,
                         ::testing::Values(PageCase{"SlowShortStays", 200, 150, 1.0, 300},
                                           PageCase{"SlowPastHalfMoves", 250, 50, 2.0, 600},
                                           PageCase{"FlickLeftMoves", 200, 160, 0.06, 600},
                                           PageCase{"FlickRightMoves", 100, 140, 0.06, 0},
                                           PageCase{"PastTheEndStaysOnLast", 290, 10, 0.1, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollView, FlickDeceleratesAndStopsInsideTheContent) {
    Fixture f(false);
    // 50 points in 0.05 seconds is 1000 points a second, fast enough to coast on after the
    // release.
    f.app.drag({250, 100}, {200, 100}, 0.05, 5);
    EXPECT_TRUE(f.scroll->isDecelerating());
    double released = f.scroll->contentOffset().x;
    f.app.advance(0.5);
    double later = f.scroll->contentOffset().x;
    EXPECT_GT(later, released);
    f.app.advance(10);
    EXPECT_FALSE(f.scroll->isDecelerating());
    // The content ends at 900 and the view is 300 wide, so a coast may not rest beyond 600.
    EXPECT_LE(f.scroll->contentOffset().x, 600);
    EXPECT_EQ(f.log->calls.back(), "didEndDecelerating");
}

TEST(ScrollView, PullPastTheEdgeMovesAtHalfRateAndSpringsBack) {
    Fixture f(false);
    f.app.touchDown({50, 100});
    f.app.advance(0.5);
    // The finger moves 100 points to the right from offset 0. Past the edge half of that counts,
    // which gives -50.
    f.app.touchMove({150, 100});
    EXPECT_EQ(f.scroll->contentOffset().x, -50);
    f.app.advance(0.5);
    // Half a second at the same place means the finger is at rest when it lifts, so what follows
    // is the spring back and not a flick.
    f.app.touchMove({150, 100});
    f.app.touchUp({150, 100});
    // The spring back counts as deceleration, so it sets the same flag and ends with the same
    // delegate call.
    EXPECT_TRUE(f.scroll->isDecelerating());
    f.app.advance(0.31);
    EXPECT_EQ(f.scroll->contentOffset().x, 0);
    EXPECT_EQ(f.log->calls.back(), "didEndDecelerating");
}

TEST(ScrollView, WithoutBounceTheEdgeHolds) {
    Fixture f(false);
    f.scroll->setBounces(false);
    // 200 points to the right from offset 0 would ask for a negative offset.
    f.app.drag({50, 100}, {250, 100}, 1.0, 4);
    f.app.advance(1);
    EXPECT_EQ(f.scroll->contentOffset().x, 0);
}

TEST(ScrollView, AnimatedOffsetEndsWithTheScrollingAnimation) {
    Fixture f(false);
    f.scroll->setContentOffset({600, 0}, true);
    // An animated change does not jump: the offset stays at 0 until the clock moves.
    EXPECT_EQ(f.scroll->contentOffset().x, 0);
    f.app.advance(0.15);
    EXPECT_GT(f.scroll->contentOffset().x, 0);
    f.app.advance(0.2);
    EXPECT_EQ(f.scroll->contentOffset().x, 600);
    // A scroll started by code reports no dragging or decelerating calls, and its end has a
    // callback of its own.
    EXPECT_EQ(f.log->joined(), "didScroll didEndScrollingAnimation");
}

TEST(ScrollView, ContentThatFitsDoesNotScroll) {
    Fixture f(false);
    // Content as large as the view leaves no range, so the drag does not even report
    // willBeginDragging.
    f.scroll->setContentSize({300, 200});
    f.app.drag({250, 100}, {50, 100}, 0.2, 4);
    EXPECT_EQ(f.scroll->contentOffset().x, 0);
    EXPECT_TRUE(f.log->calls.empty());
}

// One touch on content inside the scroll view: hold, perhaps move left by moveBy, lift.
struct ContentCase {
    const char* name;
    bool control;     // a button rather than a plain view
    double hold;      // seconds before moving
    double moveBy;    // 0: a tap
    const char* got;  // what the content saw
    // Compared only as zero or not zero, so 80 means that it scrolled and not where it must land.
    double offset;    // where the scroll view ends
};

class ContentTouches : public ::testing::TestWithParam<ContentCase> {};

class Plain : public ui::View {
  public:
    using View::View;
    // Points at the test's own string. It has no initial value, so it must be set before a touch
    // can arrive.
    std::string* log;
    void touchesBegan(const ui::TouchSet&, const ui::Event*) override { *log += "began "; }
    void touchesEnded(const ui::TouchSet&, const ui::Event*) override { *log += "ended "; }
    void touchesCancelled(const ui::TouchSet&, const ui::Event*) override { *log += "cancelled "; }
};

TEST_P(ContentTouches, AreDelayedAndCancelled) {
    const ContentCase& c = GetParam();
    Fixture f(false);
    std::string got;
    if (c.control) {
        auto b = std::make_shared<ui::Button>(ui::Rect{0, 0, 200, 200});
        b->addAction([&](ui::Control&, const ui::Event*) { got += "down "; },
                     ui::ControlEventTouchDown);
        b->addAction([&](ui::Control&, const ui::Event*) { got += "up "; },
                     ui::ControlEventTouchUpInside);
        b->addAction([&](ui::Control&, const ui::Event*) { got += "cancel "; },
                     ui::ControlEventTouchCancel);
        f.scroll->addSubview(b);
    } else {
        auto v = std::make_shared<Plain>(ui::Rect{0, 0, 200, 200});
        v->log = &got;
        f.scroll->addSubview(v);
    }
    f.app.touchDown({150, 100});
    f.app.advance(c.hold);
    if (c.moveBy != 0) {
        // Four moves 0.01 seconds apart. With moveBy 80 the finger passes 130, 110, 90 and 70.
        for (int i = 1; i <= 4; ++i) {
            f.app.advance(0.01);
            f.app.touchMove({150 - c.moveBy * i / 4, 100});
        }
    }
    f.app.touchUp({150 - c.moveBy, 100});
    // Leaves time for touches that were held back to arrive and for a scroll to settle before the
    // results are read.
    f.app.advance(2);
    EXPECT_EQ(got, c.got);
    EXPECT_EQ(f.scroll->contentOffset().x == 0, c.offset == 0) << f.scroll->contentOffset().x;
}

// A hold of 0.05 seconds ends before the content gets the touch and 0.3 seconds after. A quick tap
// is still delivered, down then up, while a quick drag goes to the scroll view and the content
// hears nothing. Once held, a button keeps the touch: the finger ends at 70, inside its 200
// points, so it gets its up and nothing scrolls. A plain view loses the touch to the scroll view
// and is told by a cancel.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTouches,
    ::testing::Values(
        ContentCase{"QuickTapReachesButton", true, 0.05, 0, "down up ", 0},
        ContentCase{"HeldTapReachesButton", true, 0.3, 0, "down up ", 0},
        ContentCase{"FastDragNeverReachesButton", true, 0.05, 80, "", 80},
        ContentCase{"ButtonHeldThenDraggedKeepsTheTouch", true, 0.3, 80, "down up ", 0},
        ContentCase{"PlainViewHeldThenDraggedIsCancelled", false, 0.3, 80, "began cancelled ", 80},
        ContentCase{"FastDragNeverReachesPlainView", false, 0.05, 80, "", 80}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Content that lays itself out for the offset and counts the passes; the
// delegate checks that the pass ran before it hears of the scroll.
class Tiling : public ScrollView {
  public:
    using ScrollView::ScrollView;
    int passes = 0;
    Point laidOutFor;
    void layoutSubviews() override {
        ++passes;
        laidOutFor = contentOffset();
    }
};

class SeesTheLayout : public ui::ScrollViewDelegate {
  public:
    int mismatches = 0;
    void scrollViewDidScroll(ScrollView& s) override {
        // The cast holds only because this delegate is attached to a Tiling. Another kind of
        // scroll view must not use it.
        if (!(static_cast<Tiling&>(s).laidOutFor == s.contentOffset())) ++mismatches;
    }
};

// Re-centres by `shift` whenever the offset passes `limit` (an endless strip).
class Recentring : public ScrollView {
  public:
    using ScrollView::ScrollView;
    // Both must be set before the offset moves, and shift must bring the offset back under limit,
    // or the next pass would shift again.
    double limit = 0, shift = 0;
    int recentred = 0;
    void layoutSubviews() override {
        if (contentOffset().x > limit) {
            ++recentred;
            // Runs inside the layout pass, in the middle of a drag or an animation, which must
            // then carry on from the shifted offset.
            recenterContentOffset({contentOffset().x - shift, 0});
        }
    }
};

}  // namespace

TEST(ScrollView, EveryNewOffsetRunsTheLayoutPassBeforeDidScroll) {
    testkit::HeadlessApp app;
    auto scroll = std::make_shared<Tiling>(ui::Rect{0, 0, 300, 200});
    auto see = std::make_shared<SeesTheLayout>();
    scroll->setContentSize({3000, 200});
    scroll->setDelegate(see);
    app.show(scroll);
    // Passes made while the view was being shown are left out of the counts below.
    const int before = scroll->passes;
    scroll->setContentOffset({120, 0});
    EXPECT_EQ(scroll->passes, before + 1);
    scroll->setContentOffset({120, 0});  // no change, no pass
    EXPECT_EQ(scroll->passes, before + 1);
    app.drag({250, 100}, {50, 100}, 0.1, 5);
    app.advance(2);
    EXPECT_GT(scroll->passes, before + 5);
    EXPECT_EQ(see->mismatches, 0);
}

TEST(ScrollView, RecentringCarriesADragAlong) {
    testkit::HeadlessApp app;
    auto scroll = std::make_shared<Recentring>(ui::Rect{0, 0, 300, 200});
    scroll->setContentSize({3000, 200});
    scroll->limit = 1500;
    scroll->shift = 1000;
    app.show(scroll);
    scroll->setContentOffset({1400, 0});
    app.touchDown({290, 100});
    // Each move adds 25 to 1400. The fourth gives 1500, which is not above the limit; the fifth
    // gives 1525 and shifts to 525; five more end at 650. A drag still measuring from its old
    // start would jump to 1550 on the sixth move and shift again.
    for (int i = 1; i <= 10; ++i) {
        app.advance(0.02);
        app.touchMove({290.0 - 25 * i, 100});
    }
    // 250 points of finger: 1650, less the one shift.
    EXPECT_EQ(scroll->recentred, 1);
    EXPECT_EQ(scroll->contentOffset().x, 650);
    app.advance(0.2);
    app.touchMove({40, 100});
    app.touchUp({40, 100});
}

TEST(ScrollView, RecentringCarriesAnAnimatedScrollAlong) {
    testkit::HeadlessApp app;
    auto scroll = std::make_shared<Recentring>(ui::Rect{0, 0, 300, 200});
    scroll->setContentSize({3000, 200});
    scroll->limit = 1500;
    scroll->shift = 1000;
    app.show(scroll);
    scroll->setContentOffset({1400, 0});
    // The way to 1800 crosses 1500, so the target has to shift along with the offset and the
    // scroll ends at 800.
    scroll->setContentOffset({1800, 0}, true);
    app.advance(0.4);
    EXPECT_EQ(scroll->recentred, 1);
    EXPECT_EQ(scroll->contentOffset().x, 800);
}

namespace {

// Starts a snap of its own as deceleration begins.
class SnapsItself : public ui::ScrollViewDelegate {
  public:
    void scrollViewWillBeginDecelerating(ScrollView& s) override {
        // Called while the release is still being handled, so the scroll view must cope with a new
        // animation starting before its own coast.
        s.setContentOffset({100, 0}, true);
    }
};

}  // namespace

TEST(ScrollView, ScrollStartedAsDecelerationBeginsTakesOver) {
    testkit::HeadlessApp app;
    auto scroll = std::make_shared<ScrollView>(ui::Rect{0, 0, 300, 200});
    auto snaps = std::make_shared<SnapsItself>();
    scroll->setContentSize({3000, 200});
    scroll->setDelegate(snaps);
    app.show(scroll);
    // 100 points in 0.05 seconds leave the offset at 100 with speed to coast further. Resting at
    // 100 shows that the coast gave way to the snap.
    app.drag({250, 100}, {150, 100}, 0.05, 5);
    app.advance(2);
    EXPECT_EQ(scroll->contentOffset().x, 100);
}

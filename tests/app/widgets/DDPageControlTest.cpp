/*
 * Checks a page control that draws one dot image per page: its layout, the range of its current
 * page, taps, hiding, deferred redraw and size. Layout is read from the calls recorded by a
 * drawing context, and once from the pixels of a rendered window. Redraws are counted through a
 * window, because a change shows up in displayCount only after the window has run its passes.
 */
#include <gtest/gtest.h>

#include "app/widgets/DDPageControl.h"
#include "app/widgets/LRImageCategory.h"
#include "platform/gfx/RecordingContext.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/TouchHelpers.h"

using ui::Rect;

namespace {

// Gives both images names so that the recorded drawing text shows which one was used for each dot.
std::shared_ptr<DDPageControl> control(int pages, Rect frame = {0, 0, 45, 15}) {
    auto pc = std::make_shared<DDPageControl>();
    pc->setFrame(frame);
    pc->setSelectedImage(gfx::Image::create(10, 10)->named("sel"));
    pc->setUnselectedImage(gfx::Image::create(10, 10)->named("unsel"));
    pc->setNumberOfPages(pages);
    return pc;
}

}  // namespace

TEST(DDPageControl, ThreePagesSitAtTheirPositions) {
    auto pc = control(3);
    pc->setIndicatorDiameter(10);
    pc->setIndicatorSpace(5);
    pc->setCurrentPage(1);
    gfx::RecordingContext ctx;
    pc->drawLayerInto(ctx);
    // The row is 3 * 10 + 2 * 5 = 40 wide in a frame of 45, so it starts at (45 - 40) / 2 = 2.5
    // and steps by 10 + 5 = 15. Vertically, (15 - 10) / 2 is 2.5 as well. Page 1 is the middle
    // dot, as pages count from 0.
    EXPECT_EQ(ctx.text(),
              "save\n"
              "setShouldAntialias 1\n"
              "drawImage 2.5 2.5 10 10 unsel\n"
              "drawImage 17.5 2.5 10 10 sel\n"
              "drawImage 32.5 2.5 10 10 unsel\n"
              "restore\n");
}

TEST(DDPageControl, InitIgnoresTheFrameAndBoundsFollowOnlyTheFrame) {
    DDPageControl pc(Rect{10, 10, 100, 20});
    EXPECT_EQ(pc.frame(), Rect());
    pc.setFrame({10, 10, 100, 20});
    EXPECT_EQ(pc.frame(), Rect(10, 10, 100, 20));
    // Setting the bounds has no effect: they keep the frame's size with a zero origin.
    pc.setBounds({0, 0, 5, 5});
    EXPECT_EQ(pc.bounds(), Rect(0, 0, 100, 20));
    ASSERT_TRUE(pc.backgroundColor());
    EXPECT_TRUE(pc.backgroundColor()->isClear());
}

struct PageCase {
    int pages;
    int set;
    int expected;
};

class PageClamp : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageClamp, CurrentPageStaysInRange) {
    auto pc = control(GetParam().pages);
    pc->setCurrentPage(GetParam().set);
    EXPECT_EQ(pc->currentPage(), GetParam().expected);
}

// The page is held between 0 and pages - 1, so 7 of 3 pages becomes 2 and -3 becomes 0. With no
// pages the upper limit wins, which gives -1 rather than 0.
INSTANTIATE_TEST_SUITE_P(Cases, PageClamp,
                         ::testing::Values(PageCase{3, 7, 2}, PageCase{3, -3, 0}, PageCase{3, 1, 1},
                                           PageCase{0, 5, -1}, PageCase{1, 1, 0}));

TEST(DDPageControl, ZeroPagesDrawNothingAndMakeThePageMinusOne) {
    auto pc = control(3);
    pc->setNumberOfPages(0);
    EXPECT_EQ(pc->currentPage(), -1);
    gfx::RecordingContext ctx;
    pc->drawLayerInto(ctx);
    EXPECT_TRUE(ctx.callsNamed("drawImage").empty());
    // A negative count is stored as 0.
    pc->setNumberOfPages(-4);
    EXPECT_EQ(pc->numberOfPages(), 0);
}

TEST(DDPageControl, FewerPagesPullTheCurrentPageBack) {
    auto pc = control(5);
    // Page 4 is the last of five; cutting the count to two moves it to the new last page, 1.
    pc->setCurrentPage(4);
    pc->setNumberOfPages(2);
    EXPECT_EQ(pc->currentPage(), 1);
}

struct TapCase {
    const char* name;
    int page;
    double x;
    int expected;
};

class PageTap : public ::testing::TestWithParam<TapCase> {};

TEST_P(PageTap, StepsAndAlwaysAnnounces) {
    auto pc = control(3, {0, 0, 100, 20});
    pc->setCurrentPage(GetParam().page);
    int changes = 0;
    // Added after the starting page is set, so the count covers the tap alone. One change is
    // expected even where the page cannot move.
    pc->addAction([&](ui::Control&, const ui::Event*) { ++changes; }, ui::ControlEventValueChanged);
    uitest::tap(*pc, {GetParam().x, 10}, {GetParam().x, 10});
    EXPECT_EQ(pc->currentPage(), GetParam().expected);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(pc->isHighlighted());
}

// The control is 100 wide and splits at 50: x 49 still steps back, x 50 already steps on. At
// either end the page stays where it is.
INSTANTIATE_TEST_SUITE_P(Halves, PageTap,
                         ::testing::Values(TapCase{"leftOnFirst", 0, 10, 0},
                                           TapCase{"leftStepsBack", 2, 49, 1},
                                           TapCase{"rightStepsOn", 0, 50, 1},
                                           TapCase{"rightOnLast", 2, 90, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DDPageControl, HidesForASinglePage) {
    auto pc = control(3);
    pc->setHidesForSinglePage(true);
    EXPECT_FALSE(pc->isHidden());
    pc->setNumberOfPages(1);
    EXPECT_TRUE(pc->isHidden());
    pc->setNumberOfPages(2);
    EXPECT_FALSE(pc->isHidden());
    pc->setNumberOfPages(0);
    EXPECT_TRUE(pc->isHidden());
    pc->setHidesForSinglePage(false);  // does not show it again
    EXPECT_TRUE(pc->isHidden());
    auto single = control(1);
    single->setHidesForSinglePage(true);  // hides at once
    EXPECT_TRUE(single->isHidden());
}

TEST(DDPageControl, DeferredDisplayWaitsForUpdate) {
    auto window = std::make_shared<ui::Window>(Rect{0, 0, 100, 40});
    auto pc = control(3);
    window->addSubview(pc);
    window->runPasses();
    ASSERT_EQ(pc->displayCount(), 1);
    pc->setDefersCurrentPageDisplay(true);
    // While deferring, the page value changes at once but no redraw is requested until
    // updateCurrentPageDisplay.
    pc->setCurrentPage(2);
    EXPECT_EQ(pc->currentPage(), 2);
    window->runPasses();
    EXPECT_EQ(pc->displayCount(), 1);
    pc->updateCurrentPageDisplay();
    window->runPasses();
    EXPECT_EQ(pc->displayCount(), 2);
    pc->setCurrentPage(2);  // same page: nothing
    pc->setDefersCurrentPageDisplay(false);
    pc->updateCurrentPageDisplay();  // only when deferring
    window->runPasses();
    EXPECT_EQ(pc->displayCount(), 2);
    // With deferring off, a change of page requests the redraw by itself.
    pc->setCurrentPage(0);
    window->runPasses();
    EXPECT_EQ(pc->displayCount(), 3);
}

struct SizeCase {
    double diameter, space;
    int pages;
    ui::Size expected;
};

class PageSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PageSize, ForNumberOfPages) {
    DDPageControl pc;
    pc.setIndicatorDiameter(GetParam().diameter);
    pc.setIndicatorSpace(GetParam().space);
    EXPECT_EQ(pc.sizeForNumberOfPages(GetParam().pages), GetParam().expected);
}

// Width is pages * diameter + (pages - 1) * space, and height is diameter + 4: 3 * 10 + 2 * 5 = 40
// by 14. Zero and negative settings both give the default size; 36 by 8 fits a diameter of 4 and a
// space of 12, as 3 * 4 + 2 * 12 = 36. A single page has no space to add.
INSTANTIATE_TEST_SUITE_P(Cases, PageSize,
                         ::testing::Values(SizeCase{0, 0, 3, {36, 8}}, SizeCase{-1, -5, 3, {36, 8}},
                                           SizeCase{10, 5, 3, {40, 14}},
                                           SizeCase{10, 5, 1, {10, 14}}));

TEST(DDPageControl, DrawsTheBundleDots) {
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        auto window = std::make_shared<ui::Window>(Rect{0, 0, 120, 30});
        window->setBackgroundColor(gfx::Color::rgba(0.2, 0.2, 0.25));
        auto pc = std::make_shared<DDPageControl>();
        pc->setFrame({10, 5, 100, 20});
        pc->setIndicatorDiameter(10);
        pc->setIndicatorSpace(8);
        pc->setSelectedImage(LRImageCategory::imageWithName("Icon_page_selected"));
        pc->setUnselectedImage(LRImageCategory::imageWithName("Icon_page_unselected"));
        // Stops the whole test if the selected image did not load, before any pixel is compared.
        ASSERT_TRUE(pc->selectedImage());
        pc->setNumberOfPages(3);
        pc->setCurrentPage(page);
        window->addSubview(pc);
        gfx::ImagePtr image = window->renderImage();
        // Three dots of 10 points, 8 apart, centred in the control: the
        // selected one white, the others grey, the gaps the window's colour.
        const double first = 10 + 50 - (3 * 10 + 2 * 8) / 2.0;
        for (int dot = 0; dot < 3; ++dot) {
            // The first dot starts at 10 + 50 - 23 = 37, so with a step of 18 the centres are at x
            // 42, 60 and 78. The control runs from y 5 to 25, which puts the middle at 15.
            const gfx::Color c = image->pixel(int(first + dot * 18 + 5), 15);
            if (dot == page) {
                EXPECT_GT(c.r, 0.95) << dot;
            } else {
                EXPECT_LT(c.r, 0.9) << dot;
                EXPECT_GT(c.r, 0.3) << dot;
            }
            // Halfway between two dots: the first ends at 47 and the next starts at 55, so 51 is
            // sampled. After the last dot there is no gap to check.
            const gfx::Color gap = image->pixel(int(first + dot * 18 + 14), 15);
            if (dot < 2) {
                EXPECT_NEAR(gap.r, 0.2, 0.02) << dot;
            }
        }
        EXPECT_NEAR(image->pixel(int(first) - 3, 15).r, 0.2, 0.02);
        EXPECT_NEAR(image->pixel(int(first + 5), 7).r, 0.2, 0.02);  // above the dots
    }
}

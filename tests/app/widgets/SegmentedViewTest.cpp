// The segmented view: the 100 + i getter, taps (none reported for the
// selected segment, which is not redrawn either), the sliding indicator of
// styles 1 and 2, and each style's pictures and title colours.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/widgets/LRCustomSegmentedView.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Animation.h"

namespace {

using gfx::Color;
using ui::Rect;

// Keeps the reported indexes in order, so a test can tell no report from one report or a repeated
// one.
class Chosen : public LRCustomSegmentedViewDelegate {
  public:
    std::vector<int32_t> indexes;
    void selectedSegmentIndex(int32_t index) override { indexes.push_back(index); }
};

// Takes channels from 0 to 255. Dividing by 255.0 keeps the fraction, where integer division would
// turn each value below 255 into 0.
Color rgb(int r, int g, int b) {
    return Color::rgba(r / 255.0, g / 255.0, b / 255.0);
}

// A null image becomes "none", so a table can expect the absence of a picture as a plain string.
std::string pictureName(const ui::ImagePtr& image) {
    return image ? image->name() : "none";
}

// Searches the button's direct subviews and hands back shared ownership. A caller that holds the
// result keeps the old view alive, so a replacement cannot turn up at the same address and compare
// equal.
std::shared_ptr<ui::View> underlineOf(ui::Button& b) {
    for (const auto& v : b.subviews())
        if (v->tag() == LRCustomSegmentedView::kUnderlineTag) return v;
    return nullptr;
}

}  // namespace

TEST(LRCustomSegmentedView, GetterAnswersOneHundredPlusTheIndex) {
    auto chosen = std::make_shared<Chosen>();
    LRCustomSegmentedView seg({0, 6, 440, 37.5}, {"观众", "管理", "排麦"}, 4);
    seg.setDelegate(chosen);
    EXPECT_EQ(seg.selectedIndex(), 100);
    // Selecting in code moves the selection but must not reach the delegate, which is why the
    // recorded list is still empty below.
    seg.setSelectedIndex(2);
    EXPECT_EQ(seg.selectedIndex(), 102);
    EXPECT_TRUE(chosen->indexes.empty());
    EXPECT_EQ(seg.buttonAt(2)->titleColorForState(ui::ControlStateNormal), Color::whiteColor());
    EXPECT_EQ(pictureName(seg.buttonAt(2)->backgroundImageForState(ui::ControlStateNormal)),
              "Btn_room_page_segment");
}

TEST(LRCustomSegmentedView, ButtonsShareTheWidthWithTheBoldTitleFont) {
    LRCustomSegmentedView seg({0, 8, 600, 38}, {"热门", "豪华", "幸运", "节日"}, 3);
    // The width here is that of one segment: 600 / 4 = 150.
    EXPECT_EQ(seg.width(), 150);
    for (int i = 0; i < 4; ++i) {
        auto b = seg.buttonAt(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->tag(), 100 + i);
        // Button frames are in the view's own coordinates, so y is 0 although the view itself sits
        // at y 8.
        EXPECT_EQ(b->frame(), Rect(150.0 * i, 0, 150, 38));
        EXPECT_EQ(b->titleLabel()->font(), gfx::Font::boldSystemFont(20));
    }
    EXPECT_EQ(seg.buttonAt(1)->titleForState(ui::ControlStateNormal), "豪华");
    // The two setters take their arguments in opposite order: index then title here, title then
    // index in the next call.
    seg.updateTitle(1, "豪华(3)");
    seg.setItemTitle("节日(9)", 3);
    EXPECT_EQ(seg.buttonAt(1)->titleForState(ui::ControlStateNormal), "豪华(3)");
    EXPECT_EQ(seg.buttonAt(3)->titleForState(ui::ControlStateNormal), "节日(9)");
    // Index 9 is past the four items, and the call has to return without touching a button.
    seg.updateTitle(9, "nothing there");
    EXPECT_EQ(seg.backgroundImageView()->frame(), Rect(0, 0, 600, 38));
}

TEST(LRCustomSegmentedView, TapReportsAnotherSegmentAndIgnoresTheSelectedOne) {
    testkit::HeadlessApp app;
    auto chosen = std::make_shared<Chosen>();
    // Three segments of 100 points each, with y from 100 to 140. Taps at x 50 and x 150 therefore
    // land in the middle of segments 0 and 1.
    auto seg = std::make_shared<LRCustomSegmentedView>(Rect{0, 100, 300, 40},
                                                       std::vector<std::string>{"A", "B", "C"}, 3);
    seg->setDelegate(chosen);
    app.show(seg);
    // The unselected segments' underlines; a redraw would replace them.
    auto underline = underlineOf(*seg->buttonAt(2));
    ASSERT_NE(underline, nullptr);
    app.tap({50, 120});
    EXPECT_TRUE(chosen->indexes.empty());
    // The same view object still being there shows that the tap on the selected segment caused no
    // redraw.
    EXPECT_EQ(underlineOf(*seg->buttonAt(2)), underline);
    app.tap({150, 120});
    EXPECT_EQ(chosen->indexes, (std::vector<int32_t>{1}));
    EXPECT_EQ(seg->selectedIndex(), 101);
    // Segment 2 is unselected before and after this tap, so only a redraw explains its new
    // underline object.
    EXPECT_NE(underlineOf(*seg->buttonAt(2)), underline);
    EXPECT_EQ(underlineOf(*seg->buttonAt(1)), nullptr);
    app.tap({150, 120});
    EXPECT_EQ(chosen->indexes, (std::vector<int32_t>{1}));
}

TEST(LRCustomSegmentedView, IndicatorSlidesUnderTheSelectedSegment) {
    // The log is shared by the whole process, so records from earlier tests are dropped first. The
    // second clear below drops those made while this view was built, leaving only the slide.
    ui::AnimationLog::shared().clear();
    LRCustomSegmentedView seg({338.5, 0, 204, 44}, {"推荐", "全部"}, 1);
    ASSERT_NE(seg.selectedImageArrow(), nullptr);
    EXPECT_EQ(seg.width(), 102);
    // Each segment is 204 / 2 = 102 wide. The indicator is inset by 4 on both sides, 102 - 8 = 94,
    // and its 4 points of height end at the bottom edge, 44 - 4 = 40.
    EXPECT_EQ(seg.selectedImageArrow()->frame(), Rect(4, 40, 94, 4));
    EXPECT_EQ(seg.selectedImageArrow()->backgroundColor(), rgb(28, 140, 236));
    EXPECT_EQ(pictureName(seg.selectedImageArrow()->image()), "Seg_blue_line");
    EXPECT_EQ(pictureName(seg.backgroundImageView()->image()), "BG_segment");
    ui::AnimationLog::shared().clear();
    seg.setSelectedIndex(1);
    // One segment further along: 102 + 4 = 106.
    EXPECT_EQ(seg.selectedImageArrow()->frame(), Rect(106, 40, 94, 4));
    // Without this flag the loop would pass when no "position" record exists at all.
    bool slid = false;
    for (const auto& r : ui::AnimationLog::shared().records())
        if (r.key == "position") {
            slid = true;
            EXPECT_EQ(r.duration, 0.5);
            EXPECT_EQ(r.animationID, "animationID");
        }
    EXPECT_TRUE(slid);
    EXPECT_EQ(seg.buttonAt(1)->titleColorForState(ui::ControlStateNormal), rgb(28, 140, 236));
    EXPECT_EQ(seg.buttonAt(0)->titleColorForState(ui::ControlStateNormal), rgb(101, 101, 101));
}

// What one style is expected to draw. In the picture fields "none" stands for no image, and for
// the indicator it also covers a view that has no indicator.
struct SegmentLook {
    const char* name;
    int32_t style;
    Color selectedTitle, unselectedTitle;
    std::string selectedBackground, selectedPressed, unselectedBackground;
    bool unselectedUnderline;
    std::string viewBackground, indicator;
};

class SegmentStyles : public ::testing::TestWithParam<SegmentLook> {};

TEST_P(SegmentStyles, DrawTheSelectedAndTheOtherSegments) {
    const SegmentLook& c = GetParam();
    LRCustomSegmentedView seg({0, 0, 330, 40}, {"A", "B", "C"}, c.style);
    // Selecting the middle segment leaves button 1 with the selected look and button 2 with the
    // unselected one.
    seg.setSelectedIndex(1);
    auto on = seg.buttonAt(1), off = seg.buttonAt(2);
    EXPECT_EQ(on->titleColorForState(ui::ControlStateNormal), c.selectedTitle);
    EXPECT_EQ(off->titleColorForState(ui::ControlStateNormal), c.unselectedTitle);
    EXPECT_EQ(pictureName(on->backgroundImageForState(ui::ControlStateNormal)),
              c.selectedBackground);
    EXPECT_EQ(pictureName(on->backgroundImageForState(ui::ControlStateHighlighted)),
              c.selectedPressed);
    EXPECT_EQ(pictureName(off->backgroundImageForState(ui::ControlStateNormal)),
              c.unselectedBackground);
    EXPECT_EQ(underlineOf(*on), nullptr);
    auto line = underlineOf(*off);
    EXPECT_EQ(line != nullptr, c.unselectedUnderline);
    if (line) {
        // A segment is 330 / 3 = 110 wide, and the 2.5 point line sits on the bottom edge: 40 -
        // 2.5 = 37.5.
        EXPECT_EQ(line->frame(), Rect(0, 37.5, 110, 2.5));
        // The cast only gives access to the image; the view stays owned by the shared pointer it
        // came from.
        auto* picture = dynamic_cast<ui::ImageView*>(line.get());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(pictureName(picture->image()), "IM_room_page_segment_line");
        EXPECT_EQ(picture->image()->leftCapWidth(), 1);
    }
    EXPECT_EQ(pictureName(seg.backgroundImageView()->image()), c.viewBackground);
    EXPECT_EQ(seg.selectedImageArrow() ? pictureName(seg.selectedImageArrow()->image()) : "none",
              c.indicator);
}

// Style 4 has white titles in both states, so its rows differ between segments by background and
// underline alone. Style 9 repeats the values of style 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentStyles,
    ::testing::Values(
        SegmentLook{"Style0", 0, rgb(34, 151, 218), rgb(101, 101, 101), "BG_segment_selected",
                    "BG_segment_selected", "none", false, "none", "none"},
        SegmentLook{"Style1", 1, rgb(28, 140, 236), rgb(101, 101, 101), "none", "none", "none",
                    false, "BG_segment", "Seg_blue_line"},
        SegmentLook{"Style2", 2, rgb(13, 65, 123), rgb(101, 101, 101), "none", "none", "none",
                    false, "BG_segment2", "Seg_blue_arrow1"},
        SegmentLook{"Style3", 3, Color::whiteColor(), rgb(204, 186, 152), "Btn_room_page_segment",
                    "Btn_room_page_segment", "Btn_room_page_segment_un", true, "none", "none"},
        SegmentLook{"Style4", 4, Color::whiteColor(), Color::whiteColor(), "Btn_room_page_segment",
                    "Btn_room_page_segment", "none", true, "none", "none"},
        SegmentLook{"UnknownStyleDrawsAsZero", 9, rgb(34, 151, 218), rgb(101, 101, 101),
                    "BG_segment_selected", "BG_segment_selected", "none", false, "none", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LRCustomSegmentedView, PositionPicturesFollowTheEnds) {
    auto picture = [](const char* name) { return gfx::Image::create(4, 4)->named(name); };
    LRCustomSegmentedView seg({0, 0, 300, 40}, {"A", "B", "C"}, 0);
    seg.selectedImageLeft = picture("left");
    seg.selectedImageCenter = picture("centre");
    seg.selectedImageRight = picture("right");
    const char* expected[] = {"left", "centre", "right"};
    // Index 0 is already selected in the first pass, yet the left picture assigned after
    // construction has to appear. Setting the index in code must therefore redraw even when it
    // does not change, unlike a tap.
    for (int i = 0; i < 3; ++i) {
        seg.setSelectedIndex(i);
        EXPECT_EQ(pictureName(seg.buttonAt(i)->backgroundImageForState(ui::ControlStateNormal)),
                  expected[i]);
    }
    // A single segment is the left end.
    LRCustomSegmentedView one({0, 0, 100, 40}, {"A"}, 0);
    one.selectedImageLeft = picture("left");
    // The only segment is first and last at once; with both pictures present, the left one has to
    // win.
    one.selectedImageRight = picture("right");
    one.updateSelectedState();
    EXPECT_EQ(pictureName(one.buttonAt(0)->backgroundImageForState(ui::ControlStateNormal)),
              "left");
    // Without items nothing is laid out or drawn.
    LRCustomSegmentedView none({0, 0, 100, 40}, {}, 1);
    // With no items there is no button to update, and the call must cope with that.
    none.updateSelectedState();
    EXPECT_EQ(none.width(), 0);
    EXPECT_EQ(none.buttonAt(0), nullptr);
}

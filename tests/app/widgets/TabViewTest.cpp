// The closable tab strip: tab widths between the bounds, removal choosing the
// next selection before it is reported, "=====" for a missing title, the
// selected and unselected looks, taps on a tab and on its close button, and
// the unread mark of a position that has a tab but no title object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/widgets/JVQTabView.h"
#include "model/items/LRPrivateConversation.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Animation.h"

namespace {

using ui::Rect;

// An unread conversation line for the unread counts. The flag is stored for real, so marking a
// whole conversation read can be seen through isRead, while the time is a constant that no test
// looks at.
class Line : public LRConversationLine {
  public:
    bool read = false;
    bool isRead() const override { return read; }
    void setIsRead(bool r) override { read = r; }
    std::string newMessageTime() const override { return "12:00"; }
};

// Builds a title object for one tab. With unread at 0 the user gets no conversation at all rather
// than an empty one, so most strips here are built from title objects whose message list was never
// set.
std::shared_ptr<LRUserItem> partner(const std::string& name, int unread = 0) {
    auto user = std::make_shared<LRUserItem>();
    user->setName(name);
    if (unread > 0) {
        auto conversation = std::make_shared<LRPrivateConversation>();
        for (int i = 0; i < unread; ++i) conversation->add(std::make_shared<Line>());
        user->setPrivateMessageList(conversation);
    }
    return user;
}

// Names the tabs by position: partners(3) gives "A", "B" and "C". The removal cases rely on this
// to tell which tab survived after the indices have shifted.
JVQTabTitles partners(int n) {
    JVQTabTitles out;
    for (int i = 0; i < n; ++i) out.push_back(partner(std::string(1, char('A' + i))));
    return out;
}

// Writes both kinds of notice into one list, so a test can check the order between a selection and
// a removal and not only that each was sent. Creating a strip can already add a "select" entry,
// which is why several tests clear the list before the step they examine.
class Heard : public JVQTabViewDelegate {
  public:
    std::vector<std::string> calls;
    void didSelecedAtIndex(JVQTabView&, uint32_t index) override {
        calls.push_back("select " + std::to_string(index));
    }
    void didRemoveTabAtIndex(JVQTabView&, uint32_t index) override {
        calls.push_back("remove " + std::to_string(index));
    }
};

// Compares with a small tolerance because shared widths such as 400 / 3 have no exact binary
// value.
void expectNear(const Rect& a, const Rect& b) {
    EXPECT_NEAR(a.x(), b.x(), 1e-9);
    EXPECT_NEAR(a.y(), b.y(), 1e-9);
    EXPECT_NEAR(a.width(), b.width(), 1e-9);
    EXPECT_NEAR(a.height(), b.height(), 1e-9);
}

// Gives "none" for a state without an image, so a missing background fails as a readable mismatch
// instead of a null dereference.
std::string backgroundName(ui::Button& b, unsigned state) {
    auto image = b.backgroundImageForState(state);
    return image ? image->name() : "none";
}

}  // namespace

// One row of the width table: the two bounds, the strip and the tab count go in, and the width of
// one tab and of the whole scroll content are expected out. A maxWidth of 0 stands for no maximum.
struct TabWidthCase {
    const char* name;
    double maxWidth, minWidth, stripWidth;
    int tabs;
    double width, contentWidth;
};

class TabWidths : public ::testing::TestWithParam<TabWidthCase> {};

// The strip is created first and given its bounds afterwards, so updateContentFrame has to run
// before the widths are read. The width is then checked in three places that must agree: the
// strip's own value, the stored frames and the tabs themselves.
TEST_P(TabWidths, ShareTheStripBetweenTheBounds) {
    const TabWidthCase& c = GetParam();
    auto heard = std::make_shared<Heard>();
    auto strip =
        JVQTabView::initWithTabFrame({0, 0, c.stripWidth, 37.5}, partners(c.tabs), heard, 0);
    strip->setMaxTabWidth(c.maxWidth);
    strip->setMinTabWidth(c.minWidth);
    strip->setCurTabHeight(37.5);
    strip->updateContentFrame();
    EXPECT_NEAR(strip->curTabWidth(), c.width, 0.005);
    EXPECT_NEAR(strip->tabScrollView()->contentSize().width, c.contentWidth, 0.01);
    ASSERT_EQ(strip->tabFramesArray().size(), size_t(c.tabs));
    for (int i = 0; i < c.tabs; ++i) {
        EXPECT_EQ(strip->tabFramesArray()[i],
                  Rect(i * strip->curTabWidth(), 0, strip->curTabWidth(), 37.5));
        expectNear(strip->tabsArray()[i]->frame(), strip->tabFramesArray()[i]);
        EXPECT_EQ(strip->tabsArray()[i]->tabWidth(), strip->curTabWidth());
    }
    // The content may be wider than the strip only where the row expects it. The comparison is
    // strict, so three tabs of 400 / 3 must not add up to a hair more than 400.
    EXPECT_EQ(strip->tabScrollView()->contentSize().width > c.stripWidth,
              c.contentWidth > c.stripWidth);
}

// The strip is shared equally and the share is then held between the bounds. Three tabs in 400 get
// 133.33 each, under the maximum of 200. Ten would get 40, so each is raised to 88.9 and the
// content grows to 889. Without a maximum each tab is 80 wide, even though three could have had
// 133.33.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabWidths,
    ::testing::Values(TabWidthCase{"ThreeShareFourHundred", 200, 0, 400, 3, 400.0 / 3, 400},
                      TabWidthCase{"TenStopAtTheMinimumAndScroll", 200, 88.9, 400, 10, 88.9, 889},
                      TabWidthCase{"NoMaximumMeansEighty", 0, 0, 400, 3, 80, 240},
                      TabWidthCase{"TheRoomsOwnBounds", 400, 400 / 4.5, 400, 2, 200, 400},
                      TabWidthCase{"OneTabTakesTheMaximum", 400, 88.9, 400, 1, 400, 400}),
    [](const auto& info) { return std::string(info.param.name); });

// With no tabs there is nothing to divide the strip by, so the width must come out as 0 and the
// content size must stay that of the strip. The null delegate also has to be accepted.
TEST(JVQTabView, WithoutTabsTheWidthIsZeroAndTheContentStays) {
    auto strip = JVQTabView::initWithTabFrame({0, 0, 400, 37.5}, {}, nullptr, 0);
    strip->setMaxTabWidth(200);
    strip->updateContentFrame();
    EXPECT_EQ(strip->curTabWidth(), 0);
    EXPECT_EQ(strip->tabScrollView()->contentSize(), (ui::Size{400, 37.5}));
    EXPECT_EQ(strip->numberOfTabs(), 0u);
}

// The initial selection is reported during creation, before the caller holds the strip. Index 3
// with three tabs is one past the end, so nothing is selected and nothing is reported.
TEST(JVQTabView, CreationSelectsAnIndexInsideTheStripOnly) {
    auto heard = std::make_shared<Heard>();
    auto strip = JVQTabView::initWithTabFrame({0, 0, 400, 37.5}, partners(3), heard, 1);
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"select 1"}));
    EXPECT_TRUE(strip->tabsArray()[1]->curSelect());
    EXPECT_EQ(strip->tabViewBackView()->frame(), Rect(0, 0, 400, 37.5));
    EXPECT_TRUE(strip->tabViewBackView()->isUserInteractionEnabled());
    // After creation the scroll view is 5 points taller than the strip, 42.5 against 37.5. The
    // call to updateHeight in the last test brings it to the tab height exactly.
    EXPECT_EQ(strip->tabScrollView()->frame(), Rect(0, 0, 400, 42.5));
    auto none = std::make_shared<Heard>();
    JVQTabView::initWithTabFrame({0, 0, 400, 37.5}, partners(3), none, 3);
    EXPECT_TRUE(none->calls.empty());
}

// The index in a "select" entry counts positions after the removal, while the one in "remove" is
// the position the tab had before it.
struct TabRemoveCase {
    const char* name;
    int tabs;
    uint32_t removed;
    std::vector<std::string> heard;
    std::string selectedTitle;  // the tab selected afterwards; "" for none
};

class TabRemoval : public ::testing::TestWithParam<TabRemoveCase> {};

// Tab A is selected at the start in every case, so the rows also show that removing a tab that is
// not selected moves the selection.
TEST_P(TabRemoval, SelectsTheNextTabBeforeReportingTheRemoval) {
    const TabRemoveCase& c = GetParam();
    auto heard = std::make_shared<Heard>();
    auto strip = JVQTabView::initWithTabFrame({0, 0, 400, 37.5}, partners(c.tabs), heard, 0);
    strip->setMaxTabWidth(400);
    strip->updateContentFrame();
    heard->calls.clear();
    strip->removeTabAtIndex(c.removed, false);
    EXPECT_EQ(heard->calls, c.heard);
    std::string selected;
    for (size_t i = 0; i < strip->tabsArray().size(); ++i) {
        // The tabs that remain are renumbered without a gap: once A is gone, B answers to 0 and C
        // to 1.
        EXPECT_EQ(strip->tabsArray()[i]->index(), int(i));
        if (strip->tabsArray()[i]->curSelect())
            selected = strip->tabsArray()[i]->textLabel()->text();
    }
    EXPECT_EQ(selected, c.selectedTitle);
}

// The selection goes to the tab that slides into the freed position, or to the new last tab if
// there is none. Removing B from A, B, C reports "select 1", which is now C; removing C also
// reports "select 1", which is B. Removing the only tab still reports "select 0" although no tab
// is left, so a delegate must not look up that index unchecked.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabRemoval,
    ::testing::Values(
        TabRemoveCase{"LastOfThreeSelectsTheSecond", 3, 2, {"select 1", "remove 2"}, "B"},
        TabRemoveCase{"FirstOfThreeSelectsTheFormerSecond", 3, 0, {"select 0", "remove 0"}, "B"},
        TabRemoveCase{"MiddleOfThreeSelectsTheOneAfter", 3, 1, {"select 1", "remove 1"}, "C"},
        TabRemoveCase{"OnlyTabSelectsZero", 1, 0, {"select 0", "remove 0"}, ""},
        TabRemoveCase{"IndexEqualToTheCountDoesNothing", 3, 3, {}, "A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JVQTabView, AddingWithoutATitleShowsTheMarkOfNoTitleAndSelectsIt) {
    testkit::HeadlessApp app;
    auto heard = std::make_shared<Heard>();
    auto strip = JVQTabView::initWithTabFrame({0, 0, 400, 37.5}, partners(2), heard, 0);
    strip->setMaxTabWidth(160);
    strip->updateContentFrame();
    app.show(strip);
    heard->calls.clear();
    // The animation log is shared, so records from earlier steps have to go before the moves
    // caused by adding are counted.
    ui::AnimationLog::shared().clear();
    strip->addTabWithTitle(std::nullopt);
    strip->addTabWithTitle(std::string("小明"));
    ASSERT_EQ(strip->numberOfTabs(), 4u);
    EXPECT_EQ(strip->tabsArray()[2]->textLabel()->text(), "=====");
    EXPECT_EQ(strip->tabsArray()[3]->textLabel()->text(), "小明");
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"select 2", "select 3"}));
    EXPECT_EQ(strip->selectTabIndex(), 3u);
    EXPECT_TRUE(strip->tabsArray()[3]->curSelect());
    EXPECT_FALSE(strip->tabsArray()[2]->curSelect());
    EXPECT_EQ(strip->tabsArray()[2]->superview(), strip->tabScrollView());
    // Four tabs share 400 at 100 each, below the maximum of 160, so the fourth starts at 300.
    // Adding a tab lays out the strip again without a call to updateContentFrame.
    expectNear(strip->tabsArray()[3]->frame(), Rect(300, 0, 100, 37.5));
    EXPECT_EQ(strip->tabsArray()[3]->description(), "小明-3");
    // Each tab moves in its own 0.3 s block.
    bool sawMove = false;
    // Only records of the tab class are checked. The flag makes the test fail if there are none,
    // since the loop would otherwise pass without testing anything.
    for (const auto& r : ui::AnimationLog::shared().records())
        if (r.viewClass == std::string("JQVTab")) {
            sawMove = true;
            EXPECT_EQ(r.duration, 0.3);
            EXPECT_FALSE(r.autoreverses);
        }
    EXPECT_TRUE(sawMove);
}

// The second title carries two unread lines and the first none, so the two tabs differ in their
// unread mark as well as in selection.
TEST(JVQTabView, SelectedAndUnselectedLooks) {
    testkit::HeadlessApp app;
    JVQTabTitles titles = partners(2);
    titles[1] = partner("B", 2);
    auto strip = JVQTabView::initWithTabFrame({0, 0, 400, 37.5}, titles, nullptr, 0);
    strip->setMaxTabWidth(200);
    strip->updateContentFrame();
    app.show(strip);
    app.render();
    const auto& on = strip->tabsArray()[0];
    const auto& off = strip->tabsArray()[1];
    EXPECT_EQ(on->textLabel()->textColor(), gfx::Color::whiteColor());
    EXPECT_TRUE(on->lineImageView()->isHidden());
    EXPECT_TRUE(on->newImageView()->isHidden());
    EXPECT_EQ(backgroundName(*on, ui::ControlStateNormal), "Btn_room_page_segment");
    EXPECT_EQ(backgroundName(*on, ui::ControlStateHighlighted), "Btn_room_page_segment");
    EXPECT_EQ(on->backgroundImageForState(ui::ControlStateNormal)->leftCapWidth(), 10);
    EXPECT_EQ(off->textLabel()->textColor(), gfx::Color::rgba(0.8, 0.7294, 0.5961));
    EXPECT_FALSE(off->lineImageView()->isHidden());
    EXPECT_EQ(off->lineImageView()->image()->name(), "IM_room_page_segment_line");
    EXPECT_EQ(backgroundName(*off, ui::ControlStateNormal), "Btn_room_page_segment_un");
    // Two unread lines: the mark shows, and stays when the tab is unselected.
    EXPECT_FALSE(off->newImageView()->isHidden());
    EXPECT_EQ(off->newImageView()->image()->name(), "Icon_room_new_tip");
    // Selecting the second tab hides its mark, and moving the selection back to the first tab does
    // not bring it back.
    strip->setSelectedTabIndex(1, false);
    EXPECT_TRUE(off->newImageView()->isHidden());
    strip->setSelectedTabIndex(0, false);
    EXPECT_TRUE(off->newImageView()->isHidden());
    // Laid out in a 200 x 37.5 tab.
    app.render();
    const double th = gfx::measureText("A", gfx::Font::systemFont(14)).height;
    // The label ends at 170, where the 25-point close button begins, which leaves 5 points free at
    // the right edge. The button sits 3 below the vertical centre, at 9.25. The unread mark fills
    // the top right corner from 200 - 12.5, and the line takes the bottom 2.5 points.
    EXPECT_EQ(on->textLabel()->frame(), Rect(0, (37.5 - th) / 2, 170, th));
    EXPECT_EQ(on->imageViewClose()->frame(), Rect(170, (37.5 - 25) / 2 + 3, 25, 25));
    EXPECT_EQ(on->newImageView()->frame(), Rect(187.5, 0, 12.5, 12.5));
    EXPECT_EQ(on->lineImageView()->frame(), Rect(0, 35, 200, 2.5));
    EXPECT_EQ(on->imageView()->frame(), Rect(0, 0, 200, 37.5));
    EXPECT_EQ(on->title(), "A");
}

// The strip starts at y = 100, so the taps, given in window coordinates, need that offset.
// Selecting a tab that is already selected is reported again and sets preSelected.
TEST(JVQTabView, TapsSelectAgainAndTheCloseButtonRemoves) {
    testkit::HeadlessApp app;
    auto heard = std::make_shared<Heard>();
    auto strip = JVQTabView::initWithTabFrame({0, 100, 400, 37.5}, partners(3), heard, 0);
    strip->setMaxTabWidth(200);
    strip->updateContentFrame();
    app.show(strip);
    app.render();
    heard->calls.clear();
    // The middle of the second tab, twice: selected, then selected again.
    app.tap({133.33 + 40, 118});
    app.tap({133.33 + 40, 118});
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"select 1", "select 1"}));
    EXPECT_TRUE(strip->tabsArray()[1]->preSelected());
    heard->calls.clear();
    // The close button of the third tab.
    const Rect close = strip->tabsArray()[2]->imageViewClose()->frame();
    // The button's frame is relative to its tab, so the left edge of the third tab, two widths of
    // 400 / 3, and the top of the strip are added to reach the window point.
    app.tap({2 * (400.0 / 3) + close.midX(), 100 + close.midY()});
    // There is no "select 2" first: a tap on the close button does not also count as a tap on its
    // tab.
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"select 1", "remove 2"}));
    EXPECT_EQ(strip->numberOfTabs(), 2u);
    EXPECT_NEAR(strip->curTabWidth(), 200, 1e-9);
}

// A tab added by string gets no entry in titleArray, so the two arrays differ in length, 3 against
// 2. Index 2 then has a tab but no title object and index 7 has neither; reloading must leave both
// alone.
TEST(JVQTabView, ReloadingAPositionWithoutATitleObjectLeavesItAlone) {
    auto strip = JVQTabView::initWithTabFrame({0, 0, 400, 37.5}, partners(2), nullptr, 0);
    strip->addTabWithTitle(std::string("new"));
    ASSERT_EQ(strip->numberOfTabs(), 3u);
    ASSERT_EQ(strip->titleArray().size(), 2u);
    strip->reloadDataWithIndex(2);
    strip->reloadDataWithIndex(7);
    EXPECT_EQ(strip->tabsArray()[2]->textLabel()->text(), "new");
    // A position with both follows its title object.
    auto b = strip->titleArray()[1];
    // The title object is changed in place and the tab picks up the new name and unread state on
    // reload. The same holds when the conversation is later marked read.
    b->setName(std::string("Bob"));
    auto conversation = std::make_shared<LRPrivateConversation>();
    conversation->add(std::make_shared<Line>());
    b->setPrivateMessageList(conversation);
    strip->reloadDataWithIndex(1);
    EXPECT_EQ(strip->tabsArray()[1]->textLabel()->text(), "Bob");
    EXPECT_FALSE(strip->tabsArray()[1]->newImageView()->isHidden());
    conversation->setAllRead();
    strip->reloadDataWithIndex(1);
    EXPECT_TRUE(strip->tabsArray()[1]->newImageView()->isHidden());
}

// Reloading with four titles keeps index 1 selected and reports it once more. In contrast,
// updateHeight moves the selection to the last tab, index 3, while it keeps the strip's origin and
// width and takes the new height from curTabHeight.
TEST(JVQTabView, ReloadKeepsTheSelectionAndUpdateHeightSelectsTheLast) {
    auto heard = std::make_shared<Heard>();
    auto strip = JVQTabView::initWithTabFrame({10, 20, 400, 30}, partners(2), heard, 1);
    heard->calls.clear();
    strip->reloadData(partners(4));
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"select 1"}));
    EXPECT_TRUE(strip->tabsArray()[1]->curSelect());
    strip->setCurTabHeight(37.5);
    strip->updateHeight();
    EXPECT_EQ(strip->frame(), Rect(10, 20, 400, 37.5));
    EXPECT_EQ(strip->tabScrollView()->frame(), Rect(0, 0, 400, 37.5));
    EXPECT_EQ(strip->selectTabIndex(), 3u);
    EXPECT_EQ(strip->subviews().back(), strip->tabScrollView());
}

// The action sheet: UIKit's button numbering (destructive, others, cancel
// last), what is drawn, and the delegate's calls for a tap, a tap outside and
// a dismissal from code.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"

namespace {

using ui::Rect;

// One sheet's constructor arguments and the numbering expected back from it. An index of -1 means
// the sheet has no button of that kind.
struct OrderCase {
    const char* name;
    std::optional<std::string> cancel, destructive;
    std::vector<std::string> others;
    // Expected titles in index order, so the length of this list is also the expected number of
    // buttons.
    std::vector<std::string> titles;  // by index
    int cancelIndex, destructiveIndex, firstOtherIndex;
};

class Order : public ::testing::TestWithParam<OrderCase> {};

// Builds a sheet from the row and reads the numbering back through its getters. The sheet is never
// shown, so the constructor alone has to settle the indices.
TEST_P(Order, NumbersButtonsAsUIKitDoes) {
    const OrderCase& c = GetParam();
    ui::ActionSheet s(std::nullopt, nullptr, c.cancel, c.destructive, c.others);
    // Has to be an ASSERT: the loop below runs to the sheet's own count and would read past the
    // end of titles if the sheet had more buttons than the row lists.
    ASSERT_EQ(s.numberOfButtons(), int(c.titles.size()));
    for (int i = 0; i < s.numberOfButtons(); ++i)
        EXPECT_EQ(s.buttonTitleAtIndex(i), c.titles[size_t(i)]) << i;
    EXPECT_EQ(s.cancelButtonIndex(), c.cancelIndex);
    EXPECT_EQ(s.destructiveButtonIndex(), c.destructiveIndex);
    EXPECT_EQ(s.firstOtherButtonIndex(), c.firstOtherIndex);
    // An index past the end gives an empty title rather than a failure. An empty title alone
    // therefore doesn't prove a bad index, since infoSheet has a real button titled "".
    EXPECT_EQ(s.buttonTitleAtIndex(99), "");
}

// The destructiveFirst row shows the full order: 删除 takes 0, A and B take 1 and 2, and 取消 takes 3.
// Without a destructive button the others start at 0, as in reportSheet. With no others at all
// firstOtherIndex is -1, as in onlyCancel.
INSTANTIATE_TEST_SUITE_P(
    Cases, Order,
    ::testing::Values(
        // The user list's report sheet.
        OrderCase{"reportSheet",
                  std::string("取消"),
                  std::nullopt,
                  {"举报TA散播色情等违规内容", "举报TA骚扰或伤害了我的权益"},
                  {"举报TA散播色情等违规内容", "举报TA骚扰或伤害了我的权益", "取消"},
                  2,
                  -1,
                  0},
        // The hall's info sheet: an empty cancel title still counts.
        OrderCase{"infoSheet",
                  std::string(""),
                  std::nullopt,
                  {"给Lumora评分", "访问官方网站", "意见反馈", "关于我们"},
                  {"给Lumora评分", "访问官方网站", "意见反馈", "关于我们", ""},
                  4,
                  -1,
                  0},
        OrderCase{"destructiveFirst",
                  std::string("取消"),
                  std::string("删除"),
                  {"A", "B"},
                  {"删除", "A", "B", "取消"},
                  3,
                  0,
                  1},
        OrderCase{"noCancel", std::nullopt, std::nullopt, {"拍照"}, {"拍照"}, -1, -1, 0},
        OrderCase{"onlyCancel", std::string("取消"), std::nullopt, {}, {"取消"}, 0, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes each delegate call down as one string, with the button index where there is one, so a
// test can compare both the order and the arguments in a single EXPECT_EQ.
class SheetLog : public ui::ActionSheetDelegate {
  public:
    std::vector<std::string> calls;
    void willPresentActionSheet(ui::ActionSheet&) override { calls.push_back("willPresent"); }
    void didPresentActionSheet(ui::ActionSheet&) override { calls.push_back("didPresent"); }
    void actionSheetClickedButtonAtIndex(ui::ActionSheet&, int i) override {
        calls.push_back("clicked " + std::to_string(i));
    }
    void actionSheetWillDismissWithButtonIndex(ui::ActionSheet&, int i) override {
        calls.push_back("willDismiss " + std::to_string(i));
    }
    void actionSheetDidDismissWithButtonIndex(ui::ActionSheet&, int i) override {
        calls.push_back("didDismiss " + std::to_string(i));
    }
};

// The app is declared first, so it is built before the button that goes into its window and
// destroyed after the log and the button.
struct SheetFixture : ::testing::Test {
    testkit::HeadlessApp app;
    // The fixture holds the strong reference to the delegate, so log.reset() in a test stands for
    // the delegate's owner going away.
    std::shared_ptr<SheetLog> log = std::make_shared<SheetLog>();
    std::shared_ptr<ui::Button> anchor = std::make_shared<ui::Button>(Rect{200, 300, 100, 40});
    void SetUp() override { app.show(anchor); }
    // Shows a sheet from the anchor and runs the loop until the presentation is over. The indices
    // are 删除 0, 甲 1, 乙 2 and, when a cancel title is given, 取消 3.
    std::weak_ptr<ui::ActionSheet> show(std::optional<std::string> cancel) {
        auto s = std::make_shared<ui::ActionSheet>(std::nullopt, log, cancel, std::string("删除"),
                                                   std::vector<std::string>{"甲", "乙"});
        // The rectangle is in the anchor's own coordinates, hence bounds() and not frame().
        s->showFromRect(anchor->bounds(), *anchor, true);
        app.runUntilIdle();
        return s;  // the caller keeps no reference: the sheet keeps itself
    }
};

// Follows a tap on 甲 step by step, to separate what happens during the touch from what waits for
// the loop, and to check that the sheet frees itself afterwards.
TEST_F(SheetFixture, ATappedButtonAnswersOnTheNextTurn) {
    auto weak = show(std::string("取消"));
    // A strong reference just for looking at the sheet; it is dropped again before the tap.
    auto sheet = weak.lock();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"willPresent", "didPresent"}));
    // The cancel button is not drawn: the destructive button and two others.
    ASSERT_EQ(sheet->buttons().size(), 3u);
    // The position in buttons() and the button index agree here because the undrawn cancel button
    // comes last.
    EXPECT_EQ(sheet->indexOfButton(sheet->buttons()[2].get()), 2);
    // A null target view means window coordinates, which is what the touches below are given in.
    const Rect b = sheet->buttons()[1]->convertRectToView(sheet->buttons()[1]->bounds(), nullptr);
    // Without this the local reference would keep the sheet alive and the last check of the weak
    // pointer would fail.
    sheet.reset();
    log->calls.clear();
    // The touch is sent in two halves instead of with app.tap(), which also runs the loop and
    // would hide the moment when the delegate has heard nothing yet.
    app.touchDown({b.midX(), b.midY()});
    app.window()->sendTouch(ui::TouchPhase::Ended, {b.midX(), b.midY()});
    EXPECT_TRUE(log->calls.empty());  // closed at once, told later
    app.runUntilIdle();
    EXPECT_EQ(log->calls, (std::vector<std::string>{"clicked 1", "willDismiss 1", "didDismiss 1"}));
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
    EXPECT_EQ(weak.lock(), nullptr);  // released once closed
}

// The point is far from the anchor and the sheet. The tap is reported with the cancel button's
// index, 3 after 删除, 甲 and 乙, although that button isn't drawn.
TEST_F(SheetFixture, ATapOutsideIsTheCancelButton) {
    show(std::string("取消"));
    log->calls.clear();
    app.tap({900, 700});
    EXPECT_EQ(log->calls, (std::vector<std::string>{"clicked 3", "willDismiss 3", "didDismiss 3"}));
    // Without a cancel button the index is -1.
    show(std::nullopt);
    log->calls.clear();
    app.tap({900, 700});
    EXPECT_EQ(log->calls,
              (std::vector<std::string>{"clicked -1", "willDismiss -1", "didDismiss -1"}));
}

// Two rules for the delegate: a dismissal from code gives willDismiss and didDismiss without
// clicked, and a delegate that no longer exists is passed over while the sheet still closes.
TEST_F(SheetFixture, DismissingFromCodeSkipsClickedAndAGoneDelegateHearsNothing) {
    auto sheet = show(std::string("取消")).lock();
    log->calls.clear();
    sheet->dismissWithClickedButtonIndex(0, true);
    // The sheet counts as hidden as soon as the call returns; the delegate is told when the loop
    // runs.
    EXPECT_FALSE(sheet->isVisible());
    app.runUntilIdle();
    EXPECT_EQ(log->calls, (std::vector<std::string>{"willDismiss 0", "didDismiss 0"}));
    show(std::string("取消"));
    // This was the last strong reference as long as the sheet doesn't own its delegate, so the tap
    // below has to close the sheet with nobody to tell.
    log.reset();  // the screen went away while the sheet was up
    app.tap({900, 700});
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
}

// Checks the popover that carries the sheet: its content size, its place relative to the anchor
// and its presence in the tree dump.
TEST_F(SheetFixture, ShownInAPopoverPointingAtTheButton) {
    auto sheet = show(std::string("取消")).lock();
    ASSERT_NE(sheet->popover(), nullptr);
    EXPECT_TRUE(sheet->popover()->isPopoverVisible());
    // Three rows of 44 points, 272 wide.
    EXPECT_EQ(sheet->popover()->popoverContentSize(), (ui::Size{ui::ActionSheet::kWidth, 3 * 44}));
    // The anchor starts at y 300 and is 40 high, so a panel below it begins at 340 or lower.
    const Rect panel = sheet->popover()->panel()->frame();
    EXPECT_GE(panel.minY(), 340);  // below the button, the arrow up at it
    EXPECT_NE(app.dumpTree().find("ActionSheet"), std::string::npos);
}

}  // namespace

// The flower list: its five phrases and dividers, the flower sent to the
// chat target with the row's index, the answers, and the popover closing in
// every case.
#include <gtest/gtest.h>

#include "app/room/screen/LRRoomFlowerListViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/room/screen/ActionsFixture.h"

namespace {

using roomtest::ActionsFixture;
using Flowers = LRRoomFlowerListViewController;

class FlowerFixture : public ActionsFixture {
  public:
    std::shared_ptr<Flowers> openFlowers() {
        auto b = anchorButton({662, 728, 32.5, 32.5});
        screen->sendFlowerAction(*b);
        app.runUntilIdle();
        return screen->roomFlowerListviewController();
    }
    void choose(const std::shared_ptr<Flowers>& f, int row) {
        f->didSelectRowAtIndexPath(*f->tableView(), {0, row});
        app.runUntilIdle();
    }
};

TEST_F(FlowerFixture, FivePhrasesInTheRoomPopoverViewTheLastWithoutDivider) {
    pushRoomScreen();
    auto flowers = openFlowers();
    ASSERT_NE(flowers, nullptr);
    const auto& pop = screen->fpPopoverController();
    ASSERT_TRUE(pop && pop->isPopoverVisible());
    EXPECT_EQ(pop->contentSize(), (ui::Size{180, 230}));
    EXPECT_EQ(pop->tint(), LRRoomPopoverView::kRoomTint);
    EXPECT_EQ(pop->popover()->popoverArrowDirection(), ui::PopoverArrowDirectionDown);
    // Closing gives the managers' roles back to the screen.
    EXPECT_TRUE(pop->hasDelegate());
    EXPECT_FALSE(flowers->shouldShowBaseImageView());
    EXPECT_EQ(flowers->tableView()->frame(), (ui::Rect{0, 0, 165, 186}));

    const std::vector<std::string> phrases = {"宝贝你真棒", "唱好最伟大", "你唱的真好",
                                              "这个真赞啊", "有你更精彩"};
    auto& table = *flowers->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 5);
    // Each row asked twice: a reused cell keeps no divider it should not have.
    for (int pass = 0; pass < 2; ++pass)
        for (int row : {4, 0, 1, 2, 3, 4}) {
            auto cell = flowers->cellForRowAtIndexPath(table, {0, row});
            EXPECT_EQ(cell->textLabel()->text(), phrases[size_t(row)]);
            auto divider = cell->viewWithTag(Flowers::kDividerTag);
            EXPECT_EQ(divider != nullptr, row < 4) << "row " << row;
            if (divider) {
                EXPECT_EQ(divider->frame(), (ui::Rect{5, 43, 155, 2}));
            }
        }
}

struct FlowerCase {
    const char* name;
    int code;
    const char* tip;
    const char* pictureTip;
    bool guestAlert;
};
class FlowerCodes : public FlowerFixture, public ::testing::WithParamInterface<FlowerCase> {};

TEST_P(FlowerCodes, TheAnswerIsShownAndThePopoverClosesAlways) {
    const FlowerCase& c = GetParam();
    pushRoomScreen();
    screen->setCurrentUserItem(alice);
    auto flowers = openFlowers();
    actions->flowerCode = c.code;
    choose(flowers, 3);
    EXPECT_EQ(actions->callsOf("SendFlower"), (roomtest::Calls{"SendFlower 10 3"}));
    EXPECT_EQ(tip(), c.tip);
    EXPECT_EQ(pictureTipText(screen), c.pictureTip);
    EXPECT_EQ(!alerts().empty(), c.guestAlert);
    EXPECT_FALSE(screen->fpPopoverController()->isPopoverVisible());
}

TEST_F(FlowerFixture, AfterTheListClosesTheScreenHasTheManagersRolesBack) {
    pushRoomScreen();
    const size_t before = actions->callsOf("setRoomDelegate").size();
    const int takes = base->roleTakes;
    auto flowers = openFlowers();
    EXPECT_EQ(base->roleTakes, takes + 1);  // the list's own appearance
    choose(flowers, 1);
    EXPECT_EQ(base->roleTakes, takes + 2);
    EXPECT_EQ(actions->callsOf("setRoomDelegate").size(), before + 1);
    // The same after a tap outside.
    openFlowers();
    app.tap({512, 100});
    app.runUntilIdle();
    EXPECT_EQ(base->roleTakes, takes + 4);
    EXPECT_EQ(actions->roomDelegate.lock(), screen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowerCodes,
    ::testing::Values(FlowerCase{"Sent", 1, "", "", false},
                      FlowerCase{"RoomClosedFlowers", 2, "本房间已暂时关闭喝彩功能！", "", false},
                      FlowerCase{"Forbidden", 3, "您已被禁止喝彩！", "", false},
                      FlowerCase{"TooSoon", 4, "发送太频繁，请稍后尝试！", "", false},
                      FlowerCase{"NoNetwork", 1001, "", "无法连接网络，请配置您的网络重新尝试！",
                                 false},
                      FlowerCase{"Guest", 1003, "", "", true},
                      FlowerCase{"Hermit", 1004, "隐身状态不能喝彩，请取消隐身后重试！", "", false},
                      FlowerCase{"Other", 9, "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlowerFixture, WithoutAChatTargetTheFlowerGoesToEverybodyTheListIsKept) {
    pushRoomScreen();
    auto flowers = openFlowers();
    choose(flowers, 0);
    screen->setCurrentUserItem(bob);
    auto again = openFlowers();
    EXPECT_EQ(again, flowers);
    choose(again, 4);
    EXPECT_EQ(actions->callsOf("SendFlower"),
              (roomtest::Calls{"SendFlower 0 0", "SendFlower 20 4"}));
}

TEST_F(FlowerFixture, OpeningTheFlowersClosesTheKeyboard) {
    pushRoomScreen();
    auto field = screen->addChatField();
    field->becomeFirstResponder();
    openFlowers();
    EXPECT_FALSE(field->isFirstResponder());
}

}  // namespace

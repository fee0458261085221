// The room screen's flower list and gift picker end to end: the whole shell
// over the composition, against the stand-ins of the local service, sends a
// flower and a gift from the screens' own controls; the room stand-in sees
// them, the screen shows the gift's answer and the picker's balance line
// follows the new balance.
#include <gtest/gtest.h>

#include "app/room/richtext/TQTextStyleLabel.h"
#include "app/room/screen/LRRoomFlowerListViewController.h"
#include "app/room/screen/LRRoomPopoverView.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/room/screen/LRSendGiftViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppDelegate.h"
#include "app/shell/LRApplicationShell.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/app/shell/ShellFixture.h"

namespace shelltest {
namespace {

constexpr int64_t kAliceInRoom = 777;

class RoomGiftsE2E : public ShellFixture {
  protected:
    // Users may chat and send flowers; a gift is answered sent, or refused
    // for a low balance.
    void tweakSmallRoom(ls::room::SmallRoomConfig& config) override {
        config.giftSentResult = 1;
        config.giftRefusedResult = 15;
        config.userStateBits = 0x3800;
    }
    // The text of the room screen's text tip, or "".
    static std::string tipOf(const std::shared_ptr<LRRoomViewController>& s) {
        auto tip = s->view()->viewWithTag(LRBaseViewController::kTextTipTag);
        std::vector<ui::ViewPtr> todo{tip};
        while (!todo.empty()) {
            auto v = todo.back();
            todo.pop_back();
            if (!v) continue;
            if (auto* l = dynamic_cast<ui::Label*>(v.get())) return l->text();
            for (const auto& c : v->subviews()) todo.push_back(c);
        }
        return "";
    }
};

TEST_F(RoomGiftsE2E, AFlowerAndAGiftSentFromTheScreensAndTheBalanceLineFollows) {
    LRApplicationShell shell(*composition, shellOptions());
    ASSERT_TRUE(shell.launch(ui::Application::shared()));
    ls::room::RoomScript script = room->script();
    script.answer.roomState = 3;  // flowers and public chat allowed
    room->setScript(script);
    logIn();
    // The login home closes on the login and the hall starts its preview
    // 0.7 s after it shows (which clears the current room): the room is
    // entered after that, as a person would.
    app.advance(1.0);
    enterLocalRoom();
    shell.router().enterRoomHomeView();
    app.advance(1.0);
    auto screen =
        std::dynamic_pointer_cast<LRRoomViewController>(shell.router().mainRoomViewController());
    ASSERT_NE(screen, nullptr);
    auto user = hub().currentUserItem();
    auto current = user->currentRoomItem.get();
    ASSERT_NE(current, nullptr);
    // The gift list is asked for 2.0 s after the room was entered.
    app.advance(2.1);
    ASSERT_TRUE(runUntil([&] {
        auto list = current->sourceGiftList();
        return list && !list->empty();
    }));
    ASSERT_TRUE(runUntil([&] { return current->userItemWithId(kAliceInRoom) != nullptr; }));
    screen->setCurrentUserItem(current->userItemWithId(kAliceInRoom));
    ASSERT_NE(screen->currentUserItem(), nullptr);

    auto anchor = std::make_shared<ui::Button>(ui::Rect{700, 728, 32.5, 32.5});
    screen->view()->addSubview(anchor);

    // A flower with the third phrase.
    screen->sendFlowerAction(*anchor);
    app.runUntilIdle();
    auto flowers = screen->roomFlowerListviewController();
    ASSERT_NE(flowers, nullptr);
    flowers->didSelectRowAtIndexPath(*flowers->tableView(), {0, 2});
    EXPECT_FALSE(screen->fpPopoverController()->isPopoverVisible());
    EXPECT_EQ(tipOf(screen), "");
    EXPECT_TRUE(room->events().waitFor("flower " + std::to_string(user->ID.get()) + " " +
                                       std::to_string(kAliceInRoom)));

    // A gift: the first of the first category, one of it.
    screen->sendGiftAction(*anchor);
    app.advance(1.0);
    auto picker = screen->sendGiftViewController();
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->giftItem(), nullptr);
    const int64_t giftId = picker->giftItem()->ID.get();
    picker->sendAction();
    // Sent: the picker's popover view closes at once.
    EXPECT_EQ(screen->fpPopoverController(), nullptr);
    EXPECT_TRUE(room->events().waitFor("gift-ex " + std::to_string(user->ID.get()) + " " +
                                       std::to_string(giftId) + " 1"));
    ASSERT_TRUE(runUntil([&] { return tipOf(screen) == "礼物发送成功！"; }))
        << "tip: " << tipOf(screen);
    const int64_t balance = smallRoom->balance(user->ID.get());
    ASSERT_TRUE(runUntil([&] { return user->userBalance.get() == balance; }));
    app.runUntilIdle();
    EXPECT_EQ(picker->balanceLabel()->text,
              std::optional<std::string>("余额:" + std::to_string(balance) + " J点"));
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

ui::ActionSheet* findSheet(ui::View& v) {
    if (auto* s = dynamic_cast<ui::ActionSheet*>(&v)) return s;
    for (const auto& c : v.subviews())
        if (auto* s = findSheet(*c)) return s;
    return nullptr;
}

TEST_F(RoomGiftsE2E, TheShareSheetListsThePlatformsAndTwitterOpensTheSharePage) {
    LRApplicationShell shell(*composition, shellOptions());
    ASSERT_TRUE(shell.launch(ui::Application::shared()));
    logIn();
    enterLocalRoom();
    shell.router().enterRoomHomeView();
    app.advance(1.0);
    auto screen =
        std::dynamic_pointer_cast<LRRoomViewController>(shell.router().mainRoomViewController());
    ASSERT_NE(screen, nullptr);
    screen->showShareView();
    app.runUntilIdle();
    ui::ActionSheet* sheet = findSheet(*shell.delegate()->window());
    ASSERT_NE(sheet, nullptr);
    std::vector<std::string> titles;
    for (int i = sheet->firstOtherButtonIndex(); i >= 0 && i < sheet->numberOfButtons(); ++i)
        if (i != sheet->cancelButtonIndex()) titles.push_back(sheet->buttonTitleAtIndex(i));
    EXPECT_EQ(titles, (std::vector<std::string>{"QQ空间", "微博", "腾讯微博", "人人网", "微信好友",
                                                "微信朋友圈", "facebook", "twitter"}));
    // A tap on the twitter row.
    bool tapped = false;
    for (const auto& b : sheet->buttons())
        if (b->currentTitle() == std::optional<std::string>("twitter")) {
            b->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
            tapped = true;
        }
    ASSERT_TRUE(tapped);
    app.advance(1.0);
    auto presented = screen->presentedViewController();
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(presented->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
}

}  // namespace
}  // namespace shelltest

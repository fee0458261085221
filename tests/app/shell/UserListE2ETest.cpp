// The room's user list page against the local service's stand-ins: the
// room's users as the room server lists them, the visitors folded into one
// row, and a row opened on the profile the account server answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/base/LRBaseEnvironment.h"
#include "app/room/screen/LRRoomScreenEnvironment.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/room/users/LRUserListCell.h"
#include "app/widgets/LRCustomSegmentedView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "tests/app/shell/CompositionFixture.h"

namespace userliste2e {

// The rights every resident has, and a visitor's (state bit 3).
constexpr uint32_t kRights = 0x3800;
// A visitor carries the residents' rights too: 0x3800 | 0x08 gives 0x3808, so the two kinds differ
// in that one bit.
constexpr uint32_t kVisitor = kRights | 0x08;

// Both nested environments keep a reference to the fixture and reach the managers through it at
// the time of the call, so the fixture has to be alive whenever the screen uses them.
class UserListE2E : public shelltest::CompositionFixture {
  protected:
    // The screen's managers are the composition's.
    class RoomEnvironment : public LRRoomScreenEnvironment {
      public:
        explicit RoomEnvironment(UserListE2E& t) : t_(t) {}
        void setRoomDelegate(
            const std::shared_ptr<services::room::LRRoomWebClientDelegate>& s) override {
            t_.composition->room().setDelegate(s);
        }
        void GetUserInfo(int64_t id) override { t_.bridge().GetUserInfo(id); }
        std::shared_ptr<LRCurrentUserItem> currentUserItem() const override {
            return t_.hub().currentUserItem();
        }
        LRUitily& utility() const override { return *t_.utility; }

      private:
        UserListE2E& t_;
    };
    class BaseEnvironment : public LRBaseEnvironment {
      public:
        explicit BaseEnvironment(UserListE2E& t) : t_(t) {}
        void takeDelegateRoles(const std::shared_ptr<LRBaseViewController>& s) override {
            t_.bridge().setDelegate(s);
        }
        // Answered without asking a manager, which holds because the test logs in before it makes
        // the screen.
        bool isLogin() const override { return true; }
        platform::NotificationCenter& notifications() override { return t_.app.notifications(); }

      private:
        UserListE2E& t_;
    };

    // Looks through the page's direct subviews and returns the first table among them. The screen
    // must exist and have built its user list page, since the tagged view is dereferenced at once.
    ui::TableView& table() {
        for (const auto& v :
             screen_->view()->viewWithTag(LRRoomViewController::kUserListPageTag)->subviews())
            if (auto t = std::dynamic_pointer_cast<ui::TableView>(v)) return *t;
        throw std::runtime_error("no table on page 2");
    }
    // Scrolls without animation and lays the table out before fetching, so the row is in view when
    // its cell is asked for. The cast gives null when there is no cell or it is of another class.
    std::shared_ptr<LRUserListCell> cell(int row) {
        table().scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::None, false);
        table().layoutSubviews();
        return std::dynamic_pointer_cast<LRUserListCell>(table().cellForRowAtIndexPath({0, row}));
    }

    std::shared_ptr<LRRoomViewController> screen_;
};

TEST_F(UserListE2E, TheRoomsUsersWithTheVisitorsInOneRowAndAProfileOpened) {
    smallRoom->addResident(776, "bob", 3, kRights);
    smallRoom->addResident(880001, "guest1", 1, kVisitor);
    smallRoom->addResident(880002, "guest2", 1, kVisitor);
    logIn();
    enterLocalRoom();
    auto room = hub().currentUserItem()->currentRoomItem.get();
    ASSERT_TRUE(room);
    // Joining is asynchronous, and the screen is made once both a guest and bob are in the room's
    // list, so the counts below cover them.
    ASSERT_TRUE(runUntil([&] { return room->isExistUser(880002) && room->isExistUser(776); }));

    screen_ = std::make_shared<LRRoomViewController>(std::make_shared<RoomEnvironment>(*this),
                                                     std::make_shared<BaseEnvironment>(*this));
    app.showController(screen_);
    app.runUntilIdle();
    screen_->switchWithIndex(LRRoomViewController::kUserListPage);
    screen_->segmentedView()->buttonAt(2)->sendActionsForControlEvents(
        ui::ControlEventTouchUpInside);
    app.runUntilIdle();

    const auto users = room->userList();
    int residents = 0, visitors = 0;
    for (const auto& u : users) (u->isVisitor.get() ? visitors : residents)++;
    ASSERT_EQ(visitors, 2);
    ASSERT_GE(residents, 2);
    // The visitors share one row after the residents. With two residents and two guests, four
    // users make three rows, and the guests' row is at index 2.
    ASSERT_EQ(table().numberOfRowsInSection(0), residents + 1);
    EXPECT_EQ(cell(residents)->nameLabel()->text(), "2个游客");
    EXPECT_EQ(table().rectForRowAtIndexPath({0, residents}).height(), LRUserListCell::kRowHeight);
    // The search has no end test of its own; it stops because the wait above made sure that 776 is
    // in the room.
    int bobRow = 0;
    while (screen_->userItemWithIndexPath(bobRow)->ID.get() != 776) ++bobRow;
    EXPECT_EQ(cell(bobRow)->nameLabel()->text(), "bob  (776)");

    // Bob's row opens; his profile comes from the account server.
    table().tableDelegate()->didSelectRowAtIndexPath(table(), {0, bobRow});
    // An opened row takes the whole height of the table instead of kRowHeight.
    EXPECT_EQ(table().rectForRowAtIndexPath({0, bobRow}).height(), table().frame().height());
    // The cell is fetched anew on each pass, so the wait also works if the table replaces it when
    // the profile arrives.
    ASSERT_TRUE(runUntil([&] {
        auto c = cell(bobRow);
        return c && c->introLabel() && c->introLabel()->text() == "心情:mood";
    }));
    EXPECT_TRUE(cell(bobRow)->viewWithTag(LRUserListCell::kPanelTag));
    if (const char* png = std::getenv("RC_USER_LIST_PNG")) app.renderPng(png);
}

}  // namespace userliste2e

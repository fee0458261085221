// The hall's room pages over the whole application against the stand-ins:
// the themes page filled from the hall tree, the themes' rooms and their
// live counts; a room entered from the my-rooms popover.
#include <algorithm>

#include "app/hall/rooms/LRRoomClassViewController.h"
#include "app/hall/rooms/LRRoomListCell.h"
#include "app/hall/rooms/LRRoomListViewController.h"
#include "app/hall/rooms/LRRoomThemeViewCell.h"
#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRApplicationShell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScrollView.h"
#include "tests/app/shell/ShellFixture.h"

namespace shelltest {
namespace {

class HallRoomPages : public HallOverTheShell {
  protected:
    void TearDown() override {
        // Transitions still under way (the login home's dismissal after the
        // login) end while the composition stands.
        app.advance(1.0);
        HallOverTheShell::TearDown();
    }
    // The rows of a column as their cells show them: "name|count|locked".
    static std::vector<std::string> rowsOf(LRRoomClassViewController& page, int column) {
        std::vector<std::string> out;
        auto table = page.tableOfColumn(column);
        if (!table) return out;
        table->layoutIfNeeded();
        for (int i = 0; i < table->numberOfRowsInSection(0); ++i) {
            auto cell =
                std::dynamic_pointer_cast<LRRoomListCell>(table->cellForRowAtIndexPath({0, i}));
            if (!cell) continue;
            out.push_back(cell->nameLabel()->text() + "|" + cell->numLabel()->text() + "|" +
                          (cell->lockImageView()->isHidden() ? "open" : "locked"));
        }
        return out;
    }
    size_t liveCountRequests(const std::string& theme) const {
        const auto log = web.requests();
        return size_t(std::count_if(log.begin(), log.end(), [&](const ls::web::LoggedRequest& r) {
            return r.rawQuery.find("get_node_users=" + theme) != std::string::npos;
        }));
    }
};

TEST_F(HallRoomPages, TheThemesPageShowsTheTreeWithItsRoomsLiveCounts) {
    hall->selectedSegmentIndex(1);
    auto page =
        std::dynamic_pointer_cast<LRRoomClassViewController>(hall->roomClassViewController());
    ASSERT_TRUE(page);
    // The stand-in recommends every room of a theme: the rows come in the
    // order of its recommendation, each once. The themes' rooms, their
    // recommendations and their live counts are answered in any order, and
    // the rows follow each answer.
    const std::vector<std::string> column0{"本地房间 local room|［3人］ |open",
                                           "音乐之声|［12人］ |open"};
    const std::vector<std::string> column1{"夜猫子 night owls|［5人］ |locked", "新手大厅||open"};
    const std::vector<std::string> column2{"午夜电台|［27人］ |open"};
    ASSERT_TRUE(runUntil([&] {
        return page->tableOfColumn(2) && liveCountRequests("1") && liveCountRequests("2") &&
               liveCountRequests("3") && rowsOf(*page, 0) == column0 &&
               rowsOf(*page, 1) == column1 && rowsOf(*page, 2) == column2;
    })) << "rows: "
        << testing::PrintToString(rowsOf(*page, 0)) << testing::PrintToString(rowsOf(*page, 1))
        << testing::PrintToString(rowsOf(*page, 2));
    app.runUntilIdle();
    std::vector<std::string> names;
    for (const auto& v : page->scrollView()->subviews())
        if (auto tile = std::dynamic_pointer_cast<LRRoomThemeViewCell>(v))
            names.push_back(tile->nameLabel()->text());
    EXPECT_EQ(names, (std::vector<std::string>{"热门大厅", "音乐大厅", "交友大厅"}));
    EXPECT_EQ(page->scrollView()->contentSize().width, 870);
    hall->selectedSegmentIndex(0);
    EXPECT_FALSE(hall->roomClassViewController());
}

TEST_F(HallRoomPages, ARoomIsEnteredFromTheMyRoomsPopover) {
    hub().currentUserItem()->addRecentRoom(kLocalRoom, std::string("local room"));
    auto button = std::dynamic_pointer_cast<ui::Button>(
        hall->actionColumn()->viewWithTag(hall::layout::kActionButtonTag));
    ASSERT_TRUE(button);
    hall->actionMethod(*button);
    app.runUntilIdle();
    auto popover = hall->roomListPopoverController();
    ASSERT_TRUE(popover);
    auto nav =
        std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
    ASSERT_TRUE(nav);
    auto list = std::dynamic_pointer_cast<LRRoomListViewController>(nav->topViewController());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->table()->numberOfRowsInSection(0), 1);
    list->didSelectRowAtIndexPath(*list->table(), {0, 0});
    ASSERT_TRUE(runUntil([&] { return shell->router().mainRoomViewController() != nullptr; }));
    EXPECT_TRUE(composition->room().isSuc());
    EXPECT_EQ(hub().currentUserItem()->currentRoomItem.get()->ID.get(), kLocalRoom);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(hall->roomListPopoverController());
}

}  // namespace
}  // namespace shelltest

// The side pages as a person sees them: the feedback form with a text typed,
// the about page with a newer version known, the empty hall settings, the
// salary popover filled and claimable, the share page bound to Twitter with
// its keyboard bar, the recommended apps. Each state is rendered (the drawing
// must run and fill the screen); with RC_SIDE_PAGES_PNG_DIR set the pictures
// are written there to be looked at.
#include <cstdlib>

#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/side/LRHallSettingsViewController.h"
#include "tests/app/hall/side/SidePagesFixture.h"

namespace sidetest {
namespace {

class SidePagePictures : public SidePagesFixture {
  protected:
    void picture(const std::string& name) {
        app.runUntilIdle();
        auto image = app.render();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 1024);
        if (const char* dir = std::getenv("RC_SIDE_PAGES_PNG_DIR")) {
            EXPECT_TRUE(app.renderPng(std::string(dir) + "/" + name + ".png"));
        }
    }
};

TEST_F(SidePagePictures, Feedback) {
    hall->enterFeedBackView();
    app.advance(1.0);
    app.typeText("视频很流畅，希望多一些音乐房间");
    app.advance(1.0);
    picture("feedback");
}

TEST_F(SidePagePictures, About) {
    side->newVersion = true;
    hall->enterAboutView();
    app.advance(1.0);
    picture("about");
}

TEST_F(SidePagePictures, HallSettings) {
    openFormSheet<LRHallSettingsViewController>(LRScreenId::HallSettings);
    app.advance(1.0);
    picture("hall-settings");
}

TEST_F(SidePagePictures, Salary) {
    LRScreenRequest q;
    q.roomId = "10001";
    q.userId = "80001";
    auto page = openInPopover<LRRoomSalaryViewController>(LRScreenId::RoomSalary, q);
    ASSERT_TRUE(page);
    picture("salary-loading");
    side->otherDelegate.lock()->OnSelectPayCheck(
        LRRoomSalaryViewController::PayCheckRecord{{"total_room_fund", "1200"},
                                                   {"can_receive_fund", "300"},
                                                   {"today_new_fund", ""},
                                                   {"today_may_receive", "20"},
                                                   {"yesterday_online", "3"},
                                                   {"today_online", "2"},
                                                   {"is_wage", "1"},
                                                   {"is_receive", "0"}});
    app.advance(0.5);
    picture("salary");
}

TEST_F(SidePagePictures, Share) {
    side->token = "kept";
    LRScreenRequest q;
    q.shareType = LRShareViewController::kTwitter;
    q.shareText = "我在Lumora的房间【本地房间】(10001)看小白的表演，快来一起看吧！";
    openFormSheet<LRShareViewController>(LRScreenId::Share, q);
    app.advance(1.0);
    picture("share");
}

TEST_F(SidePagePictures, RecommendedApps) {
    side->apps = {appItem(1, 2, "小游戏"), appItem(2, 1, "相册")};
    auto b = hall->actionColumn()->viewWithTag(hall::layout::kActionButtonTag + 3);
    ASSERT_TRUE(b);
    hall->actionMethod(static_cast<ui::Button&>(*b));
    app.advance(1.0);
    picture("recommended-apps");
}

}  // namespace
}  // namespace sidetest

// The hall's room pages as a person sees them: the themes page, the my-rooms
// popover, the search popover with rooms and with none, the info sheet and
// the my page. Each state is rendered (the drawing must run and fill the
// screen); with RC_HALL_ROOMS_PNG_DIR set the pictures are written there to
// be looked at.
#include <cstdlib>

#include "platform/gfx/Image.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "tests/app/hall/rooms/RoomsFixture.h"

namespace roomstest {
namespace {

class HallRoomPictures : public RoomsFixture {
  protected:
    void SetUp() override {
        RoomsFixture::SetUp();
        addTheme(2, 2, "音乐大厅",
                 {room(10002, 12, false, "音乐之声"), room(10006, 3, false, "老歌回放"),
                  room(10007, 0, true, "私密包厢")},
                 {}, 15);
        addTheme(1, 1, "热门大厅",
                 {room(10001, 3, false, "本地房间 local room"), room(10008, 41, false, "欢乐谷")},
                 {room(10009, 88, false, "推荐：星光舞台")}, 132);
        addTheme(3, 3, "交友大厅", {room(10005, 27, false, "午夜电台")}, {}, 27);
        addTheme(4, 4, "新人专区", {}, {}, 0);
        roomsEnv->recent = {entry(10001, "本地房间 local room"), entry(10002, "音乐之声"),
                            entry(10099, "不在大厅的旧房间")};
        launch();
    }
    // Renders the screen; writes it as name.png when asked to.
    void picture(const std::string& name) {
        app.runUntilIdle();
        auto image = app.render();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 1024);
        if (const char* dir = std::getenv("RC_HALL_ROOMS_PNG_DIR")) {
            EXPECT_TRUE(app.renderPng(std::string(dir) + "/" + name + ".png"));
        }
    }
    void openAction(int i) {
        auto b = hall->actionColumn()->viewWithTag(hall::layout::kActionButtonTag + i);
        tapView(*b);
        app.advance(0.5);
    }
};

TEST_F(HallRoomPictures, ThemesPage) {
    hall->selectedSegmentIndex(1);
    app.advance(0.5);
    picture("themes-page");
}

TEST_F(HallRoomPictures, MyRoomsPopover) {
    openAction(0);
    picture("my-rooms-recent");
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
        hall->roomListPopoverController()->contentViewController());
    auto list = std::dynamic_pointer_cast<LRRoomListViewController>(nav->topViewController());
    hallEnv->user->setSaveRoomList({entry(10005, "午夜电台")});
    list->segmentedControl()->setSelectedSegmentIndex(1);
    list->segmentChange(1);
    picture("my-rooms-favourites");
}

TEST_F(HallRoomPictures, SearchPopover) {
    auto& field = *hall->searchTextField();
    field.becomeFirstResponder();
    field.setText("音乐");
    hall->textFieldShouldReturn(field);
    app.advance(0.5);
    auto list = std::dynamic_pointer_cast<LRRoomListViewController>(
        hall->roomListPopoverController()->contentViewController());
    ASSERT_TRUE(list);
    list->OnSearchNameResult(
        std::make_shared<services::web::RoomItemList>(services::web::RoomItemList{
            room(10003, 50, true, "夜猫子 night owls"), room(10002, 12, false, "音乐之声")}));
    picture("search-results");
    list->setSearchString("无此房");
    list->refresh();
    list->OnSearchNameResult(nullptr);
    picture("search-empty");
}

TEST_F(HallRoomPictures, InfoSheetAndOtherPopovers) {
    tapView(*hall->infoButton());
    app.advance(0.5);
    picture("info-sheet");
    ui::ActionSheet::closeAll();
    openAction(2);
    picture("recharge-popover");
}

TEST_F(HallRoomPictures, MyPage) {
    hall->myAction();
    app.advance(0.6);
    picture("my-page");
}

}  // namespace
}  // namespace roomstest

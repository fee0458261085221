// The room screen's actions: page 3 with its features and guest gates, the
// room list and settings popovers, the favourite and its results, sharing,
// and the saved-picture tips.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/base/LRNavigationController.h"
#include "app/router/LRViewUitily.h"
#include "model/items/LRRoomItem.h"
#include "model/utility/LRUitily.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/app/room/screen/ActionsFixture.h"

namespace {

using roomtest::ActionsFixture;
using Screen = LRRoomViewController;

// Opens the room screen's pages without building them. Six screen ids get a factory that notes the
// id and request in requests and returns a bare LRBaseViewController, so the tests check routing,
// arguments and the popover around a page. The tests call pushRoomScreen themselves, after setting
// the user's power, guest flag or levels.
class PageFixture : public ActionsFixture {
  public:
    void SetUp() override {
        ActionsFixture::SetUp();
        // Record what the pages are opened with.
        for (LRScreenId id : {LRScreenId::BreakEgg, LRScreenId::RoomSalary, LRScreenId::WebPage,
                              LRScreenId::RoomList, LRScreenId::Share, LRScreenId::Recharge})
            registry.registerFactory(id, [this, id](const LRScreenRequest& q) {
                // The request is copied as it stands when the page is built. Whatever the screen
                // should pass on must be in it by then; a later change would not show in requests.
                requests.emplace_back(id, q);
                return std::make_shared<LRBaseViewController>(base);
            });
    }
    // Gives null when the page is not up or the tag is no button. tapView turns that null into a
    // test failure.
    std::shared_ptr<ui::Button> appButton(int tag) const {
        auto page = find(Screen::kOtherAppsPageTag);
        return page ? std::dynamic_pointer_cast<ui::Button>(page->viewWithTag(tag)) : nullptr;
    }
    // Keeps the order of the subviews, so a comparison checks the sequence of the buttons as well
    // as which ones exist. Labels and pictures fail the cast and are skipped. The page must
    // already be built, as the result of find is used unchecked.
    std::vector<int> appTags() const {
        std::vector<int> out;
        for (const auto& v : find(Screen::kOtherAppsPageTag)->subviews())
            if (dynamic_cast<ui::Button*>(v.get())) out.push_back(v->tag());
        return out;
    }
    // Looks only at the newest alert, so a register alert covered by a later one does not count.
    bool guestAlertShown() const {
        auto shown = alerts();
        return !shown.empty() && shown.back()->tag() == LRViewUitily::kRegisterAlertTag;
    }
    // One entry per page built, in opening order; its size therefore also shows that nothing was
    // opened or that a page was not opened twice.
    std::vector<std::pair<LRScreenId, LRScreenRequest>> requests;
};

// The button tags expected for a power, from left to right.
struct AppsCase {
    const char* name;
    int power;
    std::vector<int> tags;
};
class OtherApps : public PageFixture, public ::testing::WithParamInterface<AppsCase> {};

TEST_P(OtherApps, FeaturesByPowerInRowsOfSixWithTheirOwnTagsAndPictures) {
    const AppsCase& c = GetParam();
    roomEnv->user->power.set(c.power);
    pushRoomScreen();
    screen->setupotherAPPView();
    auto page = find(Screen::kOtherAppsPageTag);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->frame(), (ui::Rect{165, 470, 775, 300}));
    EXPECT_TRUE(page->clipsToBounds());
    // An ASSERT, because the loop below takes each button by these tags and uses it without a null
    // check.
    ASSERT_EQ(appTags(), c.tags);
    // Keyed by tag and not by position: with power 5 the second button is tag 32 and must still
    // carry otherImage2.
    const std::map<int, std::pair<std::string, std::string>> feature = {
        {30, {"otherImage0", "凿金蛋"}},
        {31, {"otherImage1", "领工资"}},
        {32, {"otherImage2", "背包"}},
        {33, {"otherImage3", "充值中心"}}};
    for (size_t i = 0; i < c.tags.size(); ++i) {
        auto b = appButton(c.tags[i]);
        // The column comes from the position in the row, so a feature left out leaves no gap: with
        // power 5 the tags 30, 32 and 33 stand at x 40, 110 and 180.
        EXPECT_EQ(b->frame(), (ui::Rect{double(i) * 70 + 40, 10, 50, 50}));
        EXPECT_EQ(imageName(b), feature.at(c.tags[i]).first);
        EXPECT_DOUBLE_EQ(b->cornerRadius(), 5);
        // The title under its button.
        auto title = app.findText(feature.at(c.tags[i]).second);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->frame(), (ui::Rect{double(i) * 70 + 40, 60, 50, 20}));
    }
    // One shelf for the one row.
    int shelves = 0;
    // Image views without an image are passed over; each one that has an image must be the shelf,
    // with the name and frame checked here.
    for (const auto& v : page->subviews())
        if (auto iv = std::dynamic_pointer_cast<ui::ImageView>(v); iv && iv->image()) {
            EXPECT_EQ(iv->image()->name(), "otherappbg");
            EXPECT_EQ(iv->frame(), (ui::Rect{10, 50, 250, 15}));
            ++shelves;
        }
    EXPECT_EQ(shelves, 1);
    // Rebuilt when asked again: one page, not two.
    screen->setupotherAPPView();
    int pages = 0;
    // Each comparison adds 0 or 1, so a page left behind by the first call would make the sum 2.
    for (const auto& v : screen->view()->subviews()) pages += v->tag() == Screen::kOtherAppsPageTag;
    EXPECT_EQ(pages, 1);
}

// The two powers sit on either side of the step at which the salary button, tag 31, appears.
INSTANTIATE_TEST_SUITE_P(Cases, OtherApps,
                         ::testing::Values(AppsCase{"PowerFive", 5, {30, 32, 33}},
                                           AppsCase{"PowerSix", 6, {30, 31, 32, 33}}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a tap on one feature must lead to. An empty opened means that no page may be built; in
// these cases that goes together with the alert.
struct GuestGateCase {
    const char* name;
    int tag;
    bool guest;
    bool alert;
    std::optional<LRScreenId> opened;
};
class GuestGates : public PageFixture, public ::testing::WithParamInterface<GuestGateCase> {};

TEST_P(GuestGates, GameAndBackpackAskAGuestToRegisterSalaryDoesNot) {
    const GuestGateCase& c = GetParam();
    // Power 6 puts all four buttons on the page, so the salary case has a button to tap and the
    // guest flag alone decides the outcome.
    roomEnv->user->power.set(6);
    roomEnv->user->isGuest.set(c.guest);
    pushRoomScreen();
    screen->setupotherAPPView();
    tapView(appButton(c.tag));
    EXPECT_EQ(guestAlertShown(), c.alert);
    ASSERT_EQ(requests.size(), c.opened ? 1u : 0u);
    // A refused tap must leave no empty popover behind, and the checks below would have no request
    // to read.
    if (!c.opened) {
        EXPECT_EQ(screen->popoverControllerRoom(), nullptr);
        return;
    }
    EXPECT_EQ(requests[0].first, *c.opened);
    // Recharge is shown in a popover owned by the router, so the checks on the screen's own
    // popover do not apply to it.
    if (c.tag == 33) {
        // The router's recharge popover, from the button.
        ASSERT_NE(router->recharegPopoverController(), nullptr);
        EXPECT_TRUE(router->recharegPopoverController()->isPopoverVisible());
        return;
    }
    const auto& pop = screen->popoverControllerRoom();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->isPopoverVisible());
    EXPECT_EQ(pop->popoverContentSize(), (ui::Size{320, 460}));
    EXPECT_EQ(pop->popoverArrowDirection(), ui::PopoverArrowDirectionLeft);
    auto nav = std::dynamic_pointer_cast<LRNavigationController>(pop->contentViewController());
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->backImageString(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuestGates,
    ::testing::Values(GuestGateCase{"GuestGame", 30, true, true, std::nullopt},
                      GuestGateCase{"GuestBackpack", 32, true, true, std::nullopt},
                      GuestGateCase{"GuestSalary", 31, true, false, LRScreenId::RoomSalary},
                      GuestGateCase{"Game", 30, false, false, LRScreenId::BreakEgg},
                      GuestGateCase{"Backpack", 32, false, false, LRScreenId::WebPage},
                      GuestGateCase{"GuestRecharge", 33, true, false, LRScreenId::Recharge}),
    [](const auto& info) { return std::string(info.param.name); });

// Opens two pages one after the other and reads back what each was handed: the salary page the
// room and user ids as strings, the backpack page its address, title, frame and the recent users.
TEST_F(PageFixture, TheSalaryAndBackpackPagesGetTheRoomsData) {
    roomEnv->user->power.set(6);
    // Fills the recent user list before the screen is pushed; the same item must come back in
    // packageUserArray.
    room->editRecentUserList([this](auto& list) { list.push_back(alice); });
    pushRoomScreen();
    screen->setupotherAPPView();
    tapView(appButton(31));
    screen->popoverControllerRoom()->dismissPopoverAnimated(false);
    tapView(appButton(32));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].second.roomId, "10001");
    EXPECT_EQ(requests[0].second.userId, "500");
    const LRScreenRequest& web = requests[1].second;
    EXPECT_EQ(web.urlString, "http://site.test/mobile.php");
    EXPECT_EQ(web.title, "背包");
    // As wide as the 320 by 460 popover and 44 points shorter.
    EXPECT_EQ(web.frame, (ui::Rect{0, 0, 320, 416}));
    EXPECT_EQ(web.webViewType, 1);
    // Compares shared pointers, so the page must get the very same user object and not an equal
    // copy.
    EXPECT_EQ(web.packageUserArray, (std::vector<std::shared_ptr<LRUserItem>>{alice}));
}

TEST_F(PageFixture, APageIsToldThePopoverItIsShownIn) {
    pushRoomScreen();
    screen->setupotherAPPView();
    tapView(appButton(30));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, LRScreenId::BreakEgg);
    const auto& pop = screen->popoverControllerRoom();
    ASSERT_TRUE(pop && pop->isPopoverVisible());
    // The recorded request was copied while the page was being built, so this holds only if the
    // popover already existed then. The request refers to it weakly and must be locked to compare.
    EXPECT_EQ(requests[0].second.popoverController.lock(), pop);
    // The page is the root of the popover's stack.
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(pop->contentViewController());
    ASSERT_TRUE(nav);
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    // Having a window shows that the page's view really is on screen and not merely on the stack.
    EXPECT_TRUE(nav->topViewController()->view()->window());
}

// Plays the room list's part: the factory's bare page never picks a room, so the test calls the
// callback from the recorded request itself. The choice must close the popover and log in to the
// new room.
TEST_F(PageFixture, TheRoomListOpensUpwardsAndAChosenRoomIsEntered) {
    pushRoomScreen();
    auto more = anchorButton({971.5, 28, 27.5, 27.5});
    screen->moreAction(*more);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, LRScreenId::RoomList);
    EXPECT_EQ(requests[0].second.roomListType, 3);
    const auto& pop = screen->popoverControllerRoom();
    ASSERT_TRUE(pop && pop->isPopoverVisible());
    EXPECT_EQ(pop->popoverContentSize(), (ui::Size{290, 460}));
    EXPECT_EQ(pop->popoverArrowDirection(), ui::PopoverArrowDirectionUp);
    // Checked before the call, since the callback is run directly from the request.
    ASSERT_TRUE(requests[0].second.selectedRoomItem);
    auto other = std::make_shared<LRRoomItem>();
    other->initWithRoomID(10002, std::string("other"));
    requests[0].second.selectedRoomItem(other);
    EXPECT_FALSE(pop->isPopoverVisible());
    // Searches all calls of env, because others may have been recorded before the login.
    EXPECT_NE(std::find(env->calls.begin(), env->calls.end(), "loginRoom 10002 other"),
              env->calls.end());
}

// The levels and the answer code go in, the two tips come out. An empty string means that this
// kind of tip must not appear.
struct StoreCase {
    const char* name;
    int vip;
    int peer;
    int32_t code;
    const char* tip;
    const char* pictureTip;
};
class Favourite : public PageFixture, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(Favourite, TheSwitchsAnswerIsShown) {
    const StoreCase& c = GetParam();
    roomEnv->user->vipLevel.set(c.vip);
    roomEnv->user->setPeerLevel(c.peer);
    actions->storeCode = c.code;
    pushRoomScreen();
    screen->saveRoomAction();
    // The room is not among the user's stored rooms, so the action must ask to add it. The call is
    // the same for every code; only the tip differs.
    EXPECT_EQ(actions->callsOf("switchSaveRoom"),
              (roomtest::Calls{"switchSaveRoom add 10001 local room"}));
    EXPECT_EQ(tip(), c.tip);
    EXPECT_EQ(pictureTipText(screen), c.pictureTip);
}

// Code 2 has two wordings: the upgrade hint appears only with both levels at 0, and either level
// at 1 gives the plain one. Code 1001 is told through the picture tip, and 7 stands for a code
// with no text of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, Favourite,
    ::testing::Values(StoreCase{"Sent", 0, 0, 1, "", ""},
                      StoreCase{"FullPlainUser", 0, 0, 2,
                                "您收藏的房间已经达到上限，升级为Brivel获得更大容量", ""},
                      StoreCase{"FullVip", 1, 0, 2, "您收藏的房间已经达到上限！", ""},
                      StoreCase{"FullCrowned", 0, 1, 2, "您收藏的房间已经达到上限！", ""},
                      StoreCase{"NoNetwork", 0, 0, 1001, "",
                                "无法连接网络，请配置您的网络重新尝试！"},
                      StoreCase{"Other", 0, 0, 7, "操作异常，请您重新尝试！", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageFixture, AFavouriteRoomIsRemoved) {
    // Storing the room beforehand is what turns the same action from add into remove.
    roomEnv->user->addStoreRoom(roomtest::kRoomId, std::string("local room"));
    pushRoomScreen();
    screen->saveRoomAction();
    EXPECT_EQ(actions->callsOf("switchSaveRoom"),
              (roomtest::Calls{"switchSaveRoom remove 10001 local room"}));
}

// A result type with the star picture and tip it must produce: 11 for added, 12 for removed.
struct StoredCase {
    const char* name;
    int32_t type;
    const char* image;
    const char* tip;
};
class StoreResult : public PageFixture, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoreResult, TheStarChangesAndTheBarGoesThreeSecondsLater) {
    const StoredCase& c = GetParam();
    pushRoomScreen();
    screen->showToolView();
    // The result is delivered by hand, without saveRoomAction. The tool bar has to be shown first,
    // because the star button is looked up inside it.
    screen->OnStoreRoom(roomtest::kRoomId, c.type, true);
    auto fav = find(Screen::kToolViewTag)->viewWithTag(Screen::kFavouriteButtonTag);
    EXPECT_EQ(imageName(fav), c.image);
    EXPECT_EQ(tip(), c.tip);
    // 2.9 seconds and then 0.2 more, 3.1 in all, bracket the three-second delay from both sides.
    app.advance(2.9);
    EXPECT_TRUE(toolBarShown());
    app.advance(0.2);
    EXPECT_FALSE(toolBarShown());
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreResult,
                         ::testing::Values(StoredCase{"Added", 11, "Btn_home_save_is", "收藏成功"},
                                           StoredCase{"Removed", 12, "Btn_home_save", "取消成功"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageFixture, AnotherStoreTypeChangesNothing) {
    pushRoomScreen();
    screen->showToolView();
    screen->OnStoreRoom(roomtest::kRoomId, 13, true);
    EXPECT_EQ(tip(), "");
    // Past the moment at which types 11 and 12 have hidden the bar, so a bar still shown means
    // that no hiding was started.
    app.advance(3.1);
    EXPECT_TRUE(toolBarShown());
}

struct ShareCase {
    const char* name;
    int mic;
    const char* text;  // %s: the store address
};
class ShareText : public PageFixture, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ShareText, RecommendsTheCurrentMicsSpeakerOrTheRoom) {
    const ShareCase& c = GetParam();
    room->currentMicIndex.set(unsigned(c.mic));
    pushRoomScreen();
    const std::string url = env->home.utility->appLicationURL();
    std::string expected = c.text;
    // The 2 is the length of the placeholder. Each case's text must contain it, as replace throws
    // when find comes back without a position.
    expected.replace(expected.find("%s"), 2, url);
    EXPECT_EQ(screen->shareText(), expected);
}

// Mics 3 and 7 reach the same text in two ways: one has an entry that is nobody, the other has no
// entry at all. In both, the part with name and id is dropped and the room part stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShareText,
    ::testing::Values(
        ShareCase{"Speaker", 1,
                  "#Lumora主播#之我推荐--Alice(10),房间:local room(10001)。视频邂逅地址:%s"},
        ShareCase{"OtherSpeaker", 2,
                  "#Lumora主播#之我推荐--Bob(20),房间:local room(10001)。视频邂逅地址:%s"},
        // An empty mic's placeholder is nobody to recommend.
        ShareCase{"EmptyMic", 3, "#Lumora主播#之我推荐,房间:local room(10001)。视频邂逅地址:%s"},
        ShareCase{"MicOutsideTheList", 7,
                  "#Lumora主播#之我推荐,房间:local room(10001)。视频邂逅地址:%s"}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows sharing in two steps: the sheet handed to the environment is checked first, then the
// twitter entry's handler is run as if tapped, which must present the share page.
TEST_F(PageFixture, TheShareSheetGetsTextPlatformsAndTheTwoAppPlatforms) {
    pushRoomScreen();
    screen->showShareView();
    ASSERT_EQ(actions->sheets.size(), 1u);
    const LRRoomShareSheet& sheet = actions->sheets[0];
    EXPECT_EQ(sheet.presenter.lock(), screen);
    EXPECT_EQ(sheet.text, screen->shareText());
    EXPECT_EQ(sheet.appKey, env->home.utility->sharingAppKey());
    EXPECT_EQ(sheet.image, nullptr);  // no video shown
    EXPECT_EQ(sheet.weChatMessageType, 2);
    EXPECT_EQ(sheet.platforms,
              (std::vector<std::string>{"qzone", "tolvi", "tencent", "renren", "wxsession",
                                        "wxtimeline", "faceb", "twitte"}));
    // Both names also stand in the platforms list above; the custom entries add the display name
    // and the tap handler.
    ASSERT_EQ(sheet.customPlatforms.size(), 2u);
    EXPECT_EQ(sheet.customPlatforms[0].name, "faceb");
    EXPECT_EQ(sheet.customPlatforms[0].displayName, "facebook");
    EXPECT_EQ(sheet.customPlatforms[1].name, "twitte");
    EXPECT_EQ(sheet.customPlatforms[1].displayName, "twitter");
    // A tap on twitter opens the share page in a form sheet over the presenter.
    sheet.customPlatforms[1].onClick(screen);
    // Gives the presentation time to finish before the presented controller is read.
    app.advance(1.0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, LRScreenId::Share);
    EXPECT_EQ(requests[0].second.shareType, 2);
    EXPECT_EQ(requests[0].second.shareText, screen->shareText());
    auto presented = screen->presentedViewController();
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(presented->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    EXPECT_NE(std::dynamic_pointer_cast<LRNavigationController>(presented), nullptr);
}

TEST_F(PageFixture, AGuestIsAskedToRegisterInsteadOfSharing) {
    roomEnv->user->isGuest.set(true);
    pushRoomScreen();
    screen->showShareView();
    // The gate must act before the environment is asked to present a sheet, not merely add an
    // alert on top of one.
    EXPECT_TRUE(actions->sheets.empty());
    EXPECT_TRUE(guestAlertShown());
}

TEST_F(PageFixture, SavedPictureTips) {
    pushRoomScreen();
    screen->savePhotosAlbumSuc(true);
    EXPECT_EQ(tip(), "保存成功！");
    // Called right after the success case with no time passing, so the failure text must take over
    // from the tip before it.
    screen->savePhotosAlbumSuc(false);
    EXPECT_EQ(tip(), "保存失败，请您重新尝试！");
}

}  // namespace

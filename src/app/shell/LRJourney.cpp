#include "app/shell/LRJourney.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/hall/login/LRLogInViewController.h"
#include "app/hall/login/LRLoginHomeViewController.h"
#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/web/LRRechargeViewController.h"
#include "app/hall/web/MYWebViewController.h"
#include "app/room/screen/LRRoomViewController.h"

namespace {

using Act = LRJourneyAct;

std::string tagged(int tag) {
    return "tag:" + std::to_string(tag);
}

// The hall's views by their tags, and the local room's name in the
// service's lists.
const std::string kPreviewTile = tagged(hall::layout::kPreviewTileTag);
const std::string kDetailBar = tagged(hall::layout::kDetailBarTag);
const std::string kSearchCover = tagged(hall::layout::kSearchCoverTag);
const std::string kListSwitch = tagged(hall::layout::kListSwitchTag);
const std::string kEnterButton = tagged(hall::layout::kEnterButtonTag);
const std::string kThemesPage = tagged(hall::layout::kThemesPageTag);
const std::string kMyRoomsButton = tagged(hall::layout::kActionButtonTag);
const std::string kActivitiesButton = tagged(hall::layout::kActionButtonTag + 1);
const std::string kHallRechargeButton = tagged(hall::layout::kActionButtonTag + 2);
// The column scrolls: the last button's lower part lies under its edge.
const std::string kRecommendedAppsButton = tagged(hall::layout::kActionButtonTag + 3) + "@0.5,0.3";
const std::string kInfoButton = "image:Icon_hall_info";
const std::string kSideClose = "image:Nav_right_about";
// A spot of the hall no popover covers: the strip's title.
const std::string kHallOutside = "人气主播";
const std::string kLocalRoomName = "本地房间 local room";
const std::string kLocalRoomId = "10001";
// The hot anchor on the local room's first mic (the strip shows anchors).
const std::string kLocalRoomAnchor = "小白";

// The login pages' controls, and who logs in.
const std::string kLoginHomeLogin = tagged(LRLoginHomeViewController::kLoginButtonTag);
const std::string kLoginName = tagged(LRLogInViewController::kNameFieldTag);
const std::string kLoginPassword = tagged(LRLogInViewController::kPasswordFieldTag);
const std::string kLoginButton = tagged(LRLogInViewController::kLoginButtonTag);
const std::string kUserName = "journey01";
const std::string kPassword = "pw-journey-01";
// What a password field shows for its text: a bullet a character.
std::string bullets(const std::string& text) {
    std::string s;
    for (size_t i = 0; i < text.size(); ++i) s += "\u25CF";  // ●
    return s;
}
const std::string kPasswordBullets = bullets(kPassword);

// The room screen's controls (its page buttons and bar buttons show
// pictures, no titles), and what the room's stand-in answers: the
// residents, the first gift's price against the starting balance.
const std::string kPublicChatButton = "image:Icon_room_switch0";
const std::string kUserListButton = "image:Icon_room_switch2";
const std::string kAppsButton = "image:Icon_room_switch3";
const std::string kFlowerButton = "image:Icon_room_he";
const std::string kGiftButton = "image:Icon_room_send_gift";
const std::string kTitleBar = tagged(LRRoomViewController::kToolViewTag);
const std::string kRoomBack = "image:Btn_home_back";
// A spot of the mic carousel no tile covers: the room's background.
const std::string kRoomBackground = "class:DRNCircleView@0.1,0.2";
const std::string kPopover = "class:PopoverPanel";
// The in-app web page's cover while its page loads.
const std::string kWebLoadingCover = tagged(MYWebViewController::kLoadingCoverTag);
const std::string kChatLine = "hello2026";
// The user's own lines begin with his badges' pictures, then "我".
const std::string kChatLineRow = "class:TQTextStyleLabel&has:我 说：" + kChatLine;
const std::string kFlowerPhrase = "你唱的真好";
const std::string kFlowerRow = "class:TQTextStyleLabel&has:我 说：\x02";
const std::string kEverybody = "大家";
const std::string kAlice = "alice";
const std::string kSendGift = "赠送";
const std::string kFullBalance = "class:TQTextStyleLabel&has:余额:1000 J点";
const std::string kBalanceAfterGift = "class:TQTextStyleLabel&has:余额:990 J点";
const std::string kTip = tagged(LRBaseViewController::kTextTipTag);
const std::string kGiftRow = "class:TQTextStyleLabel&has:您送了1朵 玫瑰";
const std::string kAllUsers = "has:全部(";
const std::string kBobRow = "bob  (776)";
const std::string kAliceRow = "alice  (777)";
const std::string kBobMood = "心情:mood";
const std::string kRechargeApp = "image:otherImage3";
const std::string kGameApp = "image:otherImage0";
// The current mic's tile, in front in the middle of the carousel, and its
// bubble's share button.
const std::string kCurrentTile = "class:DRNCircleView@0.5,0.4";
const std::string kShareButton = "image:Btn_room_userList_send_share";
const std::string kBackpackApp = "image:otherImage2";
const std::string kRechargeBalance = tagged(LRRechargeViewController::kBalanceTag);
// The hall's my page.
const std::string kMyButton = "image:Icon_hall_my";
const std::string kMyAccountsTab = "image:Icon_hall_setting2";
const std::string kMyWalletTab = "image:Icon_hall_setting1";
// The profile's birthday and area values (the tab buttons share their tags).
const std::string kBirthdayValue = "class:Label&tag:1002";
const std::string kAreaValue = "class:Label&tag:1003";
const std::string kPickerCancel = "取消";
const std::string kLogOut = "退出帐号";
const std::string kMyPageClose = "image:Nav_right_about";

LRJourneyStep step(std::string name, Act act, std::string arg, std::string screen) {
    LRJourneyStep s;
    s.name = std::move(name);
    s.act = act;
    s.arg = std::move(arg);
    s.screen = std::move(screen);
    return s;
}

// A popover opened by a tap, with what it must show and what must have gone
// from it first (a loading cover); a tap outside (on the spot named) then
// closes it, without a picture.
void addPopover(std::vector<LRJourneyStep>& steps, const std::string& name, const std::string& tap,
                const std::string& screen, std::vector<std::string> texts,
                std::vector<std::string> targets, const std::string& outside,
                std::vector<std::string> gone = {}) {
    LRJourneyStep s = step(name, LRJourneyAct::Tap, tap, screen);
    s.targets = {"class:PopoverPanel"};
    for (auto& t : targets) s.targets.push_back(std::move(t));
    s.texts = std::move(texts);
    s.gone = std::move(gone);
    steps.push_back(s);
    LRJourneyStep c = step(name + "-closed", LRJourneyAct::Tap, outside, screen);
    c.gone = {"class:PopoverPanel"};
    c.picture = false;
    steps.push_back(c);
}

// A step that only brings the screen before back; no picture of its own.
LRJourneyStep back(std::string name, std::string road, std::string screen) {
    LRJourneyStep s = step(std::move(name), Act::Road, std::move(road), std::move(screen));
    s.picture = false;
    return s;
}

// The login page's name and password typed in, each field tapped first;
// the last step's picture shows the page typed in ("PREFIX-typed").
void addLoginTyping(std::vector<LRJourneyStep>& steps, const std::string& prefix) {
    {
        LRJourneyStep s = step(prefix + "-name-field", Act::Tap, kLoginName, "Login");
        s.focused = kLoginName;
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step(prefix + "-name", Act::Type, kUserName, "Login");
        s.texts = {kUserName};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step(prefix + "-password-field", Act::Tap, kLoginPassword, "Login");
        s.focused = kLoginPassword;
        s.picture = false;
        steps.push_back(s);
    }
    {
        // The field shows a bullet a character, and the dump no more.
        LRJourneyStep s = step(prefix + "-typed", Act::Type, kPassword, "Login");
        s.secret = true;
        s.texts = {kUserName, kPasswordBullets};
        steps.push_back(s);
    }
}

std::vector<LRJourneyStep> makeSteps() {
    std::vector<LRJourneyStep> steps;
    // A fresh home: the hall shows the login home over it at the launch.
    steps.push_back(step("login-home", Act::Nothing, "", "LoginHome"));
    // Its login button: the login page, where a name and a password typed
    // log in (the account server takes any name).
    {
        LRJourneyStep s = step("login-page", Act::Tap, kLoginHomeLogin, "Login");
        s.targets = {kLoginName, kLoginPassword, kLoginButton};
        s.picture = false;
        steps.push_back(s);
    }
    addLoginTyping(steps, "login");
    {
        LRJourneyStep s = step("hall", Act::Tap, kLoginButton, "Hall");
        s.loggedIn = true;
        steps.push_back(s);
    }
    // The hot anchors fill the grid and the strip; the preview of the first
    // one plays in the grid's tile.
    {
        LRJourneyStep s = step("hall-preview", Act::Nothing, "", "Hall");
        s.targets = {kPreviewTile};
        s.moving = "LRShowVideoView";
        steps.push_back(s);
    }
    // A tap on the preview brings its detail bar (the title, pause, enter).
    {
        LRJourneyStep s = step("hall-detail-bar", Act::Tap, kPreviewTile, "Hall");
        s.targets = {kDetailBar, kEnterButton};
        steps.push_back(s);
    }
    // The list switch: the hot rooms, then the hot anchors again.
    {
        LRJourneyStep s = step("hall-hot-rooms", Act::Tap, kListSwitch, "Hall");
        s.texts = {kLocalRoomName};
        steps.push_back(s);
    }
    {
        // The preview starts again: its load view covers the hall until the
        // session is up, and a tap meanwhile would go to it.
        LRJourneyStep s = step("hall-hot-anchors-again", Act::Tap, kListSwitch, "Hall");
        s.targets = {kPreviewTile};
        s.moving = "LRShowVideoView";
        s.picture = false;
        steps.push_back(s);
    }
    // The search: a tap on the field, the text with the search key shows
    // the popover of what was found; a tap outside closes it.
    {
        LRJourneyStep s = step("hall-search-field", Act::Tap, "class:TextField", "Hall");
        s.focused = "class:TextField";
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-search-text", Act::Type, kLocalRoomId, "Hall");
        s.texts = {kLocalRoomId};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-search", Act::Key, "Return", "Hall");
        s.targets = {"class:PopoverPanel"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-search-closed", Act::Tap, "人气主播", "Hall");
        s.gone = {"class:PopoverPanel"};
        s.picture = false;
        steps.push_back(s);
    }
    // The themes page over the hall ("分类"): the hall tree's columns with
    // their rooms; "首页" takes it away.
    {
        LRJourneyStep s = step("hall-themes", Act::Tap, "分类", "Hall");
        s.targets = {kThemesPage};
        s.texts = {"热门大厅", "音乐大厅", kLocalRoomName};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-themes-closed", Act::Tap, "首页", "Hall");
        s.gone = {kThemesPage};
        s.picture = false;
        steps.push_back(s);
    }
    // The user's rooms in a popover from the action column, with its switch
    // between the recent and the favourite rooms; a tap outside closes it.
    {
        LRJourneyStep s = step("hall-my-rooms", Act::Tap, kMyRoomsButton, "Hall");
        s.targets = {"class:PopoverPanel", "class:SegmentedControl"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-my-rooms-closed", Act::Tap, "人气主播", "Hall");
        s.gone = {"class:PopoverPanel"};
        s.picture = false;
        steps.push_back(s);
    }
    // The action column's other popovers: the activities, the recharge page
    // with the balance, the recommended apps.
    addPopover(steps, "hall-activities", kActivitiesButton, "Hall", {}, {}, kHallOutside);
    addPopover(steps, "hall-recharge", kHallRechargeButton, "Hall", {"充值中心"},
               {kRechargeBalance}, kHallOutside);
    addPopover(steps, "hall-recommended-apps", kRecommendedAppsButton, "Hall", {}, {},
               kHallOutside);
    // The info button's sheet, its feedback and about pages (form sheets
    // closed by their bar's button).
    {
        LRJourneyStep s = step("hall-info-sheet", Act::Tap, kInfoButton, "Hall");
        s.texts = {"意见反馈", "关于我们", "访问官方网站"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("feedback", Act::Tap, "意见反馈", "Feedback");
        s.texts = {"提交", "50"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("feedback-closed", Act::Tap, kSideClose, "Hall");
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-info-sheet-again", Act::Tap, kInfoButton, "Hall");
        s.texts = {"关于我们"};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("about", Act::Tap, "关于我们", "About");
        s.texts = {"新版本检测"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("about-closed", Act::Tap, kSideClose, "Hall");
        s.picture = false;
        steps.push_back(s);
    }
    // The local room: its anchor's tile in the strip brings its preview, whose
    // detail bar's enter button enters it (the load view, then the room).
    {
        LRJourneyStep s = step("hall-local-room-previewed", Act::Tap, kLocalRoomAnchor, "Hall");
        s.targets = {kPreviewTile};
        s.moving = "LRShowVideoView";
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-local-room-detail-bar", Act::Tap, kPreviewTile, "Hall");
        s.targets = {kEnterButton};
        s.picture = false;
        steps.push_back(s);
    }
    // The room screen with its three mics' video moving.
    {
        LRJourneyStep s = step("room", Act::Tap, kEnterButton, "Room");
        s.reveal = kPreviewTile;
        s.inRoom = true;
        s.moving = "LRShowVideoView";
        s.movingCount = 3;
        steps.push_back(s);
    }
    // Chat: the public page, a line typed in its field and sent with Return
    // (the room drops spaces from a line: the line has none).
    {
        LRJourneyStep s = step("room-public-chat", Act::Tap, kPublicChatButton, "Room");
        s.targets = {tagged(LRRoomViewController::kPublicChatPageTag), "class:TextField"};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-chat-field", Act::Tap, "class:TextField", "Room");
        s.focused = "class:TextField";
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-chat-typed", Act::Type, kChatLine, "Room");
        s.texts = {kChatLine};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-chat-sent", Act::Key, "Return", "Room");
        s.texts = {kChatLineRow};
        s.gone = {"class:TextField&has:" + kChatLine};
        steps.push_back(s);
    }
    // A flower to everybody from the bar's flower list: its line in the chat.
    {
        LRJourneyStep s = step("room-flowers", Act::Tap, kFlowerButton, "Room");
        s.targets = {kPopover};
        s.texts = {kFlowerPhrase};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-flower-sent", Act::Tap, kFlowerPhrase, "Room");
        s.gone = {kPopover};
        s.texts = {kFlowerRow};
        steps.push_back(s);
    }
    // A gift to alice: the bar's chat target list names her, the gift
    // picker sends the first gift; the room answers it sent (the line of
    // the private page) and the picker's balance line follows.
    {
        LRJourneyStep s = step("room-chat-targets", Act::Tap, kEverybody, "Room");
        s.targets = {kPopover};
        s.texts = {kAlice};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-chat-target", Act::Tap, kAlice, "Room");
        s.gone = {kPopover};
        s.texts = {"class:Button&has:" + kAlice};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-gift-picker", Act::Tap, kGiftButton, "Room");
        s.targets = {kPopover};
        s.texts = {kSendGift, kFullBalance};
        steps.push_back(s);
    }
    {
        // The gift's row comes with the room's answer that it was sent, as
        // does the tip "礼物发送成功！" (it lasts a moment only, and holds taps
        // off the screen until it goes).
        LRJourneyStep s = step("room-gift-sent", Act::Tap, kSendGift, "Room");
        s.gone = {kPopover};
        s.texts = {kGiftRow};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-gift-tip-gone", Act::Nothing, "", "Room");
        s.gone = {kTip};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-gift-balance", Act::Tap, kGiftButton, "Room");
        s.targets = {kPopover};
        s.texts = {kBalanceAfterGift};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-gift-closed", Act::Tap, kRoomBackground, "Room");
        s.gone = {kPopover};
        s.picture = false;
        steps.push_back(s);
    }
    // The user list page: everybody in the room, and a row opened on the
    // user's profile from the account server.
    {
        LRJourneyStep s = step("room-user-list", Act::Tap, kUserListButton, "Room");
        s.targets = {tagged(LRRoomViewController::kUserListPageTag)};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-users", Act::Tap, kAllUsers, "Room");
        s.texts = {kBobRow, kAliceRow};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-user-profile", Act::Tap, kBobRow, "Room");
        s.texts = {kBobMood};
        steps.push_back(s);
    }
    // Top-up: the other apps' page, its recharge centre in a popover with
    // the balance. (No store here sells the packages.)
    {
        LRJourneyStep s = step("room-apps", Act::Tap, kAppsButton, "Room");
        s.targets = {kRechargeApp};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-recharge", Act::Tap, kRechargeApp, "Room");
        s.targets = {kPopover, kRechargeBalance};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-recharge-closed", Act::Tap, kRoomBackground, "Room");
        s.gone = {kPopover};
        s.picture = false;
        steps.push_back(s);
    }
    // The page's game in its popover (the egg of the user's grade), and the
    // backpack page.
    addPopover(steps, "room-game", kGameApp, "Room", {"凿蛋成功奖励翻4倍"}, {}, kRoomBackground);
    // The backpack's page is kept once the service's page has loaded, as a
    // person looks at it, not while the loading cover is over it.
    addPopover(steps, "room-backpack", kBackpackApp, "Room", {"背包"}, {}, kRoomBackground,
               {kWebLoadingCover});
    // Sharing: a tap on the current mic's tile brings its bubble, whose
    // share button offers the platforms; Facebook's page is a form sheet
    // whose "取消" closes it.
    {
        LRJourneyStep s = step("room-bubble", Act::Tap, kCurrentTile, "Room");
        s.targets = {kShareButton};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-share-sheet", Act::Tap, kShareButton, "Room");
        s.reveal = kCurrentTile;  // the bubble goes by itself after a while
        s.texts = {"facebook", "twitter", "微博"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("share", Act::Tap, "facebook", "Share");
        s.texts = {"发布", "取消"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("share-closed", Act::Tap, "取消", "Room");
        s.picture = false;
        steps.push_back(s);
    }
    // The recharge popover from the low balance alert.
    {
        LRJourneyStep s = step("room-balance-alert", Act::Road, "balance-alert", "Room");
        s.texts = {"去充值"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-recharge-popover", Act::Tap, "去充值", "Room");
        s.texts = {"充值中心"};
        s.targets = {"class:PopoverPanel"};
        s.gone = {"去充值"};
        steps.push_back(s);
    }
    {
        // The room's own page 3 names its recharge button "充值中心" too: the
        // popover's panel is what goes.
        LRJourneyStep s = back("room-popover-closed", "close-popover", "Room");
        s.gone = {"class:PopoverPanel"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-register-alert", Act::Road, "register-alert", "Room");
        s.texts = {"注册", "稍后注册"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("register", Act::Tap, "注册", "Register");
        s.texts = {"Lumora用户服务条款", "显示密码"};
        s.gone = {"稍后注册"};
        steps.push_back(s);
    }
    steps.push_back(back("room-after-register", "dismiss-modal", "Room"));
    {
        LRJourneyStep s = step("web-page", Act::Road, "web-page", "WebPage");
        s.texts = {"活动中心"};
        s.gone = {kWebLoadingCover};
        steps.push_back(s);
    }
    steps.push_back(back("room-after-web-page", "back", "Room"));
    // Leaving: a tap on the background brings the title bar, its back
    // button leaves the room (the bar goes by itself after a while).
    {
        // The bar shows for a while when the room comes back to the front
        // (from the web page): a tap then would take it away.
        LRJourneyStep s = step("room-title-bar-gone", Act::Nothing, "", "Room");
        s.gone = {kTitleBar};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("room-title-bar", Act::Tap, kRoomBackground, "Room");
        s.targets = {kRoomBack};
        s.picture = false;
        steps.push_back(s);
    }
    {
        // The hall starts its preview again: its load view covers the hall
        // (and takes taps) until the video plays.
        LRJourneyStep s = step("hall-again", Act::Tap, kRoomBack, "Hall");
        s.reveal = kRoomBackground;  // the title bar goes by itself after a while
        s.inRoom = false;
        s.targets = {kPreviewTile};
        s.moving = "LRShowVideoView";
        steps.push_back(s);
    }
    // The hall's own alert when a named login goes unanswered (no tap makes
    // the account server stay silent); "重试" logs in again.
    {
        LRJourneyStep s =
            step("hall-login-timeout-alert", Act::Road, "login-timeout-alert", "Hall");
        s.texts = {"登录超时，请您重新尝试！", "退出", "重试"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("hall-login-retried", Act::Tap, "重试", "Hall");
        s.gone = {"登录超时，请您重新尝试！"};
        s.loggedIn = true;
        s.picture = false;
        steps.push_back(s);
    }
    // The my page over the hall, its accounts tab, and the log-out there:
    // the login page.
    {
        LRJourneyStep s = step("my-page", Act::Tap, kMyButton, "Hall");
        s.texts = {"昵称", "资料", "钱包", "帐号"};
        steps.push_back(s);
    }
    // The profile's birthday and area pickers, each under its cancel and
    // done bar; cancel takes it away.
    {
        LRJourneyStep s = step("my-birthday-picker", Act::Tap, kBirthdayValue, "Hall");
        s.targets = {"class:DatePicker"};
        s.texts = {kPickerCancel, "完成"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("my-birthday-picker-closed", Act::Tap, kPickerCancel, "Hall");
        s.gone = {"class:DatePicker"};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("my-area-picker", Act::Tap, kAreaValue, "Hall");
        s.targets = {"class:PickerView"};
        s.texts = {kPickerCancel, "完成"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("my-area-picker-closed", Act::Tap, kPickerCancel, "Hall");
        s.gone = {"class:PickerView"};
        s.picture = false;
        steps.push_back(s);
    }
    // The wallet: the balance, the recharge button and the records.
    {
        LRJourneyStep s = step("my-wallet", Act::Tap, kMyWalletTab, "Hall");
        s.texts = {"当前余额:", "has:充值记录"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("my-accounts", Act::Tap, kMyAccountsTab, "Hall");
        s.texts = {kLogOut};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("login", Act::Tap, kLogOut, "Login");
        s.texts = {"使用其他帐号登录"};
        s.loggedIn = false;
        steps.push_back(s);
    }
    // The page has no way back: the user logs in again, and the hall shows
    // the my page he left, logged in.
    addLoginTyping(steps, "login-again");
    {
        LRJourneyStep s = step("hall-after-login", Act::Tap, kLoginButton, "Hall");
        s.loggedIn = true;
        s.texts = {kLogOut};
        s.picture = false;
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("my-page-closed", Act::Tap, kMyPageClose, "Hall");
        s.gone = {kLogOut, "资料"};
        s.picture = false;
        steps.push_back(s);
    }
    // The end through the guest time-out alert's "退出" (the exit path).
    {
        LRJourneyStep s = step("guest-timeout-alert", Act::Road, "guest-timeout-alert", "");
        s.texts = {"退出", "重试"};
        steps.push_back(s);
    }
    {
        LRJourneyStep s = step("exit", Act::Tap, "退出", "");
        s.exits = true;
        s.picture = false;
        steps.push_back(s);
    }
    return steps;
}

bool visible(const nlohmann::json& v) {
    return v.value("visible", false);
}

constexpr std::string_view kTagTarget = "tag:";
constexpr std::string_view kClassTarget = "class:";
constexpr std::string_view kImageTarget = "image:";
constexpr std::string_view kHasTarget = "has:";
constexpr char kAndTarget = '&';

// Does the view answer to one condition of a target?
bool namesOne(const nlohmann::json& v, std::string_view t) {
    if (t.starts_with(kTagTarget))
        return v.contains("tag") &&
               std::to_string(v["tag"].get<int64_t>()) == t.substr(kTagTarget.size());
    if (t.starts_with(kClassTarget)) return v.value("class", "") == t.substr(kClassTarget.size());
    if (t.starts_with(kImageTarget)) return v.value("image", "") == t.substr(kImageTarget.size());
    if (t.starts_with(kHasTarget))
        return v.value("text", "").find(t.substr(kHasTarget.size())) != std::string::npos;
    return v.value("text", "") == t;
}

bool conditional(std::string_view t) {
    return t.starts_with(kTagTarget) || t.starts_with(kClassTarget) ||
           t.starts_with(kImageTarget) || t.starts_with(kHasTarget);
}

// Does the view answer to the target: its text, or conditions ("tag:N",
// "class:NAME", "image:NAME", "has:TEXT") joined by '&', all of which it
// meets?
bool names(const nlohmann::json& v, const std::string& target) {
    std::string_view t = target;
    if (!conditional(t)) return namesOne(v, t);
    for (;;) {
        const size_t at = t.find(kAndTarget);
        if (!namesOne(v, t.substr(0, at))) return false;
        if (at == std::string_view::npos) return true;
        t.remove_prefix(at + 1);
    }
}

// The first responder is a visible view the target names.
bool focusedOn(const nlohmann::json& dump, const std::string& target) {
    for (const auto& v : dump.value("views", nlohmann::json::array()))
        if (v.value("focused", false) && visible(v) && names(v, target)) return true;
    return false;
}

std::string yesNo(bool b) {
    return b ? "yes" : "no";
}

}  // namespace

const std::vector<LRJourneyStep>& journeySteps() {
    static const std::vector<LRJourneyStep> steps = makeSteps();
    return steps;
}

std::string describeAct(const LRJourneyStep& s) {
    switch (s.act) {
        case Act::Nothing:
            return "wait";
        case Act::Road:
            return "road " + s.arg;
        case Act::Tap:
            return "tap " + s.arg;
        case Act::Type:
            return "type " + journeyShownArg(s);
        case Act::Key:
            return "key " + s.arg;
    }
    return "?";
}

std::string journeyShownArg(const LRJourneyStep& s) {
    return s.secret ? bullets(s.arg) : s.arg;
}

std::vector<std::string> journeyMisses(const LRJourneyStep& s, const nlohmann::json& dump) {
    std::vector<std::string> misses;
    if (!dump.is_object()) return {"no view tree"};
    const std::string front = dump.value("front", "");
    if (!s.screen.empty() && front != s.screen)
        misses.push_back("screen " + s.screen + " in front (it is " +
                         (front.empty() ? dump.value("frontClass", "nothing") : front) + ")");
    for (const std::string& t : s.texts)
        if (!journeyTarget(dump, t)) misses.push_back("\"" + t + "\" shown");
    for (const std::string& t : s.gone)
        if (journeyTarget(dump, t)) misses.push_back("\"" + t + "\" gone");
    for (const std::string& t : s.targets)
        if (!journeyTarget(dump, t)) misses.push_back(t + " on screen");
    if (!s.focused.empty() && !focusedOn(dump, s.focused))
        misses.push_back(s.focused + " taking the keys");
    if (s.loggedIn && dump.value("loggedIn", false) != *s.loggedIn)
        misses.push_back("logged in: " + yesNo(*s.loggedIn));
    if (s.inRoom && dump.value("inRoom", false) != *s.inRoom)
        misses.push_back("in the room: " + yesNo(*s.inRoom));
    if (!s.moving.empty() && int(journeyFramesOf(dump, s.moving).size()) < s.movingCount)
        misses.push_back(std::to_string(s.movingCount) + " " + s.moving + " playing on screen");
    return misses;
}

namespace {

// The last visible view the target names: the dump is in drawing order, so
// it is the one on top.
std::optional<size_t> targetIndex(const nlohmann::json& dump, const std::string& target) {
    std::optional<size_t> found;
    const nlohmann::json views = dump.value("views", nlohmann::json::array());
    for (size_t i = 0; i < views.size(); ++i)
        if (visible(views[i]) && names(views[i], target) && views[i].contains("frame")) found = i;
    return found;
}

// The target without its "@FX,FY" tap point, and the fractions.
std::string tapName(const std::string& target, double& fx, double& fy) {
    fx = fy = 0.5;
    if (const size_t at = target.rfind('@'); at != std::string::npos) {
        double x = 0, y = 0;
        char end = 0;
        if (std::sscanf(target.c_str() + at + 1, "%lf,%lf%c", &x, &y, &end) == 2 && x >= 0 &&
            x <= 1 && y >= 0 && y <= 1) {
            fx = x;
            fy = y;
            return target.substr(0, at);
        }
    }
    return target;
}

}  // namespace

std::optional<std::vector<double>> journeyTarget(const nlohmann::json& dump,
                                                 const std::string& target) {
    const auto i = targetIndex(dump, target);
    if (!i) return std::nullopt;
    return dump["views"][*i]["frame"].get<std::vector<double>>();
}

std::optional<size_t> journeyTapIndex(const nlohmann::json& dump, const std::string& target) {
    double fx = 0, fy = 0;
    return targetIndex(dump, tapName(target, fx, fy));
}

std::optional<std::pair<double, double>> journeyTapPoint(const nlohmann::json& dump,
                                                         const std::string& target) {
    double fx = 0.5, fy = 0.5;
    const std::string name = tapName(target, fx, fy);
    const auto f = journeyTarget(dump, name);
    if (!f || f->size() != 4) return std::nullopt;
    return std::make_pair((*f)[0] + (*f)[2] * fx, (*f)[1] + (*f)[3] * fy);
}

std::vector<std::vector<double>> journeyFramesOf(const nlohmann::json& dump,
                                                 const std::string& viewClass) {
    std::vector<std::vector<double>> frames;
    for (const auto& v : dump.value("views", nlohmann::json::array()))
        if (visible(v) && v.value("class", "") == viewClass && v.value("playing", true) &&
            v.contains("frame")) {
            auto f = v["frame"].get<std::vector<double>>();
            if (f.size() == 4 && f[2] > 0 && f[3] > 0) frames.push_back(std::move(f));
        }
    return frames;
}

bool journeyPixelsMoved(const gfx::Image& before, const gfx::Image& after,
                        const std::vector<std::vector<double>>& frames) {
    const int w = std::min(before.pixelWidth(), after.pixelWidth());
    const int h = std::min(before.pixelHeight(), after.pixelHeight());
    cairo_surface_t* a = before.surface();
    cairo_surface_t* b = after.surface();
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const unsigned char* da = cairo_image_surface_get_data(a);
    const unsigned char* db = cairo_image_surface_get_data(b);
    const int sa = cairo_image_surface_get_stride(a);
    const int sb = cairo_image_surface_get_stride(b);
    auto changedIn = [&](const std::vector<double>& f) {
        if (f.size() != 4) return false;
        const double x = f[0] + f[2] / 4, y = f[1] + f[3] / 4;
        const int x0 = std::clamp(int(x), 0, w), x1 = std::clamp(int(x + f[2] / 2), 0, w);
        const int y0 = std::clamp(int(y), 0, h), y1 = std::clamp(int(y + f[3] / 2), 0, h);
        for (int row = y0; row < y1; ++row)
            if (std::memcmp(da + row * sa + x0 * 4, db + row * sb + x0 * 4, size_t(x1 - x0) * 4) !=
                0)
                return true;
        return false;
    };
    return !frames.empty() && std::all_of(frames.begin(), frames.end(), changedIn);
}

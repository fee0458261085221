/*
 * Builds placeholder screens that show their own name and what they were opened with, and
 * registers a factory for each of them. A factory captures its screen id and makes a new screen
 * from the request it is given. The base stub creates two tagged labels when its view loads and
 * lays them out then and on each appearance. The road stub, used for the hall and the room, also
 * holds a weak link to the router: the room stub hands itself to the router's environment as room
 * delegate when it appears, and the login callbacks then clear the load view and either move on or
 * show a tip.
 */
#include "app/router/LRStubScreens.h"

#include <algorithm>

#include "app/router/LRViewUitily.h"
#include "platform/ui/Label.h"

namespace {

const char* chineseName(LRScreenId id) {
    switch (id) {
        case LRScreenId::Hall:
            return "大厅";
        case LRScreenId::Room:
            return "房间";
        case LRScreenId::LoginHome:
            return "登录首页";
        case LRScreenId::Login:
            return "登录";
        case LRScreenId::Register:
            return "注册";
        case LRScreenId::Recharge:
            return "充值";
        case LRScreenId::WebPage:
            return "网页";
        case LRScreenId::MyPage:
            return "我的";
        case LRScreenId::RoomList:
            return "房间列表";
        case LRScreenId::Feedback:
            return "意见反馈";
        case LRScreenId::About:
            return "关于";
        case LRScreenId::HallSettings:
            return "设置";
        case LRScreenId::ActivityCenter:
            return "活动";
        case LRScreenId::RecommendedApps:
            return "应用推荐";
        case LRScreenId::RoomSalary:
            return "房间工资";
        case LRScreenId::Share:
            return "分享";
        case LRScreenId::BreakEgg:
            return "砸蛋";
        case LRScreenId::AppInfo:
            return "游戏规则";
        case LRScreenId::RoomThemes:
            return "分类";
    }
    return "";
}

// The flexible width and the flexible top and bottom margins let a label follow its parent's
// resizing between two layout passes. Zero lines means no line limit, so a long address in the
// detail label can wrap.
std::shared_ptr<ui::Label> centredLabel(const ui::Rect& frame, double size, bool bold,
                                        const gfx::Color& colour) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setFont(bold ? gfx::Font::boldSystemFont(size) : gfx::Font::systemFont(size));
    l->setTextColor(colour);
    l->setTextAlignment(gfx::TextAlignment::Center);
    l->setNumberOfLines(0);
    l->setBackgroundColor(gfx::Color::clear());
    l->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin |
                           ui::AutoresizingFlexibleBottomMargin);
    return l;
}

}  // namespace

LRStubScreen::LRStubScreen(LRScreenId id, LRScreenRequest request)
    : id_(id), request_(std::move(request)) {}

std::string LRStubScreen::displayName() const {
    return std::string(chineseName(id_)) + " " + LRScreenRegistry::name(id_);
}

// The text depends on which request fields matter to the id; ids without a case give an empty
// string. For a room list a search string wins over the type, so the type shows only when there is
// no search: type 3 alone gives "类型 3".
std::string LRStubScreen::detail() const {
    switch (id_) {
        case LRScreenId::WebPage:
            return request_.title + "  " + request_.urlString;
        case LRScreenId::Login:
            return request_.showBackButton ? "有返回按钮" : "无返回按钮";
        case LRScreenId::Room:
            return "麦序 " + std::to_string(request_.currentMicIndex);
        case LRScreenId::RoomList:
            if (request_.searchString) return "搜索 " + *request_.searchString;
            return "类型 " + std::to_string(request_.roomListType);
        default:
            return {};
    }
}

void LRStubScreen::viewDidLoad() {
    LRBaseViewController::viewDidLoad();
    // Dark brown text on the base screen's light background.
    const gfx::Color ink = gfx::Color::rgba(101 / 255.0, 72 / 255.0, 46 / 255.0);
    // The labels start with an empty frame, because layoutTexts at the end of this method gives
    // them their place. They are found again by tag, so no pointer to them is kept.
    auto name = centredLabel({}, 30, true, ink);
    name->setText(displayName());
    name->setTag(kNameTag);
    view()->addSubview(name);
    auto more = centredLabel({}, 16, false, ink);
    more->setText(detail());
    more->setTag(kDetailTag);
    view()->addSubview(more);
    layoutTexts();
}

void LRStubScreen::viewWillAppear(bool animated) {
    LRBaseViewController::viewWillAppear(animated);
    layoutTexts();
}

void LRStubScreen::layoutTexts() {
    constexpr double kMargin = 20;
    const ui::Rect b = view()->bounds();
    // Clamped at zero, since a view narrower than the two margins together (40) would give a
    // negative width. In a 320 by 480 view the labels are 280 wide; the name spans y 200 to 240
    // and the detail y 250 to 310, on either side of the middle at 240.
    const double width = std::max(0.0, b.width() - 2 * kMargin);
    if (auto name = view()->viewWithTag(kNameTag))
        name->setFrame({kMargin, b.height() / 2 - 40, width, 40});
    if (auto more = view()->viewWithTag(kDetailTag))
        more->setFrame({kMargin, b.height() / 2 + 10, width, 60});
}

LRStubRoadScreen::LRStubRoadScreen(LRScreenId id, LRScreenRequest request,
                                   std::weak_ptr<LRViewUitily> router)
    : LRStubScreen(id, std::move(request)), router_(std::move(router)) {}

void LRStubRoadScreen::viewWillAppear(bool animated) {
    LRStubScreen::viewWillAppear(animated);
    // The room screen follows the room manager while it is in front.
    if (screenId() != LRScreenId::Room) return;
    // Taken on every appearance and not once at load, because another screen may have become the
    // delegate in between. The router calls viewWillAppear itself after the recharge popover
    // closes, which brings control back here.
    if (auto r = router_.lock()) r->environment().setRoomDelegate(shared_from_this());
}

// The load view goes first for both ids, since the router put it up when the login request was
// accepted.
void LRStubRoadScreen::OnLoginRoomSucc() {
    removeFullLoadView();
    // Entered from the hall: the room screen opens; from the room screen
    // itself, it stays.
    if (screenId() != LRScreenId::Hall) return;
    if (auto r = router_.lock()) r->enterRoomHomeView();
}

void LRStubRoadScreen::OnLoginRoomFailed(int code, const std::optional<std::string>& error) {
    removeFullLoadView();
    // The code is shown only when no error text came with the failure: code 5 without text gives
    // "进入房间失败 (5)".
    addTipView(error.value_or("进入房间失败 (" + std::to_string(code) + ")"));
}

void registerStubScreens(LRScreenRegistry& registry, std::weak_ptr<LRViewUitily> router) {
    for (LRScreenId id :
         {LRScreenId::LoginHome, LRScreenId::Login, LRScreenId::Register, LRScreenId::Recharge,
          LRScreenId::WebPage, LRScreenId::MyPage, LRScreenId::RoomList, LRScreenId::Feedback,
          LRScreenId::About, LRScreenId::HallSettings, LRScreenId::ActivityCenter,
          LRScreenId::RecommendedApps, LRScreenId::RoomSalary, LRScreenId::Share,
          LRScreenId::BreakEgg, LRScreenId::AppInfo, LRScreenId::RoomThemes})
        registry.registerStandIn(id, [id](const LRScreenRequest& request) {
            return std::make_shared<LRStubScreen>(id, request);
        });
    // The router is captured weakly, so the registry's factories do not keep it alive; a road stub
    // whose router is gone still shows but no longer takes the delegate role or opens the room.
    for (LRScreenId id : {LRScreenId::Hall, LRScreenId::Room})
        registry.registerStandIn(id, [id, router](const LRScreenRequest& request) {
            return std::make_shared<LRStubRoadScreen>(id, request, router);
        });
}

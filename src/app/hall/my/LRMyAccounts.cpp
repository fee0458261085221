// The accounts tab of the my page: a tile per account saved on the device
// (the current one highlighted), switching the login to another, and the
// register, add-account and log-out buttons.
#include <cstdlib>

#include "app/hall/my/LRMyViewController.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRImageView.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace {

// Tile positions are in the scroll view's points, button positions in the panel's. The buttons
// stand 179 apart, the same step as the tiles.
const gfx::Color kTextColor = gfx::Color::rgba(101 / 255.0, 101 / 255.0, 101 / 255.0);
constexpr double kTileStep = 179;
constexpr double kFirstTileX = 30;
constexpr double kContentExtra = 50;
constexpr double kTileButtonSide = 144;
constexpr double kTilePhotoSide = 134;
constexpr double kTilePhotoRadius = 66;
constexpr int kScrollTag = 90006;
constexpr double kButtonsTop = 308;
constexpr double kButtonXs[] = {45, 224, 403};
constexpr ui::Size kButtonSize{125, 50};
constexpr int kShowTypeModal = 1;
constexpr double kLoginLoadAlpha = 0.7;
constexpr double kNoNetworkTipTop = 150;

// Takes a field stored either as text or as a number, so callers needn't know which; a missing key
// or another kind of value gives nothing.
std::optional<std::string> textValue(const platform::ValueDict& d, const char* key) {
    const platform::Value* v = d.find(key);
    if (!v) return std::nullopt;
    if (const auto* s = v->string()) return *s;
    if (v->isNumber()) return std::to_string(v->toInt());
    return std::nullopt;
}

// The counterpart of textValue for numbers: text is read as decimal, and a missing key gives 0, as
// does text that doesn't start with a number.
int64_t numberValue(const platform::ValueDict& d, const char* key) {
    const platform::Value* v = d.find(key);
    if (!v) return 0;
    if (const auto* s = v->string()) return std::strtoll(s->c_str(), nullptr, 10);
    return v->toInt();
}

}  // namespace

// Null while the account panel isn't open, or when the tagged view isn't a scroll view, so the
// result must be checked.
std::shared_ptr<ui::ScrollView> LRMyViewController::accountScrollView() const {
    auto p = panel(kAccountPanelTag);
    return p ? std::dynamic_pointer_cast<ui::ScrollView>(p->viewWithTag(kScrollTag)) : nullptr;
}

// The saved UDID may hold either the numeric ID or the user name, so both are compared. With no
// user logged in or no UDID saved, the account doesn't count as current.
bool LRMyViewController::isCurrentUser(const platform::ValueDict& account) const {
    auto u = user();
    if (!u) return false;
    auto udid = textValue(account, "UDID");
    if (!udid) return false;
    if (std::strtoll(udid->c_str(), nullptr, 10) == u->ID.get()) return true;
    return u->userName.get() && *u->userName.get() == *udid;
}

// Builds the whole panel from the saved accounts as they are now. An open panel is left as it is,
// so a refresh has to remove it first, as updateAccountView does.
void LRMyViewController::setupAccountView() {
    hidePickView();
    hideDataPickView();
    if (panel(kAccountPanelTag)) return;
    ui::ViewPtr p = addPanel(kAccountPanelTag);
    const double w = p->bounds().width();

    auto title = std::make_shared<ui::Label>(ui::Rect{30, 25, 200, 20});
    title->setFont(gfx::Font::boldSystemFont(20));
    title->setTextColor(kTextColor);
    title->setBackgroundColor(gfx::Color::clear());
    title->setText(text("LRSettingsViewController4", "多帐号管理"));
    p->addSubview(title);

    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect{5, 65, w, 203});
    scroll->setTag(kScrollTag);
    scroll->setBackgroundColor(gfx::Color::clear());
    p->addSubview(scroll);

    // No list is treated like an empty one: the panel still appears, with its buttons and no
    // tiles.
    auto accounts = my_->getAccountUserList().value_or(std::vector<platform::ValueDict>{});
    auto u = user();
    std::weak_ptr<LRMyViewController> weak = self();
    for (size_t i = 0; i < accounts.size(); ++i) {
        const platform::ValueDict& a = accounts[i];
        // The second tile (i = 1) has x = 30 + 179 = 209. Its button starts at 204, five points to
        // the left, so the 134-point picture at x sits inside the 144-point button.
        const double x = kFirstTileX + kTileStep * double(i);
        auto tile =
            std::make_shared<ui::Button>(ui::Rect{x - 5, 0, kTileButtonSide, kTileButtonSide});
        tile->setBackgroundColor(gfx::Color::clear());
        tile->setShadowColor(gfx::Color::grayColor());
        tile->setShadowOffset({1, 1});
        tile->setShadowOpacity(1);
        // The tag is the account's index in the list, and it is all switchUser gets to find the
        // account again.
        tile->setTag(int(i));
        const bool current = u && numberValue(a, "UserID") == u->ID.get();
        tile->setBackgroundImage(
            LRImageCategory::imageWithName(current ? "Btn_hall_switch_user_selected"
                                                   : "Btn_hall_switch_user"),
            ui::ControlStateNormal);
        // The page owns the tile through its views, so a strong pointer in the action would keep
        // both alive for good. The weak one also makes a tap do nothing once the page is gone.
        tile->addAction(
            [weak](ui::Control& sender, const ui::Event*) {
                if (auto me = weak.lock()) me->switchUser(sender.tag());
            },
            ui::ControlEventTouchUpInside);
        scroll->addSubview(tile);

        const int photo = int(numberValue(a, "photoNum"));
        const int64_t owner = std::strtoll(textValue(a, "UDID").value_or("").c_str(), nullptr, 10);
        auto picture =
            std::make_shared<LRImageView>(ui::Rect{x, 4, kTilePhotoSide, kTilePhotoSide});
        // The default photo goes in first, so the tile has a picture before the one at the path is
        // set.
        picture->setImage(LRImageCategory::imageWithName("Default_user_photo"));
        picture->setCornerRadius(kTilePhotoRadius);
        picture->setClipsToBounds(true);
        // The picture lies over the tile's button; with interaction on it would take the taps
        // meant for switching.
        picture->setUserInteractionEnabled(false);
        picture->setImageViewWithPath(my_->photoImageURL(photo, owner),
                                      photo < kFirstUploadedPhoto ? 1 : 2);
        scroll->addSubview(picture);

        auto name = std::make_shared<ui::Label>(ui::Rect{x - 5, 157, kTileButtonSide, 20});
        name->setTextAlignment(gfx::TextAlignment::Center);
        name->setFont(gfx::Font::systemFont(15));
        name->setTextColor(kTextColor);
        name->setBackgroundColor(gfx::Color::clear());
        name->setText(textValue(a, "Name").value_or(""));
        scroll->addSubview(name);
    }
    // Three accounts give 3 * 179 + 50 = 587 points of width. The height equals the scroll view's
    // own 203, so it scrolls only sideways.
    scroll->setContentSize({kTileStep * double(accounts.size()) + kContentExtra, 203});

    struct Item {
        const char* picture;
        const char* key;
        const char* title;
        void (LRMyViewController::*act)();
    };
    const Item items[] = {
        {"Btn_more_register", "USER_REGISTER_TEXT", "注册", &LRMyViewController::registerAction},
        {"Btn_add_user", "LRMoreAccountMangerViewController1", "添加帐号",
         &LRMyViewController::addUserAction},
        {"Btn_more_log_out_user", "LRSettingsViewController12", "退出帐号",
         &LRMyViewController::logOutUserAction},
    };
    for (size_t i = 0; i < std::size(items); ++i) {
        auto b = std::make_shared<ui::Button>(
            ui::Rect{kButtonXs[i], kButtonsTop, kButtonSize.width, kButtonSize.height});
        b->setBackgroundImage(LRImageCategory::imageWithName(items[i].picture),
                              ui::ControlStateNormal);
        // The pressed picture's name is derived from the normal one, for example
        // "Btn_add_user_selected", so a new button needs both images.
        b->setBackgroundImage(
            LRImageCategory::imageWithName(std::string(items[i].picture) + "_selected"),
            ui::ControlStateHighlighted);
        b->setTitle(text(items[i].key, items[i].title), ui::ControlStateNormal);
        // The member pointer is copied into the action because items is gone when this method
        // returns.
        auto act = items[i].act;
        b->addAction(
            [weak, act](ui::Control&, const ui::Event*) {
                if (auto me = weak.lock()) (me.get()->*act)();
            },
            ui::ControlEventTouchUpInside);
        p->addSubview(b);
    }
}

// Does nothing when the panel isn't open, so tab changes can call it without asking.
void LRMyViewController::removeAccountView() {
    if (auto p = panel(kAccountPanelTag)) p->removeFromSuperview();
}

// Rebuilds only a panel that is showing. Without the check, a refresh on another tab would open
// the accounts over it.
void LRMyViewController::updateAccountView() {
    if (!panel(kAccountPanelTag)) return;
    removeAccountView();
    setupAccountView();
}

// Starts a login and returns; the outcome arrives in OnLoginWithType. The list is read again here,
// so it may be shorter than when the tiles were made, and a tag past its end is ignored.
void LRMyViewController::switchUser(int tag) {
    auto accounts = my_->getAccountUserList();
    if (!accounts || tag < 0 || size_t(tag) >= accounts->size()) return;
    const platform::ValueDict& account = (*accounts)[size_t(tag)];
    // The current account only gets a tip, with no new login request.
    if (isCurrentUser(account)) {
        addTipView(text("ERROR_ALRADY_LOGIN", "已登录"));
        return;
    }
    const int32_t code = my_->loginWithUserName(textValue(account, "UDID").value_or(""),
                                                my_->savedPassword(account));
    if (code == 101) {
        // This cover stays up until OnLoginWithType takes it away, so it is shown only for a
        // request that was really sent.
        addFullLoadView(text("TIP_LOG_IN_STATU", "正在登录..."), kLoginLoadAlpha);
    } else if (code == 1001) {
        showNoNetworkTip(kNoNetworkTipTop);
    } else if (code == 100) {
        addTipView(text("ERROR_LogInUser_fail", "用户登录失败，请您重新尝试！"));
    }
}

// Receives the result of the login. The cover is removed and the room is left before the type is
// looked at, so both happen for every result.
void LRMyViewController::OnLoginWithType(int32_t type, int64_t, const std::string& failReason) {
    removeFullLoadView();
    my_->LogOutRoom();
    switch (type) {
        case 1:
            // The highlighted tile depends on the logged-in user, so the panel is rebuilt along
            // with the header.
            updateAccountView();
            updateHomeView();
            break;
        case 2:
            addTipView(
                text("ERROR_LogInUser_Password_error", "您的用户名或密码输入错误，请重试！"));
            break;
        case 5:
        // These two types show the reason that came with the answer; the other failures use texts
        // of the app's own.
        case -97:
            addTipView(failReason);
            break;
        // Ends without a tip; without this case it would fall to the general failure text.
        case 104:
            break;
        case 1000:
            addTipView(text("ERROR_LogInUser_LogOut_Time", "登录超时，请您重新尝试！"));
            break;
        default:
            addTipView(text("ERROR_LogInUser_fail", "用户登录失败，请您重新尝试！"));
            break;
    }
}

void LRMyViewController::registerAction() {
    my_->enterRegisterView(kShowTypeModal);
}

// Unlike logOutUserAction, this leaves the current user logged in and asks for the login page with
// its back flag set.
void LRMyViewController::addUserAction() {
    my_->enterLoginView(kShowTypeModal, true);
}

void LRMyViewController::logOutUserAction() {
    my_->logOutCurrentUser();
    my_->enterLoginView(kShowTypeModal, false);
}

/*
 * Gives a screen its load covers, tips, upgrade prompts, room alerts and reactions to manager
 * callbacks. Overlays are plain subviews known by their tag: an add method sets the tag, the
 * matching remove method looks it up, and tips schedule their own removal through after. Alerts
 * work the same way: the tag set when one is built decides in alertViewClickedButtonAtIndex what a
 * button does. Questions about login, network, dates and the store go to env_. The screen must be
 * owned by a shared_ptr before its view loads, because callbacks and delegates are made from
 * shared_from_this.
 */
#include "app/base/LRBaseViewController.h"

#include <set>

#include "app/base/LRNavigationController.h"
#include "app/widgets/LRFontCategory.h"
#include "app/widgets/LRImageCategory.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"

namespace {

using ui::Rect;

// The observer in viewDidLoad is registered under this exact string, so whoever posts the
// notification has to use the same text.
constexpr const char* kBackgroundLogOutNotification = "backgroundNoAudioLogOutTime";

std::shared_ptr<ui::View> box(const Rect& frame, double alpha) {
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(gfx::Color::blackColor());
    v->setAlpha(alpha);
    v->setCornerRadius(10);
    return v;
}

std::shared_ptr<ui::Label> whiteLabel(const Rect& frame, const gfx::Font& font,
                                      const std::string& text) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setBackgroundColor(gfx::Color::clear());
    l->setTextColor(gfx::Color::whiteColor());
    l->setTextAlignment(gfx::TextAlignment::Center);
    l->setFont(font);
    l->setText(text);
    return l;
}

// A transparent full-size parent for a box and its labels: since the parts hang under one tagged
// view, removing that view takes them all away together.
std::shared_ptr<LRCoverView> clearCover(const Rect& frame, int tag) {
    auto c = std::make_shared<LRCoverView>(frame);
    c->setBackgroundColor(gfx::Color::clear());
    c->setAlpha(1);
    c->setTag(tag);
    return c;
}

// The operations that send the user out of the room.
bool sendsUserOut(int op) {
    static const std::set<int> ops{14, 15, 16, 29, 30, 31, 100};
    return ops.count(op) != 0;
}

}  // namespace

// A null env means the shared environment as it is at this moment. The screen keeps that pointer,
// so a later setShared does not reach screens that already exist.
LRBaseViewController::LRBaseViewController(std::shared_ptr<LRBaseEnvironment> env)
    : env_(env ? std::move(env) : LRBaseEnvironment::shared()) {
    initBase();
}

// The observer was registered under the raw this pointer, so it has to be taken off before the
// object goes; observing_ is false when the view was never loaded and there is nothing to take
// off.
LRBaseViewController::~LRBaseViewController() {
    parent_.reset();
    if (observing_) env_->notifications().removeObserver(this);
    ui::mainLoop().cancelAllPerforms(this);
}

// Runs inside the constructor, where shared_from_this cannot work yet, so it may set plain flags
// but not register callbacks. A screen that wants no background picture must clear
// shouldShowBaseImageView_ before viewDidLoad reads it.
void LRBaseViewController::initBase() {
    shouldRemoveLoadView_ = false;
    shouldShowBackItem_ = true;
    isFirstLoad_ = true;
    shouldShowBaseImageView_ = true;
    shouldTipForcedUpgrade_ = false;
}

// Callbacks that may run later hold this instead of a shared_ptr: they do not keep a closed screen
// alive, and their lock() fails once it is gone.
std::weak_ptr<LRBaseViewController> LRBaseViewController::weakSelf() {
    return std::static_pointer_cast<LRBaseViewController>(shared_from_this());
}

void LRBaseViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setBackGroudImage();
    std::weak_ptr<LRBaseViewController> self = weakSelf();
    env_->notifications().addObserver(this, kBackgroundLogOutNotification,
                                      [self](const platform::Notification& n) {
                                          if (auto s = self.lock())
                                              s->backgroundNoAudioLogoutTime(n);
                                      });
    observing_ = true;
    view()->setBackgroundColor(gfx::Color::rgba(248 / 255.0, 244 / 255.0, 236 / 255.0, 1));
}

// The roles are taken again at each appearance, not once at load, so a screen that comes back to
// the front gets them back from the one that had them meanwhile.
void LRBaseViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    env_->takeDelegateRoles(std::static_pointer_cast<LRBaseViewController>(shared_from_this()));
}

// Once a forced upgrade has been announced, the flag makes the prompt return whenever the screen
// reappears. The text is read afresh from the hub; with none, the empty string shows no alert.
void LRBaseViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (shouldTipForcedUpgrade_) showForcedUpgradeAlert(env_->updateContent().value_or(""));
}

bool LRBaseViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation o) const {
    return o == ui::InterfaceOrientation::LandscapeRight ||
           o == ui::InterfaceOrientation::LandscapeLeft;
}

void LRBaseViewController::pop(bool animated) {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(animated);
}

// Null both when the screen is in no navigation controller and when the controller is of another
// class, so callers must check the result.
std::shared_ptr<LRNavigationController> LRBaseViewController::LRNavigationController_() const {
    return std::dynamic_pointer_cast<LRNavigationController>(navigationController());
}

// Index 0 puts the picture behind the other subviews. Without a picture the screen keeps just the
// background colour set in viewDidLoad.
void LRBaseViewController::setBackGroudImage() {
    if (!shouldShowBaseImageView_) return;
    // "-568h" pictures are for a 568-point-high phone screen; this screen is not one.
    gfx::ImagePtr picture = LRImageCategory::imageWithName("BG_base_view", "png");
    if (!picture) return;
    const Rect b = view()->frame();
    auto iv = std::make_shared<ui::ImageView>(picture);
    iv->setFrame({0, 0, b.width(), b.height()});
    view()->insertSubview(iv, 0);
}

void LRBaseViewController::setNavLineImage() {
    auto iv = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_nav_line", "png"));
    iv->setFrame({0, 0, 320, 3.5});
    iv->setBackgroundColor(gfx::Color::clear());
    view()->addSubview(iv);
}

// Removes one view per call. The tag search can also match the screen's own root view, which must
// stay, hence the comparison with view().
void LRBaseViewController::removeFirstWithTag(int tag) {
    if (auto v = view()->viewWithTag(tag); v && v != view()) v->removeFromSuperview();
}

void LRBaseViewController::after(double seconds, void (LRBaseViewController::*step)()) {
    std::weak_ptr<LRBaseViewController> self = weakSelf();
    ui::mainLoop().addTimer(static_cast<int64_t>(seconds * 1000), [self, step] {
        if (auto s = self.lock()) ((*s).*step)();
    });
}

// x and y are the top left corner of a 70 by 70 square, so a caller centres it with (W - 70) / 2:
// 125 on a view 320 wide.
ui::ViewPtr LRBaseViewController::makeSpinner(double x, double y) {
    auto s =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    s->setFrame({x, y, 70, 70});
    s->startAnimating();
    return s;
}

// Load views.

void LRBaseViewController::addFullLoadView(const std::string& title, double alpha) {
    removeFirstWithTag(kFullLoadViewTag);
    const double W = view()->frame().width(), H = view()->frame().height();
    auto cover = clearCover({0, 0, W, H}, kFullLoadViewTag);
    cover->addSubview(box({(W - 160) / 2, (H - 160) / 2, 160, 160}, alpha));
    const double spinnerY = (H - 70) / 2 - 20;
    cover->addSubview(makeSpinner((W - 70) / 2, spinnerY));
    cover->addSubview(whiteLabel({(W - 160) / 2, spinnerY + 70, 160, 20},
                                 LRFontCategory::middleBoldFont(), title));
    view()->addSubview(cover);
}

void LRBaseViewController::removeFullLoadView() {
    removeFirstWithTag(kFullLoadViewTag);
}

// Here the spinner and title are children of the box, so their positions count from its corner:
// (160 - 70) / 2 = 45 centres the spinner, which ends at 25 + 70 = 95, where the title starts.
// There is no full-size cover around it.
void LRBaseViewController::addLoadView(const std::string& title) {
    const double W = view()->frame().width(), H = view()->frame().height();
    auto b = box({(W - 160) / 2, (H - 160) / 2, 160, 160}, 0.7);
    b->setTag(kTitledLoadViewTag);
    b->addSubview(makeSpinner(45, 25));
    b->addSubview(whiteLabel({0, 95, 160, 20}, LRFontCategory::middleBoldFont(), title));
    view()->addSubview(b);
}

void LRBaseViewController::removeLoadViewWithTitle() {
    removeFirstWithTag(kTitledLoadViewTag);
}

// The untitled variant has its own tag, so removeLoadView does not touch a titled or full load
// view that is up at the same time.
void LRBaseViewController::addLoadView() {
    shouldRemoveLoadView_ = false;
    const double W = view()->frame().width(), H = view()->frame().height();
    auto cover = std::make_shared<LRCoverView>(Rect{0, 0, W, H});
    cover->setBackgroundColor(gfx::Color::blackColor());
    cover->setAlpha(0.3);
    cover->setTag(kLoadViewTag);
    cover->addSubview(makeSpinner((W - 70) / 2, (H - 70) / 2));
    view()->addSubview(cover);
}

void LRBaseViewController::removeLoadView() {
    removeFirstWithTag(kLoadViewTag);
}

// Tips.

void LRBaseViewController::addTipView(const std::string& text, double yDistance) {
    removeFirstWithTag(kTextTipTag);
    const double W = view()->frame().width(), H = view()->frame().height();
    const double y = yDistance < 0 ? (H - 160) / 2 : yDistance;
    auto cover = clearCover({0, 0, W, H}, kTextTipTag);
    auto b = box({(W - 160) / 2, y, 160, 100}, 0.7);
    b->setShadowOffset({-3, 3});
    b->setShadowColor(gfx::Color::whiteColor());
    cover->addSubview(b);
    // The label follows the box (also when the box was moved for a negative y).
    auto label =
        whiteLabel({(W - 160) / 2 + 10, y + 5, 140, 90}, gfx::Font::boldSystemFont(14), text);
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    cover->addSubview(label);
    view()->addSubview(cover);
    after(kTipSeconds, &LRBaseViewController::removeTipViewWithTitle);
}

// Centres the 100-point-high box: on a view 480 high y is 190 and the box ends at 290.
void LRBaseViewController::addTipView(const std::string& text) {
    addTipView(text, (view()->frame().height() - 100) / 2);
}

void LRBaseViewController::removeTipViewWithTitle() {
    removeFirstWithTag(kTextTipTag);
}

// Box, picture and label are siblings in the cover, so all three are placed in cover coordinates
// from the same y. With y 160 the picture spans 185 to 247 and the label 252 to 302, inside a box
// that ends at 320. The picture tip has its own tag and so can coexist with a text tip.
void LRBaseViewController::addTipView(const std::string& text, const std::string& imageString,
                                      double distance) {
    const double W = view()->frame().width(), H = view()->frame().height();
    const double y = distance < 0 ? (H - 160) / 2 : distance;
    auto cover = clearCover({0, 0, W, H}, kPictureTipTag);
    auto b = box({(W - 160) / 2, y, 160, 160}, 0.7);
    b->setShadowOffset({-3, 3});
    b->setShadowColor(gfx::Color::whiteColor());
    cover->addSubview(b);
    auto picture =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName(imageString, "png"));
    picture->setFrame({(W - 62) / 2, y + 25, 62, 62});
    cover->addSubview(picture);
    auto label =
        whiteLabel({(W - 160) / 2, y + 25 + 62 + 5, 160, 50}, gfx::Font::boldSystemFont(12), text);
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    label->setAdjustsFontSizeToFitWidth(true);
    cover->addSubview(label);
    view()->addSubview(cover);
    after(kTipSeconds, &LRBaseViewController::removeTipView);
}

void LRBaseViewController::addTipView(const std::string& text, const std::string& imageString) {
    addTipView(text, imageString, (view()->frame().height() - 160) / 2);
}

void LRBaseViewController::removeTipView() {
    removeFirstWithTag(kPictureTipTag);
}

// The strip starts just above the visible area and slides in. Timeline from the call: in place at
// 0.5 s, sliding out from 3 s, removed from the view at 4 s.
void LRBaseViewController::tipFromTopView(const std::string& text) {
    auto strip =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_tip_WWANS", "png"));
    strip->setFrame({0, -35, 320, 35});
    strip->setTag(kTopTipTag);
    auto icon =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("Icon_tip_WWANS", "png"));
    icon->setFrame({40, 7.5, 20, 20});
    strip->addSubview(icon);
    auto label = std::make_shared<ui::Label>(Rect{0, 0, 320, 35});
    label->setBackgroundColor(gfx::Color::clear());
    label->setTextColor(gfx::Color::rgba(33 / 255.0, 70 / 255.0, 133 / 255.0, 1));
    label->setFont(LRFontCategory::middleBoldFont());
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setText(text);
    strip->addSubview(label);
    view()->addSubview(strip);
    // The frame set above, outside the animation block, is the starting position; the one set
    // between begin and commit is the target that is animated to.
    ui::Animator::beginAnimations("tipFromTopView");
    ui::Animator::setAnimationDuration(0.5);
    strip->setFrame({0, 0, 320, 35});
    ui::Animator::commitAnimations();
    after(3.0, &LRBaseViewController::removeTipFromTopView);
}

void LRBaseViewController::removeTipFromTopView() {
    if (auto strip = view()->viewWithTag(kTopTipTag)) {
        ui::Animator::beginAnimations("removeTipFromTopView");
        ui::Animator::setAnimationDuration(0.5);
        strip->setFrame({0, -30, 320, 30});
        ui::Animator::commitAnimations();
    }
    // Removal waits 1 s, longer than the 0.5 s slide, so the strip is not taken away while it is
    // still moving.
    after(1.0, &LRBaseViewController::removeTipFromTopViewPart);
}

void LRBaseViewController::removeTipFromTopViewPart() {
    removeFirstWithTag(kTopTipTag);
}

// While a cover is up, further calls do nothing: the first colour and frame stay. To change them,
// call removeCoverView first.
void LRBaseViewController::addCoverView(const gfx::Color& color, const ui::Rect& frame) {
    if (view()->viewWithTag(kCoverViewTag)) return;
    auto cover = std::make_shared<LRCoverView>(frame);
    cover->setBackgroundColor(color);
    cover->setAlpha(0.4);
    cover->setTag(kCoverViewTag);
    cover->setDelegate(std::static_pointer_cast<LRBaseViewController>(shared_from_this()));
    view()->addSubview(cover);
}

void LRBaseViewController::removeCoverView() {
    removeFirstWithTag(kCoverViewTag);
}

// Returns true only when it has put up the picture and text, which takes both no network (0) and
// no login; a logged-in user does not see them. The two views have no common parent, so each gets
// its own tag and removeNoNetworkView removes both.
bool LRBaseViewController::showNoNetworkView() {
    if (env_->examineNetWorkStatus() != 0 || env_->isLogin()) return false;
    auto picture = std::make_shared<ui::ImageView>(
        LRImageCategory::imageWithName("Icon_no_network_pic", "png"));
    picture->setFrame({95, 100, 130, 140});
    picture->setTag(kNoNetworkPictureTag);
    view()->addSubview(picture);
    auto label = std::make_shared<ui::Label>(Rect{0, 240, 320, 20});
    label->setTag(kNoNetworkTextTag);
    label->setBackgroundColor(gfx::Color::clear());
    label->setTextColor(gfx::Color::rgba(74 / 255.0, 68 / 255.0, 65 / 255.0, 1));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setFont(LRFontCategory::maxFont());
    label->setText("网络不给力，歇会再试吧！");
    view()->addSubview(label);
    return true;
}

void LRBaseViewController::removeNoNetworkView() {
    removeFirstWithTag(kNoNetworkPictureTag);
    removeFirstWithTag(kNoNetworkTextTag);
}

// Upgrades.

void LRBaseViewController::OnVersionUpdate(const std::string& updateText, int updateType) {
    platform::UserDefaults& defaults = env_->defaults();
    if (updateType == 3) {
        if (auto last = defaults.getDate("showUpgradeAlert");
            last && env_->now() - last->seconds <= kUpgradeWindowSeconds) {
            defaults.synchronize();
            return;
        }
        defaults.setDate("showUpgradeAlert", platform::Date{env_->now()});
        showUpgradeAlert(updateText, true);
        defaults.synchronize();
    } else if (updateType == 4) {
        // Posting to the main loop lets this callback return before the alert is built; the text
        // is copied into the task because the reference may not outlive the call.
        std::weak_ptr<LRBaseViewController> self = weakSelf();
        ui::mainLoop().post([self, updateText] {
            if (auto s = self.lock()) s->showForcedUpgradeAlert(updateText);
        });
    }
}

// With needCheckDate false, as for a push, the time of the last alert is not consulted, yet
// showUpgradeAlertView still stamps it, so a pushed alert also holds back the next checked one.
void LRBaseViewController::showUpgradeAlert(const std::string& text, bool needCheckDate) {
    if (needCheckDate) {
        if (auto last = env_->defaults().getDate("showUpgradeAlertTime");
            last && env_->now() - last->seconds < kUpgradeWindowSeconds)
            return;
    }
    std::weak_ptr<LRBaseViewController> self = weakSelf();
    ui::mainLoop().post([self, text] {
        if (auto s = self.lock()) s->showUpgradeAlertView(text);
    });
}

void LRBaseViewController::showUpgradeAlertView(const std::string& text) {
    // Leaves before the stamp is written: an empty text shows nothing and so must not use up the
    // upgrade window.
    if (text.empty()) return;
    env_->defaults().setDate("showUpgradeAlertTime", platform::Date{env_->now()});
    auto alert = std::make_shared<ui::AlertView>(
        platform::localizedString("LRBaseViewController1", "升级"), text,
        std::static_pointer_cast<LRBaseViewController>(shared_from_this()),
        platform::localizedString("LRBaseViewController2", "稍后升级"),
        std::vector<std::string>{platform::localizedString("LRBaseViewController3", "现在升级")});
    alert->setTag(kUpgradeAlertTag);
    alert->show();
}

void LRBaseViewController::showForcedUpgradeAlert(const std::string& text) {
    // Set before the empty check on purpose of order: even when there is no text yet,
    // viewDidAppear and OnApplicationWillEnterForeground will try again with the hub's text.
    shouldTipForcedUpgrade_ = true;
    if (text.empty()) return;
    auto alert = std::make_shared<ui::AlertView>(
        platform::localizedString("LRBaseViewController1", "升级"), text,
        std::static_pointer_cast<LRBaseViewController>(shared_from_this()),
        platform::localizedString("LRBaseViewController10", "退出程序"),
        std::vector<std::string>{platform::localizedString("LRBaseViewController4", "马上升级")});
    alert->setTag(kForcedUpgradeAlertTag);
    alert->show();
}

// Coming back from the store without upgrading lands here, and the forced prompt is shown again.
void LRBaseViewController::OnApplicationWillEnterForeground() {
    if (shouldTipForcedUpgrade_) showForcedUpgradeAlert(env_->updateContent().value_or(""));
}

// Alerts.

void LRBaseViewController::willPresentAlertView(ui::AlertView& alert) {
    const int tag = alert.tag();
    if (tag != kUpgradeAlertTag && tag != kForcedUpgradeAlertTag) return;
    std::vector<ui::View*> pending{&alert};
    while (!pending.empty()) {
        ui::View* v = pending.back();
        pending.pop_back();
        if (auto* label = dynamic_cast<ui::Label*>(v); label && label->frame().height() > 40)
            label->setTextAlignment(gfx::TextAlignment::Left);
        for (const ui::ViewPtr& s : v->subviews()) pending.push_back(s.get());
    }
}

// Each alert built here is recognised by its tag, so a new kind needs a tag of its own and a
// branch here. Cancel is handled first and ends the call: it quits the application, leaves the
// room or drops the load cover, and for the optional upgrade does nothing.
void LRBaseViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    const int tag = alert.tag();
    if (buttonIndex == alert.cancelButtonIndex()) {
        if (tag == kForcedUpgradeAlertTag) ui::Application::shared().exitProcess(0);
        if (tag == kOperatedAlertTag) logOutRoom();
        if (tag == kRoomPasswordAlertTag) removeFullLoadView();
        return;
    }
    if (tag == kRoomPasswordAlertTag) {
        auto field = alert.textFieldAtIndex(0);
        env_->setCurrentRoomPassword(field ? field->text() : std::string());
        std::weak_ptr<LRBaseEnvironment> env = env_;
        const std::string password = env_->currentRoomPassword();
        // Entering the room is left to a later turn of the main loop, after this button callback
        // has returned. The task carries its own copy of the password and a weak environment, so
        // it does not depend on the screen still existing.
        ui::mainLoop().post([env, password] {
            if (auto e = env.lock()) e->enterRoomWithPassword(password);
        });
    } else if (tag == kUpgradeAlertTag || tag == kForcedUpgradeAlertTag) {
        env_->upgradeApplication();
    }
}

// Manager callbacks.

void LRBaseViewController::OnNetWorkStatus(int kind) {
    if (kind == 2)
        addTipView(platform::localizedString("ERROR_NETWORK_NOT_WIFI",
                                             "您正在使用非wifi上网，本产品可能会消耗较多流量并产生"
                                             "额外费用，建议您将上网方式改为wifi。"));
}

void LRBaseViewController::OnStoreRoom(int64_t roomId, int32_t type, bool isSuc) {
    if (type == 11) addTipView("收藏成功");
    if (type == 12) addTipView("取消成功");
}

// Ignored without a current user. When the application is not active the store page opens
// directly; otherwise the text under aps.alert is shown. If aps or alert is missing, or alert is
// not a string, the text stays empty and no alert appears.
void LRBaseViewController::OnUpgradeAPNS(const platform::ValueDict& payload) {
    if (!env_->currentUserId()) return;
    if (ui::Application::shared().applicationState() != ui::ApplicationState::Active) {
        env_->upgradeApplication();
        return;
    }
    std::string text;
    if (const platform::Value* aps = payload.find("aps"))
        if (const platform::Value* alert = aps->get("alert"))
            if (const std::string* s = alert->string()) text = *s;
    showUpgradeAlert(text, false);
}

// Acts only on notices about the current user that carry a text. Operation 14, for instance, gives
// an alert whose single button is the cancel button, so pressing it reaches logOutRoom through the
// cancel branch; operation 1 is not in the set and gives just a tip.
void LRBaseViewController::OnUserBeOperatedNotify(int64_t managerId, int64_t userId, int opType,
                                                  const std::string& describe) {
    if (describe.empty()) return;
    const std::optional<int64_t> me = env_->currentUserId();
    if (!me || *me != userId) return;  // all 64 bits must agree
    if (sendsUserOut(opType)) {
        auto alert = std::make_shared<ui::AlertView>(
            platform::localizedString("ALERT_BUTTON_TITLE", "提示"), describe,
            std::static_pointer_cast<LRBaseViewController>(shared_from_this()),
            platform::localizedString("ALERT_BUTTON_OK", "确定"), std::vector<std::string>{});
        alert->setTag(kOperatedAlertTag);
        alert->show();
    } else {
        addTipView(describe);
    }
}

// Confirming stores the password and enters the room; cancelling removes the full load view, which
// may still be up from the attempt to enter.
void LRBaseViewController::OnNeedInputRoomPassword() {
    auto alert = std::make_shared<ui::AlertView>(
        platform::localizedString("LRBaseViewController7", "请输入密码"), std::string(10, ' '),
        std::static_pointer_cast<LRBaseViewController>(shared_from_this()),
        platform::localizedString("ALERT_BUTTON_CAN", "取消"),
        std::vector<std::string>{platform::localizedString("ALERT_BUTTON_OK", "确定")});
    alert->setTag(kRoomPasswordAlertTag);
    // The style must be set before the field is fetched, since text field 0 belongs to the input
    // styles. Focus is requested last, once the alert is on screen.
    alert->setAlertViewStyle(ui::AlertViewStyle::SecureTextInput);
    auto field = alert->textFieldAtIndex(0);
    field->setKeyboardType(ui::KeyboardType::EmailAddress);
    field->setKeyboardAppearance(ui::KeyboardAppearance::Default);
    field->setFont(gfx::Font::systemFont(17));
    alert->show();
    field->becomeFirstResponder();
}

// Adds an automatic login to the base behaviour: any network will do, but not when the user is
// already logged in or has logged out by hand, so that a change of network does not undo a
// deliberate logout.
void LRHallBaseViewController::OnNetWorkStatus(int kind) {
    LRBaseViewController::OnNetWorkStatus(kind);
    if (!env_->isLogin() && kind != 0 && !env_->getUserIsLogOut()) env_->loginWithSaveUser();
}

// Layout adjustments.

void ShiftSubviewsBelowStatusBar(ui::View& view) {
    if (!ui::Device::isSystem7OrLater()) return;
    for (const ui::ViewPtr& v : view.subviews()) {
        const unsigned mask = v->autoresizingMask();
        if (mask & ui::AutoresizingFlexibleTopMargin) continue;
        ui::Rect f = v->frame();
        f.origin.y += 20;
        if (mask & ui::AutoresizingFlexibleHeight) f.size.height -= 20;
        v->setFrame(f);
    }
}

// Keeps the content from extending under the navigation and tab bars. Extended edges came with iOS
// 7, so earlier systems need nothing here.
void DisableExtendedLayoutEdges(ui::ViewController& controller) {
    if (!ui::Device::isSystem7OrLater()) return;
    controller.setEdgesForExtendedLayout(ui::RectEdgeNone);
}

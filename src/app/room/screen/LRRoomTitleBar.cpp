// The title bar over the carousel: back, the room's title, favourite,
// settings and more. It comes with a tap on the background and goes 5.0 s
// after its last showing, or with the next tap.
#include <cinttypes>
#include <cstdio>

#include "app/room/screen/LRRoomViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

using ui::Rect;

// Names the delayed removal, so that scheduling and cancelling refer to the same pending call.
constexpr const char* kRemoveToolViewKey = "removeToolView";
constexpr int kToolViewCaps = 10;
constexpr double kBarButtonY = 9.25;
constexpr double kIconSide = 27.5;
constexpr double kIconStep = 52.5;
const Rect kBackFrame{5, kBarButtonY, 50, 27.5};
// The icons are placed from the right edge leftwards in steps of kIconStep: more at 971.5,
// settings at 919, favourite at 866.5.
constexpr double kMoreX = 971.5;
constexpr double kTitleMeasureSize = 20;
constexpr double kTitleFontSize = 18;
constexpr double kTitlePadding = 10;

// Without a highlighted name only the normal image is set; the favourite button of a saved room is
// made that way.
std::shared_ptr<ui::Button> barButton(const Rect& frame, const std::string& normal,
                                      const std::optional<std::string>& highlighted) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setBackgroundColor(gfx::Color::clear());
    b->setBackgroundImage(LRImageCategory::imageWithName(normal), ui::ControlStateNormal);
    if (highlighted)
        b->setBackgroundImage(LRImageCategory::imageWithName(*highlighted),
                              ui::ControlStateHighlighted);
    return b;
}

}  // namespace

// Joins name, ID and user count: a room "A" with ID 12 and 3 users gives "A(12) 【3人】". The buffer
// takes only the part after the name; two 20-character numbers and the fixed text stay under its
// 64 bytes, while the name, of any length, is joined as a string.
std::string LRRoomViewController::roomTitleText() const {
    auto room = currentRoom();
    if (!room) return {};
    char count[64];
    std::snprintf(count, sizeof count, "(%" PRId64 ") 【%zu人】", room->ID.get(),
                  room->userCount());
    return room->name.get().value_or("") + count;
}

void LRRoomViewController::setupToolView() {
    RC_CHECK_THREAD(thread_);
    // A bar already on screen is left as it is, so its title and favourite icon show the state at
    // the time it was built. Fresh values need the bar removed first.
    if (view()->viewWithTag(kToolViewTag)) return;
    auto bar = std::make_shared<ui::ImageView>(
        LRImageCategory::imageWithName("BG_home_tool_view", "png", kToolViewCaps, kToolViewCaps));
    bar->setFrame(kToolViewFrame);
    bar->setTag(kToolViewTag);
    bar->setUserInteractionEnabled(true);

    auto back = barButton(kBackFrame, "Btn_home_back", "Btn_home_back_selected");
    addTouchUp(*back, &LRRoomViewController::backAction);
    bar->addSubview(back);

    // The title, centred on the bar as wide as it measures.
    const std::string title = roomTitleText();
    // The text is measured at size 20 but drawn at 18, and 10 is added, so the label is wider than
    // its text. A text measuring 200 gets a label 210 wide, centred by halving what is left of the
    // screen width.
    const double width =
        gfx::measureText(title, gfx::Font::systemFont(kTitleMeasureSize)).width + kTitlePadding;
    auto label =
        std::make_shared<ui::Label>(Rect{(kScreenFrame.width() - width) / 2, 0, width, 46});
    label->setText(title);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setFont(gfx::Font::systemFont(kTitleFontSize));
    label->setTextColor(gfx::Color::whiteColor());
    label->setTextShadowColor(gfx::Color::blackColor());
    label->setTextShadowOffset({-0.5, 0.5});
    label->setBackgroundColor(gfx::Color::clear());
    bar->addSubview(label);

    const Rect more{kMoreX, kBarButtonY, kIconSide, kIconSide};
    auto moreButton = barButton(more, "Btn_home_more", "Btn_home_more_selected");
    addTouchUp(*moreButton, &LRRoomViewController::moreAction);
    bar->addSubview(moreButton);

    const Rect setting{more.x() - kIconStep, kBarButtonY, kIconSide, kIconSide};
    auto settingButton = barButton(setting, "Btn_home_setting", "Btn_home_setting_selected");
    addTouchUp(*settingButton, &LRRoomViewController::settingAction);
    bar->addSubview(settingButton);

    auto room = currentRoom();
    auto user = roomEnv_->currentUserItem();
    // Without a room or a user the room counts as not saved, and the plain favourite icon is
    // shown.
    const bool saved = room && user && user->isSaveRoomWithRoomID(room->ID.get());
    const Rect favourite{setting.x() - kIconStep, kBarButtonY, kIconSide, kIconSide};
    auto saveButton = saved ? barButton(favourite, "Btn_home_save_is", std::nullopt)
                            : barButton(favourite, "Btn_home_save", "Btn_home_save_selected");
    // The tag lets the button be found again in the view tree, as no member keeps it.
    saveButton->setTag(kFavouriteButtonTag);
    addTouchUp(*saveButton, &LRRoomViewController::saveRoomAction);
    bar->addSubview(saveButton);

    view()->addSubview(bar);
}

// The steps run even when the bar is already up: setupToolView() then adds nothing, but the
// removal is still scheduled anew from this showing.
void LRRoomViewController::showToolView() {
    RC_CHECK_THREAD(thread_);
    roomEnv_->router().fadeAnimationWithView(view(), kToolViewShowFade, nullptr);
    setupToolView();
    ui::Application::shared().setStatusBarHidden(false);
    scheduleRemoveToolView(kToolViewShownSeconds);
}

// Undoes showToolView(): the bar goes and the status bar is hidden with it, so the two appear and
// vanish together.
void LRRoomViewController::removeToolView() {
    RC_CHECK_THREAD(thread_);
    roomEnv_->router().fadeAnimationWithView(view(), kToolViewHideFade, nullptr);
    removeViewWithTag(kToolViewTag);
    ui::Application::shared().setStatusBarHidden(true);
}

void LRRoomViewController::cancelRemoveToolView() {
    cancelPerform(kRemoveToolViewKey);
}

void LRRoomViewController::scheduleRemoveToolView(double seconds) {
    performAfter(kRemoveToolViewKey, seconds, &LRRoomViewController::removeToolView);
}

// The room's action popovers over the room screen: "room-gifts" the gift
// picker (a target chosen, the count moved to 521, the second gift chosen),
// "room-flowers" the flower list, "room-settings" the settings popover of a
// user who may hide, "room-otherapps" page 3 with the salary entry.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/base/LRNavigationController.h"
#include "app/room/screen/LRRoomScreenEnvironment.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/room/screen/LRSendGiftViewController.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRMicInfoItem.h"
#include "model/items/LRUserItem.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "tools/gallery/PageRegistry.h"

namespace {

// Renders a room screen with one of its action popovers or pages open, without a server. The
// environment fills a user and a room with made-up mics, speakers and gifts, and the room screen
// reads them from there. One render function sets up window, hall, navigation and room in the same
// way for each page, then branches on the variant name to trigger the action, lets time pass and
// takes the picture. The pages registered at the end differ just in that name.
constexpr int64_t kActionsRoomId = 10001;
constexpr int kActionsMics = 3;
// Number of right steps that bring the gift count to 521.
constexpr int kEightSteps = 8;

// Holds the local data behind the room screen. The constructor does the whole setup, so the object
// is complete once it is handed to the controller.
class ActionsRoomEnvironment : public LRRoomScreenEnvironment {
  public:
    ActionsRoomEnvironment() {
        user_ = std::make_shared<LRCurrentUserItem>();
        user_->ID.set(500);
        user_->setName(std::string("我"));
        user_->power.set(6);
        user_->userBalance.set(88888);
        room_ = std::make_shared<LRCurrentRoomItem>();
        room_->initWithId(kActionsRoomId);
        room_->name.set(std::string("本地房间 local room"));
        // The bound is inclusive: mics 0 to 3 are made, four items, while the speakers below take
        // mics 1 to 3.
        for (int i = 0; i <= kActionsMics; ++i) {
            auto mic = std::make_shared<LRMicInfoItem>();
            mic->initWithMicIndex(i, true, LRMicInfoItem::kAudioOpen | LRMicInfoItem::kVideoOpen, 0,
                                  0, 0);
            room_->addMicInfoItem(mic);
        }
        // One mic with its local video off gives the settings popover a switch that differs from
        // the others.
        room_->micList()[2]->localVideoOpenState.set(false);
        const char* names[] = {"小美", "Alice", "主播阿明"};
        for (int i = 0; i < kActionsMics; ++i) {
            auto u = std::make_shared<LRUserItem>();
            // Speakers get ids 10001 to 10003 and mics 1 to 3. Each one is added both as a user
            // and as a speaker; speaker() looks it up in the second list.
            u->ID.set(10001 + i);
            u->setName(std::string(names[i]));
            u->micIndex.set(i + 1);
            room_->addUserItem(u);
            room_->addSpeakerItem(u);
        }
        room_->currentMicIndex.set(1);
        nlohmann::json gifts = nlohmann::json::array();
        const char* giftNames[] = {"玫瑰", "跑车", "钻戒", "棒棒糖", "香槟", "游艇", "城堡"};
        const double prices[] = {1, 1000, 520, 10, 99.5, 5000, 13140};
        for (int i = 0; i < 7; ++i)
            gifts.push_back({{"gift_id", 201 + i},
                             {"gift_name", giftNames[i]},
                             {"gift_price", prices[i]},
                             {"gift_image", "http://gifts.invalid/"}});
        // In these braces a list of pairs that start with a string becomes a JSON object, and
        // array() keeps the outer level an array. The first category carries gifts 201 to 207; the
        // other two have empty lists.
        room_->setSourceGiftListWithXMLData(nlohmann::json::array(
            {{{"category_id", 1}, {"category_name", "热门礼物"}, {"gift_item", gifts}},
             {{"category_id", 2},
              {"category_name", "奢华"},
              {"gift_item", nlohmann::json::array()}},
             {{"category_id", 3},
              {"category_name", "趣味"},
              {"gift_item", nlohmann::json::array()}}}));
        // The override below hands out the user, so the room is reached through this link.
        user_->currentRoomItem.set(room_);
    }
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override { return user_; }
    // Takes a zero-based position in the speaker list, not a mic number or an id.
    std::shared_ptr<LRUserItem> speaker(int i) const {
        return room_->speakerItemAtIndex(size_t(i));
    }

  private:
    std::shared_ptr<LRCurrentUserItem> user_;
    std::shared_ptr<LRCurrentRoomItem> room_;
};

// Root of the navigation stack below the room. It reports the hall's class name but brings none of
// the hall's content.
class ActionsHall : public LRBaseViewController {
  public:
    const char* className() const override { return "LRHallViewController"; }
};

// An unknown variant matches no branch and gives the plain room screen.
gfx::ImagePtr renderActions(const std::string& variant) {
    auto window = std::make_shared<ui::Window>(LRRoomViewController::kScreenFrame);
    testkit::HeadlessApp app(window);
    auto env = std::make_shared<ActionsRoomEnvironment>();
    auto hall = std::make_shared<ActionsHall>();
    auto nav = LRNavigationController::initWithRootViewController(hall);
    app.showController(nav);
    auto room = std::make_shared<LRRoomViewController>(env);
    room->setWantsFullScreenLayout(true);
    nav->pushViewController(room, false);
    app.runUntilIdle();
    room->OnMicList(nullptr);
    // Moves the clock one second beyond the tool view's shown time, so the pictures start from the
    // same state; the settings branch calls for the tool view again.
    app.advance(LRRoomViewController::kToolViewShownSeconds + 1);
    // Anchors where the input bar's flower and gift buttons and the title
    // bar's settings button stand.
    auto anchor = std::make_shared<ui::Button>(ui::Rect{724.5, 732, 25, 25});
    // The anchor's first frame serves the gift variant. The flower and settings branches move it
    // before they pass it to their action, so that the popover is placed from the new frame.
    room->view()->addSubview(anchor);
    if (variant == "gifts") {
        // The gift's target is set before the picker opens. Position 2 is the third speaker, id
        // 10003 on mic 3.
        room->setCurrentUserItem(env->speaker(2));
        room->sendGiftAction(*anchor);
        app.advance(1.0);
        auto picker = room->sendGiftViewController();
        for (int i = 0; i < kEightSteps; ++i) picker->rightAction();
        // Counted from zero, so 1 is the second gift.
        picker->selectedItemIndex(1);
        app.advance(1.0);
    } else if (variant == "flowers") {
        anchor->setFrame({662, 728, 32.5, 32.5});
        room->sendFlowerAction(*anchor);
        app.advance(0.5);
    } else if (variant == "settings") {
        room->showToolView();
        anchor->setFrame({919, 28, 27.5, 27.5});
        room->settingAction(*anchor);
        app.advance(0.5);
    } else if (variant == "otherapps") {
        room->switchWithIndex(LRRoomViewController::kOtherAppsPage);
        app.advance(0.5);
    }
    auto picture = app.render();
    // The room leaves the stack after the picture is taken, and the loop runs once more so that
    // work queued by the pop finishes while the app and environment still exist.
    nav->popToRootViewControllerAnimated(false);
    app.runUntilIdle();
    return picture;
}

}  // namespace

RC_GALLERY_PAGE("room-gifts", "the gift picker over the room: a target, count 521, gift 2 chosen",
                [] { return renderActions("gifts"); });
RC_GALLERY_PAGE("room-flowers", "the flower list over the room",
                [] { return renderActions("flowers"); });
RC_GALLERY_PAGE("room-settings",
                "the room settings popover of a user who may hide (mic 2 video off)",
                [] { return renderActions("settings"); });
RC_GALLERY_PAGE("room-otherapps", "page 3 with the other apps, salary shown",
                [] { return renderActions("otherapps"); });

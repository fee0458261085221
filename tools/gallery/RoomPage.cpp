// The room pages: the room screen over a hall, in a room of three mics with
// a speaker on each, its carousel fed by the gallery's generator thread the
// way the media bridge feeds it (the engine's video threads). "room" just
// after the mic list arrived (the title bar and the current mic's detail
// bubble up), "room-paused" after the bubble's pause switch (the tile keeps
// its last frame without an icon, the switch offers to resume), "room-quiet"
// once the bar and the bubble went by themselves.
#include <memory>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/base/LRNavigationController.h"
#include "app/room/screen/LRRoomScreenEnvironment.h"
#include "app/room/screen/LRRoomViewController.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRMicInfoItem.h"
#include "model/items/LRUserItem.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "tools/gallery/MicFeed.h"
#include "tools/gallery/PageRegistry.h"

namespace {

constexpr int kRoomFrameWidth = 352;
constexpr int kRoomFrameHeight = 288;
constexpr uint64_t kRoomFramesShown = 4;
constexpr int64_t kRoomId = 10001;
constexpr double kPauseButtonX = 235;

// The room as the room manager leaves it after entering: users, three mics
// open for audio and video with a speaker on each, mic 1 current.
class GalleryRoomEnvironment : public LRRoomScreenEnvironment {
  public:
    GalleryRoomEnvironment() {
        user_ = std::make_shared<LRCurrentUserItem>();
        user_->ID.set(500);
        user_->setName(std::string("我"));
        auto room = std::make_shared<LRCurrentRoomItem>();
        room->initWithId(kRoomId);
        room->name.set(std::string("本地房间 local room"));
        for (int i = 0; i <= gallery::MicFeed::kMics; ++i) {
            auto mic = std::make_shared<LRMicInfoItem>();
            mic->initWithMicIndex(i, true, LRMicInfoItem::kAudioOpen | LRMicInfoItem::kVideoOpen, 0,
                                  0, 0);
            room->addMicInfoItem(mic);
        }
        const char* names[] = {"小美", "Alice", "主播阿明"};
        for (int i = 0; i < gallery::MicFeed::kMics; ++i) {
            auto u = std::make_shared<LRUserItem>();
            u->ID.set(10001 + i);
            u->setName(std::string(names[i]));
            u->applaudCount.set(128 * (i + 1));
            u->micIndex.set(i + 1);
            room->addUserItem(u);
            room->addSpeakerItem(u);
        }
        room->currentMicIndex.set(1);
        user_->currentRoomItem.set(room);
    }
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override { return user_; }

  private:
    std::shared_ptr<LRCurrentUserItem> user_;
};

// The hall under the room: the navigation stack's root.
class GalleryHall : public LRBaseViewController {
  public:
    const char* className() const override { return "LRHallViewController"; }
};

void feedRoomAWhile(testkit::HeadlessApp& app, gallery::MicFeed& feed) {
    const uint64_t until = feed.framesSent() + kRoomFramesShown;
    feed.start();
    app.loop().runUntil([&] { return feed.framesSent() >= until; });
    feed.stop();
    app.runUntilIdle();
}

gfx::ImagePtr renderRoom(const std::string& variant) {
    auto window = std::make_shared<ui::Window>(LRRoomViewController::kScreenFrame);
    testkit::HeadlessApp app(window);
    auto env = std::make_shared<GalleryRoomEnvironment>();
    auto hall = std::make_shared<GalleryHall>();
    auto nav = LRNavigationController::initWithRootViewController(hall);
    app.showController(nav);
    auto room = std::make_shared<LRRoomViewController>(env);
    room->setWantsFullScreenLayout(true);
    nav->pushViewController(room, false);
    app.runUntilIdle();
    room->OnMicList(nullptr);
    app.advance(LRRoomViewController::kVideoGateSeconds + 0.1);

    gallery::MicFeed feed(kRoomFrameWidth, kRoomFrameHeight,
                          [&room](const uint8_t* rgb, size_t, int w, int h, int mic) {
                              room->playMicVideo(rgb, w, h, mic);
                          });
    feedRoomAWhile(app, feed);
    if (variant == "paused") {
        auto cell = room->videoListView()->circleViewWithIndex(0);
        auto bubble = cell ? cell->viewWithTag(LRRoomViewController::kVideoDetailTag) : nullptr;
        for (const auto& v : bubble ? bubble->subviews() : std::vector<ui::ViewPtr>{})
            if (auto b = std::dynamic_pointer_cast<ui::Button>(v);
                b && b->frame().x() == kPauseButtonX)
                b->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        feedRoomAWhile(app, feed);
    } else if (variant == "quiet") {
        app.advance(LRRoomViewController::kToolViewShownSeconds);
        feedRoomAWhile(app, feed);
    }
    auto picture = app.render();
    nav->popToRootViewControllerAnimated(false);
    app.runUntilIdle();
    return picture;
}

}  // namespace

RC_GALLERY_PAGE("room",
                "the room screen with three mics fed at 15 frames a second, bar and bubble up",
                [] { return renderRoom(""); });
RC_GALLERY_PAGE("room-paused", "the room after the bubble's pause switch on mic 1",
                [] { return renderRoom("paused"); });
RC_GALLERY_PAGE("room-quiet", "the room once its title bar and bubble went",
                [] { return renderRoom("quiet"); });

// The mic carousel: one tile per mic with the current mic's in front, its
// name label, the detail bubble over the current tile, the pause switch,
// and the mics' audio start.
#include <string>

#include "app/room/screen/LRRoomViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRShowVideoView.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/items/LRMicInfoItem.h"
#include "model/items/LRUserItem.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainLoop.h"

namespace {

using ui::Rect;

constexpr const char* kRemoveDetailKey = "removeVideoDetailView";
constexpr const char* kOpenAudioKey = "openAudioMicOfIndexPart";

constexpr double kTileCornerRadius = 5;
constexpr double kMicNameFontSize = 20;
// The bubble over the lower edge of the tile, and what it holds.
constexpr int kDetailCaps = 10;
constexpr double kDetailOverhang = 2;
constexpr double kDetailRise = 44.5;
constexpr double kDetailHeight = 47.5;
const Rect kFlowerIconFrame{5, 7.5, 32.5, 32.5};
constexpr double kApplauseGap = 5;
constexpr double kApplauseWidth = 50;
constexpr double kApplauseFontSize = 15;
const Rect kPauseFrame{235, 5, 40, 40};
constexpr double kBubbleButtonSide = 40;
constexpr double kBubbleButtonStep = 50;
constexpr double kBubbleButtonY = 5;

std::shared_ptr<ui::Button> bubbleButton(const Rect& frame, const std::string& picture,
                                         bool withSelected) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setBackgroundColor(gfx::Color::clear());
    b->setBackgroundImage(LRImageCategory::imageWithName(picture), ui::ControlStateNormal);
    if (withSelected)
        b->setBackgroundImage(LRImageCategory::imageWithName(picture + "_selected"),
                              ui::ControlStateHighlighted);
    return b;
}

const char* pauseImageName(bool videoOpen) {
    return videoOpen ? "Btn_suspend_video" : "Btn_play_video";
}

}  // namespace

// ---- the room's mics -----------------------------------------------------------------------

std::shared_ptr<LRMicInfoItem> LRRoomViewController::micItem(int micIndex) const {
    auto room = currentRoom();
    if (!room || micIndex < 1) return nullptr;
    auto mics = room->micList();
    return size_t(micIndex) < mics.size() ? mics[size_t(micIndex)] : nullptr;
}

std::shared_ptr<LRUserItem> LRRoomViewController::speakerOfMic(int micIndex) const {
    auto room = currentRoom();
    if (!room || micIndex < 1) return nullptr;
    return room->speakerItemAtIndex(size_t(micIndex));
}

std::string LRRoomViewController::micTitle(int micIndex,
                                           const std::optional<std::string>& speakerName) {
    return std::to_string(micIndex) +
           platform::localizedString("LRNewMediaViewController23", "麦") + " " +
           speakerName.value_or("");
}

// ---- building the carousel -------------------------------------------------------------------

void LRRoomViewController::OnMicList(std::nullptr_t) {
    setupVideoView();
    setUpVideoDetailView();
}

void LRRoomViewController::OnSpeakerList() {
    auto room = currentRoom();
    const int count = room ? int(room->micList().size()) : 0;
    for (int mic = 1; mic < count; ++mic) updateVideoStateWithIndex(mic);
}

void LRRoomViewController::setupVideoView() {
    RC_CHECK_THREAD(thread_);
    if (videoListView_) {
        videoListView_->setCircle_view_data_source(nullptr);
        videoListView_->setCircle_view_delegate(nullptr);
        for (const auto& g : videoListView_->gestureRecognizers()) g->setDelegate(nullptr);
        videoListView_->removeFromSuperview();
        videoListView_.reset();
    }
    auto carousel = std::make_shared<DRNCircleView>(kCarouselFrame);
    auto self = sharedRoom();
    carousel->setCircle_view_data_source(self);
    carousel->setCircle_view_delegate(self);
    carousel->show_circle_style = DRNCircleView::kShowWinding;

    std::weak_ptr<LRRoomViewController> weak = self;
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto s = weak.lock()) s->homeViewTap(g);
    });
    tap->numberOfTapsRequired = 1;
    tap->numberOfTouchesRequired = 1;
    tap->setDelegate(self);
    carousel->addGestureRecognizer(tap);

    // Just below the chat input bar; a title bar that is up stays over the
    // carousel too (a mic list arriving while it shows would cover it).
    ui::View* below = nullptr;
    const auto& layers = view()->subviews();
    for (const auto& v : layers)
        if (v->tag() == kChatToolViewTag || v->tag() == kToolViewTag) {
            below = v.get();
            break;
        }
    if (below)
        view()->insertSubviewBelow(carousel, below);
    else
        view()->addSubview(carousel);
    videoListView_ = carousel;

    carousel->reloadData();
    collectMicTiles();
    auto room = currentRoom();
    carousel->setSelectedIndex(int(room ? room->currentMicIndex.get() : 1) - 1);
    carousel->updateCellPointWithSelectedIndex();
}

void LRRoomViewController::reloadVideoView() {
    if (!videoListView_) return;
    videoListView_->reloadData();
    collectMicTiles();
}

void LRRoomViewController::collectMicTiles() {
    std::vector<std::shared_ptr<LRShowVideoView>> tiles;
    if (videoListView_)
        for (const auto& cell : videoListView_->circle_cell_array())
            tiles.push_back(std::dynamic_pointer_cast<LRShowVideoView>(
                cell ? cell->viewWithTag(kVideoTileTag) : nullptr));
    setMicTiles(std::move(tiles));
}

std::optional<int> LRRoomViewController::numberOfCellInCircleView(DRNCircleView&) {
    auto room = currentRoom();
    const int mics = room ? int(room->micList().size()) : 0;
    return mics > 0 ? mics - 1 : 0;
}

std::optional<ui::Point> LRRoomViewController::centerOfCircleView(DRNCircleView&) {
    return kCarouselCentre;
}

std::optional<std::shared_ptr<DRNCircleViewCell>> LRRoomViewController::circleView(DRNCircleView&,
                                                                                   int index) {
    const int micIndex = index + 1;
    auto mic = micItem(micIndex);
    auto cell = std::make_shared<DRNCircleViewCell>(kCellFrame);
    cell->setBackgroundColor(gfx::Color::clear());

    auto picture =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_room_video_circle"));
    picture->setFrame(kCellPictureFrame);
    picture->setBackgroundColor(gfx::Color::clear());
    cell->addSubview(picture);

    auto tile = LRShowVideoView::initWithFrame(kTileFrame, mic);
    if (tile) {
        tile->setTag(kVideoTileTag);
        tile->setClipsToBounds(true);
        tile->setCornerRadius(kTileCornerRadius);
        tile->setBackgroundColor(gfx::Color::blackColor());
        tile->setShowBgImageView(false);
        tile->setShowVideoType(LRShowVideoView::kLoading);
        cell->addSubview(tile);
    }

    auto name = std::make_shared<ui::Label>(kMicNameFrame);
    name->setTag(kMicNameLabelTag);
    name->setFont(gfx::Font::boldSystemFont(kMicNameFontSize));
    name->setTextColor(gfx::Color::whiteColor());
    name->setTextAlignment(gfx::TextAlignment::Center);
    name->setBackgroundColor(gfx::Color::clear());
    auto speaker = speakerOfMic(micIndex);
    name->setText(
        micTitle(mic ? mic->micIndex.get() : micIndex, speaker ? speaker->name() : std::nullopt));
    cell->addSubview(name);
    return cell;
}

void LRRoomViewController::touchEndCircleViewCell(DRNCircleViewCell&, int index) {
    if (auto room = currentRoom()) room->currentMicIndex.set(unsigned(index + 1));
    setUpVideoDetailView();
}

// ---- the detail bubble --------------------------------------------------------------------

std::shared_ptr<DRNCircleViewCell> LRRoomViewController::currentMicCell() const {
    auto room = currentRoom();
    if (!room || !videoListView_) return nullptr;
    return videoListView_->circleViewWithIndex(int(room->currentMicIndex.get()) - 1);
}

void LRRoomViewController::setUpVideoDetailView() {
    RC_CHECK_THREAD(thread_);
    cancelPerform(kRemoveDetailKey);
    auto cell = currentMicCell();
    auto tile = cell ? cell->viewWithTag(kVideoTileTag) : nullptr;
    if (!tile) return;
    if (cell->viewWithTag(kVideoDetailTag)) {
        removeVideoDetailView();
        return;
    }

    const int micIndex = int(currentRoom()->currentMicIndex.get());
    auto mic = micItem(micIndex);
    auto speaker = mic ? speakerOfMic(micIndex) : nullptr;
    // Opening the bubble on a chat page makes the speaker the chat target
    // (an empty mic's placeholder clears it).
    if (mic && (currentSwitchActionIndex_ == kPublicChatPage ||
                currentSwitchActionIndex_ == kPrivateChatPage)) {
        setCurrentUserItem(speaker);
        if (currentSwitchActionIndex_ == kPrivateChatPage) updatePrivateChatView();
    }

    const Rect t = tile->frame();
    auto bubble = std::make_shared<ui::ImageView>(
        LRImageCategory::imageWithName("BG_room_video_detail", "png", kDetailCaps, kDetailCaps));
    bubble->setFrame({t.x() - kDetailOverhang, t.height() - kDetailRise,
                      t.width() + 2 * kDetailOverhang, kDetailHeight});
    bubble->setTag(kVideoDetailTag);
    bubble->setUserInteractionEnabled(true);
    const double w = bubble->bounds().width(), h = bubble->bounds().height();

    auto flower = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("Icon_room_he"));
    flower->setFrame(kFlowerIconFrame);
    bubble->addSubview(flower);

    auto applause = std::make_shared<ui::Label>(
        Rect{kFlowerIconFrame.maxX() + kApplauseGap, 0, kApplauseWidth, h});
    applause->setText(speaker ? std::to_string(speaker->applaudCount.get()) : std::string());
    applause->setTextAlignment(gfx::TextAlignment::Center);
    applause->setFont(gfx::Font::systemFont(kApplauseFontSize));
    applause->setTextColor(gfx::Color::rgba(200 / 255.0, 200 / 255.0, 200 / 255.0, 1));
    applause->setTextShadowColor(gfx::Color::blackColor());
    applause->setTextShadowOffset({-0.5, 0.5});
    applause->setBackgroundColor(gfx::Color::clear());
    bubble->addSubview(applause);

    auto pause =
        bubbleButton(kPauseFrame, pauseImageName(mic && mic->localVideoOpenState.get()), false);
    addTouchUp(*pause, &LRRoomViewController::suspendedAction);
    bubble->addSubview(pause);

    const Rect share{w - kBubbleButtonStep, kBubbleButtonY, kBubbleButtonSide, kBubbleButtonSide};
    auto shareButton = bubbleButton(share, "Btn_room_userList_send_share", true);
    addTouchUp(*shareButton, &LRRoomViewController::showShareView);
    bubble->addSubview(shareButton);

    const Rect chat{share.x() - kBubbleButtonStep, kBubbleButtonY, kBubbleButtonSide,
                    kBubbleButtonSide};
    auto chatButton = bubbleButton(chat, "Btn_room_userList_send_chat", true);
    addTouchUp(*chatButton, &LRRoomViewController::sendChatToCurrentUserItem);
    bubble->addSubview(chatButton);

    const Rect gift{chat.x() - kBubbleButtonStep, kBubbleButtonY, kBubbleButtonSide,
                    kBubbleButtonSide};
    auto giftButton = bubbleButton(gift, "Btn_room_userList_send_gift", true);
    addTouchUp(*giftButton, &LRRoomViewController::sendGiftToCurrentUserItem);
    bubble->addSubview(giftButton);

    cell->addSubview(bubble);
    performAfter(kRemoveDetailKey, kDetailViewSeconds,
                 &LRRoomViewController::removeVideoDetailView);
}

void LRRoomViewController::removeVideoDetailView() {
    RC_CHECK_THREAD(thread_);
    auto& router = roomEnv_->router();
    router.moveViewAnimations(kDetailViewRemoveAnimation, false);
    if (videoListView_) {
        auto room = currentRoom();
        const int count = room ? int(room->micList().size()) : 0;
        for (int mic = 1; mic < count; ++mic)
            if (auto cell = videoListView_->circleViewWithIndex(mic - 1))
                if (auto bubble = cell->viewWithTag(kVideoDetailTag); bubble && bubble != cell)
                    bubble->removeFromSuperview();
    }
    router.commitAnimations();
}

// ---- the pause switch, chat and gift from the bubble -----------------------------------------

void LRRoomViewController::suspendedAction(ui::Button& sender) {
    RC_CHECK_THREAD(thread_);
    auto room = currentRoom();
    const int micIndex = room ? int(room->currentMicIndex.get()) : 0;
    auto mic = micItem(micIndex);
    if (!mic) return;
    if (currentSwitchActionIndex_ == kPublicChatPage) setCurrentUserItem(speakerOfMic(micIndex));
    const int number = mic->micIndex.get();
    if (mic->localVideoOpenState.get()) {
        mic->localVideoOpenState.set(false);
        sender.setBackgroundImage(LRImageCategory::imageWithName(pauseImageName(false)),
                                  ui::ControlStateNormal);
        roomEnv_->closeVideoMicOfIndex(number);
        performAfter(kRemoveDetailKey, kDetailViewSeconds,
                     &LRRoomViewController::removeVideoDetailView);
    } else {
        mic->localVideoOpenState.set(true);
        roomEnv_->openVideoMicOfIndex(number);
        // Resumed from the bubble: it stays until it is tapped away.
        cancelPerform(kRemoveDetailKey);
        sender.setBackgroundImage(LRImageCategory::imageWithName(pauseImageName(true)),
                                  ui::ControlStateNormal);
    }
    updateVideoStateWithIndex(number);
}

void LRRoomViewController::sendChatToCurrentUserItem() {
    auto room = currentRoom();
    auto speaker = room ? speakerOfMic(int(room->currentMicIndex.get())) : nullptr;
    if (currentSwitchActionIndex_ == kPublicChatPage ||
        currentSwitchActionIndex_ == kPrivateChatPage) {
        setCurrentUserItem(speaker);
        if (currentSwitchActionIndex_ == kPrivateChatPage) updatePrivateChatView();
    }
    userListSendChatWithUserItem(speaker);
}

void LRRoomViewController::sendGiftToCurrentUserItem() {
    auto room = currentRoom();
    auto speaker = room ? speakerOfMic(int(room->currentMicIndex.get())) : nullptr;
    if (currentSwitchActionIndex_ == kPublicChatPage ||
        currentSwitchActionIndex_ == kPrivateChatPage) {
        setCurrentUserItem(speaker);
        if (currentSwitchActionIndex_ == kPrivateChatPage) updatePrivateChatView();
    }
    userListSendGiftWithUserItem(speaker);
}

void LRRoomViewController::updateVideoStateWithIndex(int micIndex) {
    auto mic = micItem(micIndex);
    if (!mic || !videoListView_) return;
    auto cell = videoListView_->circleViewWithIndex(micIndex - 1);
    if (!cell) return;
    if (auto tile = std::dynamic_pointer_cast<LRShowVideoView>(cell->viewWithTag(kVideoTileTag)))
        tile->updateShowVideoType();
    if (auto name = std::dynamic_pointer_cast<ui::Label>(cell->viewWithTag(kMicNameLabelTag))) {
        auto speaker = speakerOfMic(micIndex);
        name->setText(micTitle(mic->micIndex.get(), speaker ? speaker->name() : std::nullopt));
    }
}

// ---- neighbours among three ----------------------------------------------------------------

int LRRoomViewController::getLeftVideoIndex(int index) {
    if (index == 0) return 2;
    if (index == 2) return 1;
    return 0;
}

int LRRoomViewController::getRightVideoIndex(int index) {
    if (index == 0) return 1;
    if (index == 1) return 2;
    return 0;
}

// ---- the mics' audio start ------------------------------------------------------------------

void LRRoomViewController::OnAudioMessageStart(int playerMic) {
    // Delivered wherever the player says; the opening runs on the main loop.
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    ui::mainLoop().post([self, playerMic] {
        if (auto s = self.lock()) s->openAudioMicOfIndex(playerMic);
    });
}

void LRRoomViewController::openAudioMicOfIndex(int playerMic) {
    RC_CHECK_THREAD(thread_);
    // One pending opening per mic.
    const std::string key = kOpenAudioKey + std::to_string(playerMic);
    ui::mainLoop().cancelPerform(this, key);
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    ui::mainLoop().performAfter(this, key, static_cast<int64_t>(kAudioOpenDelaySeconds * 1000),
                                [self, playerMic] {
                                    if (auto s = self.lock()) s->openAudioMicOfIndexPart(playerMic);
                                });
}

void LRRoomViewController::openAudioMicOfIndexPart(int playerMic) {
    roomEnv_->openAudioMicOfIndex(playerMic + 1);
}

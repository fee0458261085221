// The detail bar a tap on the preview shows (the previewed entry's title, the
// pause button and the enter button), pausing the preview, and entering the
// previewed room.
#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRShowVideoView.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace L = hall::layout;

namespace {

// The button pictures what a tap will do: play while the preview is paused, pause while it runs.
constexpr const char* kPlayPicture = "Btn_play_video";
constexpr const char* kPausePicture = "Btn_suspend_video";

}  // namespace

// Works as a toggle: a call with the bar up takes it down, the next one builds it anew.
void LRHallViewController::setupVideoDetailToolView() {
    // Cancelled ahead of both branches, so that a removal timed for an earlier bar cannot take a
    // new one down too soon.
    cancelPerform(L::kRemoveBarKey);
    ui::ViewPtr grid = previewGridViewAtCurrentIndex();
    if (!grid) return;
    // The tag lookup may return the grid itself, which must not be removed in the bar's place.
    if (auto bar = grid->viewWithTag(L::kDetailBarTag); bar && bar != grid) {
        bar->removeFromSuperview();
        return;
    }

    // The title: the performer's name when the hot-anchor list shows him,
    // else the room's name, of the room the user is in. In the preview the
    // user is in no room: then those of the previewed entry.
    std::string title;
    const int64_t titleRoom = userInRoom() ? userRoomId() : currentRoomID_;
    if (showAnthorRoomList_) {
        // Both room and mic have to match, since one room can have several performers in the list.
        if (auto at = hall::indexOfPerformer(anchorEntries_, titleRoom, currentMicIndex_))
            title = anchorEntries_[*at].name;
    }
    // Covers a performer who is not in the list as well as one listed without a name. The branch
    // below counts on userInRoom() being true only with a user and a current room item.
    if (title.empty()) {
        if (userInRoom())
            title = currentUser()->currentRoomItem.get()->name.get().value_or("");
        else if (auto entry = entryAt(currentIndex_))
            title = entry->name;
    }

    auto bar =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_video_detail_tool"));
    bar->setFrame(L::kDetailBar);
    // The pause and enter buttons sit inside this image view and need it to let touches through.
    bar->setUserInteractionEnabled(true);
    bar->setTag(L::kDetailBarTag);

    auto label = std::make_shared<ui::Label>(L::kDetailTitle);
    label->setBackgroundColor(gfx::Color::clear());
    label->setFont(gfx::Font::systemFont(L::kDetailTitleSize));
    label->setTextColor(gfx::Color::whiteColor());
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setText(displayText(title));
    bar->addSubview(label);

    // The buttons hang in the hall's own view tree, so actions holding the hall strongly could
    // keep it alive.
    std::weak_ptr<LRHallViewController> self = weakHall();
    auto pause = std::make_shared<ui::Button>(L::kPauseButton);
    // isSuspend_ outlives the bar: one built while the preview is paused starts with the play
    // picture.
    pause->setBackgroundImage(
        LRImageCategory::imageWithName(isSuspend_ ? kPlayPicture : kPausePicture),
        ui::ControlStateNormal);
    pause->addAction(
        [self](ui::Control&, const ui::Event*) {
            if (auto hall = self.lock()) hall->suspendedAction();
        },
        ui::ControlEventTouchUpInside);
    bar->addSubview(pause);
    pauseButton_ = pause;

    auto enter = std::make_shared<ui::Button>(L::kEnterButton);
    enter->setTag(L::kEnterButtonTag);
    enter->setBackgroundImage(LRImageCategory::imageWithName("Btn_hall_video_enter_room"),
                              ui::ControlStateNormal);
    enter->setBackgroundImage(LRImageCategory::imageWithName("Btn_hall_video_enter_room_selected"),
                              ui::ControlStateHighlighted);
    enter->addAction(
        [self](ui::Control&, const ui::Event*) {
            if (auto hall = self.lock()) hall->enterCurrentRoomView();
        },
        ui::ControlEventTouchUpInside);
    bar->addSubview(enter);

    grid->addSubview(bar);
    // Scheduled under a key so that a toggle, a pause or entering the room can cancel it.
    performAfter(L::kRemoveBarKey, L::kDetailBarLifeMs,
                 &LRHallViewController::removeVideoDetailToolView);
}

void LRHallViewController::removeVideoDetailToolView() {
    ui::ViewPtr grid = previewGridViewAtCurrentIndex();
    if (!grid) return;
    // The fade is set on the grid before the bar goes, so that the removal happens under it.
    router().fadeAnimationWithView(grid, L::kDetailBarFadeSeconds, nullptr);
    if (auto bar = grid->viewWithTag(L::kDetailBarTag); bar && bar != grid)
        bar->removeFromSuperview();
}

// Switches between paused and running. Tile and button may both be missing; the mics are switched
// all the same.
void LRHallViewController::suspendedAction() {
    // The bar's button (gone with its bar).
    auto pause = pauseButton_.lock();
    auto tile = visiblePreviewTile();
    if (!isSuspend_) {
        isSuspend_ = true;
        // Video is closed for the current mic alone, audio for each mic of the preview range.
        // Resuming below has to cover the same range, or a mic would stay silent.
        hallEnv_->closeVideoMicOfIndex(currentMicIndex_);
        if (tile) tile->stopActivity();
        for (int mic = L::kFirstMic; mic <= L::kLastPreviewMic; ++mic)
            hallEnv_->closeAudioMicOfIndex(mic);
        // Paused, the bar stays.
        cancelPerform(L::kRemoveBarKey);
        if (pause)
            pause->setBackgroundImage(LRImageCategory::imageWithName(kPlayPicture),
                                      ui::ControlStateNormal);
        return;
    }
    isSuspend_ = false;
    if (tile) tile->startActivity();
    if (pause)
        pause->setBackgroundImage(LRImageCategory::imageWithName(kPausePicture),
                                  ui::ControlStateNormal);
    hallEnv_->openVideoMicOfIndex(currentMicIndex_);
    for (int mic = L::kFirstMic; mic <= L::kLastPreviewMic; ++mic)
        hallEnv_->openAudioMicOfIndex(mic);
    // The bar's full time starts again on resuming, because pausing had cancelled it.
    performAfter(L::kRemoveBarKey, L::kDetailBarLifeMs,
                 &LRHallViewController::removeVideoDetailToolView);
}

void LRHallViewController::enterCurrentRoomView() {
    // A preview start still pending must not fire while the room is being entered; it is dropped
    // even if the method then returns early.
    cancelPerform(L::kPreviewStartKey);
    int64_t roomId = getCurrentRoomID(currentIndex_);
    // The room the user is already in wins over the selected entry. An id of 0 or less means there
    // is no room to enter.
    if (userInRoom()) roomId = userRoomId();
    if (roomId <= 0) return;
    std::string name;
    if (auto user = currentUser())
        if (auto room = user->roomItemWithRoomID(roomId)) name = room->name.get().value_or("");
    // The index is tested for being negative before the cast, and against the size, as it is used
    // on anchorEntries_ below. Outside the anchor list the first mic is taken.
    const bool fromAnchors =
        showAnthorRoom_ && currentIndex_ >= 0 && size_t(currentIndex_) < anchorEntries_.size();
    // Set before the login, which is handed currentMicIndex_; it stays changed when the login is
    // refused.
    setCurrentMicIndex(fromAnchors ? anchorEntries_[size_t(currentIndex_)].mic : L::kFirstMic);
    if (!router().loginRoomWithRoomItem(roomId, name, sharedHall(), currentMicIndex_)) return;
    // Reached only once the router has accepted: a refused login leaves the preview and its bar as
    // they were. The timer is cancelled because the bar is removed right here.
    if (auto tile = visiblePreviewTile()) tile->stopActivity();
    cancelPerform(L::kRemoveBarKey);
    removeVideoDetailToolView();
    isEnterRoomViewing_ = true;
}

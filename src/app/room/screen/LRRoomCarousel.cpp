// The mic carousel: one tile per mic with the current mic's in front, its
// name label, the detail bubble over the current tile, the pause switch,
// and the mics' audio start.
#include <cstdio>

#include "app/room/screen/LRRoomViewController.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/MainLoop.h"

namespace {
constexpr const char* kRemoveDetailKey = "removeVideoDetailView";
constexpr const char* kOpenAudioKey = "openAudioMicOfIndexPart";
}  // namespace

void LRRoomViewController::OnMicList(std::nullptr_t) {
    setupVideoView();
    setUpVideoDetailView();
}

void LRRoomViewController::OnSpeakerList() {}

void LRRoomViewController::setupVideoView() {}

void LRRoomViewController::reloadVideoView() {}

void LRRoomViewController::setUpVideoDetailView() {
    cancelPerform(kRemoveDetailKey);
}

void LRRoomViewController::removeVideoDetailView() {}

void LRRoomViewController::suspendedAction(ui::Button&) {}

void LRRoomViewController::sendChatToCurrentUserItem() {}

void LRRoomViewController::sendGiftToCurrentUserItem() {}

void LRRoomViewController::updateVideoStateWithIndex(int) {}

std::string LRRoomViewController::micTitle(int micIndex,
                                           const std::optional<std::string>& speakerName) {
    return std::to_string(micIndex) +
           platform::localizedString("LRNewMediaViewController23", "麦") + " " +
           speakerName.value_or("");
}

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

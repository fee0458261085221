/*
 * Resets and fills one mic slot and flips the audio and video bits of its micState. Filling a slot
 * starts from initBase(), so the video settings and the local switches return to their defaults
 * along with the six reported fields.
 */
#include "model/items/LRMicInfoItem.h"

#include "model/items/ItemEnvironment.h"
#include "model/items/TextFormat.h"

void LRMicInfoItem::initBase() {
    micIndex.set(1);
    supportVideo.set(false);
    micState.set(0);
    micTimeLen.set(0);
    managerUserID.set(0);
    deltaSpeakTime.set(0);
    videoWidth.set(176);
    videoHeight.set(144);
    videoFormat.set(16);
    bitsPerSec.set(20);
    speakerUserItem = nullptr;
    localAudioOpenState.set(true);
    localVideoOpenState.set(true);
}

void LRMicInfoItem::initWithMicIndex(int index, bool video, int state, int timeLen,
                                     int64_t managerID, int deltaTime) {
    // initBase() also clears speakerUserItem, so the mic-list lock has to be held from here on,
    // not just for the assignment at the end.
    initBase();
    micIndex.set(index);
    supportVideo.set(video);
    micState.set(state);
    micTimeLen.set(timeLen);
    managerUserID.set(managerID);
    deltaSpeakTime.set(deltaTime);
    auto placeholder = std::make_shared<LRUserItem>();
    placeholder->micIndex.set(index);
    placeholder->setName(model::localized("FLOWER_MESSAGE14", "此麦当前无人"));
    speakerUserItem = placeholder;
}

namespace {

// bit is a mask, not a position. The value is written only when the bit really changes: opening 4
// on state 2 gives 6, and closing 2 then leaves 4.
void switchBit(model::Property<int>& state, int bit, bool open) {
    const int s = state.get();
    if (open && !(s & bit)) state.set(s | bit);
    if (!open && (s & bit)) state.set(s & ~bit);
}

}  // namespace

void LRMicInfoItem::switchMicOpenState(bool open) {
    switchBit(micState, kAudioOpen, open);
}

void LRMicInfoItem::switchVideoOpenState(bool open) {
    switchBit(micState, kVideoOpen, open);
}

std::string LRMicInfoItem::description() {
    // The values must stay in the order of the placeholders in the format text.
    return model::formatText(
        "LRMicInfoItem index-%d,supportVideo-%d,micState-%d,micTimeLen-%d,managerUserID-%lld,"
        "deltaSpeakTime-%d,speakerUserItem-%@",
        {micIndex.get(), supportVideo.get() ? 1 : 0, micState.get(), micTimeLen.get(),
         managerUserID.get(), deltaSpeakTime.get(),
         speakerUserItem ? speakerUserItem->description() : std::string("(null)")});
}

// The room's mics, mic queue and media servers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "model/current/LRCurrentRoomItem.h"
#include "model/current/RoomListLock.h"
#include "model/items/ItemEnvironment.h"
#include "platform/foundation/Log.h"

using model::RoomListLock;

namespace {

// Stands in for an empty mic, so that the slots built here have a speaker with a name to show and
// the right mic number.
std::shared_ptr<LRUserItem> placeholderSpeaker(int micIndex) {
    auto user = std::make_shared<LRUserItem>();
    user->micIndex.set(micIndex);
    user->setName(model::localized("FLOWER_MESSAGE14", "此麦当前无人"));
    return user;
}

}  // namespace

// Puts the mic at the position equal to its own number, which addSpeakerItem and setMicSwitch rely
// on when they index the list directly. Numbers outside 0 to kLastMicIndex are refused, which also
// bounds how many gap slots one call can create.
void LRCurrentRoomItem::addMicInfoItem(std::shared_ptr<LRMicInfoItem> mic) {
    if (!mic) return;
    const int index = mic->micIndex.get();
    if (index < 0 || index > kLastMicIndex) {
        RC_LOGW("LRCurrentRoomItem::addMicInfoItem mic %d refused", index);
        return;
    }
    // Whatever speaker the mic arrived with is replaced, so addSpeakerItem has to be called after
    // the mic is added, not before.
    mic->speakerUserItem = placeholderSpeaker(index);
    // The slots of the numbers skipped, made before the lock is taken.
    std::vector<std::shared_ptr<LRMicInfoItem>> gaps;
    for (int i = 0; i < index; ++i) {
        auto slot = std::make_shared<LRMicInfoItem>();
        slot->micIndex.set(i);
        slot->speakerUserItem = placeholderSpeaker(i);
        gaps.push_back(std::move(slot));
    }
    RoomListLock l(micListLock, "micListLock");
    // With one mic listed and number 3 arriving, gaps[1] and gaps[2] are appended and the new mic
    // then goes in at position 3. Slots that exist already are left alone, so gaps[0] is unused.
    const auto at = static_cast<size_t>(index);
    while (micList_.size() < at) micList_.push_back(gaps[micList_.size()]);
    // A number just past the end extends the list. A number already present replaces the old mic
    // together with its speaker.
    if (micList_.size() == at)
        micList_.push_back(std::move(mic));
    else
        micList_[at] = std::move(mic);
}

int LRCurrentRoomItem::numMic() const {
    RoomListLock l(micListLock, "micListLock");
    return static_cast<int>(micList_.size());
}

// Seats the user on the mic named by the user's own micIndex, replacing the placeholder or the
// previous speaker. False means nobody was seated: no user, or no such mic yet.
bool LRCurrentRoomItem::addSpeakerItem(std::shared_ptr<LRUserItem> user) {
    if (!user) return false;
    // Taken as unsigned: a negative index is never inside the list.
    const auto index = static_cast<unsigned>(user->micIndex.get());
    RoomListLock l(micListLock, "micListLock");
    if (index >= micList_.size() || !micList_[index]) return false;
    micList_[index]->speakerUserItem = std::move(user);
    return true;
}

std::shared_ptr<LRUserItem> LRCurrentRoomItem::speakerItemWithChannelID(uint32_t channelID) const {
    RoomListLock l(micListLock, "micListLock");
    // The lowest mic wins if several match, and either the audio or the video channel is enough. A
    // mic without a speaker is passed over.
    for (const auto& mic : micList_) {
        const auto& speaker = mic->speakerUserItem;
        if (!speaker) continue;
        if (speaker->getAudioChannelID() == channelID || speaker->getVideoChannelID() == channelID)
            return speaker;
    }
    return nullptr;
}

// Compares the number stored in the mic, where speakerItemAtIndex goes by position and checks the
// range. Both can return null.
std::shared_ptr<LRUserItem> LRCurrentRoomItem::speakerItemWithMicIndex(int micIndex) const {
    RoomListLock l(micListLock, "micListLock");
    for (const auto& mic : micList_)
        if (mic->micIndex.get() == micIndex) return mic->speakerUserItem;
    return nullptr;
}

std::shared_ptr<LRUserItem> LRCurrentRoomItem::speakerItemAtIndex(size_t index) const {
    RoomListLock l(micListLock, "micListLock");
    return index < micList_.size() ? micList_[index]->speakerUserItem : nullptr;
}

void LRCurrentRoomItem::setMicSwitch(bool open, int index, bool video) {
    // An index of -1 turns into the largest unsigned value, so the single test below rejects
    // negative and too large indexes alike.
    const auto i = static_cast<unsigned>(index);
    RoomListLock l(micListLock, "micListLock");
    if (i >= micList_.size()) return;
    if (video)
        micList_[i]->switchVideoOpenState(open);
    else
        micList_[i]->switchMicOpenState(open);
}

void LRCurrentRoomItem::setMicOpenState(bool open, int index) {
    setMicSwitch(open, index, false);
}

void LRCurrentRoomItem::setVideoOpenState(bool open, int index) {
    setMicSwitch(open, index, true);
}

LRCurrentRoomItem::MicList LRCurrentRoomItem::micList() const {
    RoomListLock l(micListLock, "micListLock");
    return micList_;
}

LRCurrentRoomItem::UserList LRCurrentRoomItem::micOrderList() const {
    RoomListLock l(micOrderListLock, "micOrderListLock");
    return micOrderList_;
}

// The callback changes the real list with the lock held, so other threads see the queue before or
// after the whole edit. Null entries it leaves behind are removed before the lock is released.
void LRCurrentRoomItem::editMicOrderList(const std::function<void(UserList&)>& fn) {
    RoomListLock l(micOrderListLock, "micOrderListLock");
    fn(micOrderList_);
    std::erase(micOrderList_, nullptr);
}

void LRCurrentRoomItem::addAVSInfoItem(std::shared_ptr<LRAVSInfoItem> server) {
    if (!server) return;
    RoomListLock l(avsInfoListLock, "avsInfoListLock");
    avsInfoList_.push_back(std::move(server));
}

// Replaces the whole list. Nulls are taken out first because avsInfoItem reads each entry without
// a check.
void LRCurrentRoomItem::setAvsInfoList(AVSList servers) {
    std::erase(servers, nullptr);
    RoomListLock l(avsInfoListLock, "avsInfoListLock");
    avsInfoList_ = std::move(servers);
}

LRCurrentRoomItem::AVSList LRCurrentRoomItem::avsInfoList() const {
    RoomListLock l(avsInfoListLock, "avsInfoListLock");
    return avsInfoList_;
}

std::shared_ptr<LRAVSInfoItem> LRCurrentRoomItem::avsInfoItem(const char* ip, int port) const {
    if (!ip) return nullptr;
    RoomListLock l(avsInfoListLock, "avsInfoListLock");
    // Address and port must both match, as several servers may share one address. The port is
    // widened to int to compare it with the argument.
    for (const auto& s : avsInfoList_)
        if (s->avsInet_aton() == ip && static_cast<int>(s->voicePort.get()) == port) return s;
    return nullptr;
}

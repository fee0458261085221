// The room bridge's mic side: mic slots, speakers with their stream
// descriptions, the mic queue, the media servers, and managers' mic changes.
#include <cstring>

#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRAvsChannelInfoItems.h"
#include "model/items/TextFormat.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "platform/foundation/Log.h"
#include "services/room/LRRoomWebClientManager.h"

namespace services::room {

namespace {

constexpr int kMicSlots = 4;  // mic indexes 0 to 3

// Stands in for a speaker on a mic that nobody holds: just the mic index and the name shown are
// set, the other values stay as LRUserItem makes them.
std::shared_ptr<LRUserItem> placeholder(int micIndex, std::string name) {
    auto user = std::make_shared<LRUserItem>();
    user->micIndex.set(micIndex);
    user->setName(std::move(name));
    return user;
}

}  // namespace

void LRRoomWebClientManager::OnMicItem(int micIndex, int supportVideo, int micState, int timeLen,
                                       int64_t managerUserID, int speakTime, int musKBitsPerSec) {
    // An index outside 0 to 3 is dropped here, so the room gets no mic item for a slot that does
    // not exist.
    if (micIndex < 0 || micIndex >= kMicSlots) return;
    auto room = currentRoom();
    if (!room) return;
    auto mic = std::make_shared<LRMicInfoItem>();
    mic->initWithMicIndex(micIndex, supportVideo != 0, micState, timeLen, managerUserID, speakTime);
    // initWithMicIndex does not take the bit rate, so it is set on its own, before the room is
    // handed the item.
    mic->bitsPerSec.set(musKBitsPerSec);
    room->addMicInfoItem(mic);
}

void LRRoomWebClientManager::OnMicCount() {
    notifyDelegate([](LRRoomWebClientDelegate& d) { d.OnMicList(nullptr); });
}

void LRRoomWebClientManager::OnDstUserID(int64_t, int64_t speakerID, int micIndex,
                                         const STRU_VIDEO_INFO& videoInfo,
                                         const STRU_AUDIO_INFO& audioInfo) {
    if (micIndex < 0 || micIndex >= kMicSlots) return;
    auto room = currentRoom();
    if (!room) return;
    // ID 0 stands for nobody and is not looked up. A speaker who is not in the room's user list
    // ends up the same way: the slot gets a placeholder and its media mic is closed.
    auto speaker = speakerID != 0 ? room->userItemWithId(speakerID) : nullptr;
    if (speaker) {
        speaker->micIndex.set(micIndex);
        room->addSpeakerItem(speaker);
        auto video = std::make_shared<LRAvsVideoInfoItem>();
        video->mulChannelID.set(videoInfo.channelId);
        video->mbyCodecType.set(videoInfo.codecId);
        video->mbyFramePerSecond.set(videoInfo.framesPerSecond);
        // These three fields hold 16 bits: a width of 1920 passes unchanged, while a value above
        // 32767 would turn negative.
        video->mwBitCount.set(static_cast<int16_t>(videoInfo.bitCount));
        video->mwFrameHeight.set(static_cast<int16_t>(videoInfo.height));
        video->mwFrameWidth.set(static_cast<int16_t>(videoInfo.width));
        auto audio = std::make_shared<LRAvsAudioInfoItem>();
        audio->mbyCodecType.set(audioInfo.codecId);
        audio->mlSamplesPerSec.set(audioInfo.samplesPerSecond);
        audio->mwKBitsPerSec.set(audioInfo.bitRateKbps);
        audio->mbyBitsPerSample.set(audioInfo.bitsPerSample);
        audio->mbyChannels.set(audioInfo.channels);
        audio->mulChannelID.set(audioInfo.channelId);
        speaker->videoInfoItem.set(video);
        speaker->audioInfoItem.set(audio);
        // Posted after both descriptions are on the speaker, so they are in place when the main
        // loop opens the mic.
        onMain([micIndex](LRRoomWebClientManager& b) {
            if (b.services_.openAvsMic) b.services_.openAvsMic(micIndex);
        });
    } else {
        room->addSpeakerItem(placeholder(micIndex, "此麦当前无人"));
        onMain([micIndex](LRRoomWebClientManager& b) {
            if (b.services_.closeAvsMic) b.services_.closeAvsMic(micIndex);
        });
    }
}

void LRRoomWebClientManager::OnSpeakerList() {
    RC_LOGI("LRRoomWebClientManager::OnSpeakerList line %d", __LINE__);
    notifyDelegate([](LRRoomWebClientDelegate& d) { d.OnSpeakerList(); });
}

void LRRoomWebClientManager::OnMicOrderList(const int64_t* users, int count) {
    auto room = currentRoom();
    if (!room) return;
    LRCurrentRoomItem::UserList waiting;
    // IDs that are not in the room are left out, so the queue can be shorter than count; the order
    // of the others is kept. A null array gives an empty queue, which replaces the old one.
    for (int i = 0; users && i < count; ++i)
        if (auto user = room->userItemWithId(users[i])) waiting.push_back(user);
    room->editMicOrderList([&](LRCurrentRoomItem::UserList& list) { list = std::move(waiting); });
    notifyDelegate([](LRRoomWebClientDelegate& d) { d.OnMicOrderList(); });
}

void LRRoomWebClientManager::OnAVSChangedType(int, int count, const STRU_AVS_INFO* avsList) {
    auto room = currentRoom();
    // Both lists are refilled, so servers of an earlier list never pile up.
    LRCurrentRoomItem::AVSList servers;
    for (int i = 0; avsList && i < count; ++i) {
        const STRU_AVS_INFO& a = avsList[i];
        // The name may fill its 50 bytes without a closing zero, so strnlen stops there: "abc"
        // plus a zero gives 3 characters, 50 bytes without a zero give 50.
        const std::string name = a.name ? std::string(a.name, strnlen(a.name, 50)) : std::string();
        auto server = std::make_shared<LRAVSInfoItem>(name, a.address, a.port);
        servers.push_back(server);
        RC_LOGI("AVS通知 mpszAvsName-%s,mulAvsIp-%s,aList->mulAvsIp-%u,mulAvsPort-%d", name.c_str(),
                server->avsInet_aton().c_str(), a.address, a.port);
    }
    // Without a room the media side still gets its list; both are replaced even by an empty one.
    if (room) room->setAvsInfoList(servers);
    if (services_.setMediaAvsList) services_.setMediaAvsList(servers);
    // The list is handed over before this is posted, so the media connection is made with the new
    // servers.
    onMain([](LRRoomWebClientManager& b) {
        if (b.services_.createAvsMeaia) b.services_.createAvsMeaia();
    });
}

void LRRoomWebClientManager::OnMicTimeChanged(int64_t userId, int index, int minute) {
    auto room = currentRoom();
    if (!room) return;
    // The numbers fill the text in the order given: mic 1 and 10 minutes give "将1麦的麦时修改为：10分钟。".
    addNotice(room, userId, 0, 1002,
              model::formatText(text("ROOM_WEBCLICT_TEXT1", "将%d麦的麦时修改为：%d分钟。"),
                                {index, minute}));
}

void LRRoomWebClientManager::OnManageMicStateNotify(int64_t userId, int index, int type,
                                                    bool state) {
    auto room = currentRoom();
    if (!room) return;
    // Type 2 is the video of a mic and type 1 the mic itself; other types change nothing and give
    // no notice.
    if (type == 2) {
        room->setVideoOpenState(state, index);
        // The video state is kept for the given mic, but just mic 0 drives the room's openVideo
        // and the notice: a change on mic 2 ends here.
        if (index != 0) return;
        room->openVideo.set(state);
        addNotice(room, userId, 0, 1003,
                  state ? text("ROOM_WEBCLICT_TEXT4", "开启了视频功能！")
                        : text("ROOM_WEBCLICT_TEXT5", "关闭了视频功能！"));
    } else if (type == 1) {
        // Closing a mic also puts a placeholder in its slot. Opening one adds no speaker;
        // OnDstUserID does that when it names one.
        room->setMicOpenState(state, index);
        if (!state)
            room->addSpeakerItem(placeholder(index, text("FLOWER_MESSAGE14", "此麦当前无人")));
        addNotice(room, userId, 0, 1000,
                  model::formatText(state ? text("ROOM_WEBCLICT_TEXT2", "%d麦已经被打开！")
                                          : text("ROOM_WEBCLICT_TEXT3", "%d麦已经被关闭！"),
                                    {index}));
    }
}

}  // namespace services::room

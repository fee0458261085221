// What `driver client` puts between the room kernel's receivers and the room
// bridge: every callback goes on to the bridge unchanged and is printed as a
// line; until the bridge handles the room's users, mics and media servers
// itself, this also files the mic slots, the speakers and the media servers
// in the current room and hands the servers to the media bridge, which joins
// once both speakers and servers are known.
//
// Threads: the handler operations run on the room kernel's network thread;
// the join is posted to the main loop. The flags are atomic.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "services/room/LRRoomKernelHandler.h"

class LRCurrentRoomItem;
namespace services::room {
class LRRoomWebClientManager;
}
namespace services::media {
class LRMediaWebclientManger;
}
namespace platform {
class RunLoop;
}

namespace driver {

class ClientRoomGlue : public LRRoomKernelHandler {
  public:
    ClientRoomGlue(platform::RunLoop& main,
                   std::function<services::room::LRRoomWebClientManager&()> bridge,
                   std::function<std::shared_ptr<LRCurrentRoomItem>()> room,
                   std::shared_ptr<services::media::LRMediaWebclientManger> media);

    // Forgets the speakers and servers of the last entry (main loop, before
    // an entry).
    void reset();

    void switchTheard() override;
    void OnConnetAborted() override;
    void OnLoginSuccWithToken(int token, int roomState, int64_t roomProperty,
                              const std::string& topic, const std::string& salutatory,
                              const std::string& roomPsw) override;
    void OnLoginFailed(int code, const std::string& errorString) override;
    void OnUserLeave(int64_t userId, int type, const std::string& reason) override;
    void OnUserEnter(int64_t userId, const std::string& nickName, int photoNum, int power,
                     int userState, int voiceState, int flag, bool isLast) override;
    void OnMicItem(int micIndex, int supportVideo, int micState, int timeLen, int64_t managerUserID,
                   int speakTime, int musKBitsPerSec) override;
    void OnMicCount() override;
    void OnDstUserID(int64_t dstUserId, int64_t speakerID, int micIndex,
                     const STRU_VIDEO_INFO& videoInfo, const STRU_AUDIO_INFO& audioInfo) override;
    void OnSpeakerList() override;
    void OnAVSChangedType(int type, int count, const STRU_AVS_INFO* avsList) override;
    void OnFlowerFrom(int64_t fromId, int64_t toId, int flowerIndex) override;
    void OnChatMessage(int chatType, int64_t fromId, int64_t toId, const std::string& mood,
                       const std::string& control, const std::string& content) override;
    void OnSendGiftResult(int result, int64_t userID, int giftID, const std::string& giftName,
                          int count) override;
    void OnGiftNotifyWithFromId(int64_t fromId, const std::string& fromName, int64_t toId,
                                const std::string& toName, int64_t giftId,
                                const std::string& giftName, int useCount, int packBeginNum,
                                int recvCount, int packMark) override;
    void OnBalanceNotify(int64_t balance) override;
    void OnMpsNotifyWithData(const std::optional<std::string>& text) override;

    std::atomic<int> speakers{0};
    std::atomic<int> servers{0};
    std::atomic<int> pushes{0};
    std::atomic<int> joins{0};

  private:
    void joinWhenReady();

    platform::RunLoop& main_;
    std::function<services::room::LRRoomWebClientManager&()> bridge_;
    std::function<std::shared_ptr<LRCurrentRoomItem>()> room_;
    std::shared_ptr<services::media::LRMediaWebclientManger> media_;
    std::atomic<bool> joinAsked_{false};
};

}  // namespace driver

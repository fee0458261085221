// What `driver client` puts between the room kernel's receivers and the room
// bridge: every callback goes on to the bridge unchanged and is printed as a
// line ("kernel ..."), so a run shows what the room sent beside what the
// screens were told.
//
// Threads: the handler operations run on the room kernel's network thread.
#pragma once

#include <atomic>
#include <functional>

#include "services/room/LRRoomKernelHandler.h"

namespace services::room {
class LRRoomWebClientManager;
}

namespace driver {

class ClientRoomGlue : public LRRoomKernelHandler {
  public:
    explicit ClientRoomGlue(std::function<services::room::LRRoomWebClientManager&()> bridge);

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

    std::atomic<int> pushes{0};

  private:
    std::function<services::room::LRRoomWebClientManager&()> bridge_;
};

}  // namespace driver

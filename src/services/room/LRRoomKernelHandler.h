// What the room-kernel receivers hand on: every room, mic, gift and push
// callback as application values (UTF-8 texts, bools, dictionaries). The room
// bridge implements it; each operation has an empty body so that the areas
// not handled yet simply drop what they get.
//
// Threads: every operation runs on the room kernel's network thread, inside
// ISdkKernel::RunTasks, one at a time; implementations must not block and
// hand whatever touches the screens to the main loop.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "RoomKernel/api/RoomCallbackRecords.h"

class LRRoomKernelHandler {
  public:
    virtual ~LRRoomKernelHandler() = default;

    // Runs the kernel's queued callback tasks on the calling thread.
    virtual void switchTheard() {}

    // ---- base service (100)
    virtual void OnConnetAborted() {}
    virtual void OnLoginSuccWithToken(int token, int roomState, int64_t roomProperty,
                                      const std::string& topic, const std::string& salutatory,
                                      const std::string& roomPsw) {}
    virtual void OnLoginFailed(int code, const std::string& errorString) {}
    virtual void OnVisitorUserInfo(int64_t visitorId, const std::string& nickName, int photoNum) {}
    virtual void OnUserLeave(int64_t userId, int type, const std::string& reason) {}
    virtual void OnFlowerFrom(int64_t fromId, int64_t toId, int flowerIndex) {}
    virtual void OnChatMessage(int chatType, int64_t fromId, int64_t toId, const std::string& mood,
                               const std::string& control, const std::string& content) {}
    virtual void OnBroadCast(int64_t userId, const std::string& castContent) {}
    virtual void OnChatVerifyCode(const std::string& text) {}
    virtual void OnUserBeOperatedNotify(int64_t managerId, int64_t userID, int opType,
                                        const std::string& apszDescribe) {}
    virtual void OnRoomPropertyChangedNotify(int64_t userId, const std::string& topic,
                                             const std::string& salutatory,
                                             const std::string& extPassword, bool extLocked,
                                             bool extEnabled) {}
    virtual void OnRoomStateChangedNotify(int64_t userId, int propType, bool value) {}
    virtual void OnUserHermitStateChanged(int64_t userId, bool hermitState) {}
    virtual void OnUserInfoChanged(int64_t userId, int type, const std::string& value) {}
    virtual void OnUserGeneralInfo(int64_t userId, int type) {}
    virtual void OnPeerNotify(int64_t userId, int peerLevel, bool isNewUser) {}
    virtual void OnSellerNotify(int64_t userId, bool isNewUser) {}
    virtual void OnUserDataEx(int64_t userId, int peerLevel, int vipLevel, int seller,
                              int applaudCount, int babyCount, int masterCount, int wealthGodCount,
                              int flag, int professionType, int professionTypeLevel,
                              int professionGrowValue, bool isLast) {}
    virtual void OnUserEnter(int64_t userId, const std::string& nickName, int photoNum, int power,
                             int userState, int voiceState, int flag, bool isLast) {}

    // ---- mic service (200)
    virtual void OnMicOrderList(const int64_t* users, int count) {}
    virtual void OnMicItem(int micIndex, int supportVideo, int micState, int timeLen,
                           int64_t managerUserID, int speakTime, int musKBitsPerSec) {}
    virtual void OnMicCount() {}
    virtual void OnDstUserID(int64_t dstUserId, int64_t speakerID, int micIndex,
                             const STRU_VIDEO_INFO& videoInfo, const STRU_AUDIO_INFO& audioInfo) {}
    virtual void OnSpeakerList() {}
    virtual void OnGiveMic(int64_t firstUser, int64_t userID) {}
    virtual void OnMicTimeChanged(int64_t userId, int index, int minute) {}
    virtual void OnManageMicStateNotify(int64_t userId, int index, int type, bool state) {}
    virtual void OnAVSChangedType(int type, int count, const STRU_AVS_INFO* avsList) {}

    // ---- gift and loudspeaker service (300)
    virtual void OnSendGiftResult(int result, int64_t userID, int giftID,
                                  const std::string& giftName, int count) {}
    virtual void OnGiftNotifyWithFromId(int64_t fromId, const std::string& fromName, int64_t toId,
                                        const std::string& toName, int64_t giftId,
                                        const std::string& giftName, int useCount, int packBeginNum,
                                        int recvCount, int packMark) {}
    virtual void OnBalanceNotify(int64_t balance) {}
    // {"AwardCount", "AwardTimes", "userID", "userName", "aiGiftID", "jPoint"}
    virtual void OnAwardBIGsurprise(const nlohmann::json& award) {}
    virtual void OnAwardPropInfo(int packMark, int64_t userID, const std::string& userName,
                                 int giftID, int maxTimes, int multiple, int times) {}
    // An array of {"AwardPropTimes", "AwardPropMultiple"}.
    virtual void OnAwardPropList(const nlohmann::json& list, int packMark) {}
    virtual void OnFireWorksNotify(int64_t userId, const std::string& userName, int giftID,
                                   int useCount, int64_t gainPoint) {}

    // ---- push service (400); nullopt for a character set we do not know.
    virtual void OnMpsNotifyWithData(const std::optional<std::string>& text) {}
};

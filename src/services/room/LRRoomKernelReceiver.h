// The receiver object the room kernel is given: one root part (ISdkProcess)
// that hands out the four service parts by number. Each part converts what
// the kernel passes (zero-terminated GB 18030 texts, C booleans, record
// arrays) into application values and calls the matching operation of the
// handler, on the thread it was called on. The parts keep no state and make
// no decisions beyond the conversions and the few filters of the awards.
//
// Threads: QueryInterface runs where the bridge binds the kernel (main);
// everything else on the kernel's network thread. The handler pointer is
// fixed at construction.
#pragma once

#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/IMediaProcess.h"
#include "RoomKernel/api/IMpsProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "RoomKernel/api/IValueAddedProcess.h"
#include "services/room/LRRoomKernelHandler.h"

namespace services::room {

// Text: decoded GB 18030 with the markup stripped; empty for null.
std::string receivedText(const char* gbBytes);
// Display text: the text in the user's character set (simplified or
// traditional).
std::string receivedDisplayText(const char* gbBytes);

class CBaseProcess : public IBaseProcess {
  public:
    explicit CBaseProcess(LRRoomKernelHandler* handler) : handler_(handler) {}
    void OnConnetAborted() override;
    void OnLoginSucc(uint32_t token, uint32_t roomState, int64_t roomProperty, const char* topic,
                     const char* salutatory, const char* roomPassword) override;
    void OnLoginFailed(int code, const char* reason) override;
    void OnVisitorUserInfo(int64_t visitorId, const char* nickName, uint16_t photoNum) override;
    void OnUserLeave(int64_t userId, uint8_t leaveType, const char* reason) override;
    void OnFlower(int64_t sender, int64_t receiver, uint32_t flowerIndex) override;
    void OnChatMessage(uint8_t chatType, int64_t sender, int64_t receiver, const char* mood,
                       const char* control, const char* content) override;
    void OnBroadCast(int64_t userId, const char* text, uint16_t n) override;
    void OnChatVerifyCode(const char* text) override;
    void OnUserBeOperatedNotify(int64_t operatorId, int64_t userId, uint8_t operationType,
                                const char* description) override;
    void OnRoomPropertyChangedNotify(int64_t userId, const char* topic, const char* salutatory,
                                     const char* password, bool locked, bool enabled) override;
    void OnRoomStateChangedNotify(int64_t userId, uint16_t propertyType, bool value) override;
    void OnUserHermitStateChanged(int64_t userId, bool hidden) override;
    void OnUserInfoChanged(const UserInfoChange* change) override;
    void OnUserGeneralInfo(int64_t sender, uint16_t kind) override;
    void OnPeerNotify(int64_t userId, uint32_t peerLevel, bool isNew) override;
    void OnSellerNotify(int64_t userId, bool isNew) override;
    void OnUserDataEx(const UserExtraEntry* users, int count, uint8_t flag) override;
    void OnUserEnterEx(const UserEnterExEntry* users, int count, uint8_t flag) override;

  private:
    LRRoomKernelHandler* handler_;
};

class CMediaProcess : public IMediaProcess {
  public:
    explicit CMediaProcess(LRRoomKernelHandler* handler) : handler_(handler) {}
    void OnMicOrderList(const int64_t* users, uint8_t count) override;
    void OnMicInfoList(const MicInfo* mics, uint16_t count) override;
    void OnSpeakerList(const SpeakerInfo* speakers, uint8_t count) override;
    void OnGiveMic(int64_t firstUser, int64_t secondUser) override;
    void OnMicTimeChanged(int64_t userId, uint8_t micIndex, uint8_t minutes) override;
    void OnManageMicStateNotify(int64_t userId, uint8_t micIndex, uint8_t controlType,
                                bool state) override;
    void OnAVSChanged(uint32_t listType, uint16_t count, const STRU_AVS_INFO* servers) override;

  private:
    LRRoomKernelHandler* handler_;
};

class CValueAddedProcess : public IValueAddedProcess {
  public:
    // Big-surprise entries below this many times are not handed on.
    static constexpr uint32_t kBigSurpriseMinTimes = 500;

    explicit CValueAddedProcess(LRRoomKernelHandler* handler) : handler_(handler) {}
    void OnSendGiftResult(uint8_t result, int64_t receiver, uint32_t giftId, const char* giftName,
                          uint32_t count) override;
    void OnGiftNotify(int64_t sender, int64_t receiver, uint32_t giftId, const char* giftName,
                      uint32_t useCount, uint32_t packMark, uint32_t packBeginNumber,
                      uint32_t field10, uint32_t field7, const char* senderName,
                      const char* receiverName, uint8_t field13, const char* field14) override;
    void OnGiftInfoNotify(const GiftInfo* gift) override;
    void OnBalanceNotify(int64_t balance) override;
    void OnAwardBIGsurprise(uint32_t packMark, int64_t userId, const char* userName,
                            uint32_t giftId, uint32_t field5, int count,
                            const AwardSurpriseEntry* entries) override;
    void OnAwardPropList(uint32_t packMark, int64_t userId, const char* userName, uint32_t giftId,
                         uint32_t maximumTimes, int count, const AwardPropEntry* entries) override;
    void OnFireWorksNotify(int64_t userId, const char* userName, uint32_t giftId, uint32_t useCount,
                           int64_t gainPoint) override;
    void OnFireWorksNotifyEx(int64_t userId, const char* userName, uint32_t giftId,
                             uint32_t useCount, int64_t gainPoint, const char* text) override;

  private:
    LRRoomKernelHandler* handler_;
};

class CMpsProcess : public IMpsProcess {
  public:
    explicit CMpsProcess(LRRoomKernelHandler* handler) : handler_(handler) {}
    void OnMpsNotify(unsigned char charset, const char* text) override;

  private:
    LRRoomKernelHandler* handler_;
};

class CRoomProcess : public ISdkProcess {
  public:
    explicit CRoomProcess(LRRoomKernelHandler* handler);
    bool QueryInterface(int serviceId, void** out) override;
    void OnTaskReady() override;

  private:
    LRRoomKernelHandler* handler_;
    CBaseProcess base_;
    CMediaProcess media_;
    CValueAddedProcess valueAdded_;
    CMpsProcess mps_;
};

// The process's receiver, handing everything to the bridge
// (LRRoomWebClientManager::defaultWebClient()); made on first use.
ISdkProcess& roomKernelReceiver();

}  // namespace services::room

// Prints every callback of the room client's base, mic and gift services as
// one line: the callback's name, then its main fields, texts in UTF-8.
// Secrets (the room token, room passwords) are never printed.
//
// Threads: called on the thread that runs the room client's tasks; lines go
// to the sink given at construction, which must be safe to call from there.
#pragma once

#include <functional>
#include <string>

#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/IMediaProcess.h"
#include "RoomKernel/api/IValueAddedProcess.h"

// One object serves all three interfaces, so base, mic and gift callbacks end up in the same sink.
// The sink is the only state: no callback depends on an earlier one, and they may arrive in any
// order. Each callback calls the sink before it returns, so a slow sink holds up the calling
// thread. The object must outlive whoever holds it through one of the interfaces.
class RoomCallbackPrinter : public IBaseProcess, public IMediaProcess, public IValueAddedProcess {
  public:
    using Sink = std::function<void(const std::string&)>;
    // The sink is taken by value and moved into place, so the printer owns its copy; whatever the
    // callable refers to must still live as long as the printer. Pass a callable that is set:
    // calling an empty std::function throws std::bad_function_call, and that would happen at the
    // first callback, not here.
    explicit RoomCallbackPrinter(Sink sink) : sink_(std::move(sink)) {}

    // IBaseProcess
    void OnConnetAborted() override;
    // The token is named here for the reader, but the definition leaves it unnamed and prints a
    // fixed text instead.
    void OnLoginSucc(uint32_t token, uint32_t roomState, int64_t roomProperty, const char* topic,
                     const char* salutatory, const char* roomPassword) override;
    void OnLoginFailed(int code, const char* reason) override;
    void OnVisitorUserInfo(int64_t visitorId, const char* nickName, uint16_t photoNum) override;
    void OnUserEnter(const UserEntry* user) override;
    void OnUserLeave(int64_t userId, uint8_t leaveType, const char* reason) override;
    void OnUserList(const UserEntry* users, uint16_t count) override;
    void OnFlower(int64_t sender, int64_t receiver, uint32_t flowerIndex) override;
    void OnChatMessage(uint8_t chatType, int64_t sender, int64_t receiver, const char* mood,
                       const char* control, const char* content) override;
    void OnBroadCast(int64_t userId, const char* text, uint16_t n) override;
    void OnChatVerifyCode(const char* text) override;
    void OnUserBeOperatedNotify(int64_t operatorId, int64_t userId, uint8_t operationType,
                                const char* description) override;
    void OnRoomPropertyChangedNotify(int64_t userId, const char* topic, const char* salutatory,
                                     const char* password, bool locked, bool enabled) override;
    // The record and both of its lists need to stay valid only until the call returns, since the
    // needed fields are copied into the line and no pointer is kept.
    void OnMessage5424(const RoomMessage5424* message) override;
    void OnBlackList(uint16_t count, const BlackListEntry* entries) override;
    void OnBlackIPList(uint16_t count, const BlackIPListEntry* entries) override;
    void OnRoomStateChangedNotify(int64_t userId, uint16_t propertyType, bool value) override;
    void OnUserHermitStateChanged(int64_t userId, bool hidden) override;
    void OnUserInfoChanged(const UserInfoChange* change) override;
    void OnUserGeneralInfo(int64_t sender, uint16_t kind) override;
    void OnMessage5533(int64_t value1, uint32_t value2) override;
    void OnMessage5540Kind1(int64_t userId, uint32_t level, uint32_t field6, bool isNew,
                            bool field5Zero) override;
    void OnPeerNotify(int64_t userId, uint32_t peerLevel, bool isNew) override;
    void OnSellerNotify(int64_t userId, bool isNew) override;
    void OnMessage5362(int64_t secondUser, uint8_t third, uint8_t first, const char* text) override;
    void OnUserDataEx(const UserExtraEntry* users, int count, uint8_t flag) override;
    void OnUserEnterEx(const UserEnterExEntry* users, int count, uint8_t flag) override;

    // IMediaProcess
    void OnMicOrderList(const int64_t* users, uint8_t count) override;
    void OnMicInfoList(const MicInfo* mics, uint16_t count) override;
    void OnSpeakerList(const SpeakerInfo* speakers, uint8_t count) override;
    void OnMessage5341(uint8_t value) override;
    void OnMessage5414(uint8_t value) override;
    void OnVoiceChatRequest(int64_t requester) override;
    void OnMessage5332(uint8_t value, int64_t first, int64_t second) override;
    void OnVoiceChatStop(int64_t stopper) override;
    void OnMessage5512(int64_t first, int64_t second, uint8_t value) override;
    void OnGiveMic(int64_t firstUser, int64_t secondUser) override;
    void OnMicTimeChanged(int64_t userId, uint8_t micIndex, uint8_t minutes) override;
    void OnMessage5412(int64_t userId, uint32_t value) override;
    void OnManageMicStateNotify(int64_t userId, uint8_t micIndex, uint8_t controlType,
                                bool state) override;
    void OnMessage5374(int64_t userId, uint8_t value) override;
    // The entries carry the address as a number; the definition splits it into dotted text before
    // printing.
    void OnAVSChanged(uint32_t listType, uint16_t count, const STRU_AVS_INFO* servers) override;

    // IValueAddedProcess
    void OnSendGiftResult(uint8_t result, int64_t receiver, uint32_t giftId, const char* giftName,
                          uint32_t count) override;
    // Note the place of w2 after w5. The order must match the interface for override to compile,
    // while the printed line sorts the words by number.
    void OnMessage5525(int64_t first, int64_t second, uint32_t value, const char* text, uint32_t w1,
                       uint32_t w3, uint32_t w4, uint32_t w5, uint32_t w2) override;
    // field10 stands before field7, and the names come long after the ids they belong to. The
    // definition regroups them, so this order is not the order of the output.
    void OnGiftNotify(int64_t sender, int64_t receiver, uint32_t giftId, const char* giftName,
                      uint32_t useCount, uint32_t packMark, uint32_t packBeginNumber,
                      uint32_t field10, uint32_t field7, const char* senderName,
                      const char* receiverName, uint8_t field13, const char* field14) override;
    void OnMessage5528(const GiftInfo* gift) override;
    void OnGiftInfoNotify(const GiftInfo* gift) override;
    void OnBalanceNotify(int64_t balance) override;
    void OnMessage5531(uint8_t value, const char* text) override;
    void OnLoudSpeakerNotify(const LoudSpeakerInfo* message) override;
    void OnMessage5451(const NoticeInfo5451* notice) override;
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
    // The single way out to the sink for the callbacks, and so the place for anything that should
    // apply to each line. The text is often a temporary, so a sink that keeps it must copy the
    // string and not hold the reference. No line break is added here.
    void line(const std::string& text) { sink_(text); }
    // Returns the text without sending it, which is why it can be const and why its callers wrap
    // it in line(). The record g must not be null.
    std::string gift(const char* name, const GiftInfo* g) const;

    // Set once by the constructor and not replaced afterwards. There is no lock around its use, so
    // calls from several threads would need a sink that handles them itself.
    Sink sink_;
};

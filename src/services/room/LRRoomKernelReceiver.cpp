/*
 * Receives the room kernel's callbacks and passes each one on, converted, to the single handler
 * that all the parts share. CRoomProcess gives the kernel the part for a service number, and from
 * then on the kernel calls that part directly. Conversion and handler call happen in the same
 * call, with nothing queued or cached in between. Record arrays are taken apart into one handler
 * call per entry. Some lists mark their end with a flag on the last entry, others with a separate
 * closing call, so a handler has to follow the convention of each list.
 */
#include "services/room/LRRoomKernelReceiver.h"

#include <cstring>
#include <string_view>

#include "model/text/LocaleTexts.h"
#include "model/text/TextServices.h"
#include "platform/foundation/Log.h"

namespace services::room {

// Used where the characters must stay as they were sent, such as passwords, topics and control
// strings. The result is an own string, so it does not depend on the kernel's buffer.
std::string receivedText(const char* gbBytes) {
    return model::exchangeString(gbBytes);
}

// Decodes first and converts to the user's character set second, because the second step works on
// text that is already decoded. Meant for text that is read on screen, not for values that are
// compared or sent back.
std::string receivedDisplayText(const char* gbBytes) {
    return model::LocaleTexts::shared().currentAppLocatiString(model::exchangeString(gbBytes));
}

// ---- base ------------------------------------------------------------------

void CBaseProcess::OnConnetAborted() {
    handler_->OnConnetAborted();
}

// The unsigned token and room state keep their 32 bits but change sign above 2147483647: a token
// of 4294967295 arrives as -1. Casting back to uint32_t restores it. All three texts skip the
// character-set conversion, which could alter a password.
void CBaseProcess::OnLoginSucc(uint32_t token, uint32_t roomState, int64_t roomProperty,
                               const char* topic, const char* salutatory,
                               const char* roomPassword) {
    handler_->OnLoginSuccWithToken(static_cast<int>(token), static_cast<int>(roomState),
                                   roomProperty, receivedText(topic), receivedText(salutatory),
                                   receivedText(roomPassword));
}

void CBaseProcess::OnLoginFailed(int code, const char* reason) {
    handler_->OnLoginFailed(code, receivedDisplayText(reason));
}

void CBaseProcess::OnVisitorUserInfo(int64_t visitorId, const char* nickName, uint16_t photoNum) {
    handler_->OnVisitorUserInfo(visitorId, receivedText(nickName), photoNum);
}

void CBaseProcess::OnUserLeave(int64_t userId, uint8_t leaveType, const char* reason) {
    handler_->OnUserLeave(userId, leaveType, receivedDisplayText(reason));
}

void CBaseProcess::OnFlower(int64_t sender, int64_t receiver, uint32_t flowerIndex) {
    handler_->OnFlowerFrom(sender, receiver, static_cast<int>(flowerIndex));
}

// Only the content is converted for display; mood and control reach the handler in the characters
// they were sent in.
void CBaseProcess::OnChatMessage(uint8_t chatType, int64_t sender, int64_t receiver,
                                 const char* mood, const char* control, const char* content) {
    handler_->OnChatMessage(chatType, sender, receiver, receivedText(mood), receivedText(control),
                            receivedDisplayText(content));
}

void CBaseProcess::OnBroadCast(int64_t userId, const char* text, uint16_t) {
    handler_->OnBroadCast(userId, receivedDisplayText(text));
}

void CBaseProcess::OnChatVerifyCode(const char* text) {
    handler_->OnChatVerifyCode(receivedText(text));
}

void CBaseProcess::OnUserBeOperatedNotify(int64_t operatorId, int64_t userId, uint8_t operationType,
                                          const char* description) {
    handler_->OnUserBeOperatedNotify(operatorId, userId, operationType,
                                     receivedDisplayText(description));
}

void CBaseProcess::OnRoomPropertyChangedNotify(int64_t userId, const char* topic,
                                               const char* salutatory, const char* password,
                                               bool locked, bool enabled) {
    handler_->OnRoomPropertyChangedNotify(userId, receivedText(topic), receivedText(salutatory),
                                          receivedText(password), model::exchageboolToBOOL(locked),
                                          model::exchageboolToBOOL(enabled));
}

void CBaseProcess::OnRoomStateChangedNotify(int64_t userId, uint16_t propertyType, bool value) {
    handler_->OnRoomStateChangedNotify(userId, propertyType, model::exchageboolToBOOL(value));
}

void CBaseProcess::OnUserHermitStateChanged(int64_t userId, bool hidden) {
    handler_->OnUserHermitStateChanged(userId, model::exchageboolToBOOL(hidden));
}

// One record can carry several changes for the same user. Each becomes its own handler call, in
// list order, so three items give three calls and an empty record gives none.
void CBaseProcess::OnUserInfoChanged(const UserInfoChange* change) {
    if (!change) return;
    // A positive count with a null list would make the loop read through null, so the record is
    // logged and dropped. A count of zero with a null list passes this test and simply runs no
    // loop.
    if (change->itemCount > 0 && !change->items) {
        RC_LOGW("CBaseProcess::OnUserInfoChanged: %u items without a list", change->itemCount);
        return;
    }
    for (int i = 0; i < change->itemCount; ++i)
        handler_->OnUserInfoChanged(change->userId, change->items[i].kind,
                                    receivedText(change->items[i].value));
}

void CBaseProcess::OnUserGeneralInfo(int64_t sender, uint16_t kind) {
    handler_->OnUserGeneralInfo(sender, kind);
}

void CBaseProcess::OnPeerNotify(int64_t userId, uint32_t peerLevel, bool isNew) {
    handler_->OnPeerNotify(userId, static_cast<int>(peerLevel), model::exchageboolToBOOL(isNew));
}

void CBaseProcess::OnSellerNotify(int64_t userId, bool isNew) {
    handler_->OnSellerNotify(userId, model::exchageboolToBOOL(isNew));
}

// The flag belongs to the whole batch and is repeated for each user. An empty or null batch makes
// no call at all, so the handler then sees no entry marked as last either.
void CBaseProcess::OnUserDataEx(const UserExtraEntry* users, int count, uint8_t flag) {
    if (count <= 0 || !users) return;
    for (int i = 0; i < count; ++i) {
        const UserExtraEntry& u = users[i];
        // Only the first profession is handed on, however many the user has. A user without one,
        // or with a null list, is reported with three zeros.
        int type = 0, level = 0, grow = 0;
        if (u.professionCount > 0 && u.professions) {
            type = u.professions[0].professionType;
            level = u.professions[0].professionLevel;
            grow = static_cast<int>(u.professions[0].growthValue);
        }
        // The closing argument is true for the final entry only: with a count of 3, at index 2.
        // Skipping entries in this loop would risk losing that mark.
        handler_->OnUserDataEx(u.userId, u.peerLevel, u.vipLevel, u.seller,
                               static_cast<int>(u.applaudCount), static_cast<int>(u.babyCount),
                               static_cast<int>(u.masterCount), static_cast<int>(u.wealthGodCount),
                               flag, type, level, grow, i == count - 1);
    }
}

void CBaseProcess::OnUserEnterEx(const UserEnterExEntry* users, int count, uint8_t flag) {
    if (count <= 0 || !users) return;
    for (int i = 0; i < count; ++i) {
        const UserEnterExEntry& u = users[i];
        // The name sits in a fixed-size array and may fill it without a terminating zero, so the
        // length is capped at the array size. receivedText would not do here, as it expects a
        // terminated string. The sizeof is right only while name is an array and not a pointer.
        const std::string_view name(u.name, strnlen(u.name, sizeof(u.name)));
        handler_->OnUserEnter(u.userId, model::exchangeString(name), u.photoNumber, u.power,
                              static_cast<int32_t>(u.userState), u.voiceState, flag,
                              i == count - 1);
    }
}

// ---- mics ------------------------------------------------------------------

void CMediaProcess::OnMicOrderList(const int64_t* users, uint8_t count) {
    // A null list is reported with count 0, so the handler can loop up to count without testing
    // the pointer. The array is passed on uncopied; a handler that needs the ids after the call
    // must copy them.
    handler_->OnMicOrderList(users, users ? count : 0);
}

void CMediaProcess::OnMicInfoList(const MicInfo* mics, uint16_t count) {
    for (int i = 0; mics && i < count; ++i) {
        const MicInfo& m = mics[i];
        // Two fields are read as signed here: a video byte of 0xFF would arrive as -1, and so
        // would a speak time of 0xFFFFFFFF. Small values such as 1 are unchanged.
        handler_->OnMicItem(m.micIndex, static_cast<int8_t>(m.videoSupported), m.micState,
                            m.timeLength, m.manager, static_cast<int32_t>(m.speakTime),
                            m.audio.bitRateKbps);
    }
    // Closes the list. It is sent for a null or empty list too, so the handler learns that there
    // are no mics, unlike the user batches above, which stay silent when empty.
    handler_->OnMicCount();
}

void CMediaProcess::OnSpeakerList(const SpeakerInfo* speakers, uint8_t count) {
    for (int i = 0; speakers && i < count; ++i) {
        const SpeakerInfo& s = speakers[i];
        // The destination comes before the speaker, and both are int64_t, so swapping them would
        // compile unnoticed. Video and audio are references into the kernel's array.
        handler_->OnDstUserID(s.destination, s.speaker, s.micIndex, s.video, s.audio);
    }
    // Ends the speaker list in the same way as OnMicCount ends the mic list, also when no speaker
    // was reported.
    handler_->OnSpeakerList();
}

void CMediaProcess::OnGiveMic(int64_t firstUser, int64_t secondUser) {
    handler_->OnGiveMic(firstUser, secondUser);
}

void CMediaProcess::OnMicTimeChanged(int64_t userId, uint8_t micIndex, uint8_t minutes) {
    handler_->OnMicTimeChanged(userId, micIndex, minutes);
}

void CMediaProcess::OnManageMicStateNotify(int64_t userId, uint8_t micIndex, uint8_t controlType,
                                           bool state) {
    handler_->OnManageMicStateNotify(userId, micIndex, controlType,
                                     model::exchageboolToBOOL(state));
}

void CMediaProcess::OnAVSChanged(uint32_t listType, uint16_t count, const STRU_AVS_INFO* servers) {
    handler_->OnAVSChangedType(static_cast<int>(listType), servers ? count : 0, servers);
}

// ---- gifts -----------------------------------------------------------------

void CValueAddedProcess::OnSendGiftResult(uint8_t result, int64_t receiver, uint32_t giftId,
                                          const char* giftName, uint32_t count) {
    handler_->OnSendGiftResult(result, receiver, static_cast<int>(giftId),
                               receivedDisplayText(giftName), static_cast<int>(count));
}

// field10 and field7 are the two values of the notice: the receive count is
// field7 + use count - field10.
void CValueAddedProcess::OnGiftNotify(int64_t sender, int64_t receiver, uint32_t giftId,
                                      const char* giftName, uint32_t useCount, uint32_t packMark,
                                      uint32_t packBeginNumber, uint32_t field10, uint32_t field7,
                                      const char*, const char*, uint8_t, const char*) {
    // With field7 at 10, a use count of 5 and field10 at 3 the result is 12. The sum is formed in
    // 64 bits, so it does not wrap before it is narrowed to int; it turns negative when field10 is
    // larger than the other two together.
    const int recvCount = static_cast<int>(static_cast<int64_t>(field7) + useCount - field10);
    // Both names go out empty, as this notice's name arguments are ignored, so the handler has
    // only the ids to go by. Mind the order: the kernel passes the pack mark before the begin
    // number, while the handler takes it last.
    handler_->OnGiftNotifyWithFromId(sender, "", receiver, "", static_cast<int64_t>(giftId),
                                     receivedDisplayText(giftName), static_cast<int>(useCount),
                                     static_cast<int>(packBeginNumber), recvCount,
                                     static_cast<int>(packMark));
}

// Feeds the same handler operation as OnGiftNotify, but with both names filled in. The pack values
// are fixed: begin number 1, receive count 0 and pack mark 0.
void CValueAddedProcess::OnGiftInfoNotify(const GiftInfo* gift) {
    if (!gift) return;
    handler_->OnGiftNotifyWithFromId(
        gift->sender, receivedDisplayText(gift->senderName), gift->receiver,
        receivedDisplayText(gift->receiverName), static_cast<int64_t>(gift->giftId),
        receivedDisplayText(gift->giftName), static_cast<int>(gift->useCount), 1, 0, 0);
}

void CValueAddedProcess::OnBalanceNotify(int64_t balance) {
    handler_->OnBalanceNotify(balance);
}

// Each entry that passes the filter becomes a separate call. There is no closing call, so a batch
// whose entries all fall short reaches the handler as nothing.
void CValueAddedProcess::OnAwardBIGsurprise(uint32_t, int64_t userId, const char* userName,
                                            uint32_t giftId, uint32_t, int count,
                                            const AwardSurpriseEntry* entries) {
    if (count < 1 || !entries) return;
    const std::string name = receivedDisplayText(userName);
    for (int i = 0; i < count; ++i) {
        const AwardSurpriseEntry& e = entries[i];
        // The limit itself passes: 499 times is skipped, 500 is handed on.
        if (e.awardTimes < kBigSurpriseMinTimes) continue;
        // The user id is cut to its low 32 bits here, so 4294967301 is stored as 5. The other gift
        // callbacks pass the full 64-bit id.
        handler_->OnAwardBIGsurprise({{"AwardCount", e.awardCount},
                                      {"AwardTimes", e.awardTimes},
                                      {"userID", static_cast<uint32_t>(userId & 0xFFFFFFFF)},
                                      {"userName", name},
                                      {"aiGiftID", giftId},
                                      {"jPoint", e.points}});
    }
}

// Delivers the awards twice: one by one through OnAwardPropInfo, then together through
// OnAwardPropList. For times of 0, 2 and 5 the handler gets two single calls and then a list of
// two.
void CValueAddedProcess::OnAwardPropList(uint32_t packMark, int64_t userId, const char* userName,
                                         uint32_t giftId, uint32_t maximumTimes, int count,
                                         const AwardPropEntry* entries) {
    // Made an array explicitly, because a default json value is null and would reach the handler
    // as null, not as an empty list, when no entry qualifies.
    nlohmann::json list = nlohmann::json::array();
    const std::string name = receivedDisplayText(userName);
    for (int i = 0; entries && i < count; ++i) {
        const AwardPropEntry& e = entries[i];
        if (e.times == 0) continue;
        // The library turns braces holding only pairs that start with a string into an object, so
        // this appends one object with two keys.
        list.push_back({{"AwardPropTimes", e.times}, {"AwardPropMultiple", e.multiple}});
        handler_->OnAwardPropInfo(static_cast<int>(packMark), userId, name,
                                  static_cast<int>(giftId), static_cast<int>(maximumTimes),
                                  static_cast<int>(e.multiple), static_cast<int>(e.times));
    }
    // Sent even when the list is empty or the entries are null.
    handler_->OnAwardPropList(list, static_cast<int>(packMark));
}

void CValueAddedProcess::OnFireWorksNotify(int64_t userId, const char* userName, uint32_t giftId,
                                           uint32_t useCount, int64_t gainPoint) {
    handler_->OnFireWorksNotify(userId, receivedDisplayText(userName), static_cast<int>(giftId),
                                static_cast<int>(useCount), gainPoint);
}

// The extra text is dropped, so the handler cannot tell this form from the plain one.
void CValueAddedProcess::OnFireWorksNotifyEx(int64_t userId, const char* userName, uint32_t giftId,
                                             uint32_t useCount, int64_t gainPoint, const char*) {
    OnFireWorksNotify(userId, userName, giftId, useCount, gainPoint);
}

// ---- push ------------------------------------------------------------------

void CMpsProcess::OnMpsNotify(unsigned char charset, const char* text) {
    // Stays without a value unless a known character set is matched, which lets the handler tell
    // an unknown set from an empty text.
    std::optional<std::string> decoded;
    switch (charset) {
        case 0:
            RC_LOGI("CHARSET_UTF8");
            decoded = model::exchangeString(text, model::kEncodingUTF8);
            break;
        case 1:
            RC_LOGI("CHARSET_GB2312");
            // GB 18030 contains GB 2312, so one decoder serves both.
            decoded = model::exchangeString(text, model::kEncodingGB18030);
            break;
        case 2:
            // GB 18030 reads every GBK text the same way.
            RC_LOGI("CHARSET_GBK");
            decoded = model::exchangeString(text, model::kEncodingGB18030);
            break;
        default:
            RC_LOGI("default");
            break;
    }
    handler_->OnMpsNotifyWithData(decoded);
}

// ---- root ------------------------------------------------------------------

CRoomProcess::CRoomProcess(LRRoomKernelHandler* handler)
    : handler_(handler), base_(handler), media_(handler), valueAdded_(handler), mps_(handler) {}

// The pointers handed out refer to members of this object: the caller must not delete them, and
// they are valid only as long as it lives. Each is cast to its interface before it becomes void*,
// since whoever casts it back must name exactly that type. An unknown number clears the output and
// returns false; a null output is refused before anything is written.
bool CRoomProcess::QueryInterface(int serviceId, void** out) {
    if (!out) return false;
    switch (serviceId) {
        case 100:
            *out = static_cast<IBaseProcess*>(&base_);
            return true;
        case 200:
            *out = static_cast<IMediaProcess*>(&media_);
            return true;
        case 300:
            *out = static_cast<IValueAddedProcess*>(&valueAdded_);
            return true;
        case 400:
            *out = static_cast<IMpsProcess*>(&mps_);
            return true;
        default:
            *out = nullptr;
            return false;
    }
}

// Runs no tasks itself but leaves that to the handler. A handler that keeps the empty default of
// switchTheard does nothing with the signal.
void CRoomProcess::OnTaskReady() {
    handler_->switchTheard();
}

}  // namespace services::room

// The application's receiver of the gift and loudspeaker service (300). Runs
// on the thread that runs the room client's tasks; texts and arrays live only
// for the call. Operations have empty bodies.
#pragma once

#include <cstdint>

#include "RoomKernel/api/RoomCallbackRecords.h"

class IValueAddedProcess {
  public:
    virtual ~IValueAddedProcess() = default;

    // 0: the answer to the client's gift.
    virtual void OnSendGiftResult(uint8_t result, int64_t receiver, uint32_t giftId,
                                  const char* giftName, uint32_t count) {}
    // 1: the five words in the order first, third, fourth, fifth, second.
    virtual void OnMessage5525(int64_t first, int64_t second, uint32_t value, const char* text,
                               uint32_t w1, uint32_t w3, uint32_t w4, uint32_t w5, uint32_t w2) {}
    // 2: a gift notice.
    virtual void OnGiftNotify(int64_t sender, int64_t receiver, uint32_t giftId,
                              const char* giftName, uint32_t useCount, uint32_t packMark,
                              uint32_t packBeginNumber, uint32_t field10, uint32_t field7,
                              const char* senderName, const char* receiverName, uint8_t field13,
                              const char* field14) {}
    // 3
    virtual void OnMessage5528(const GiftInfo* gift) {}
    // 4: a gift info notice.
    virtual void OnGiftInfoNotify(const GiftInfo* gift) {}
    // 5: the client's balance.
    virtual void OnBalanceNotify(int64_t balance) {}
    // 6: the byte and an empty text.
    virtual void OnMessage5531(uint8_t value, const char* text) {}
    // 7: a loudspeaker message.
    virtual void OnLoudSpeakerNotify(const LoudSpeakerInfo* message) {}
    // 8
    virtual void OnMessage5451(const NoticeInfo5451* notice) {}
    // 9: a big surprise award; count entries of four words.
    virtual void OnAwardBIGsurprise(uint32_t packMark, int64_t userId, const char* userName,
                                    uint32_t giftId, uint32_t field5, int count,
                                    const AwardSurpriseEntry* entries) {}
    // 10: an award list; count entries of two words.
    virtual void OnAwardPropList(uint32_t packMark, int64_t userId, const char* userName,
                                 uint32_t giftId, uint32_t maximumTimes, int count,
                                 const AwardPropEntry* entries) {}
    // 11: fireworks.
    virtual void OnFireWorksNotify(int64_t userId, const char* userName, uint32_t giftId,
                                   uint32_t useCount, int64_t gainPoint) {}
    // 12: extended fireworks.
    virtual void OnFireWorksNotifyEx(int64_t userId, const char* userName, uint32_t giftId,
                                     uint32_t useCount, int64_t gainPoint, const char* text) {}
};

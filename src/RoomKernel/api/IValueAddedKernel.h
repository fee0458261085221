// The gift and loudspeaker service (service id 300) as the application calls
// it. Each operation queues one record; results: 1 queued, 0 dropped.
#pragma once

#include <cstdint>

class IValueAddedKernel {
  public:
    virtual ~IValueAddedKernel() = default;

    // 0: a gift (name cut to 255 bytes).
    virtual int UseGiftProp(int64_t receiver, uint32_t giftId, const char* giftName,
                            uint32_t count) = 0;
    // 1: the extended gift request; the second text may be null (sent empty).
    virtual int UseGiftPropEx(int64_t receiver, uint32_t giftId, const char* giftName,
                              uint32_t count, uint8_t value, const char* text) = 0;
    // 2: a loudspeaker message (control and content cut to 1024 bytes).
    virtual int SendLoudSpeaker(uint8_t type, const char* content, const char* control) = 0;
};

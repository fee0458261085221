// The gift and loudspeaker service (300). Threads: called on the application's
// thread; no state of its own beyond the session pointer.
#pragma once

#include "RoomKernel/api/IRoomKernel.h"
#include "RoomKernel/api/IValueAddedKernel.h"
#include "platform/foundation/ThreadChecker.h"

class CValueAddedKernel : public IValueAddedKernel, public IRoomKernel {
  public:
    int UseGiftProp(int64_t receiver, uint32_t giftId, const char* giftName,
                    uint32_t count) override;
    int UseGiftPropEx(int64_t receiver, uint32_t giftId, const char* giftName, uint32_t count,
                      uint8_t value, const char* text) override;
    int SendLoudSpeaker(uint8_t type, const char* content, const char* control) override;

  private:
    platform::ThreadChecker thread_;  // the one thread named above
};

// The room session as its services (base, mic, value-added) see it.
// Implemented by CRoomKernel.
#pragma once

#include <cstdint>

#include "RoomKernel/api/KernelUserInfo.h"

class IRoomKernelService {
  public:
    virtual ~IRoomKernelService() = default;

    virtual void SetLastError(unsigned int code) = 0;
    virtual KernelUserInfo GetUserInfo() = 0;
    // Frames and queues one message for the room server; 1 queued, 0 not.
    virtual int SendData(const char* data, unsigned short length) = 0;
    // Makes the room current and opens its connection; nothing when it is
    // current already. 1 started (or already current), 0 failed (no room is
    // then current).
    virtual int EnterRoom(uint32_t roomId, const char* host, unsigned short port) = 0;
    // Only for the current room: no room is current and the connection closes.
    virtual void LeaveRoom(uint32_t roomId) = 0;
    virtual uint32_t GetCurrRoomID() = 0;
    // Store the value into *out; nothing calls them.
    virtual void StoreValue(uint32_t value, uint32_t* out) = 0;
    virtual void StoreValue2(uint32_t value, uint32_t* out) = 0;
};

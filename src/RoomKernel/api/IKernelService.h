// The room client core as its inner parts (room session, push client) see it.
// Implemented by CKernel.
#pragma once

#include <cstdint>

#include "RoomKernel/api/KernelUserInfo.h"

class Task;

class IKernelService {
  public:
    virtual ~IKernelService() = default;

    virtual void SetLastError(unsigned int code) = 0;
    // A copy: the application may replace the user on another thread.
    virtual KernelUserInfo GetUserInfo() = 0;
    // Queues a task (the queue owns it) and tells the root receiver.
    virtual void PostTask(Task* task) = 0;
    // Frames and queues one room message; 1 queued, 0 refused.
    virtual int SendCRSData(const char* data, unsigned short length) = 0;
    // Opens the room connection to a dotted IPv4 host; 1 started, 0 failed
    // (then nothing stays registered).
    virtual int ConnectCRS(const char* host, unsigned short port) = 0;
    virtual void CloseCRS() = 0;
    virtual int SendMPSData(const char* data, unsigned short length) = 0;
    // 1 started, 0 failed, or the push socket's state (5 connecting,
    // 6 connected) when it is already open.
    virtual int ConnectMPS(const char* host, unsigned short port) = 0;
    virtual void CloseMPS() = 0;
    // Replaces the client's user record as a whole (the room session makes a
    // server-assigned visitor its user this way, keeping the digest).
    virtual void UpdateUserInfo(const KernelUserInfo& info) = 0;
};

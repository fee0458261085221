// Turns the account server's messages into calls on the application's
// IOBaseProcess receiver. Runs on the thread that runs the kernel's tasks.
#pragma once

#include <cstdint>
#include <map>

#include "platform/foundation/ThreadChecker.h"

class COMGKernel;

class IDealPack {
  public:
    virtual int DealPack(const char* payload, int length, uint16_t messageId, uint16_t sequence,
                         int64_t userId, const char* host, uint16_t port) = 0;
    virtual ~IDealPack() = default;
};

class CDealRecvPack : public IDealPack {
  public:
    explicit CDealRecvPack(COMGKernel* kernel);
    // 0 for an id without a handler; else the handler's result.
    int DealPack(const char* payload, int length, uint16_t messageId, uint16_t sequence,
                 int64_t userId, const char* host, uint16_t port) override;

  private:
    using Handler = int (CDealRecvPack::*)(const char* payload, int length);
    int OnLoginRs(const char* payload, int length);
    int OnHeartbeatRs(const char* payload, int length);
    int OnUserInfoRs(const char* payload, int length);
    int OnRedirect(const char* payload, int length);
    int OnHallRoomRs(const char* payload, int length);
    int OnUserValueRs(const char* payload, int length);
    int OnChgSelfInfoRs(const char* payload, int length);
    int OnStoreRoom(const char* payload, int length);
    int OnChgStatus(const char* payload, int length);

    COMGKernel* const m_pKernel;
    std::map<uint16_t, Handler> m_handlers;

  private:
    platform::ThreadChecker thread_;  // the one thread named above
};

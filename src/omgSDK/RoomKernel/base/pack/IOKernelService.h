// The account kernel's send and lifecycle operations, as its base service and
// its reply tracker see them.
#pragma once

#include <cstdint>

struct CSendPack;

class IOKernelService {
  public:
    virtual ~IOKernelService() = default;
    // Sends one request to the account server (kind 2). A sequence of 0 takes
    // the next number. Any thread.
    virtual void SendData(int64_t serverKind, const char* payload, int length, int needReply,
                          unsigned retries, int timeoutSeconds, uint16_t sequence) = 0;
    // Frames a packet and queues it on the socket. Any thread.
    virtual void SendPack(CSendPack* pack) = 0;
    virtual int Start() = 0;
    virtual int Stop() = 0;
};

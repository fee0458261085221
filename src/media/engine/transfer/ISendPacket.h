// What the transfer buffers need of the data transfer: one raw datagram send.
#pragma once

#include <cstdint>

class ISendPacket {
  public:
    virtual ~ISendPacket() = default;
    // 1 when the socket took the datagram; 0 when stopped or it failed.
    virtual int SendRaw(const void* data, int length, const char* address, uint16_t port,
                        uint16_t direct) = 0;
};

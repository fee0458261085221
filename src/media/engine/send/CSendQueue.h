// The audio send channel's queue: nine packet buffers of 1024 payload bytes
// and a descriptor queue of two zero-filled arrays of four 32-bit entries.
// Built when an audio send channel opens; kept for the sender.
//
// Owned by its send channel; used on the thread that feeds the channel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/engine/rtp/RtpPacketBuffer.h"

class CDescriptorQueue {
  public:
    explicit CDescriptorQueue(int count = 4);
    int Count() const { return int(first_.size()); }
    std::vector<uint32_t>& First() { return first_; }
    std::vector<uint32_t>& Second() { return second_; }

  private:
    std::vector<uint32_t> first_;
    std::vector<uint32_t> second_;
};

class CSendQueue {
  public:
    static constexpr int kPackets = 9;
    static constexpr uint32_t kPayloadCapacity = 1024;

    CSendQueue();
    int Size() const { return int(packets_.size()); }
    RtpPacketBuffer& Packet(int i) { return *packets_[size_t(i)]; }
    CDescriptorQueue& Descriptors() { return descriptors_; }

  private:
    std::vector<std::unique_ptr<RtpPacketBuffer>> packets_;
    CDescriptorQueue descriptors_;
};

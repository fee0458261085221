/*
 * Allocates the audio queue's packet buffers up front and treats a negative descriptor count as
 * zero.
 */
#include "media/engine/send/CSendQueue.h"

CDescriptorQueue::CDescriptorQueue(int count)
    : first_(size_t(count > 0 ? count : 0), 0), second_(size_t(count > 0 ? count : 0), 0) {}

CSendQueue::CSendQueue() {
    packets_.reserve(kPackets);
    for (int i = 0; i < kPackets; ++i)
        packets_.push_back(std::make_unique<RtpPacketBuffer>(kPayloadCapacity));
}

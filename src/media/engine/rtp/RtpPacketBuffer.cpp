/*
 * Keeps one packet in a heap block and works out positions from the bytes themselves: the header
 * length is read again from byte 0 and the extension's length field at each call. Only the
 * capacity and payload size are stored beside the bytes, so a change to the extension bit or
 * length moves the payload start. Settle those before SetPayloadSize and before writing through
 * GetPayload. Growth goes through Reserve, which may move the block and leave earlier pointers
 * into it stale.
 */
#include "media/engine/rtp/RtpPacketBuffer.h"

#include <cstdlib>
#include <cstring>

#include "media/engine/rtp/TransferPacket.h"

using platform::LoadLe16;
using platform::LoadLe32;
using platform::StoreLe16;
using platform::StoreLe32;

RtpPacketBuffer::RtpPacketBuffer(uint32_t payloadCapacity) {
    const uint64_t bytes = uint64_t(payloadCapacity) + kFixedHeaderBytes;
    data_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!data_) std::abort();  // a fixed-size allocation at set-up
    capacity_ = uint32_t(bytes);
    data_[0] = 0x80;
}

RtpPacketBuffer::~RtpPacketBuffer() {
    std::free(data_);
}

// Grows only, never shrinks. A failed realloc leaves the old block valid, so the members change
// only after the check; the new tail is zeroed because realloc leaves it undefined.
int RtpPacketBuffer::Reserve(uint32_t bytes) {
    if (bytes <= capacity_) return 1;
    auto* grown = static_cast<uint8_t*>(std::realloc(data_, bytes));
    if (!grown) return 0;
    std::memset(grown + capacity_, 0, bytes - capacity_);
    data_ = grown;
    capacity_ = bytes;
    return 1;
}

uint32_t RtpPacketBuffer::GetHeaderLength() const {
    return uint32_t(transfer::ClaimedHeaderLength(data_, capacity_));
}

int RtpPacketBuffer::SetPayloadSize(uint32_t size) {
    // With no CSRCs and an 8-byte extension the header is 24, so a size of 1000 needs 1024 bytes.
    // The 64-bit sum lets the next line catch overflow.
    const uint64_t need = uint64_t(GetHeaderLength()) + size;
    if (need > UINT32_MAX || !Reserve(uint32_t(need))) return 0;
    payloadSize_ = size;
    return 1;
}

uint16_t RtpPacketBuffer::GetSequenceNumber() const {
    return LoadLe16(data_ + 2);
}
void RtpPacketBuffer::SetSequenceNumber(uint16_t sequence) {
    StoreLe16(data_ + 2, sequence);
}
uint32_t RtpPacketBuffer::GetTimestamp() const {
    return LoadLe32(data_ + 4);
}
void RtpPacketBuffer::SetTimestamp(uint32_t timestamp) {
    StoreLe32(data_ + 4, timestamp);
}
uint32_t RtpPacketBuffer::GetSSRC() const {
    return LoadLe32(data_ + 8);
}
void RtpPacketBuffer::SetSSRC(uint32_t ssrc) {
    StoreLe32(data_ + 8, ssrc);
}

void RtpPacketBuffer::SetMarker(bool on) {
    data_[1] = uint8_t(on ? (data_[1] | 0x80) : (data_[1] & 0x7F));
}
void RtpPacketBuffer::SetPayloadType(uint8_t type) {
    data_[1] = uint8_t((data_[1] & 0x80) | (type & 0x7F));
}
void RtpPacketBuffer::SetPadding(bool on) {
    data_[0] = uint8_t(on ? (data_[0] | 0x20) : (data_[0] & ~0x20));
}
void RtpPacketBuffer::SetExtension(bool on) {
    data_[0] = uint8_t(on ? (data_[0] | 0x10) : (data_[0] & ~0x10));
}

int16_t RtpPacketBuffer::GetExtensionValue() const {
    const uint32_t at = ExtensionOffset();
    if (uint64_t(at) + 2 > capacity_) return 0;
    return int16_t(LoadLe16(data_ + at));
}

// Leaves the extension bit alone: until SetExtension(true), these four bytes count as payload.
// Call SetExtensionLength afterwards, since this zeroes the length.
void RtpPacketBuffer::SetExtensionValue(int16_t value) {
    const uint32_t at = ExtensionOffset();
    if (!Reserve(at + 4)) return;
    StoreLe16(data_ + at, uint16_t(value));
    StoreLe16(data_ + at + 2, 0);
}

void RtpPacketBuffer::SetExtensionLength(uint16_t bytes) {
    const uint32_t at = ExtensionOffset();
    if (!Reserve(at + 4)) return;
    StoreLe16(data_ + at + 2, bytes);
}

int RtpPacketBuffer::CopyFrom(const RtpPacketBuffer& other) {
    if (&other == this) return 1;
    if (!Reserve(other.capacity_)) return 0;
    const uint32_t used = other.GetPacketSize();
    // The header may claim more bytes than other holds, so the copy is cut at its capacity.
    std::memcpy(data_, other.data_, used <= other.capacity_ ? used : other.capacity_);
    payloadSize_ = other.payloadSize_;
    return 1;
}

uint32_t RtpPacketBuffer::CheckedHeaderLength(const uint8_t* datagram, uint32_t length) {
    return datagram ? uint32_t(transfer::CheckedHeaderLength(datagram, length)) : 0;
}

int RtpPacketBuffer::SetFromDatagram(const void* datagram, uint32_t length) {
    const auto* bytes = static_cast<const uint8_t*>(datagram);
    // Checked before anything is written. For 100 bytes with two CSRCs and no extension, the
    // header is 20 and the payload 80.
    const uint32_t header = CheckedHeaderLength(bytes, length);
    if (header == 0 || !Reserve(length)) return 0;
    std::memcpy(data_, bytes, length);
    payloadSize_ = length - header;
    return 1;
}

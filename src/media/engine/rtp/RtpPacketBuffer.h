// One RTP packet of the engine: a 12-byte header (plus CSRCs and an optional
// extension) followed by the payload, in one growable byte buffer.
//
// The engine's peers write the header fields in native (little-endian) byte
// order, not network order; the extension's two 16-bit fields likewise, and
// its length field counts bytes, not 32-bit words. Frames are marked with the
// extension: the first packet of a frame carries the number of packets of the
// frame as its extension value, later packets carry 0 or no extension.
//
// A buffer is owned by one thread at a time; it has no lock of its own.
#pragma once

#include <cstdint>

class RtpPacketBuffer {
  public:
    static constexpr uint32_t kFixedHeaderBytes = 12;

    // A buffer with room for payloadCapacity payload bytes behind a fixed
    // header; all zero except the version bits (byte 0 = 0x80).
    explicit RtpPacketBuffer(uint32_t payloadCapacity = 1024);
    ~RtpPacketBuffer();
    RtpPacketBuffer(const RtpPacketBuffer&) = delete;
    RtpPacketBuffer& operator=(const RtpPacketBuffer&) = delete;

    // The whole packet: header then payload.
    uint8_t* GetBuffer() { return data_; }
    const uint8_t* GetBuffer() const { return data_; }
    // Bytes the buffer holds (payload capacity + 12).
    uint32_t GetCapacity() const { return capacity_; }
    // Header plus payload.
    uint32_t GetPacketSize() const { return GetHeaderLength() + payloadSize_; }

    // 12 + 4 x CSRC count, plus 4 + the extension's byte count when the
    // extension bit is set. Reads only bytes inside the buffer: an extension
    // whose length field lies past the end counts as 4 bytes long.
    uint32_t GetHeaderLength() const;
    uint8_t GetCsrcCount() const { return data_[0] & 0x0F; }

    uint32_t GetPayloadSize() const { return payloadSize_; }
    // Grows the buffer (keeping its contents) when header + size exceeds the
    // capacity. 1, or 0 when the memory cannot be had (size unchanged).
    int SetPayloadSize(uint32_t size);
    uint8_t* GetPayload() { return data_ + GetHeaderLength(); }
    const uint8_t* GetPayload() const { return data_ + GetHeaderLength(); }

    uint16_t GetSequenceNumber() const;
    void SetSequenceNumber(uint16_t sequence);
    uint32_t GetTimestamp() const;
    void SetTimestamp(uint32_t timestamp);
    uint32_t GetSSRC() const;
    void SetSSRC(uint32_t ssrc);

    bool GetMarker() const { return (data_[1] & 0x80) != 0; }
    void SetMarker(bool on);
    uint8_t GetPayloadType() const { return data_[1] & 0x7F; }
    // Keeps the marker bit.
    void SetPayloadType(uint8_t type);
    bool GetPadding() const { return (data_[0] & 0x20) != 0; }
    void SetPadding(bool on);
    bool GetExtension() const { return (data_[0] & 0x10) != 0; }
    void SetExtension(bool on);

    // The signed 16-bit value at the start of the extension (right after the
    // CSRCs). Setting it also writes a zero length field.
    int16_t GetExtensionValue() const;
    void SetExtensionValue(int16_t value);
    // The extension's length field (a byte count).
    void SetExtensionLength(uint16_t bytes);

    // Copies header and payload of other, growing to its capacity first when
    // this buffer is smaller. 1, or 0 when the memory cannot be had.
    int CopyFrom(const RtpPacketBuffer& other);

    // Takes a received datagram: 1 when its header (CSRCs and extension
    // included) lies inside the length, then the payload is the rest;
    // 0 (buffer left as it was) for a datagram shorter than its own header.
    int SetFromDatagram(const void* datagram, uint32_t length);
    // The header length a datagram claims, or 0 when it is shorter than 12
    // bytes or than the header it claims.
    static uint32_t CheckedHeaderLength(const uint8_t* datagram, uint32_t length);

  private:
    int Reserve(uint32_t bytes);
    uint32_t ExtensionOffset() const { return kFixedHeaderBytes + 4u * GetCsrcCount(); }

    uint8_t* data_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t payloadSize_ = 0;
};

// A byte buffer with a fill count, for the relay and proxy transports: they
// append what arrives and take whole frames from the front under its lock.
#pragma once

#include <cstdint>

#include "RoomKernel/base/CMutex.h"

class CStreamBuffer {
  public:
    explicit CStreamBuffer(uint32_t capacity);
    ~CStreamBuffer();
    CStreamBuffer(const CStreamBuffer&) = delete;
    CStreamBuffer& operator=(const CStreamBuffer&) = delete;

    uint8_t* Data() { return data_; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t Filled() const { return filled_; }
    // Appends; 1, or 0 when the bytes do not fit (nothing appended).
    int Append(const void* bytes, uint32_t length);
    // Drops length bytes from the front (all when fewer are there).
    void Consume(uint32_t length);
    uint32_t StartValue() const { return startValue_; }
    CMutex& Lock() { return lock_; }

  private:
    uint8_t* data_;
    uint32_t capacity_;
    uint32_t filled_ = 0;
    uint32_t startValue_;
    CMutex lock_;
};

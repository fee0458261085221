/*
 * Keeps the filled bytes packed from offset 0: Append copies in behind them and Consume slides the
 * remainder down.
 */
#include "media/engine/common/CStreamBuffer.h"

#include <cstdlib>
#include <cstring>

#include "platform/foundation/Random.h"

CStreamBuffer::CStreamBuffer(uint32_t capacity)
    : data_(static_cast<uint8_t*>(std::calloc(capacity ? capacity : 1, 1))),
      capacity_(data_ ? capacity : 0) {
    startValue_ = platform::processRandom().next();
}

CStreamBuffer::~CStreamBuffer() {
    std::free(data_);
}

int CStreamBuffer::Append(const void* bytes, uint32_t length) {
    // Added in 64 bits, because a 32-bit sum could wrap and pass the check.
    if (uint64_t(filled_) + length > capacity_) return 0;
    if (length) std::memcpy(data_ + filled_, bytes, length);
    filled_ += length;
    return 1;
}

void CStreamBuffer::Consume(uint32_t length) {
    if (length >= filled_) {
        filled_ = 0;
        return;
    }
    // Source and target can overlap, hence memmove.
    std::memmove(data_, data_ + length, filled_ - length);
    filled_ -= length;
}

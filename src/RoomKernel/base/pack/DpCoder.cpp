/*
 * Reads and builds length-prefixed messages. Reader moves a position through the caller's bytes,
 * and its first failure turns the good flag off for good, so callers can chain reads and test once
 * at the end. Writer collects bytes inline and changes to a vector when they no longer fit.
 */
#include "RoomKernel/base/pack/DpCoder.h"

namespace Dp {

Reader& Reader::operator>>(Buffer& b) {
    if (!good_) return *this;
    uint32_t start = position_;
    uint32_t count = 0;
    ReadScalar(count);
    // The sum is taken in 64 bits because a count near 2^32 would wrap and pass the test. On
    // failure the position returns to the count's first byte.
    if (!good_ || uint64_t(position_) + count > length_) {
        good_ = false;
        position_ = start;
        return *this;
    }
    b.data = data_ + position_;
    b.size = count;
    position_ += count;
    return *this;
}

bool Reader::Skip(uint64_t n) {
    if (!good_ || uint64_t(position_) + n > length_) {
        good_ = false;
        return false;
    }
    position_ += uint32_t(n);
    return true;
}

bool Reader::SkipByWireType(uint8_t wireType) {
    switch (wireType & 7) {
        case kByte:
            return Skip(1);
        case kWord:
            return Skip(2);
        case kDword:
            return Skip(4);
        case kQword:
            return Skip(8);
        case kBlock: {
            uint32_t n = 0;
            *this >> n;
            // A block's payload is a u32 size and that many bytes.
            return good_ && Skip(n);
        }
        default:
            return good_;  // types 5 to 7 carry nothing
    }
}

bool Reader::SkipExtension() {
    uint32_t blockLength = 0;
    *this >> blockLength;
    if (!good_) return false;
    // A length reaching past the message ends the loop through a failed tag read, while a length
    // of zero consumes nothing more.
    uint64_t end = uint64_t(position_) + blockLength;
    while (good_ && position_ < end) {
        uint8_t tag = 0;
        *this >> tag;
        if (!good_) break;
        SkipByWireType(tag);
    }
    return good_;
}

size_t Writer::put(const void* data, size_t n) {
    // Strictly less, so the inline buffer never fills completely: 8000 bytes plus 192 already
    // moves to the vector.
    if (!vector_ && uint64_t(fill_) + n < kInline) {
        if (n) std::memcpy(inline_ + fill_, data, n);
        fill_ += uint32_t(n);
        return fill_;
    }
    if (!vector_) {
        heap_.reserve(2 * kInline);
        // Bytes collected so far move first to keep their order. From here data() returns a
        // different address, so a pointer taken earlier no longer follows the message.
        heap_.assign(inline_, inline_ + fill_);
        vector_ = true;
    }
    const auto* b = static_cast<const uint8_t*>(data);
    heap_.insert(heap_.end(), b, b + n);
    return heap_.size();
}

void Writer::skip(size_t n) {
    static const uint8_t zeros[64] = {};
    while (n > 0) {
        size_t k = n < sizeof zeros ? n : sizeof zeros;
        put(zeros, k);
        n -= k;
    }
}

void Writer::End() {
    // Four reserved bytes holding the count of extension bytes after them: none.
    skip(4);
}

}  // namespace Dp

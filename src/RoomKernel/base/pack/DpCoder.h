#pragma once
// The second room-message coder: a reader with a sticky good flag, strings and
// buffers with 32-bit lengths, capped arrays and tagged extension blocks.
// Readers and writers live on one call's stack.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/foundation/ByteOrder.h"

namespace Dp {

// Wire types of a tagged field (low three bits of its tag byte).
enum WireType : uint8_t { kByte = 0, kWord = 1, kDword = 2, kQword = 3, kBlock = 4 };

// A text of at most N bytes, always terminated.
template <size_t N>
struct String {
    uint32_t length = 0;
    char text[N + 1] = {};

    // Keeps the first N bytes of the n given.
    void Assign(const char* data, size_t n) {
        size_t k = n < N ? n : N;
        if (k) std::memcpy(text, data, k);
        std::memset(text + k, 0, N + 1 - k);
        length = uint32_t(k);
    }
    void Assign(const char* z) { Assign(z ? z : "", z ? strnlen(z, N) : 0); }
    const char* c_str() const { return text; }
};

// Up to N elements of T; extra elements on the wire are dropped.
template <class T, size_t N>
struct Array {
    static_assert(std::is_trivially_copyable_v<T>, "array elements are copied as bytes");
    uint32_t count = 0;
    T items[N] = {};
};

// A counted run of bytes inside the message being read (not copied).
struct Buffer {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

class Reader {
  public:
    Reader(const void* data, uint32_t length)
        : good_(true), position_(0), length_(length), data_(static_cast<const uint8_t*>(data)) {}

    bool Good() const { return good_; }
    uint32_t Position() const { return position_; }
    uint32_t Length() const { return length_; }

    Reader& operator>>(uint8_t& v) { return ReadScalar(v); }
    Reader& operator>>(uint16_t& v) { return ReadScalar(v); }
    Reader& operator>>(uint32_t& v) { return ReadScalar(v); }
    Reader& operator>>(int64_t& v) { return ReadScalar(v); }
    Reader& operator>>(Buffer& b);

    template <size_t N>
    Reader& operator>>(String<N>& s) {
        Buffer b;
        *this >> b;
        if (good_) s.Assign(reinterpret_cast<const char*>(b.data), b.size);
        return *this;
    }

    template <class T, size_t N>
    Reader& operator>>(Array<T, N>& a) {
        Buffer b;
        *this >> b;
        if (!good_) return *this;
        size_t n = b.size / sizeof(T);
        if (n > N) n = N;
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
            for (size_t i = 0; i < n; ++i) a.items[i] = platform::LoadLe<T>(b.data + i * sizeof(T));
        } else if (n) {
            std::memcpy(a.items, b.data, n * sizeof(T));  // a record laid out as on the wire
        }
        a.count = uint32_t(n);
        return *this;
    }

    // Skips n bytes; past the end the reader turns bad.
    bool Skip(uint64_t n);
    // Skips one field's payload of the given wire type.
    bool SkipByWireType(uint8_t wireType);
    // Skips an extension block: u32 L, then tagged fields filling L bytes.
    bool SkipExtension();

  private:
    template <class T>
    Reader& ReadScalar(T& v) {
        if (!good_ || uint64_t(position_) + sizeof(T) > length_) {
            good_ = false;
            return *this;
        }
        v = platform::LoadLe<T>(data_ + position_);
        position_ += uint32_t(sizeof(T));
        return *this;
    }

    bool good_;
    uint32_t position_;
    uint32_t length_;
    const uint8_t* data_;
};

// Appends into an inline buffer, moving to a growable one when it would overflow.
class Writer {
  public:
    static constexpr uint32_t kInline = 8192;

    // Appends n bytes; returns the new size.
    size_t put(const void* data, size_t n);
    // Reserves n zero bytes.
    void skip(size_t n);

    template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
    Writer& operator<<(T v) {
        uint8_t bytes[sizeof v];
        platform::StoreLe(bytes, v);
        put(bytes, sizeof v);
        return *this;
    }
    template <size_t N>
    Writer& operator<<(const String<N>& s) {
        uint32_t n = s.length > N ? uint32_t(N) : s.length;
        *this << n;
        put(s.text, n);
        return *this;
    }
    // The message end: an empty extension block.
    void End();

    const uint8_t* data() const { return vector_ ? heap_.data() : inline_; }
    size_t size() const { return vector_ ? heap_.size() : fill_; }

  private:
    uint8_t inline_[kInline];
    uint32_t fill_ = 0;
    bool vector_ = false;
    std::vector<uint8_t> heap_;
};

}  // namespace Dp

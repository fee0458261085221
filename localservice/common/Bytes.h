// The stand-in servers' own byte writer and reader. They are deliberately
// independent of the client's record cursor, so that a field the client
// misreads on both sides of a symmetric codec still fails a test.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ls {

using Bytes = std::vector<uint8_t>;

enum class Order { Little, Big };

class Writer {
  public:
    explicit Writer(Order order = Order::Little) : order_(order) {}

    Writer& u8(uint64_t v) { return put(v, 1); }
    Writer& u16(uint64_t v) { return put(v, 2); }
    Writer& u32(uint64_t v) { return put(v, 4); }
    Writer& u64(uint64_t v) { return put(v, 8); }
    Writer& i64(int64_t v) { return put(static_cast<uint64_t>(v), 8); }
    Writer& raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
        return *this;
    }
    Writer& raw(const Bytes& b) { return raw(b.data(), b.size()); }
    Writer& raw(std::string_view s) { return raw(s.data(), s.size()); }
    Writer& zeros(size_t n) {
        out_.insert(out_.end(), n, 0);
        return *this;
    }
    // A text as a 16-bit count followed by its bytes (no terminator).
    Writer& text16(std::string_view s) { return u16(s.size()).raw(s); }
    // A fixed field of n bytes: the text, then zeros.
    Writer& fixed(std::string_view s, size_t n) {
        size_t k = s.size() < n ? s.size() : n;
        raw(s.data(), k);
        return zeros(n - k);
    }
    // Overwrites a 16-bit value at an earlier offset (lengths known late).
    Writer& patch16(size_t at, uint64_t v) {
        for (int i = 0; i < 2; ++i)
            out_.at(at + i) =
                static_cast<uint8_t>(order_ == Order::Little ? v >> (8 * i) : v >> (8 * (1 - i)));
        return *this;
    }
    size_t size() const { return out_.size(); }
    const Bytes& bytes() const { return out_; }
    Bytes take() { return std::move(out_); }

  private:
    Writer& put(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            int shift = order_ == Order::Little ? 8 * i : 8 * (n - 1 - i);
            out_.push_back(static_cast<uint8_t>(v >> shift));
        }
        return *this;
    }
    Order order_;
    Bytes out_;
};

// Reading past the end throws ls::Short; a stand-in treats that as a
// malformed message from the client (a test failure), never as data.
struct Short : std::runtime_error {
    Short() : std::runtime_error("message too short") {}
};

class Reader {
  public:
    Reader(const uint8_t* p, size_t n, Order order = Order::Little) : p_(p), n_(n), order_(order) {}
    explicit Reader(const Bytes& b, Order order = Order::Little)
        : Reader(b.data(), b.size(), order) {}

    uint8_t u8() { return static_cast<uint8_t>(get(1)); }
    uint16_t u16() { return static_cast<uint16_t>(get(2)); }
    uint32_t u32() { return static_cast<uint32_t>(get(4)); }
    uint64_t u64() { return get(8); }
    int64_t i64() { return static_cast<int64_t>(get(8)); }
    Bytes raw(size_t n) {
        need(n);
        Bytes b(p_ + pos_, p_ + pos_ + n);
        pos_ += n;
        return b;
    }
    std::string str(size_t n) {
        need(n);
        std::string s(reinterpret_cast<const char*>(p_ + pos_), n);
        pos_ += n;
        return s;
    }
    std::string text16() { return str(u16()); }
    // A fixed field of n bytes, read up to its first zero.
    std::string fixed(size_t n) {
        std::string s = str(n);
        size_t z = s.find('\0');
        return z == std::string::npos ? s : s.substr(0, z);
    }
    void skip(size_t n) {
        need(n);
        pos_ += n;
    }
    size_t pos() const { return pos_; }
    size_t left() const { return n_ - pos_; }
    bool done() const { return pos_ == n_; }

  private:
    void need(size_t n) const {
        if (n > n_ - pos_) throw Short();
    }
    uint64_t get(int n) {
        need(static_cast<size_t>(n));
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            int shift = order_ == Order::Little ? 8 * i : 8 * (n - 1 - i);
            v |= static_cast<uint64_t>(p_[pos_ + i]) << shift;
        }
        pos_ += static_cast<size_t>(n);
        return v;
    }
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    Order order_;
};

// Hex text of bytes ("0a 00 ff"), for test messages.
std::string hex(const uint8_t* p, size_t n);
inline std::string hex(const Bytes& b) {
    return hex(b.data(), b.size());
}
// Bytes from hex text; spaces, '|' and newlines are ignored.
Bytes unhex(std::string_view text);

// GB 18030 from UTF-8 and back, through glibc's iconv directly.
std::string gb(std::string_view utf8);
std::string utf8(std::string_view gb18030);

}  // namespace ls

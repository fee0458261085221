// A cursor over a byte buffer that reads (mode 1) or writes (mode 2) with the
// same calls, little-endian. Every transfer is checked against the bytes
// left, so a damaged length cannot run past the buffer.
//
// Threads: one cursor belongs to one thread.
#pragma once

#include <cstdint>
#include <string>

class CBlowfish;

namespace kwc {

class CStandardSerialize {
  public:
    static constexpr int kRead = 1;
    static constexpr int kWrite = 2;

    CStandardSerialize(int mode, unsigned char* buffer, uint32_t size)
        : mode_(mode), buffer_(buffer), size_(size) {}
    ~CStandardSerialize() {
        mode_ = 0;
        position_ = 0;
        buffer_ = nullptr;
        size_ = 0;
    }
    CStandardSerialize(const CStandardSerialize&) = delete;
    CStandardSerialize& operator=(const CStandardSerialize&) = delete;

    int mode() const { return mode_; }
    uint32_t position() const { return position_; }
    // Set by the first transfer that failed. A value of -1 may be a real
    // value (a count, a sum), so callers look here, not at the answer.
    bool failed() const { return failed_; }

    // The value transferred (zero-extended for the unsigned widths), or -1.
    int64_t Serialize(uint8_t& v);
    int64_t Serialize(int32_t& v);
    int64_t Serialize(uint16_t& v);
    // count, or -1 when capacity < count, too few bytes are left or the mode is bad.
    int64_t SerializeBytes(unsigned char* bytes, uint32_t count, uint32_t capacity);
    // The sum of the enciphered bytes taken as signed bytes, or -1.
    int64_t SerializeEncryptedString(std::string& text, const CBlowfish& cipher);

  private:
    bool fits(uint32_t n) {
        bool ok = (mode_ == kRead || mode_ == kWrite) && n <= size_ - position_;
        if (!ok) failed_ = true;
        return ok;
    }
    int64_t fail() {
        failed_ = true;
        return -1;
    }

    int mode_;
    uint32_t position_ = 0;
    unsigned char* buffer_;
    uint32_t size_;
    bool failed_ = false;
};

}  // namespace kwc

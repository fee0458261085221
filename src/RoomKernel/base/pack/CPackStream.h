#pragma once
// Interim record cursor with the agreed interface; the framework's own cursor
// replaces this file when it lands.
#include <cstdint>
#include <cstring>

class CPackStream {
public:
    CPackStream(char* buffer, int length, int writing)
        : writing_(writing), position_(0), buffer_(buffer), length_(length < 0 ? 0 : length) {}

    int Position() const { return position_; }
    int Length() const { return length_; }
    int IsWriting() const { return writing_; }

    template <class T>
    void Scalar(T& v) {
        if (int64_t(position_) + int64_t(sizeof(T)) > length_) return;
        if (writing_)
            std::memcpy(buffer_ + position_, &v, sizeof(T));
        else
            std::memcpy(&v, buffer_ + position_, sizeof(T));
        position_ += int(sizeof(T));
    }

    int TextField(char* text, int capacity) {
        if (int64_t(position_) + 2 > length_) return -1;
        if (writing_) {
            uint16_t n = uint16_t(strnlen(text, size_t(capacity)));
            if (n >= capacity || int64_t(position_) + 2 + n > length_) return -1;
            std::memcpy(buffer_ + position_, &n, 2);
            std::memcpy(buffer_ + position_ + 2, text, n);
            position_ += 2 + n;
            return 1;
        }
        uint16_t n;
        std::memcpy(&n, buffer_ + position_, 2);
        position_ += 2;
        if (n >= capacity || int64_t(position_) + n > length_) return -1;
        std::memcpy(text, buffer_ + position_, n);
        text[n] = 0;
        position_ += n;
        return 1;
    }

    int BytesField(void* data, int n, int capacity) {
        if (unsigned(n) > unsigned(capacity) || int64_t(position_) + int64_t(unsigned(n)) > length_)
            return -1;
        Copy(data, n);
        return 1;
    }

    int RawField(void* data, int n) {
        if (n < 0 || int64_t(position_) + n > length_) return -1;
        Copy(data, n);
        return 1;
    }

private:
    void Copy(void* data, int n) {
        if (n == 0) return;
        if (writing_)
            std::memcpy(buffer_ + position_, data, size_t(n));
        else
            std::memcpy(data, buffer_ + position_, size_t(n));
        position_ += n;
    }

    int writing_;
    int position_;
    char* buffer_;
    int length_;
};

// The record cursor: one serialise step per record writes it into a buffer or
// reads it back, depending on the cursor's direction. Lives on one call's
// stack; no locks, no allocation except lists read from the wire.
//
// Wire rules: scalars little-endian, no gaps; texts as a u16 byte count and the
// bytes (no terminator) into fixed zero-terminated arrays; byte blocks whose
// length comes from another field. Reading is lenient: a scalar that does not
// fit keeps its value (records are zero-filled), a text that does not fit stays
// empty and reading goes on two bytes after its count. A text whose count
// reaches its capacity fails the whole record (UnpackMessage returns -1): the
// fields after it would otherwise be read from its bytes.
//
// Writing a record
// ----------------
//   struct STRU_RX_CL_CRS_EXAMPLE {
//       RC_MESSAGE_ID(5372)              // kMessageId, PackMessage, UnpackMessage
//       int64_t  miUserId;
//       uint8_t  mbyFlag;
//       char     mszName[32];            // text(32)
//       uint16_t miDataLen;
//       char     mszData[64];            // bytes(miDataLen, 64)
//       uint8_t  mbyCount;
//       STRU_ENTRY* mpEntries;           // list with a byte count (element has Serialize)
//       int Serialize(CPackStream& s) {
//           s.Fields(miUserId, mbyFlag, mszName, miDataLen);  // scalars and texts in order
//           s.Bytes(mszData, miDataLen);                      // capacity taken from the array
//           if (mbyFlag) s.Field(miUserId);                   // conditional: same test both ways
//           s.List(mbyCount, mpEntries);                      // count, then each element
//           return 1;
//       }
//       void Clean() { CPackStream::FreeList(mpEntries); }    // the record's clean-up
//   };
//   STRU_RX_CL_CRS_EXAMPLE rec{};         // zero-filled before use
//   int n = rec.PackMessage(buf, sizeof buf);   // u16 id + fields; the message length
//   rec.UnpackMessage(data, len);               // skips the id; 1, or -1 when a
//                                               // text is longer than its field
//
// Fields(...) steps each argument by its type: an integer or enum as a scalar
// of its width, a char array as a text of the array's capacity, a struct with
// Serialize(CPackStream&) through that function. Records that must report a
// failing step (the login request) use RC_MESSAGE_ID_STRICT: PackMessage
// then returns -1 when Serialize does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/foundation/ByteOrder.h"

class CPackStream {
  public:
    // writing nonzero: fields go into buffer (length = room); zero: fields are
    // read from buffer (length = bytes received).
    CPackStream(char* buffer, int length, int writing);
    CPackStream(const char* buffer, int length);  // a reading cursor over const bytes

    int Position() const { return m_position; }
    int Length() const { return m_length; }
    int IsWriting() const { return m_writing; }
    int Remaining() const { return m_length - m_position; }
    // Reading: a text's count reached its field's capacity. The fields after
    // it would be read from the text's bytes, so the record cannot be trusted.
    bool TextOverCap() const { return m_textOverCap; }

    // Text of a zero-terminated array of capacity C: 1, or -1 (see the rules above).
    int TextField(char* text, int capacity);
    // n bytes into or out of an array of capacity C (n may equal C): 1 or -1,
    // nothing consumed on failure.
    int BytesField(void* data, int64_t n, int64_t capacity);
    // n bytes with no capacity check: 1 or -1, nothing consumed on failure.
    int RawField(void* data, int64_t n);

    // One scalar (integer, enum or floating point) of its own width: copied
    // when it fits, otherwise skipped. Never fails.
    template <class T>
    void Scalar(T& value) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "scalar fields only");
        constexpr int64_t width = sizeof(T);
        if (!m_buffer || static_cast<int64_t>(m_position) + width > m_length) return;
        auto* at = reinterpret_cast<uint8_t*>(m_buffer + m_position);
        if (m_writing)
            platform::StoreLe(at, value);
        else
            value = platform::LoadLe<T>(at);
        m_position += static_cast<int>(width);
    }

    // --- Concise record steps -------------------------------------------------
    template <class T>
    int Field(T& value) {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
            Scalar(value);
            return 1;
        } else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>) {
            return TextField(value, static_cast<int>(std::extent_v<T>));
        } else {
            return value.Serialize(*this);
        }
    }
    // Steps every argument in order; returns 1 when every step succeeded, else -1
    // (the steps after a failed one still run, as the lenient rules want).
    template <class... T>
    int Fields(T&... values) {
        int ok = 1;
        ((Field(values) == 1 ? 0 : (ok = -1)), ...);
        return ok;
    }
    // bytes(n, C) with C taken from the array.
    template <class E, size_t C>
    int Bytes(E (&array)[C], int64_t n) {
        static_assert(sizeof(E) == 1, "byte arrays only");
        return BytesField(array, n, static_cast<int64_t>(C));
    }
    // A list with a count field: steps the count, then each element's Serialize.
    // Reading allocates count zero-filled elements (none for 0) into items,
    // releasing what items held; release with FreeList.
    template <class Count, class E>
    int List(Count& count, E*& items) {
        static_assert(std::is_integral_v<Count>, "list counts are integers");
        Scalar(count);
        int64_t n = static_cast<int64_t>(count);
        if (!m_writing && n > 0xFFFF && n > Remaining()) {
            // A wide count from the wire cannot name more elements than bytes are left.
            n = Remaining();
            count = static_cast<Count>(n);
        }
        if (!m_writing) {
            FreeList(items);
            if (n <= 0) return 1;
            items = new E[static_cast<size_t>(n)]();
        }
        if (n <= 0 || !items) return 1;
        for (int64_t i = 0; i < n; ++i) items[i].Serialize(*this);
        return 1;
    }
    // The same over a vector: writing takes the count from the size (cut to
    // what the count type holds), reading resizes.
    template <class Count, class E>
    int List(Count& count, std::vector<E>& items) {
        static_assert(std::is_integral_v<Count>, "list counts are integers");
        if (m_writing) {
            const uint64_t most = static_cast<uint64_t>(std::numeric_limits<Count>::max());
            count = static_cast<Count>(std::min<uint64_t>(items.size(), most));
        }
        Scalar(count);
        if (!m_writing) {
            int64_t n = static_cast<int64_t>(count);
            if (n > 0xFFFF && n > Remaining()) {
                n = Remaining();
                count = static_cast<Count>(n);
            }
            items.assign(n > 0 ? static_cast<size_t>(n) : 0, E{});
        }
        const size_t n = m_writing ? static_cast<size_t>(count) : items.size();
        for (size_t i = 0; i < n; ++i) items[i].Serialize(*this);
        return 1;
    }
    template <class E>
    static void FreeList(E*& items) {
        delete[] items;
        items = nullptr;
    }

  private:
    char* m_buffer;
    int m_length;
    int m_position = 0;
    int m_writing;
    bool m_textOverCap = false;
};

// The per-record family around Serialize: the u16 message id ahead of the fields.
template <class R>
int PackMessage(R& record, uint16_t messageId, char* out, int capacity, bool strict = false) {
    CPackStream s(out, capacity, 1);
    s.Scalar(messageId);  // only when 2 bytes fit
    const int rc = record.Serialize(s);
    if (strict && rc < 0) return -1;
    return s.Position();
}

template <class R>
int UnpackMessage(R& record, const char* data, int length) {
    CPackStream s(data, length);
    uint16_t id = 0;
    s.Scalar(id);  // steps over the id when 2 bytes are there
    record.Serialize(s);
    return s.TextOverCap() ? -1 : 1;
}

#define RC_MESSAGE_ID_IMPL(id, strict)                                    \
    static constexpr uint16_t kMessageId = (id);                          \
    int PackMessage(char* out, int capacity) {                            \
        return ::PackMessage(*this, kMessageId, out, capacity, (strict)); \
    }                                                                     \
    int UnpackMessage(const char* data, int length) {                     \
        return ::UnpackMessage(*this, data, length);                      \
    }

// Inside a record struct: its message id and PackMessage/UnpackMessage members.
#define RC_MESSAGE_ID(id) RC_MESSAGE_ID_IMPL(id, false)
// The same, but PackMessage returns -1 when Serialize fails.
#define RC_MESSAGE_ID_STRICT(id) RC_MESSAGE_ID_IMPL(id, true)

#pragma once
// Field helpers shared by the room record families: scalar runs, fixed texts,
// counted lists and the id-prefixed pack and unpack of one message.
//
// Lists read from the wire are bounded by the bytes that are there: an element
// is only started when at least its smallest wire form remains, so a count that
// names more elements than the message holds yields the whole elements present
// (the count is cut to match) and never allocates for absent ones.
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "RoomKernel/base/pack/CPackStream.h"

namespace pack {

inline bool Reading(CPackStream& s) {
    return !s.IsWriting();
}

// Bytes still unread (or still free) after the cursor, never negative.
inline int64_t Remaining(CPackStream& s) {
    int64_t r = int64_t(s.Length()) - int64_t(s.Position());
    return r < 0 ? 0 : r;
}

template <class... T>
inline void Scalars(CPackStream& s, T&... v) {
    (s.Scalar(v), ...);
}

template <size_t N>
inline int Text(CPackStream& s, char (&text)[N]) {
    return s.TextField(text, int(N));
}

// Copies a caller's text into a fixed array, cut to `cap` - 1 bytes (at most
// the array), always terminated. A null text gives an empty one.
template <size_t N>
inline void CopyText(char (&dst)[N], const char* src, size_t cap = N) {
    if (cap > N) cap = N;
    size_t n = src ? strnlen(src, cap - 1) : 0;
    std::memcpy(dst, src ? src : "", n);
    std::memset(dst + n, 0, N - n);
}

// Length of a zero-terminated text held in an array of N bytes.
template <size_t N>
inline size_t TextLength(const char (&text)[N]) {
    return strnlen(text, N);
}

template <class E>
inline int ElementStep(CPackStream& s, E& e) {
    if constexpr (std::is_arithmetic_v<E>) {
        s.Scalar(e);
        return 1;
    } else {
        return e.Serialize(s);
    }
}

// A count field of type Count followed by that many elements. `minWire` is the
// smallest wire size of one element. Writing clamps the count to what Count holds.
template <class Count, class E>
inline void List(CPackStream& s, std::vector<E>& items, int minWire) {
    if (!Reading(s)) {
        size_t n = items.size();
        if (n > size_t(std::numeric_limits<Count>::max()))
            n = size_t(std::numeric_limits<Count>::max());
        Count c = Count(n);
        s.Scalar(c);
        for (size_t i = 0; i < n; ++i) ElementStep(s, items[i]);
        return;
    }
    Count c = 0;
    s.Scalar(c);
    items.clear();
    if (c <= 0) return;
    for (int64_t i = 0; i < int64_t(c); ++i) {
        if (Remaining(s) < minWire) break;
        items.emplace_back();
        ElementStep(s, items.back());
    }
}

}  // namespace pack

// Packs one message (its u16 id, then the record); the bytes written.
template <class R>
int PackMessage(R& record, char* out, int capacity) {
    return ::PackMessage(record, R::kMessageId, out, capacity);
}

// Inside a record: its id, the pack and unpack members, then the Serialize
// signature whose body follows.
#define RC_RECORD(id_)                  \
    RC_MESSAGE_ID(id_)                  \
    static constexpr uint16_t ID = id_; \
    int Serialize(CPackStream& s)

// A record made only of scalars, stepped in the order given.
#define RC_SCALAR_RECORD(id_, ...)     \
    RC_RECORD(id_) {                   \
        pack::Scalars(s, __VA_ARGS__); \
        return 1;                      \
    }

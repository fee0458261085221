#pragma once
// Reads one input as every record of a family, then packs each record again:
// a read must never run past the input or leave a text unterminated, and a
// record read from anything must pack within the send buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "RoomKernel/base/pack/RecordFields.h"

namespace fuzzrec {

template <class R>
void ReadAndRepack(const uint8_t* data, size_t size) {
    auto r = std::make_unique<R>();
    UnpackMessage(*r, reinterpret_cast<const char*>(data), int(size));
    static char out[65536];
    int n = PackMessage(*r, out, int(sizeof out));
    if (n < 0 || n > int(sizeof out)) std::abort();
    // What was packed reads back and packs to the same bytes.
    auto again = std::make_unique<R>();
    UnpackMessage(*again, out, n);
    static char out2[65536];
    int m = PackMessage(*again, out2, int(sizeof out2));
    if (m != n || std::memcmp(out, out2, size_t(n)) != 0) std::abort();
}

template <class... R>
void ReadAll(const uint8_t* data, size_t size) {
    if (size > 0xFFFF) return;
    (ReadAndRepack<R>(data, size), ...);
}

}  // namespace fuzzrec

#pragma once
// Golden-byte checks for room records: a record filled in code must pack to the
// hand-written bytes, and those bytes must read back into a record that packs
// to the same bytes again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "localservice/common/Bytes.h"
#include "tests/RoomKernel/base/pack/records/RecordVectors.h"

namespace rectest {

inline ls::Bytes Golden(const std::string& name) {
    for (const auto& v : vectors::kVectors)
        if (name == v.name) return ls::unhex(v.hex);
    ADD_FAILURE() << "no vector " << name;
    return {};
}

template <class R>
ls::Bytes Pack(R& r) {
    std::vector<char> buf(6144);
    int n = PackMessage(r, buf.data(), int(buf.size()));
    if (n < 0) return {};
    return ls::Bytes(buf.begin(), buf.begin() + n);
}

template <class R>
void Unpack(R& r, const ls::Bytes& b) {
    ASSERT_EQ(UnpackMessage(r, reinterpret_cast<const char*>(b.data()), int(b.size())), 1);
}

// Reads bytes into a fresh record on the heap (some records are large).
template <class R>
std::unique_ptr<R> Read(const ls::Bytes& b) {
    auto r = std::make_unique<R>();
    Unpack(*r, b);
    return r;
}

struct GoldenCase {
    std::string name;
    std::function<void()> check;
};

template <class R>
GoldenCase Case(std::string name, std::function<void(R&)> fill) {
    return {name, [name, fill] {
                ls::Bytes want = Golden(name);
                auto r = std::make_unique<R>();
                fill(*r);
                EXPECT_EQ(ls::hex(Pack(*r)), ls::hex(want)) << "packing " << name;
                auto back = Read<R>(want);
                EXPECT_EQ(ls::hex(Pack(*back)), ls::hex(want)) << "reading " << name;
            }};
}

inline void Set(char* dst, const char* text) {
    std::strcpy(dst, text);
}

}  // namespace rectest

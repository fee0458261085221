// Decodes one input as each Dp-coded server message. Nothing may be read past
// the input, texts stay terminated, and the lists stay within their caps.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "RoomKernel/base/pack/DpMessages.h"

namespace {

template <size_t N>
void Check(const Dp::String<N>& s) {
    if (s.length > N || std::strlen(s.c_str()) > N) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto n = uint32_t(size);
    GiftNoticeEx a;
    if (a.Decode(data, n)) {
        Check(a.giftName);
        Check(a.senderName);
        Check(a.field14);
    }
    FireWorksNoticeEx b;
    if (b.Decode(data, n)) Check(b.userName);
    GiftInfoNoticeEx c;
    if (c.Decode(data, n)) Check(c.field18);
    UserExtraDataEx d;
    d.Decode(data, n);
    if (d.users.size() > UserExtraDataEx::kMaxElements) std::abort();
    for (const auto& u : d.users)
        if (u.professions.count > 16) std::abort();
    UserListEx e;
    e.Decode(data, n);
    if (e.users.size() > UserListEx::kMaxElements) std::abort();
    for (const auto& u : e.users) Check(u.name);
    return 0;
}

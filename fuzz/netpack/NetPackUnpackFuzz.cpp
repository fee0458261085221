// Feeds arbitrary bytes to the room or push framer the way a socket does:
// take frames off the front until one is incomplete or bad. The first input
// byte picks the framer (low bit) and the output room (the rest).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "RoomKernel/base/pack/CNetPack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    static CNetPackCRS room(std::string("Tk7pQ2zM"));
    static CNetPackMPS push;
    CNetPack& framer = (data[0] & 1) ? static_cast<CNetPack&>(push) : room;
    const int roomBytes = (data[0] >> 1) * 24;  // 0 .. 3048
    const char* p = reinterpret_cast<const char*>(data + 1);
    int available = static_cast<int>(size - 1);
    std::vector<char> out(static_cast<size_t>(roomBytes) + 1);
    while (available > 0) {
        int outRoom = roomBytes;
        int consumed = 0;
        const int rc = framer.Unpack(p, available, out.data(), &outRoom, &consumed);
        if (rc != 1) {
            if (rc > 1) std::abort();
            break;
        }
        if (consumed <= 0 || consumed > available || outRoom < 0 || outRoom > roomBytes ||
            outRoom > DEF_MAX_BUFFER_LEN)
            std::abort();
        p += consumed;
        available -= consumed;
    }
    return 0;
}

// Takes frames off arbitrary room-server stream bytes, as the socket does: a
// frame taken must fit the output and consume only bytes that are there.
#include <cstdint>
#include <cstdlib>

#include "RoomKernel/base/pack/CNetPack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    static CNetPackCRS framer(std::string("Tk7pQ2zM"));
    static char out[DEF_MAX_BUFFER_LEN + 64];
    const char* p = reinterpret_cast<const char*>(data);
    int left = int(size);
    while (left > 0) {
        int room = int(sizeof out), consumed = 0;
        int rc = framer.Unpack(p, left, out, &room, &consumed);
        if (rc != NETPACK_OK) break;
        if (consumed <= 0 || consumed > left || room < 0 || room > int(sizeof out)) std::abort();
        p += consumed;
        left -= consumed;
    }
    return 0;
}

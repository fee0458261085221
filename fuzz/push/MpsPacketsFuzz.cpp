// Push bodies from the server, as the push client reads them: the type, then
// the push message or the login answer, with their length fields.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "RoomKernel/push/MpsPackets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2560) return 0;  // the framer never hands on more
    const char* p = reinterpret_cast<const char*>(data);
    const int n = static_cast<int>(size);
    {
        STRU_CL_TCP_MPS_PKG_PUSH_MSG msg;
        if (msg.Unpack(p, n) == 1 && msg.mpText) {
            volatile size_t len = std::strlen(msg.mpText);
            (void)len;
            (void)MpsTextToUtf8(msg.mbyCharset, msg.mpText);
        }
    }
    {
        STRU_CL_TCP_MPS_PKG_LOGIN_ACK ack;
        if (ack.Unpack(p, n) == 1 && ack.mpData && ack.miDataLen >= 6) {
            volatile char last = ack.mpData[ack.miDataLen];  // the terminating zero
            (void)last;
        }
    }
    return 0;
}

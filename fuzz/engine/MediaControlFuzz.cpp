// Control records from the media server: every record's reader, and the
// session's dispatcher of join answers, keep-alive answers, state
// acknowledgements and mic notices. The first byte picks the payload type
// (104 or 106), the next two the packet number; the rest is the payload.
#include <cstddef>
#include <cstdint>

#include "media/engine/session/CMediaPackStream.h"
#include "media/engine/session/CRtpCommunication.h"

namespace {

template <class R>
void Read(const uint8_t* p, int n) {
    R r;
    r.UnPack(p, n);
}

int NoEvents(void*, uint32_t, void*) {
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 4096) return 0;
    static CRtpCommunication* session = [] {
        auto* s = new CRtpCommunication();
        s->SetEventCallback(&NoEvents, nullptr);
        return s;
    }();
    const int payloadType = (data[0] & 1) ? 106 : 104;
    const int number = data[1] | data[2] << 8;
    const uint8_t* p = data + 3;
    const int n = int(size - 3);
    MediaPackTypeOf(p, n);
    Read<STRU_ENTER_RESULT_RS>(p, n);
    Read<STRU_ENTER_BROADCAST700_RS>(p, n);
    Read<STRU_ENTER_BROADCAST_RS>(p, n);
    Read<STRU_ALIVE_RS>(p, n);
    Read<STRU_ENTER_BROADCAST_TOKEN_RS>(p, n);
    Read<STRU_REC_AVS_STATE_RS>(p, n);
    Read<STRU_MIC_NOTIFY_RS>(p, n);
    CRtpCommunication::DealSocketDataProcCallBack(session, p, n, number, "127.0.0.1", 9000, 0,
                                                  payloadType);
    return 0;
}

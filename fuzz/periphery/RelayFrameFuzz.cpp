// Bytes from the relay, in pieces, through the frame codec's reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypto/CBlowfish.h"
#include "media/engine/proxies/CRelayFrameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CBlowfish cipher("Tk7pQ2zM");
    CRelayFrameCodec codec(&cipher);
    std::vector<uint8_t> message(2048);
    size_t at = 0;
    while (at < size) {
        // The first byte of each piece says how long it is.
        size_t n = data[at++] * 4u + 1;
        if (n > size - at) n = size - at;
        codec.Append(data + at, int(n));
        at += n;
        int length = 0;
        uint16_t sequence = 0;
        for (int i = 0; i < 8; ++i)
            if (codec.ReadFrame(message.data(), int(message.size()), &length, &sequence) == -1)
                break;
    }
    return 0;
}

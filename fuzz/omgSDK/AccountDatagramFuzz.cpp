// Feeds outside bytes to the account client's receive path: the first byte
// picks whether the rest is a raw datagram or a plain packet that is first
// enciphered (so the fuzzer reaches the packet fields and every message
// handler). Nothing may crash, overrun or leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "crypto/CBlowfish.h"
#include "omgSDK/RoomKernel/COMGKernel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::ManualClock clock;
    static platform::Settings settings;
    static COMGKernel* kernel = [] {
        platform::setStderrLevel(platform::LogLevel::Off);
        return new COMGKernel(clock, settings);  // kept for the whole run
    }();
    static CBlowfish cipher(settings.getString("/crypto/sharedKey"));
    if (size == 0 || size > 3000) return 0;
    std::vector<char> datagram;
    if (data[0] & 1) {
        datagram.assign(data + 1, data + size);
    } else {
        const unsigned short plainLength = static_cast<unsigned short>(size - 1);
        const unsigned short sealed = CBlowfish::EncryptedLength(plainLength);
        datagram.resize(2 + size_t(sealed) + 4);
        unsigned short out = 0;
        cipher.Encrypt(data + 1, plainLength, reinterpret_cast<unsigned char*>(datagram.data()) + 2,
                       &out);
        const uint16_t n = static_cast<uint16_t>(out + 4);
        std::memcpy(datagram.data(), &n, 2);
        const uint32_t trailer = 101010;
        std::memcpy(datagram.data() + 2 + out, &trailer, 4);
    }
    clock.advance(1000);
    kernel->DealRecvData(0x0100007f, 4001, datagram.data(),
                         static_cast<unsigned short>(datagram.size()));
    return 0;
}

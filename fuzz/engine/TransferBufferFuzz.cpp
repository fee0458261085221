// Datagrams as the transfer receives them from the media server: resend
// requests (105) answered from the send buffers, acknowledgements taken by
// the resend table, media packets checked by the receive buffers, with the
// buffers' scan and the resend pass between them. Each datagram sits behind
// a length byte (x 4); one byte of every four packets stores a sent packet.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "media/engine/common/MediaRecords.h"
#include "media/engine/rtp/TransferPacket.h"
#include "media/engine/transfer/CTransferBufferManager.h"
#include "media/engine/transfer/CTransferResendTable.h"
#include "media/engine/transfer/ISendPacket.h"
#include "platform/foundation/Clock.h"

namespace {

class NullSender : public ISendPacket {
  public:
    int SendRaw(const void*, int, const char*, uint16_t, uint16_t) override { return 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    platform::ManualClock clock(1'000'000);
    NullSender sender;
    CTransferBufferManager manager(clock);
    CTransferResendTable resends(clock);
    manager.Start(&sender);
    resends.Start(&sender);
    manager.AddTerminal(5);
    manager.SetTerminalAddress(5, "127.0.0.1", 9000, 0);
    // Small rings: the runs wrap them often.
    manager.CreateReceiveBuffer(5, 7, kMediaAudio, 16, true);
    manager.CreateReceiveBuffer(5, 8, kMediaVideo, 32, true);
    manager.CreateSendBuffer(17, kMediaAudio, 16);
    manager.CreateSendBuffer(18, kMediaVideo, 32);
    const uint8_t hello[20] = {0x90, 104, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    resends.Keep(hello, sizeof hello, "127.0.0.1", 9000, 0, 3, 3, 100, 1);
    size_t at = 0;
    int count = 0;
    while (at < size) {
        const uint8_t lead = data[at++];
        size_t n = size_t(lead >> 1) * 4 + 12;
        if (n > size - at) n = size - at;
        const uint8_t* d = data + at;
        transfer::PacketView p;
        if (p.Parse(d, n)) {
            const uint8_t pt = p.PayloadType();
            if (pt == 105 && p.PayloadLength() >= 6) {
                uint32_t channel;
                uint16_t seq;
                std::memcpy(&channel, p.Payload(), 4);
                std::memcpy(&seq, p.Payload() + 4, 2);
                manager.Resend(1 + (lead & 1), channel, seq, "127.0.0.1", 9000, 0);
            } else if (pt >= 110 && p.Extension()) {
                resends.Acknowledge("127.0.0.1", 9000, p.Sequence());
            } else if (pt < 100) {
                if (lead & 1)
                    manager.StoreSentPacket(d, int(n));
                else
                    manager.ReceiveCheck(d, int(n));
            }
        }
        at += n;
        if (++count % 4 == 0) {
            clock.advance(50);
            manager.Scan();
            resends.ResendPass();
        }
    }
    resends.Stop();
    manager.Stop();
    return 0;
}

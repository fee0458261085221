// Datagrams through the RTP packet buffer and on into a receive channel:
// each input is a run of datagrams, every one behind a lead byte (bit 0: the
// audio or the video channel; the rest x 8 + 12: the length), inserted and
// read out again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/engine/common/MicConfigRecords.h"
#include "media/engine/receive/CRecvChannel.h"
#include "media/engine/rtp/RtpPacketBuffer.h"
#include "platform/foundation/Clock.h"

namespace {

std::unique_ptr<CRecvChannel> MakeChannel(platform::Clock& clock, uint8_t media) {
    auto c = std::make_unique<CRecvChannel>(1, clock);
    STRU_CHANNEL_PARAMS params;
    params.mbyVideo = media;
    if (media == kMediaVideo) {
        params.mbyCodec = media::kCodecX264;
        params.miWidth = 176;
        params.miHeight = 144;
    } else {
        params.mbyCodec = media::kCodecAac;
        params.miBitRate = 64;
    }
    c->SetRunDeviceThread(false);
    c->SetChannelId(7);
    if (c->Open(media, params) != 1 || c->Start() != 1) return nullptr;
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    // Made once: opening a channel (its decoder) costs far more than a run.
    // Each run starts from what the previous left, as a long session does.
    static platform::ManualClock clock(1'000'000);
    static std::unique_ptr<CRecvChannel> channels[2] = {MakeChannel(clock, kMediaAudio),
                                                        MakeChannel(clock, kMediaVideo)};
    RtpPacketBuffer packet;
    std::vector<uint8_t> frame(1 << 16);
    size_t at = 0;
    while (at < size) {
        const uint8_t lead = data[at++];
        size_t n = size_t(lead >> 1) * 8 + 12;
        if (n > size - at) n = size - at;
        if (packet.SetFromDatagram(data + at, uint32_t(n)) == 1) {
            // Everything a reader of the packet looks at.
            volatile uint32_t sink = packet.GetSequenceNumber() + packet.GetTimestamp() +
                                     packet.GetSSRC() + packet.GetPayloadType() +
                                     packet.GetPayloadSize() + packet.GetHeaderLength();
            if (packet.GetExtension()) sink = sink + uint32_t(packet.GetExtensionValue());
            (void)sink;
            CRecvChannel* c = channels[lead & 1].get();
            if (c) {
                c->Insert(packet);
                for (int i = 0; i < 4; ++i) {
                    uint32_t length = 0;
                    bool marker = false;
                    if (c->ReadFrame(frame.data(), uint32_t(frame.size()), &length, &marker) ==
                        CRecvChannel::kNothing)
                        break;
                }
            }
        }
        at += n;
        clock.advance(20);
    }
    return 0;
}

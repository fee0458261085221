// A received RTCP compound: the walk over its packets, every receiver
// report handed to a receive channel, and each block offered to the probe
// list as the engine does.
#include <cstddef>
#include <cstdint>

#include "media/engine/common/MicConfigRecords.h"
#include "media/engine/receive/CRecvChannel.h"
#include "media/engine/rtp/RtcpPackets.h"
#include "media/engine/session/MediaServer.h"
#include "platform/foundation/Clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    // Never advanced, so the probe and the matches of one input all happen at the same instant.
    platform::ManualClock clock(1'000'000);
    // Opened once and kept, so its state carries over from input to input. It has a static clock
    // of its own because the one above ends with each call.
    static CRecvChannel* channel = [] {
        static platform::ManualClock channelClock(1'000'000);
        auto* c = new CRecvChannel(1, channelClock);
        STRU_CHANNEL_PARAMS params;
        params.mbyVideo = kMediaVideo;
        params.mbyCodec = media::kCodecX264;
        params.miWidth = 176;
        params.miHeight = 144;
        c->SetRunDeviceThread(false);
        c->SetChannelId(42);
        c->Open(kMediaVideo, params);
        c->Start();
        return c;
    }();
    MediaServerList probes(clock);
    // Reports success without sending, so no probe reaches the network. It is set before the probe
    // goes out.
    probes.SetSender([](const uint8_t*, int, const char*, uint16_t) { return 1; });
    // Gives the list a probe to the same address and port that the records below carry.
    probes.Probe(1, "127.0.0.1", 9000);
    RtcpHandleReports(data, size,
                      [&](const RtcpReportBlock& block, const uint8_t* packet, size_t bytes) {
                          channel->TakeRtcp(packet, uint32_t(bytes));
                          STRU_RTT_RESULT record;
                          record.address = "127.0.0.1";
                          record.port = 9000;
                          record.rttMs = 0;
                          // Points at the callback's own block, so the record is used before the
                          // callback returns.
                          record.block = &block;
                          probes.Match(&record);
                      });
    return 0;
}

// Packets from an RTMP peer through the mic's decoding step, and the stream
// list through its parser. Input: records of {type byte, u16 length, body}.
//
// The decoders are set up once per process from the stream headers below and
// kept: opening them per input cost far more than decoding. A sequence
// header in the input goes through the header parser only, so every input
// reaches the decoders.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "media/micplayer/MicContext.h"
#include "media/micplayer/MicDecoders.h"
#include "media/micplayer/MicSocketThread.h"
#include "media/micplayer/StreamList.h"

namespace {

// FLV bodies: the AAC sequence header (44.1 kHz stereo LC) and the AVC one
// (baseline, 176x144), as the mic streams announce them.
const uint8_t kAacHeader[] = {0xaf, 0x00, 0x12, 0x10};
const uint8_t kAvcHeader[] = {0x17, 0x00, 0x00, 0x00, 0x00, 0x01, 0x42, 0xc0, 0x0a, 0xff, 0xe1,
                              0x00, 0x17, 0x67, 0x42, 0xc0, 0x0a, 0xda, 0x0b, 0x13, 0xb0, 0x11,
                              0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x1e, 0x8f,
                              0x12, 0x26, 0xa0, 0x01, 0x00, 0x04, 0x68, 0xce, 0x0f, 0xc8};

struct Harness {
    MicPlayer player;
    micplayer::MicContext mic;

    Harness() {
        mic.player = &player;
        mic.output.assign(micplayer::kOutputBytes, 0);
        mic.audioBitRate = 64;
        mic.onVideo = [](void*, const uint8_t*, int) {};
        mic.onAudio = [](void*, const uint8_t*, int) {};
        Feed(RTMP_PACKET_TYPE_AUDIO, kAacHeader, sizeof kAacHeader);
        Feed(RTMP_PACKET_TYPE_VIDEO, kAvcHeader, sizeof kAvcHeader);
    }
    void Feed(uint8_t type, const uint8_t* data, size_t length) {
        std::vector<uint8_t> body(data, data + length);
        RTMPPacket p = {};
        p.m_packetType = type;
        p.m_body = reinterpret_cast<char*>(body.data());
        p.m_nBodySize = uint32_t(body.size());
        micplayer::ProcessMicPacket(mic, &p);
    }
};

Harness& Shared() {
    static Harness* harness = new Harness();  // lives as long as the process
    return *harness;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == 'v') {
        auto list =
            micplayer::ParseStreamList(std::string_view(reinterpret_cast<const char*>(data), size));
        if (list)
            for (int i = 0; i < 3; ++i) micplayer::MicUrl(*list, i);
        return 0;
    }
    Harness& h = Shared();
    size_t at = 0;
    while (size - at >= 3) {
        uint8_t type = data[at];
        size_t length = (size_t(data[at + 1]) << 8) | data[at + 2];
        at += 3;
        if (length > size - at) length = size - at;
        const uint8_t* body = data + at;
        at += length;
        const bool video = (type & 1) != 0;
        if (length >= 2 && body[1] == 0) {
            // A sequence header: parsed, the decoders kept.
            std::vector<uint8_t> annexB;
            if (video) micplayer::AvcSequenceHeaderToAnnexB(body, length, &annexB);
            continue;
        }
        h.Feed(video ? RTMP_PACKET_TYPE_VIDEO : RTMP_PACKET_TYPE_AUDIO, body, length);
    }
    return 0;
}

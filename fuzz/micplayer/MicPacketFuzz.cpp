// Packets from an RTMP peer through the mic's decoding step, and the stream
// list through its parser. Input: records of {type byte, u16 length, body}.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "media/micplayer/MicContext.h"
#include "media/micplayer/MicSocketThread.h"
#include "media/micplayer/StreamList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == 'v') {
        auto list =
            micplayer::ParseStreamList(std::string_view(reinterpret_cast<const char*>(data), size));
        if (list)
            for (int i = 0; i < 3; ++i) micplayer::MicUrl(*list, i);
        return 0;
    }
    MicPlayer player;
    micplayer::MicContext mic;
    mic.player = &player;
    mic.output.assign(micplayer::kOutputBytes, 0);
    mic.audioBitRate = 64;
    mic.onVideo = [](void*, const uint8_t*, int) {};
    mic.onAudio = [](void*, const uint8_t*, int) {};
    size_t at = 0;
    while (size - at >= 3) {
        uint8_t type = data[at];
        size_t length = (size_t(data[at + 1]) << 8) | data[at + 2];
        at += 3;
        if (length > size - at) length = size - at;
        std::vector<uint8_t> body(data + at, data + at + length);
        at += length;
        RTMPPacket p = {};
        p.m_packetType = (type & 1) ? RTMP_PACKET_TYPE_VIDEO : RTMP_PACKET_TYPE_AUDIO;
        p.m_body = reinterpret_cast<char*>(body.data());
        p.m_nBodySize = uint32_t(body.size());
        micplayer::ProcessMicPacket(mic, &p);
    }
    return 0;
}

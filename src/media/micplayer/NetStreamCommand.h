// The NetStream command that tells the RTMP server to start or stop sending
// one medium of the playing stream: "receiveAudio"/"receiveVideo" with a
// boolean, on chunk stream 8 behind a type-1 (8-byte) chunk header, so it
// inherits the message stream id of the play request sent on that chunk
// stream.
#pragma once

#include <cstdint>
#include <vector>

namespace micplayer {

enum MediaType : int { kAudio = 0, kVideo = 1 };

constexpr int kCommandChunkStream = 8;

// The whole chunk (header and body) as it goes on the wire.
std::vector<uint8_t> BuildReceiveCommand(int mediaType, bool on);

}  // namespace micplayer

#include "media/micplayer/NetStreamCommand.h"

#include <cstring>

namespace micplayer {

std::vector<uint8_t> BuildReceiveCommand(int mediaType, bool on) {
    const char* name = mediaType == kAudio ? "receiveAudio" : "receiveVideo";
    const size_t nameLength = std::strlen(name);

    // The chunk header, then the command's body, written into their final
    // size (g++ 12 misreads small appends behind a range insert as overflows).
    constexpr size_t kHeader = 8;
    const size_t bodySize = 3 + nameLength + 9 + 1 + 2;
    std::vector<uint8_t> chunk(kHeader + bodySize);
    uint8_t* p = chunk.data();
    *p++ = uint8_t((1 << 6) | kCommandChunkStream);  // fmt 1
    p += 3;                                          // timestamp 0
    *p++ = uint8_t(bodySize >> 16);
    *p++ = uint8_t(bodySize >> 8);
    *p++ = uint8_t(bodySize);
    *p++ = 0x14;  // AMF0 command
    *p++ = 0x02;  // AMF0 string
    *p++ = uint8_t(nameLength >> 8);
    *p++ = uint8_t(nameLength);
    std::memcpy(p, name, nameLength);
    p += nameLength;
    *p++ = 0x00;  // AMF0 number: transaction id 0
    p += 8;
    *p++ = 0x05;  // AMF0 null: no command object
    *p++ = 0x01;  // AMF0 boolean
    *p++ = on ? 1 : 0;
    return chunk;
}

}  // namespace micplayer

#include "media/micplayer/NetStreamCommand.h"

#include <cstring>

namespace micplayer {

std::vector<uint8_t> BuildReceiveCommand(int mediaType, bool on) {
    const char* name = mediaType == kAudio ? "receiveAudio" : "receiveVideo";
    const size_t nameLength = std::strlen(name);

    std::vector<uint8_t> body;
    body.push_back(0x02);  // AMF0 string
    body.push_back(uint8_t(nameLength >> 8));
    body.push_back(uint8_t(nameLength));
    body.insert(body.end(), name, name + nameLength);
    body.push_back(0x00);  // AMF0 number: transaction id 0
    body.insert(body.end(), 8, 0x00);
    body.push_back(0x05);  // AMF0 null: no command object
    body.push_back(0x01);  // AMF0 boolean
    body.push_back(on ? 1 : 0);

    std::vector<uint8_t> chunk;
    chunk.push_back(uint8_t((1 << 6) | kCommandChunkStream));  // fmt 1
    chunk.insert(chunk.end(), 3, 0x00);                        // timestamp 0
    chunk.push_back(uint8_t(body.size() >> 16));
    chunk.push_back(uint8_t(body.size() >> 8));
    chunk.push_back(uint8_t(body.size()));
    chunk.push_back(0x14);  // AMF0 command
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

}  // namespace micplayer

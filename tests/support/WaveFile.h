// Reading what a test's peer wrote to disk: a whole file, and the
// interleaved 16-bit samples of a RIFF wave file's data chunk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/foundation/ByteOrder.h"

namespace rctest {

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<int16_t> waveSamples(const std::string& path) {
    const std::string b = readAll(path);
    const auto* bytes = reinterpret_cast<const uint8_t*>(b.data());
    std::vector<int16_t> out;
    size_t at = 12;  // past "RIFF", the length and "WAVE"
    while (at + 8 <= b.size()) {
        const uint32_t len = platform::LoadLe32(bytes + at + 4);
        if (b.compare(at, 4, "data") == 0) {
            // A device cut off early may not have written the chunk's length.
            const size_t end = len == 0 ? b.size() : std::min(b.size(), at + 8 + size_t(len));
            for (size_t i = at + 8; i + 1 < end; i += 2)
                out.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
            break;
        }
        at += 8 + size_t(len) + (len & 1);
    }
    return out;
}

}  // namespace rctest

// The media test streams made by tools/fixtures, read and cut the way a
// sender cuts them: H.264 into access units (with their key-frame mark),
// ADTS into frames and raw access units.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mediatest {

using Bytes = std::vector<uint8_t>;

inline std::string fixturePath(const std::string& name) {
    return std::string(RC_MEDIA_FIXTURES) + "/" + name;
}

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes readFixture(const std::string& name) {
    return readFile(fixturePath(name));
}

struct AccessUnit {
    Bytes bytes;
    bool key = false;
};

// Cuts an Annex B stream at its access-unit delimiters (NAL type 9).
inline std::vector<AccessUnit> splitAccessUnits(const Bytes& s) {
    std::vector<size_t> starts;  // offsets of start codes
    std::vector<int> types;
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            size_t at = (i > 0 && s[i - 1] == 0) ? i - 1 : i;
            starts.push_back(at);
            types.push_back(s[i + 3] & 0x1F);
            i += 2;
        }
    }
    std::vector<AccessUnit> units;
    for (size_t n = 0; n < starts.size(); ++n) {
        if (types[n] == 9 || units.empty()) units.push_back({});
        const size_t end = n + 1 < starts.size() ? starts[n + 1] : s.size();
        units.back().bytes.insert(units.back().bytes.end(), s.begin() + long(starts[n]),
                                  s.begin() + long(end));
        if (types[n] == 5) units.back().key = true;
    }
    return units;
}

// ADTS frames, whole (header included).
inline std::vector<Bytes> splitAdts(const Bytes& s) {
    std::vector<Bytes> frames;
    size_t i = 0;
    while (i + 7 <= s.size() && s[i] == 0xFF && (s[i + 1] & 0xF0) == 0xF0) {
        const size_t len =
            (size_t(s[i + 3] & 0x03) << 11) | (size_t(s[i + 4]) << 3) | (s[i + 5] >> 5);
        if (len < 7 || i + len > s.size()) break;
        frames.emplace_back(s.begin() + long(i), s.begin() + long(i + len));
        i += len;
    }
    return frames;
}

// The access unit inside an ADTS frame (no CRC: protection absent).
inline Bytes adtsPayload(const Bytes& frame) {
    const size_t header = (frame[1] & 0x01) ? 7 : 9;
    return Bytes(frame.begin() + long(header), frame.end());
}

// The engine's audio frame: 6C 67, 16-bit length (native order), 4 zero
// bytes, the access unit.
inline Bytes lgFrame(const Bytes& au) {
    Bytes f = {0x6C, 0x67, uint8_t(au.size() & 0xFF), uint8_t(au.size() >> 8), 0, 0, 0, 0};
    f.insert(f.end(), au.begin(), au.end());
    return f;
}

}  // namespace mediatest

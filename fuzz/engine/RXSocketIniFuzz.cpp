// The relay's configuration file: every section name, every key of each
// section and each key's text and number, through buffers of a size taken
// from the first byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/engine/proxies/RXSocketIni.h"

namespace {

const std::string& Path() {
    static const std::string path = "/tmp/rc_fuzz_rxsocket_" + std::to_string(getpid()) + ".ini";
    return path;
}

// The zero-terminated names of a list that ends with an extra zero.
std::vector<std::string> Names(const char* list, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n && list[i];) {
        std::string name(list + i);
        i += int(name.size()) + 1;
        out.push_back(std::move(name));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    FILE* f = std::fopen(Path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    const int room = 1 + data[0] * 4;
    std::vector<char> buffer(size_t(room) + 1);
    const char* path = Path().c_str();
    int n = RXIniReadText(nullptr, nullptr, "", buffer.data(), room, path);
    if (n < 0 || n > room) __builtin_trap();
    for (const std::string& section : Names(buffer.data(), n)) {
        std::vector<char> keys(size_t(room) + 1);
        int k = RXIniReadText(section.c_str(), nullptr, "", keys.data(), room, path);
        if (k < 0 || k > room) __builtin_trap();
        for (const std::string& key : Names(keys.data(), k)) {
            std::vector<char> value(size_t(room) + 1);
            RXIniReadText(section.c_str(), key.c_str(), "fallback", value.data(), room, path);
            RXIniReadNumber(section.c_str(), key.c_str(), 7, path);
        }
    }
    RXIniReadNumber("RXSocket", "Port", 0, path);
    return 0;
}

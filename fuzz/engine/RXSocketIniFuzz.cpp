// The relay's configuration file: the section names, the keys of each
// section and each key's text and number, through buffers of a size taken
// from the first byte. The lookups read the text as the file's readers do
// once they have it (at most kNames sections and keys of each: a text of
// hundreds of short sections would make each input cost thousands of
// lookups, each reading the file again).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/engine/proxies/RXSocketIni.h"

namespace {

constexpr size_t kNames = 8;

// The zero-terminated names of a list that ends with an extra zero (the
// first kNames of them).
std::vector<std::string> Names(const char* list, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n && list[i] && out.size() < kNames;) {
        std::string name(list + i);
        i += int(name.size()) + 1;
        out.push_back(std::move(name));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const int room = 1 + data[0] * 4;
    std::vector<char> buffer(size_t(room) + 1);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    int n = RXIniReadTextIn(text, nullptr, nullptr, "", buffer.data(), room);
    if (n < 0 || n > room) __builtin_trap();
    for (const std::string& section : Names(buffer.data(), n)) {
        std::vector<char> keys(size_t(room) + 1);
        int k = RXIniReadTextIn(text, section.c_str(), nullptr, "", keys.data(), room);
        if (k < 0 || k > room) __builtin_trap();
        for (const std::string& key : Names(keys.data(), k)) {
            std::vector<char> value(size_t(room) + 1);
            RXIniReadTextIn(text, section.c_str(), key.c_str(), "fallback", value.data(), room);
            RXIniReadNumberIn(text, section.c_str(), key.c_str(), 7);
        }
    }
    RXIniReadNumberIn(text, "RXSocket", "Port", 0);
    return 0;
}

// Writes the fuzz seed corpora of the room records and the Dp messages from
// the hand-written test vectors:
//   make_room_fuzz_seeds <fuzz/corpus directory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "localservice/common/Bytes.h"
#include "tests/RoomKernel/base/pack/records/RecordVectors.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& dir, std::string name, const void* data, size_t n) {
    for (auto& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(static_cast<const char*>(data), std::streamsize(n));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    for (const auto& v : vectors::kVectors) {
        ls::Bytes b = ls::unhex(v.hex);
        Write(root / v.family, v.name, b.data(), b.size());
    }
    return 0;
}

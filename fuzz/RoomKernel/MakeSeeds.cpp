// Writes the fuzz seed corpora of the room records, the Dp messages and the
// two framers from the hand-written test vectors:
//   make_room_fuzz_seeds <fuzz/corpus directory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "RoomKernel/base/pack/CNetPack.h"
#include "localservice/common/Bytes.h"
#include "tests/RoomKernel/base/pack/records/RecordVectors.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& dir, std::string name, const void* data, size_t n) {
    for (auto& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(n));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    CNetPackCRS room(std::string("Tk7pQ2zM"));
    CNetPackMPS push;
    int roomSeeds = 0;
    for (const auto& v : vectors::kVectors) {
        ls::Bytes b = ls::unhex(v.hex);
        Write(root / v.family, v.name, b.data(), b.size());
        // A few whole messages framed as the room server would send them.
        if (roomSeeds < 8 && b.size() < 200) {
            char frame[DEF_MAX_BUFFER_LEN + 64];
            int cap = int(sizeof frame);
            if (room.Pack(reinterpret_cast<const char*>(b.data()), int(b.size()), frame, &cap) > 0)
                Write(root / "room_frame", v.name, frame, size_t(cap));
            cap = int(sizeof frame);
            if (push.Pack(reinterpret_cast<const char*>(b.data()), int(b.size()), frame, &cap) > 0)
                Write(root / "push_frame", v.name, frame, size_t(cap));
            ++roomSeeds;
        }
    }
    return 0;
}

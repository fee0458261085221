// Reads arbitrary bytes as a record with every field kind: scalars, texts,
// a byte block and a raw block whose lengths come from the input, and a list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "RoomKernel/base/pack/CPackStream.h"

namespace {

struct Entry {
    uint32_t id;
    char name[9];
    int Serialize(CPackStream& s) { return s.Fields(id, name); }
};

struct Record {
    RC_MESSAGE_ID(1)
    int64_t user;
    char name[32];
    uint16_t dataLength;
    unsigned char data[16];
    uint32_t rawLength;
    uint8_t count;  // a byte count keeps each run short
    Entry* entries;
    char tail[4];
    int Serialize(CPackStream& s) {
        s.Fields(user, name, dataLength);
        s.Bytes(data, dataLength);
        s.Scalar(rawLength);
        std::vector<char> raw;
        if (rawLength <= static_cast<uint32_t>(s.Remaining())) raw.resize(rawLength);
        s.RawField(raw.data(), rawLength);
        s.List(count, entries);
        s.TextField(tail, sizeof tail);
        return 1;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    Record rec{};
    rec.UnpackMessage(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (std::memchr(rec.name, 0, sizeof rec.name) == nullptr) std::abort();
    if (std::memchr(rec.tail, 0, sizeof rec.tail) == nullptr) std::abort();
    for (int i = 0; rec.entries && i < rec.count; ++i)
        if (std::memchr(rec.entries[i].name, 0, sizeof rec.entries[i].name) == nullptr)
            std::abort();
    CPackStream::FreeList(rec.entries);
    return 0;
}

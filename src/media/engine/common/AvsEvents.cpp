/*
 * Unpacks a mic notice's fixed-size records into the caller's array, building each number byte by
 * byte so that neither alignment nor the host's byte order matters.
 */
#include "media/engine/common/AvsEvents.h"

int ReadMicNotify(const STRU_MIC_NOTIFY& notice, STRU_MIC_NOTIFY_ENTRY* out, int max) {
    if (notice.payload == nullptr || out == nullptr || max <= 0 ||
        notice.length < kMicNotifyHeaderBytes)
        return 0;
    // A trailing partial record is not counted: 50 bytes give (50 - 2) / 16 = 3, and so do 65.
    const uint64_t present =
        (uint64_t(notice.length) - kMicNotifyHeaderBytes) / kMicNotifyEntryBytes;
    const int n = int(present < uint64_t(max) ? present : uint64_t(max));
    auto u32 = [](const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    for (int i = 0; i < n; ++i) {
        const uint8_t* p =
            notice.payload + kMicNotifyHeaderBytes + size_t(i) * kMicNotifyEntryBytes;
        out[i].userId = int64_t(uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32);
        out[i].audioChannelId = u32(p + 8);
        out[i].videoChannelId = u32(p + 12);
    }
    return n;
}

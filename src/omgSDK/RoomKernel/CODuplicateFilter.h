// Drops repeated datagrams: the same user id, sequence, source address, source
// port and payload length seen again within 48 s. 8192 buckets by sequence / 8,
// so each check walks a short list; old entries go when their bucket is walked.
//
// Threads: used by the thread that runs the kernel's tasks; locked anyway.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "omgSDK/RoomKernel/base/OFramework.h"
#include "platform/foundation/ThreadChecker.h"

class CODuplicateFilter {
  public:
    static constexpr int kBuckets = 8192;
    static constexpr int64_t kMaxAgeSeconds = 48;

    CODuplicateFilter();

    // 1 for a new packet, -1 for a repeat (whose entry is then refreshed).
    int Check(int64_t userId, uint16_t sequence, uint32_t address, uint16_t port,
              uint16_t payloadLength, int64_t nowSeconds);
    void Clear();

  private:
    struct Entry {
        int64_t userId;
        uint16_t sequence;
        uint32_t address;
        uint16_t port;
        uint16_t payloadLength;
        int64_t arrival;
    };
    COMutex m_lock;
    std::vector<std::list<Entry>> m_buckets GUARDED_BY(m_lock);

  private:
    platform::ThreadChecker thread_;  // the one thread named above
};

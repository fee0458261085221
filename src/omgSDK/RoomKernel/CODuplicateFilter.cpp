/*
 * Tells a repeated datagram (-1) from a new one (1) by comparing sender, sequence, address, port
 * and length with the entries of one bucket, and drops entries past the age limit while it scans.
 */
#include "omgSDK/RoomKernel/CODuplicateFilter.h"

CODuplicateFilter::CODuplicateFilter() : m_buckets(kBuckets) {}

int CODuplicateFilter::Check(int64_t userId, uint16_t sequence, uint32_t address, uint16_t port,
                             uint16_t payloadLength, int64_t nowSeconds) {
    RC_CHECK_THREAD(thread_);
    COAutoLock lock(&m_lock);
    // Eight neighbouring sequence numbers share a bucket: 16 to 23 go to bucket 2, and 65535 goes
    // to 8191.
    auto& bucket = m_buckets[sequence >> 3];
    for (auto it = bucket.begin(); it != bucket.end();) {
        if (nowSeconds - it->arrival > kMaxAgeSeconds) {
            it = bucket.erase(it);
            continue;
        }
        if (it->userId == userId && it->sequence == sequence && it->address == address &&
            it->port == port && it->payloadLength == payloadLength) {
            // Stores the repeat again with the present time, so its age counts from the latest
            // arrival.
            bucket.erase(it);
            bucket.push_back({userId, sequence, address, port, payloadLength, nowSeconds});
            return -1;
        }
        ++it;
    }
    bucket.push_back({userId, sequence, address, port, payloadLength, nowSeconds});
    return 1;
}

void CODuplicateFilter::Clear() {
    RC_CHECK_THREAD(thread_);
    COAutoLock lock(&m_lock);
    for (auto& b : m_buckets) b.clear();
}

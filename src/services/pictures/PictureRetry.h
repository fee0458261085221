// The back-off of picture addresses that failed (no answer, an error page,
// bytes that are no picture or a picture over the limit): such an address is
// not fetched again before its wait is over; the wait starts at the first
// wait and doubles with every further failure up to the longest. A success
// forgets the address. At most kMaxAddresses are remembered (the one whose
// wait ends first is forgotten to make room).
//
// Threads: any; one lock.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/foundation/Mutex.h"

namespace services::pictures {

class PictureRetry {
  public:
    static constexpr size_t kMaxAddresses = 4096;

    PictureRetry(int64_t firstMs, int64_t longestMs);

    // Milliseconds until the address may be fetched; 0 when it may now.
    int64_t waitMs(const std::string& url, int64_t nowMs) const;
    // Records a failure at nowMs; answers the wait it set.
    int64_t failed(const std::string& url, int64_t nowMs);
    void succeeded(const std::string& url);
    // The failures in a row recorded for the address.
    int failures(const std::string& url) const;

  private:
    struct Record {
        int failures = 0;
        int64_t nextMs = 0;
    };
    const int64_t firstMs_;
    const int64_t longestMs_;
    mutable platform::Mutex mutex_;
    std::unordered_map<std::string, Record> records_ GUARDED_BY(mutex_);
};

}  // namespace services::pictures

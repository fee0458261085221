/*
 * Remembers for each failed address how often it failed in a row and when it may be fetched again,
 * so that repeated failures wait longer.
 */
#include "services/pictures/PictureRetry.h"

#include <algorithm>

namespace services::pictures {

PictureRetry::PictureRetry(int64_t firstMs, int64_t longestMs)
    : firstMs_(std::max<int64_t>(firstMs, 0)), longestMs_(std::max(longestMs, firstMs_)) {}

int64_t PictureRetry::waitMs(const std::string& url, int64_t nowMs) const {
    platform::MutexLock lock(mutex_);
    auto it = records_.find(url);
    if (it == records_.end()) return 0;
    // A record outlives its wait, so the next failure goes on doubling.
    return std::max<int64_t>(0, it->second.nextMs - nowMs);
}

int64_t PictureRetry::failed(const std::string& url, int64_t nowMs) {
    platform::MutexLock lock(mutex_);
    // A known address needs no new record, so no other is forgotten for it.
    if (records_.size() >= kMaxAddresses && !records_.count(url)) {
        auto first = std::min_element(records_.begin(), records_.end(), [](auto& a, auto& b) {
            return a.second.nextMs < b.second.nextMs;
        });
        records_.erase(first);
    }
    Record& r = records_[url];
    r.failures = std::min(r.failures + 1, 62);
    // Doubled without overflow: stop once past the longest.
    int64_t wait = firstMs_;
    // With 5000 and 300000 the waits run 5000, 10000, 20000, up to 160000 at the sixth failure;
    // the seventh gives 320000, cut to 300000.
    for (int i = 1; i < r.failures && wait < longestMs_; ++i) wait *= 2;
    wait = std::min(wait, longestMs_);
    r.nextMs = nowMs + wait;
    return wait;
}

void PictureRetry::succeeded(const std::string& url) {
    platform::MutexLock lock(mutex_);
    records_.erase(url);
}

int PictureRetry::failures(const std::string& url) const {
    platform::MutexLock lock(mutex_);
    auto it = records_.find(url);
    return it == records_.end() ? 0 : it->second.failures;
}

}  // namespace services::pictures

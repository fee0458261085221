// Setting keys of remote pictures and their defaults (config/pictures.json).
#pragma once

#include <cstdint>

namespace services::pictures::keys {

// The most pixels a downloaded or stored remote picture may declare; a larger
// one is refused from its header. A photo or a face needs no more than the
// 1024x768 screen shows: one megapixel.
inline constexpr const char* kMaxPixels = "/pictures/maxPixels";
inline constexpr int64_t kMaxPixelsDefault = 1024 * 1024;
// Bytes of decoded pictures kept for the views beyond those a view holds;
// the least recently shown go first.
inline constexpr const char* kCacheBytes = "/pictures/cacheBytes";
inline constexpr int64_t kCacheBytesDefault = 48 << 20;
// A failed address is not fetched again before this wait, doubled with
// every further failure up to the longest.
inline constexpr const char* kRetryFirstMs = "/pictures/retryFirstMs";
inline constexpr int64_t kRetryFirstMsDefault = 5000;
inline constexpr const char* kRetryLongestMs = "/pictures/retryLongestMs";
inline constexpr int64_t kRetryLongestMsDefault = 300000;

}  // namespace services::pictures::keys

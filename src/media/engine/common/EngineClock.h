// The engine's millisecond clock: the platform clock's monotonic
// milliseconds as an unsigned 32-bit number that wraps. Differences of two
// readings, and of two 32-bit media timestamps, are taken modulo 2^32 and
// read as signed, so comparisons keep working across the wrap.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "platform/foundation/Clock.h"

namespace media {

inline uint32_t MsNow(const platform::Clock& clock) {
    return uint32_t(clock.nowMs());
}

// a - b, for readings less than 2^31 ms apart.
inline int32_t MsDiff(uint32_t a, uint32_t b) {
    return int32_t(a - b);
}

// a is at or before b.
inline bool TimestampAtOrBefore(uint32_t a, uint32_t b) {
    return MsDiff(a, b) <= 0;
}

// a - b as seconds and microseconds, borrowing a second when needed.
inline timeval TimevalDiff(const timeval& a, const timeval& b) {
    timeval d;
    d.tv_sec = a.tv_sec - b.tv_sec;
    d.tv_usec = a.tv_usec - b.tv_usec;
    if (d.tv_usec < 0) {
        d.tv_usec += 1000000;
        d.tv_sec -= 1;
    }
    return d;
}

}  // namespace media

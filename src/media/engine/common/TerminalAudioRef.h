// One terminal's audio timing, written by the terminal's audio channel as it
// reads frames and read by the same terminal's video channel to release
// pictures against the sound. Any thread; the latest pair is under its lock.
#pragma once

#include <cstdint>

#include "RoomKernel/base/CMutex.h"

struct STRU_TERMINAL_AUDIO_REF {
    // First frame after (re)start: its timestamp and read time. Written and
    // read by the audio channel's own thread only.
    uint32_t miFirstTimestamp = 0;
    uint32_t miFirstReadTime = 0;
    // Latest frame read, guarded by mLock.
    CMutex mLock;
    uint32_t miLatestTimestamp GUARDED_BY(mLock) = 0;
    uint32_t miLatestReadTime GUARDED_BY(mLock) = 0;
    uint32_t miLatestTimestampCopy GUARDED_BY(mLock) = 0;

    void SetLatest(uint32_t timestamp, uint32_t readTime) {
        CAutoLock lock(&mLock);
        miLatestTimestamp = timestamp;
        miLatestReadTime = readTime;
        miLatestTimestampCopy = timestamp;
    }
    void GetLatest(uint32_t* timestamp, uint32_t* readTime) {
        CAutoLock lock(&mLock);
        *timestamp = miLatestTimestamp;
        *readTime = miLatestReadTime;
    }
    void Reset() {
        CAutoLock lock(&mLock);
        miFirstTimestamp = miFirstReadTime = 0;
        miLatestTimestamp = miLatestReadTime = miLatestTimestampCopy = 0;
    }
};

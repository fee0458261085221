// What an output device pulls its frames from: its receive channel. The
// devices know only this, so the channel that builds them is the one side
// that names the other.
#pragma once

#include <cstdint>
#include <limits>

class IFrameSource {
  public:
    // ReadFrame results.
    enum { kNothing = 0, kFrame = 1, kLoss = -1, kRepeatDue = 2 };

    virtual ~IFrameSource() = default;
    // kFrame with the frame's payloads appended into buffer, kNothing,
    // kLoss (losses taken, nothing delivered) or kRepeatDue.
    virtual int ReadFrame(uint8_t* buffer, uint32_t capacity, uint32_t* length, bool* marker) = 0;
    // Audio: drops a backlog longer than the maximum delay.
    virtual void Flush() = 0;
    // Nothing queued: every read gives kNothing (or, video, kRepeatDue)
    // until the next packet comes in. False when the source cannot tell.
    virtual bool Empty() { return false; }

    // NextDueMs answers: due at once (the source cannot tell), or nothing can
    // fall due before the next packet comes in.
    static constexpr int64_t kDueNow = std::numeric_limits<int64_t>::min();
    static constexpr int64_t kNoDue = std::numeric_limits<int64_t>::max();
    // The clock time at which a read would next give more than kNothing
    // (kFrame or kLoss; with repeats, also kRepeatDue), as far as the
    // source can tell now; kNoDue when only a new packet can change that.
    virtual int64_t NextDueMs(bool repeats) {
        (void)repeats;
        return kDueNow;
    }
};

// What an output device pulls its frames from: its receive channel. The
// devices know only this, so the channel that builds them is the one side
// that names the other.
#pragma once

#include <cstdint>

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
};

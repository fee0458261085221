// Steers a video sender's frame rate from a stream of figures (the larger
// the figure, the fewer frames): the figures are averaged over a period of
// calls (2, then 6 once 12 have come), the average picks a target rate, and
// the current rate moves half way toward it each period.
//
// Owned by its video capture device; used on the caller's thread.
#pragma once

#include <cstdint>

class CFrameRateAdapter {
  public:
    // Returns true when the period ended and Current() may have changed.
    bool Feed(uint32_t value);
    int Current() const { return current_; }
    int Period() const { return period_; }
    uint32_t Count() const { return count_; }
    bool Enabled() const { return enabled_ != 0; }
    void SetEnabled(bool on) { enabled_ = on ? 1 : 0; }
    // The record's last value (80); the steps do not read it.
    int Reserved() const { return reserved_; }

    // The target rate for a period's mean figure.
    static int TargetFor(uint32_t mean);

  private:
    uint32_t count_ = 0;
    uint32_t sum_ = 0;
    int period_ = 2;
    uint8_t enabled_ = 1;
    int current_ = 3;
    int reserved_ = 80;
};

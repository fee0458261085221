/*
 * Averages figures per period and steps the rate toward the target for their mean; count_ runs on
 * across periods.
 */
#include "media/engine/send/CFrameRateAdapter.h"

int CFrameRateAdapter::TargetFor(uint32_t mean) {
    if (mean > 800) return 2;
    if (mean > 500) return 5;
    if (mean > 350) return 8;
    if (mean > 150) return 10;
    if (mean > 100) return 12;
    if (mean > 60) return 14;
    return 15;
}

bool CFrameRateAdapter::Feed(uint32_t value) {
    sum_ += value;
    ++count_;
    if (count_ % uint32_t(period_) != 0) return false;
    const uint32_t mean = sum_ / uint32_t(period_);
    if (count_ >= 12) period_ = 6;
    const int target = TargetFor(mean);
    // Toward 15 from 3 it goes 9, 12, 13, 14 and stays, since 1 / 2 is 0.
    current_ = current_ + (target - current_) / 2;  // integer division: toward zero
    sum_ = 0;
    return true;
}

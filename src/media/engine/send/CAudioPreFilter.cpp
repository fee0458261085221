/*
 * Filters interleaved samples in place, one channel's state apart from the other's. Configure
 * picks the coefficient row and clears the state, Process then runs emphasis and the second-order
 * section per sample, and Reset starts a new stream without changing the row.
 */
#include "media/engine/send/CAudioPreFilter.h"

#include <cmath>

namespace {

// Indexed by RateClass. In the filter rows c0 + c1 + c2 is about zero, which removes a constant
// offset. Row 0 bypasses only this section; the emphasis still runs.
const CAudioPreFilter::Row kRows[5] = {
    {1.0, 0.0, 0.0, 0.0, 0.0},                                                 // pass
    {0.9726138985, -1.9452277970, 0.9726138985, -1.9444776578, 0.9459779362},  // 16000
    {0.9862119246, -1.9724238493, 0.9862119246, -1.9722337292, 0.9726139693},  // 32000
    {0.9899760127, -1.9799520254, 0.9899760127, -1.9798515425, 0.9800525082},  // 44100
    {0.9907866979, -1.9815733959, 0.9907866979, -1.9814885091, 0.9816582826},  // 48000
};

int16_t saturate(double v) {
    const long r = std::lround(v);
    return int16_t(r > 32767 ? 32767 : (r < -32768 ? -32768 : r));
}

}  // namespace

int CAudioPreFilter::RateClass(uint32_t sampleRate) {
    switch (sampleRate) {
        case 16000:
            return 1;
        case 32000:
            return 2;
        case 44100:
            return 3;
        case 48000:
            return 4;
        default:
            return 0;
    }
}

const CAudioPreFilter::Row& CAudioPreFilter::TableRow(int rateClass) {
    return kRows[rateClass >= 0 && rateClass < 5 ? rateClass : 0];
}

void CAudioPreFilter::Configure(uint32_t sampleRate, int channels) {
    rateClass_ = RateClass(sampleRate);
    // Any count but 1 is treated as stereo, keeping the channel index inside the state arrays.
    channels_ = channels == 1 ? 1 : 2;
    Reset();
}

void CAudioPreFilter::Reset() {
    for (int c = 0; c < kMaxChannels; ++c) {
        lastInput_[c] = 0;
        x1_[c] = x2_[c] = y1_[c] = y2_[c] = 0;
    }
}

void CAudioPreFilter::Process(int16_t* s, size_t count) {
    if (s == nullptr) return;
    const Row& k = TableRow(rateClass_);
    for (size_t i = 0; i < count; ++i) {
        const int c = int(i % size_t(channels_));
        const int16_t in = s[i];
        // A sample of 2000 after 1000 gives 2000 - 450 = 1550. lastInput_ keeps the raw sample,
        // not this result.
        const double x = saturate(double(in) - kEmphasis * lastInput_[c]);
        lastInput_[c] = in;
        const double y = k.c0 * x + k.c1 * x1_[c] + k.c2 * x2_[c] - k.d1 * y1_[c] - k.d2 * y2_[c];
        x2_[c] = x1_[c];
        x1_[c] = x;
        y2_[c] = y1_[c];
        // The unrounded y is fed back, so output rounding and clipping stay out of the filter's
        // state.
        y1_[c] = y;
        s[i] = saturate(y);
    }
}

/*
 * Convolves each channel with the mirrored taps, using a ring of past samples per channel.
 * SetCoefficients and Clear also wipe the rings, so old audio never meets new taps.
 */
#include "media/engine/send/CFirStage.h"

#include <cstring>

int CFirStage::SetCoefficients(const int32_t* half, int length, int channels) {
    if (half == nullptr || length < 1 || length > kHistory) return 0;
    taps_.assign(size_t(length), 0);
    // Length 5 takes three values, a b c, and gives a b c b a.
    const int first = (length + 1) / 2;
    for (int i = 0; i < first; ++i) {
        taps_[size_t(i)] = half[i];
        taps_[size_t(length - 1 - i)] = half[i];
    }
    channels_ = channels == 1 ? 1 : 2;
    Reset();
    return 1;
}

void CFirStage::Clear() {
    taps_.clear();
    Reset();
}

void CFirStage::Reset() {
    std::memset(history_, 0, sizeof history_);
    std::memset(at_, 0, sizeof at_);
}

void CFirStage::Process(int16_t* s, size_t count) {
    if (taps_.empty() || s == nullptr) return;
    const int n = int(taps_.size());
    for (size_t i = 0; i < count; ++i) {
        const int c = int(i % size_t(channels_));
        int16_t* h = history_[c];
        int& at = at_[c];
        h[at] = s[i];
        int64_t acc = 0;
        for (int k = 0; k < n; ++k)
            acc += int64_t(taps_[size_t(k)]) * h[(at - k + kHistory) % kHistory];
        at = (at + 1) % kHistory;
        // A tap of 32768 is 0.5, so a lone sample of 3 gives 1.5, rounded to 2.
        acc = (acc + (int64_t(1) << 15)) >> 16;  // rounded
        s[i] = int16_t(acc > 32767 ? 32767 : (acc < -32768 ? -32768 : acc));
    }
}

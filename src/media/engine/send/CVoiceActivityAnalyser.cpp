/*
 * Reduces each block to its sign changes and the spread of its squared samples, then feeds these
 * to a two-state machine whose counters carry over between blocks. Each change of state clears
 * both counters.
 */
#include "media/engine/send/CVoiceActivityAnalyser.h"

#include <algorithm>

CVoiceActivityAnalyser::Figures CVoiceActivityAnalyser::Measure(const int16_t* s, size_t count) {
    Figures f;
    // An empty block gives zeros, which Analyse takes as neither loud nor quiet.
    if (s == nullptr || count == 0) return f;
    // Neighbouring samples of one channel are two apart.
    for (size_t i = 2; i < count; ++i)
        if ((s[i] < 0) != (s[i - 2] < 0)) ++f.crossings;
    // Samples of 0 and 90 span 0 to 8100, just over the loud limit of 8000.
    double lo = double(s[0]) * s[0], hi = lo;
    for (size_t i = 1; i < count; ++i) {
        const double e = double(s[i]) * s[i];
        lo = std::min(lo, e);
        hi = std::max(hi, e);
    }
    f.energyRange = hi - lo;
    return f;
}

void CVoiceActivityAnalyser::Reset() {
    state_ = kSilent;
    others_ = 0;
    quiet_ = 0;
}

int CVoiceActivityAnalyser::Analyse(const int16_t* samples, size_t count) {
    const Figures f = Measure(samples, count);
    const bool loud = f.energyRange > kLoudRange;
    const bool quiet = f.energyRange <= kQuietRange && f.crossings >= kQuietCrossings;
    if (state_ == kSilent) {
        if (loud) {
            state_ = kSpeaking;
            others_ = 0;
            quiet_ = 0;
        } else if (quiet) {
            ++quiet_;
        } else if (++others_ > 2) {
            if (quiet_ <= 2) state_ = kSpeaking;
            others_ = 0;
            quiet_ = 0;
        }
    } else if (!quiet) {
        quiet_ = 0;
    } else if (++quiet_ >= 3) {
        state_ = kSilent;
        others_ = 0;
        quiet_ = 0;
    }
    return state_;
}

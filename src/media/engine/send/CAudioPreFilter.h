// Conditions a copy of the captured PCM before the voice-activity analyser
// looks at it: a first-order emphasis y[n] = x[n] - 0.45 x[n-1] on each
// channel, then a second-order section
//   y = c0 x[n] + c1 x[n-1] + c2 x[n-2] - d1 y[n-1] - d2 y[n-2]
// whose coefficients come from a row chosen by the sample rate. The state of
// both stages carries over from block to block.
//
// The rows are a 100 Hz Butterworth high-pass (Q = 1/sqrt 2, bilinear
// transform) at each rate, so hum and DC cannot look like speech; row 0
// (rates other than 16000, 32000, 44100 and 48000) passes the signal.
//
// Owned by its audio capture device; used on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>

class CAudioPreFilter {
  public:
    struct Row {
        double c0, c1, c2, d1, d2;
    };
    static constexpr double kEmphasis = 0.45;
    static constexpr int kMaxChannels = 2;

    // 16000 -> 1, 32000 -> 2, 44100 -> 3, 48000 -> 4, other rates 0.
    static int RateClass(uint32_t sampleRate);
    static const Row& TableRow(int rateClass);

    void Configure(uint32_t sampleRate, int channels);
    // In place, interleaved.
    void Process(int16_t* samples, size_t count);
    void Reset();
    int RateClassInUse() const { return rateClass_; }

  private:
    int rateClass_ = 0;
    int channels_ = 2;
    int16_t lastInput_[kMaxChannels] = {};
    double x1_[kMaxChannels] = {}, x2_[kMaxChannels] = {};
    double y1_[kMaxChannels] = {}, y2_[kMaxChannels] = {};
};

// An optional symmetric FIR filter over interleaved 16-bit PCM, in place:
// coefficients in 16.16 fixed point, a history of up to 512 samples per
// channel carried from block to block. A stage without coefficients passes
// the audio unchanged.
//
// Owned by one device; used on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFirStage {
  public:
    static constexpr int kHistory = 512;
    static constexpr int kMaxChannels = 2;

    // length taps, given by their first (length + 1) / 2 values (the rest
    // mirror them). 1, or 0 for a length outside 1..512 (stage unchanged).
    int SetCoefficients(const int32_t* half, int length, int channels);
    void Clear();
    bool Active() const { return !taps_.empty(); }
    void Process(int16_t* samples, size_t count);
    // Forgets the history (keeps the coefficients).
    void Reset();

  private:
    std::vector<int32_t> taps_;
    int channels_ = 2;
    int16_t history_[kMaxChannels][kHistory] = {};
    int at_[kMaxChannels] = {};
};

// Tells speech from silence in blocks of 16-bit PCM (read as two interleaved
// channels), so that a silent sender sends nothing. A block is loud when the
// spread of its squared samples exceeds 8000, quiet when that spread is at
// most 500 and its samples change sign at least 35 times (noise).
//
// Silent (1): a loud block starts speech; other non-quiet blocks are
// counted, and once more than two have come the state becomes speaking
// unless more than two quiet blocks came in the same window (the window
// then starts over). Speaking (0): three quiet blocks in a row end it.
//
// Owned by its audio capture device; used on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>

// The analyser's settings (level 0.1 in Q15, mode, value).
struct STRU_VAD_SETTINGS {
    int16_t miLevel = 3276;
    uint8_t mbyMode = 1;
    int16_t miValue = 2;
    int32_t miReserved1 = 0;
    int32_t miReserved2 = 0;
};

class CVoiceActivityAnalyser {
  public:
    enum State { kSpeaking = 0, kSilent = 1 };
    static constexpr double kLoudRange = 8000.0;
    static constexpr double kQuietRange = 500.0;
    static constexpr int kQuietCrossings = 35;

    struct Figures {
        int crossings = 0;
        double energyRange = 0;
    };
    static Figures Measure(const int16_t* samples, size_t count);

    // Analyses one block; returns the state after it.
    int Analyse(const int16_t* samples, size_t count);
    int State() const { return state_; }
    void Reset();

    STRU_VAD_SETTINGS& Settings() { return settings_; }

  private:
    int state_ = kSilent;
    int others_ = 0;
    int quiet_ = 0;
    STRU_VAD_SETTINGS settings_;
};

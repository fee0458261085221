// The engine's per-mic audio and video settings, the per-speaker stream
// records, the summaries handed to the app, and the tables between the room
// server's codec ids, the engine's codec names and the channels' codec numbers.
#pragma once

#include <cstdint>

constexpr int kCodecNameBytes = 16;  // 15 characters and the terminator

struct STRU_AUDIO_CONFIG_EX {
    int32_t miSampleRate = 0;
    int32_t miBitsPerSample = 0;
    int32_t miChannels = 0;
    char mszCodecName[kCodecNameBytes] = {};
    int32_t miBitRate = 0;
    int32_t miCbr = 0;
};

struct STRU_VIDEO_CONFIG_EX {
    int32_t miWidth = 0;
    int32_t miHeight = 0;
    int32_t miFrameRate = 0;
    char mszCodecName[kCodecNameBytes] = {};
    int32_t miBitRate = 0;
    int32_t miAbr = 0;
};

struct STRU_AUDIO_INFO_EX {
    int32_t miSampleRate = 0;
    int32_t miBitsPerSample = 0;
    int32_t miChannels = 0;
    char mszCodecName[kCodecNameBytes] = {};
    int32_t miBitRate = 0;  // kbit/s, as the room server gives it
    int32_t miCbr = 0;
    uint32_t miChannelId = 0;
};

struct STRU_VIDEO_INFO_EX {
    int32_t miWidth = 0;
    int32_t miHeight = 0;
    int32_t miFrameRate = 0;
    char mszCodecName[kCodecNameBytes] = {};
    int32_t miBitRate = 0;
    int32_t miAbr = 0;
    uint16_t miBitCount = 24;
    uint32_t miChannelId = 0;
};

// What the app reads back of a mic's configured audio: the room server's
// audio stream layout without its channel id.
struct STRU_AUDIO_SUMMARY {
    uint8_t mbyCodecId;
    uint32_t miSampleRate;
    uint16_t miBitRate;
    uint8_t mbyChannels;
    uint8_t mbyBitsPerSample;
};

// Configured video: codec id, size class, bit rate (byte 4), frame rate (byte 8).
struct STRU_VIDEO_SUMMARY {
    uint8_t mbyCodecId;
    uint8_t mbySizeClass;
    uint32_t miBitRate;
    uint8_t mbyFrameRate;
};
static_assert(sizeof(STRU_VIDEO_SUMMARY) == 12);

namespace media {

// Channel codec numbers.
enum CodecNumber : uint8_t {
    kCodecMpeg4 = 1,
    kCodecMp3 = 2,
    kCodecH263 = 3,
    kCodecVcm = 4,
    kCodecDivx = 5,
    kCodecG7221 = 6,
    kCodecH264 = 10,
    kCodecAac = 11,
    kCodecVp8 = 12,
    kCodecOpus = 13,
    kCodecX264 = 29,
};

// Codec names of the room server's codec ids ("" outside the table).
const char* AudioCodecName(int codecId);
const char* VideoCodecName(int codecId);
// Codec ids of names, case ignored (0 outside the table).
int AudioCodecId(const char* name);
int VideoCodecId(const char* name);
// Channel codec numbers of names, case ignored (0: no channel opens).
int AudioCodecNumber(const char* name);
int VideoCodecNumber(const char* name);
// 1 = 128 x 96, 2 = 176 x 144, 4 = 264 x 216, 5 = 576 x 432, else 3.
int VideoSizeClass(int width, int height);

// The room server's stream description of a speaker, as the engine keeps it.
STRU_AUDIO_INFO_EX AudioInfoEx(uint8_t codecId, uint32_t sampleRate, uint16_t bitRateKbps,
                               uint8_t channels, uint8_t bitsPerSample, uint32_t channelId);
// bitCount replaces the preset 24.
STRU_VIDEO_INFO_EX VideoInfoEx(uint8_t codecId, uint8_t frameRate, uint16_t width, uint16_t height,
                               uint16_t bitCount, uint32_t channelId);

// 1, or 0 for a codec name outside the table (out left as it was).
int AudioSummary(const STRU_AUDIO_CONFIG_EX& config, STRU_AUDIO_SUMMARY* out);
int VideoSummary(const STRU_VIDEO_CONFIG_EX& config, STRU_VIDEO_SUMMARY* out);

// Copies a codec name into a record field, cut and terminated.
void CopyCodecName(char (&field)[kCodecNameBytes], const char* name);

}  // namespace media

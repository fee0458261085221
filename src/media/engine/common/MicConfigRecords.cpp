/*
 * Translates between codec ids, names and channel codec numbers, and fills the fixed-layout
 * records that carry them. Names are the link: an id becomes a name by table position, and a name
 * becomes an id or a channel number by a search that ignores case. The info builders turn ids into
 * stored names, and the summary functions turn stored names back into ids. Id and number are
 * separate values: "aac" has id 4 but number 11.
 */
#include "media/engine/common/MicConfigRecords.h"

#include <strings.h>

#include <cstring>

namespace media {
namespace {

// Position fixes the id, as index + 1: "opus" at index 4 is id 5. Reordering would renumber
// codecs, and a longer table needs the literal bounds in AudioCodecName and VideoCodecName raised
// too.
const char* const kAudioNames[] = {"mp3", "g7231", "g7221", "aac", "opus"};
const char* const kVideoNames[] = {"mpeg4", "h263", "vcm", "divx", "h264", "vp8", "x264"};

struct NameNumber {
    const char* name;
    int number;
};
// "g7231" has an id but no entry here, so AudioCodecNumber returns 0 for it.
const NameNumber kAudioNumbers[] = {{"mp3", 2}, {"g7221", 6}, {"aac", 11}, {"opus", 13}};
const NameNumber kVideoNumbers[] = {{"mpeg4", 1}, {"h263", 3}, {"vcm", 4},  {"divx", 5},
                                    {"h264", 10}, {"vp8", 12}, {"x264", 29}};

template <size_t N>
int idOf(const char* const (&names)[N], const char* name) {
    if (!name) return 0;
    for (size_t i = 0; i < N; ++i) {
        if (strcasecmp(names[i], name) == 0) return int(i) + 1;
    }
    return 0;
}

template <size_t N>
int numberOf(const NameNumber (&table)[N], const char* name) {
    if (!name) return 0;
    for (const auto& e : table) {
        if (strcasecmp(e.name, name) == 0) return e.number;
    }
    return 0;
}

}  // namespace

const char* AudioCodecName(int codecId) {
    return codecId >= 1 && codecId <= 5 ? kAudioNames[codecId - 1] : "";
}
const char* VideoCodecName(int codecId) {
    return codecId >= 1 && codecId <= 7 ? kVideoNames[codecId - 1] : "";
}
int AudioCodecId(const char* name) {
    return idOf(kAudioNames, name);
}
int VideoCodecId(const char* name) {
    return idOf(kVideoNames, name);
}
int AudioCodecNumber(const char* name) {
    return numberOf(kAudioNumbers, name);
}
int VideoCodecNumber(const char* name) {
    return numberOf(kVideoNumbers, name);
}

// Both dimensions must match exactly: 176 x 144 gives 2, while 144 x 176 falls through to 3.
int VideoSizeClass(int width, int height) {
    if (width == 128 && height == 96) return 1;
    if (width == 176 && height == 144) return 2;
    if (width == 264 && height == 216) return 4;
    if (width == 576 && height == 432) return 5;
    return 3;
}

void CopyCodecName(char (&field)[kCodecNameBytes], const char* name) {
    // Zeroing first keeps the last byte a terminator, since at most 15 characters are copied after
    // it; a null name leaves the field empty.
    std::memset(field, 0, sizeof field);
    if (name) std::strncpy(field, name, sizeof field - 1);
}

STRU_AUDIO_INFO_EX AudioInfoEx(uint8_t codecId, uint32_t sampleRate, uint16_t bitRateKbps,
                               uint8_t channels, uint8_t bitsPerSample, uint32_t channelId) {
    STRU_AUDIO_INFO_EX info;
    info.miSampleRate = int32_t(sampleRate);
    info.miBitsPerSample = bitsPerSample;
    info.miChannels = channels;
    info.miBitRate = bitRateKbps;
    // An id outside the table stores an empty name, which AudioCodecId would map back to 0.
    CopyCodecName(info.mszCodecName, AudioCodecName(codecId));
    info.miCbr = 0;
    info.miChannelId = channelId;
    return info;
}

STRU_VIDEO_INFO_EX VideoInfoEx(uint8_t codecId, uint8_t frameRate, uint16_t width, uint16_t height,
                               uint16_t bitCount, uint32_t channelId) {
    STRU_VIDEO_INFO_EX info;
    info.miWidth = width;
    info.miHeight = height;
    info.miFrameRate = frameRate;
    CopyCodecName(info.mszCodecName, VideoCodecName(codecId));
    info.miAbr = 0;
    info.miBitRate = 0;
    info.miBitCount = bitCount;
    info.miChannelId = channelId;
    return info;
}

int AudioSummary(const STRU_AUDIO_CONFIG_EX& config, STRU_AUDIO_SUMMARY* out) {
    const int id = AudioCodecId(config.mszCodecName);
    // Checked before any write, so a failure leaves out untouched.
    if (!id || !out) return 0;
    out->mbyCodecId = uint8_t(id);
    out->miSampleRate = uint32_t(config.miSampleRate);
    out->miBitRate = uint16_t(config.miBitRate);
    out->mbyChannels = uint8_t(config.miChannels);
    out->mbyBitsPerSample = uint8_t(config.miBitsPerSample);
    return 1;
}

int VideoSummary(const STRU_VIDEO_CONFIG_EX& config, STRU_VIDEO_SUMMARY* out) {
    const int id = VideoCodecId(config.mszCodecName);
    if (!id || !out) return 0;
    // The casts keep only the low bits: a frame rate must be below 256 to come through unchanged.
    out->mbyCodecId = uint8_t(id);
    out->mbySizeClass = uint8_t(VideoSizeClass(config.miWidth, config.miHeight));
    out->miBitRate = uint32_t(config.miBitRate);
    out->mbyFrameRate = uint8_t(config.miFrameRate);
    return 1;
}

}  // namespace media

// Records that cross from the engine's output devices to their callbacks,
// and the parameters a mic slot opens a receive channel with.
#pragma once

#include <cstdint>

// A decoded picture: planar YUV 4:2:0 (I420) at width x height.
struct STRU_VIDEO_FRAME {
    uint32_t miReserved;
    uint8_t* mpData;
    uint32_t miSize;
    uint32_t miWidth;
    uint32_t miHeight;
};

// A decoded picture lent as its three I420 planes, valid only during the
// call: Y rows of width bytes, U and V rows of (width + 1) / 2, each row
// its plane's stride after the one before.
struct STRU_VIDEO_PLANES {
    const uint8_t* mpPlane[3];
    int32_t miStride[3];
    uint32_t miWidth;
    uint32_t miHeight;
};

// A block of 16-bit interleaved PCM of one channel.
struct STRU_AUDIO_BLOCK {
    uint32_t miChannelId;
    uint8_t* mpData;
    uint32_t miLength;
};

using VideoFrameCallback = int (*)(void* context, STRU_VIDEO_FRAME* frame);
using VideoPlanesCallback = int (*)(void* context, const STRU_VIDEO_PLANES* planes);
using AudioBlockCallback = int (*)(void* context, STRU_AUDIO_BLOCK* block);

enum MediaType : uint8_t { kMediaAudio = 0, kMediaVideo = 1 };

struct STRU_CHANNEL_PARAMS {
    uint8_t mbyCodec = 0;  // channel codec number
    uint8_t mbyVideo = 0;  // 0 audio, 1 video
    // Video.
    int16_t miWidth = 0;
    int16_t miHeight = 0;
    int16_t miBitCount = 24;
    VideoFrameCallback mpVideoCallback = nullptr;
    void* mpVideoContext = nullptr;
    // When set, takes the picture's planes in place of mpVideoCallback.
    VideoPlanesCallback mpVideoPlanesCallback = nullptr;
    void* mpVideoPlanesContext = nullptr;
    // Audio.
    uint32_t miReserved1 = 0;
    uint32_t miPlayoutDelay = 200;  // ms
    uint32_t miReserved2 = 0;
    AudioBlockCallback mpAudioCallback = nullptr;
    void* mpAudioContext = nullptr;
    uint16_t miBitRate = 0;  // kbit/s or bit/s
    uint32_t miSampleRate = 44100;
    uint16_t miChannels = 2;
    uint16_t miBitsPerSample = 16;
};

// What a caller gives to create a send channel, and the draw callback that
// shows it the captured block or picture before it is encoded.
#pragma once

#include <cstdint>

// (context, captured bytes, length, width, height): width and height are 0
// for audio. The result is ignored.
using InputDrawCallback = int (*)(void* context, const uint8_t* data, uint32_t length,
                                  uint32_t width, uint32_t height);

struct STRU_SEND_VIDEO_PARAMS {
    uint8_t mbyCodec = 29;  // also the RTP payload type
    int32_t miCaptureWidth = 320;
    int32_t miCaptureHeight = 240;
    uint8_t mbyAdapterEnabled = 0;
    uint16_t miFrameRate = 15;
    uint16_t miKeyFrame = 30;  // raised to at least twice the frame rate
    uint16_t miBitRate = 300;  // kbit/s
    InputDrawCallback mpDraw = nullptr;
    void* mpDrawContext = nullptr;
};

struct STRU_SEND_AUDIO_PARAMS {
    uint8_t mbyCodec = 11;
    // Processing values; the fourth sets the voice-activity analyser's mode,
    // the fifth its 16-bit value.
    uint16_t miProcessing[5] = {0, 0, 0, 1, 2};
    InputDrawCallback mpDraw = nullptr;
    void* mpDrawContext = nullptr;
    uint16_t miBitRate = 128;  // kbit/s (below 1000) or bit/s
    uint32_t miSampleRate = 44100;
    uint16_t miChannels = 2;
    uint16_t miBits = 16;
    uint8_t mbyMute = 0;
    uint32_t miValue = 0;
    const wchar_t* mpText = nullptr;  // up to 4096 bytes
    uint32_t miTextBytes = 0;
};

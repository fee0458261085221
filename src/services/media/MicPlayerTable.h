// The RTMP mic-stream player as the bridge reaches it: a table of its five
// flat functions. realMicPlayer() points at media/micplayer; tests put fakes in.
#pragma once

#include <cstdint>

#include "media/micplayer/MicPlayer.h"

namespace services::media {

struct MicPlayerTable {
    // The stream-list host is read from settings.
    MicPlayer* (*create)(const platform::Settings& settings, uint64_t userId, int hallId,
                         micplayer_event_callback onEvent, void* context, int entry) = nullptr;
    int (*startMic)(MicPlayer* player, int mic, micplayer_audio_callback onAudio,
                    void* audioContext, micplayer_video_callback onVideo, void* videoContext,
                    int audioBitRate) = nullptr;
    int (*setMicState)(MicPlayer* player, int mic, int mediaType, int state) = nullptr;
    int (*stopMic)(MicPlayer* player, int mic) = nullptr;
    void (*destroy)(MicPlayer* player, int unused) = nullptr;
};

const MicPlayerTable& realMicPlayer();

}  // namespace services::media

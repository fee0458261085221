// The RTMP mic-stream player: plays up to three mic streams of a hall, each
// on its own decoding thread, reading every connection from one socket
// thread, and hands PCM (interleaved 16-bit) and RGB24 pictures (rows
// bottom-up) to per-mic callbacks. The five functions are called from one
// application thread; the callbacks run on the mics' decoding threads.
//
// The stream-list host comes from the setting "/micplayer/streamListHost"
// (for example "http://halls.example:80"): of the process's settings, or of
// those handed to micplayer::Create.
#pragma once

#include <cstdint>

struct MicPlayer;

namespace platform {
class Settings;
}

// Events: 3 the AAC decoder is ready (data: micplayer::MicAudioInfo*), 4 a
// video sequence header opened the decoder (data: micplayer::MicVideoInfo*),
// 6 the connection failed or reading from it failed (data: the player).
enum : int { kMicEventAudioReady = 3, kMicEventVideoReady = 4, kMicEventConnectionFailed = 6 };

using micplayer_event_callback = void (*)(int event, void* context, void* data, int mic);
using micplayer_audio_callback = void (*)(void* context, const uint8_t* pcm, int bytes);
using micplayer_video_callback = void (*)(void* context, const uint8_t* rgb, int bytes);

// Fetches the hall's stream list and makes the three mic contexts; null when
// the list cannot be fetched or is not a stream list.
MicPlayer* micplayer_create(uint64_t userId, int hallId, micplayer_event_callback onEvent,
                            void* context, int entry);
// 0 when the mic's thread started (or mic is not 0..2); EBUSY when it runs
// already; else the thread-creation error.
int micplayer_start_mic(MicPlayer* player, int mic, micplayer_audio_callback onAudio,
                        void* audioContext, micplayer_video_callback onVideo, void* videoContext,
                        int audioBitRate);
// mediaType 0 audio, any other value video; state 1 on, 0 off. 0, or -1 for
// an unknown mic.
int micplayer_set_mic_state(MicPlayer* player, int mic, int mediaType, int state);
// Stops the mic and joins its thread: 0, ESRCH when it was not started, -1
// for an unknown mic.
int micplayer_stop_mic(MicPlayer* player, int mic);
void micplayer_destroy(MicPlayer* player, int unused);

namespace micplayer {
// micplayer_create with the stream-list host read from settings.
MicPlayer* Create(const platform::Settings& settings, uint64_t userId, int hallId,
                  micplayer_event_callback onEvent, void* context, int entry);
// Bytes of audio and video bodies received for a mic (for tests and stats).
uint64_t MicBytesReceived(MicPlayer* player, int mic, int mediaType);
}  // namespace micplayer

// What the player keeps per mic and per player. A mic context is written by
// the application thread (start, state, stop), by its decoding thread and,
// for the received packets and the pending commands, by the socket thread;
// each shared field is atomic or guarded.
#pragma once

#include <librtmp/rtmp.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/micplayer/MicDecoders.h"
#include "media/micplayer/MicPacketRing.h"
#include "media/micplayer/MicPlayer.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/ThreadAnnotations.h"

namespace micplayer {

class MicSocketThread;

// Shared by decoded PCM and pictures: the largest picture, 576 x 432 RGB24.
constexpr size_t kOutputBytes = 576 * 432 * 3;

struct MicContext {
    int index = 0;
    std::string url;
    MicPlayer* player = nullptr;
    RTMP* rtmp = nullptr;    // the decoding thread's until it registers, then the socket thread's
    bool connected = false;  // decoding thread only
    MicPacketRing<RTMPPacket> ring;

    std::atomic<bool> run{true};
    std::atomic<bool> audioOn{true};
    std::atomic<bool> videoOn{true};
    std::atomic<bool> keyFrameSeen{false};

    micplayer_audio_callback onAudio = nullptr;
    void* audioContext = nullptr;
    micplayer_video_callback onVideo = nullptr;
    void* videoContext = nullptr;
    uint32_t audioBitRate = 0;

    std::unique_ptr<MicAudioDecoder> audioDecoder;  // decoding thread only
    std::unique_ptr<MicVideoDecoder> videoDecoder;
    std::vector<uint8_t> output;
    MicAudioInfo audioInfo;
    MicVideoInfo videoInfo;

    // One pending command per medium, so that switching audio and video off
    // together sends both.
    platform::Mutex commandMutex;
    bool commandPending[2] GUARDED_BY(commandMutex) = {false, false};
    bool commandState[2] GUARDED_BY(commandMutex) = {false, false};

    std::atomic<uint64_t> audioBytes{0};
    std::atomic<uint64_t> videoBytes{0};

    // Wakes the decoding thread early: a packet arrived or the mic stops.
    platform::Mutex wakeMutex;
    platform::CondVar wake;

    std::thread decThread;  // application thread only
};

// One received audio or video packet on the mic's decoding thread: sequence
// headers replace the decoders, media goes to the callbacks. Every length in
// the body is checked against the body.
void ProcessMicPacket(MicContext& mic, RTMPPacket* packet);

}  // namespace micplayer

struct MicPlayer {
    uint64_t userId = 0;
    micplayer_event_callback onEvent = nullptr;
    void* context = nullptr;
    std::unique_ptr<micplayer::MicSocketThread> socketThread;
    std::unique_ptr<micplayer::MicContext> mics[3];
};

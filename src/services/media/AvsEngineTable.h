// The media engine as the bridge reaches it: a table of the flat functions.
// realAvsEngine() points at the engine's facade; tests put fakes in.
#pragma once

#include <cstdint>

#include "media/engine/common/AvsEvents.h"
#include "media/engine/common/MicConfigRecords.h"

struct STRU_AUDIO_INFO;
struct STRU_VIDEO_INFO;
struct STRU_PROXY_INFO;

namespace services::media {

struct AvsEngineTable {
    int (*OpenAvsMedia)() = nullptr;
    void (*CloseAvsMedia)() = nullptr;
    void (*SetAvsToken)(uint32_t token) = nullptr;
    int (*SetAvsMsgBus)(AvsMsgBusCallback callback, void* userData) = nullptr;
    int (*ConnAvsMediaServer)(int64_t userId, const char* address, uint16_t port,
                              const STRU_PROXY_INFO* proxy, int value, int64_t roomId) = nullptr;
    int (*CreateAvsMic)(uint32_t micIndex) = nullptr;
    int (*DeleteAvsMic)(uint32_t micIndex) = nullptr;
    int (*OpenAvsMic)(uint32_t micIndex, AvsVideoCallback video, void* videoContext,
                      AvsAudioCallback audio, void* audioContext) = nullptr;
    // Optional: the pictures as the decoder's planes, lent for the call.
    int (*OpenAvsMicPlanes)(uint32_t micIndex, AvsVideoPlanesCallback video, void* videoContext,
                            AvsAudioCallback audio, void* audioContext) = nullptr;
    int (*CloseAvsMic)(uint32_t micIndex) = nullptr;
    int (*SetAvsMicAudioInfo)(uint32_t micIndex, const STRU_AUDIO_INFO& info) = nullptr;
    int (*SetAvsMicVideoInfo)(uint32_t micIndex, const STRU_VIDEO_INFO& info) = nullptr;
    int (*SwitchAvsRecvAudio)(uint8_t micIndex, int on, int localOnly) = nullptr;
    int (*SwitchAvsRecvVideo)(uint8_t micIndex, int on, int localOnly) = nullptr;
    // A round-trip probe to a media server; the answer comes as event 6.
    int (*CalcAvsRTT)(int64_t userId, const char* address, uint16_t port,
                      int64_t serverId) = nullptr;
    // The preview road: the device's string token, the room's mic
    // configuration and what the engine made of it per mic.
    void (*SetAvsStrToken)(uint32_t token, const char* strToken, uint32_t clientId) = nullptr;
    int (*SetAvsRoomMicConfig)(const char* text, int* micCount, uint8_t* bigVideo) = nullptr;
    int (*GetAvsMicAudioConfig)(uint32_t micIndex, STRU_AUDIO_SUMMARY* out) = nullptr;
    int (*GetAvsMicVideoConfig)(uint32_t micIndex, STRU_VIDEO_SUMMARY* out) = nullptr;
};

// The table over the process's engine (media/engine/facade).
const AvsEngineTable& realAvsEngine();

}  // namespace services::media

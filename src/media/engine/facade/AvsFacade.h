// The media engine's flat function facade: every function works on the one
// engine object (CChatRoomVideo). Results are 1 for success and 0 for
// failure unless said otherwise; no exception leaves a function.
//
// The callbacks run on engine threads. They must not call back into this
// facade: the media bridge moves such work to its main thread.
#pragma once

#include <cstdint>

#include "media/engine/common/AvsEvents.h"
#include "media/engine/common/MicConfigRecords.h"
#include "media/engine/session/IMediaEndPoint.h"

struct STRU_AUDIO_INFO;
struct STRU_VIDEO_INFO;

int OpenAvsMedia();
int ConnAvsMediaServer(int64_t userId, const char* address, uint16_t port,
                       const STRU_PROXY_INFO* proxy, int value, int64_t roomId);
void SetAvsStrToken(uint32_t token, const char* strToken, uint32_t clientId);
void SetAvsToken(uint32_t token);
void CloseAvsMedia();
int CreateAvsMic(uint32_t micIndex);
int DeleteAvsMic(uint32_t micIndex);
int GetAvsMicAudioConfig(uint32_t micIndex, STRU_AUDIO_SUMMARY* out);
int GetAvsMicVideoConfig(uint32_t micIndex, STRU_VIDEO_SUMMARY* out);
int OpenAvsMic(uint32_t micIndex, AvsVideoCallback video, void* videoContext,
               AvsAudioCallback audio, void* audioContext);
// OpenAvsMic for a caller that takes each picture as its planes, lent for
// the call, instead of the packed copy the frame callback gets.
int OpenAvsMicPlanes(uint32_t micIndex, AvsVideoPlanesCallback video, void* videoContext,
                     AvsAudioCallback audio, void* audioContext);
int CloseAvsMic(uint32_t micIndex);
int SetAvsMicAudioInfo(uint32_t micIndex, const STRU_AUDIO_INFO& info);
int SetAvsMicVideoInfo(uint32_t micIndex, const STRU_VIDEO_INFO& info);
int SetAvsMsgBus(AvsMsgBusCallback callback, void* userData);
int CalcAvsRTT(int64_t userId, const char* address, uint16_t port, int64_t serverId);
int SetAvsRoomMicConfig(const char* text, int* micCount, uint8_t* bigVideo);
int SwitchAvsRecvAudio(uint8_t micIndex, int on, int localOnly);
int SwitchAvsRecvVideo(uint8_t micIndex, int on, int localOnly);

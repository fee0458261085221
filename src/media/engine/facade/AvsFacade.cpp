/*
 * Passes each call on to the single engine object and hands its result back, with little logic
 * added. The engine object is built by whichever call comes first. Work goes in the order open,
 * connect, create a mic, give it its audio and then its video info, open the mic; closing the
 * media drops the mics too, so they must be created again after a new open. Tokens are registered
 * for redaction on their way through.
 */
#include "media/engine/facade/AvsFacade.h"

#include <cstdio>

#include "media/engine/facade/CChatRoomVideo.h"
#include "platform/foundation/Log.h"

int OpenAvsMedia() {
    // Flushed at once, since stdout is block buffered when it goes to a pipe or a file and the
    // line would otherwise appear late.
    std::printf("avs 音视频模块版本号：1.0.0.20\n");
    std::fflush(stdout);
    return ChatRoomVideo().Open();
}

int ConnAvsMediaServer(int64_t userId, const char* address, uint16_t port,
                       const STRU_PROXY_INFO* proxy, int value, int64_t roomId) {
    return ChatRoomVideo().ConnMediaServer(userId, address, port, proxy, value, roomId);
}

void SetAvsStrToken(uint32_t token, const char* strToken, uint32_t clientId) {
    // Registered ahead of the log line and the session call, so redaction knows the token before
    // anything later can print it. It is registered as decimal text, the form a number takes in a
    // log.
    platform::registerSecret(std::to_string(token));
    // A null string token is not registered but still goes on to the session.
    if (strToken) platform::registerSecret(strToken);
    RC_LOGI("SetAvsToken mstrToken");
    ChatRoomVideo().SetStrToken(token, strToken, clientId);
}

void SetAvsToken(uint32_t token) {
    platform::registerSecret(std::to_string(token));
    RC_LOGI("SetAvsToken ");
    ChatRoomVideo().SetToken(token);
}

void CloseAvsMedia() {
    ChatRoomVideo().Close();
}

int CreateAvsMic(uint32_t micIndex) {
    // An exception while the mic is being built becomes the ordinary failure result. CreateMic
    // fills the slot as its last step, so the slot is still empty then.
    try {
        return ChatRoomVideo().CreateMic(micIndex);
    } catch (...) {
        return 0;
    }
}

int DeleteAvsMic(uint32_t micIndex) {
    const int r = ChatRoomVideo().DeleteMic(micIndex);
    // Logged only; the caller gets the engine's result unchanged.
    if (r != 1) RC_LOGD("TEST_INTERFACE -- DeleteMic Failed");
    return r;
}

int GetAvsMicAudioConfig(uint32_t micIndex, STRU_AUDIO_SUMMARY* out) {
    return ChatRoomVideo().GetMicAudioConfig(micIndex, out);
}

int GetAvsMicVideoConfig(uint32_t micIndex, STRU_VIDEO_SUMMARY* out) {
    return ChatRoomVideo().GetMicVideoConfig(micIndex, out);
}

int OpenAvsMic(uint32_t micIndex, AvsVideoCallback video, void* videoContext,
               AvsAudioCallback audio, void* audioContext) {
    return ChatRoomVideo().OpenMic(micIndex, video, videoContext, audio, audioContext);
}

int OpenAvsMicPlanes(uint32_t micIndex, AvsVideoPlanesCallback video, void* videoContext,
                     AvsAudioCallback audio, void* audioContext) {
    return ChatRoomVideo().OpenMicPlanes(micIndex, video, videoContext, audio, audioContext);
}

int CloseAvsMic(uint32_t micIndex) {
    const int r = ChatRoomVideo().CloseMic(micIndex);
    if (r != 1) RC_LOGD("TEST_INTERFACE -- CloseMic Failed");
    return r;
}

int SetAvsMicAudioInfo(uint32_t micIndex, const STRU_AUDIO_INFO& info) {
    return ChatRoomVideo().SetMicAudioInfo(micIndex, info);
}

int SetAvsMicVideoInfo(uint32_t micIndex, const STRU_VIDEO_INFO& info) {
    return ChatRoomVideo().SetMicVideoInfo(micIndex, info);
}

int SetAvsMsgBus(AvsMsgBusCallback callback, void* userData) {
    return ChatRoomVideo().SetMsgBus(callback, userData);
}

int CalcAvsRTT(int64_t userId, const char* address, uint16_t port, int64_t serverId) {
    return ChatRoomVideo().CalcRTT(userId, address, port, serverId);
}

int SetAvsRoomMicConfig(const char* text, int* micCount, uint8_t* bigVideo) {
    return ChatRoomVideo().SetRoomMicConfig(text, micCount, bigVideo);
}

int SwitchAvsRecvAudio(uint8_t micIndex, int on, int localOnly) {
    return ChatRoomVideo().SwitchRecvAudio(micIndex, on, localOnly);
}

int SwitchAvsRecvVideo(uint8_t micIndex, int on, int localOnly) {
    return ChatRoomVideo().SwitchRecvVideo(micIndex, on, localOnly);
}

// The engine object: one endpoint, sixteen mic slots, the media-server
// session and the round-trip probes, behind the flat facade of AvsFacade.h.
// The process has one (g_chatRoomVideo); tests build their own with a
// manual clock.
//
// Threads: the facade's calls come from the caller's threads; the engine
// lock (recursive) serialises open, close, join and the slot operations.
// OnEngineEvent runs on engine threads (transfer receive and timer threads,
// endpoint thread, alive thread) and reads the event callback under its own
// lock, so a callback cleared by Close is never called afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "RoomKernel/base/CMutex.h"
#include "media/engine/common/AvsEvents.h"
#include "media/engine/common/MicConfigRecords.h"
#include "media/engine/mic/CMicrophone.h"
#include "media/engine/mic/CRoomMicConfig.h"
#include "media/engine/mic/CSendDevice.h"
#include "media/engine/session/CEndPoint.h"
#include "media/engine/session/CRtpCommunication.h"
#include "media/engine/session/MediaServer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"

struct STRU_AUDIO_INFO;
struct STRU_VIDEO_INFO;

// One mic slot's configuration holder.
struct STRU_MIC_CONFIG_EX {
    STRU_VIDEO_CONFIG_EX video;
    STRU_AUDIO_CONFIG_EX audio;
    uint32_t reserved = 0;
};

class CChatRoomVideo {
  public:
    static constexpr int kMicSlots = 16;
    static constexpr int kPortTries = 100;
    static constexpr int kFirstPort = 5000;
    static constexpr int kPortRange = 500;
    // How long after a round-trip probe the receive thread reads on arrival;
    // an answer later than this may be read up to one read pause late.
    static constexpr int64_t kProbeAnswerWindowMs = 3000;

    // settings: the media transport's (read as the engine opens).
    explicit CChatRoomVideo(platform::Clock& clock = platform::steadyClock(),
                            const platform::Settings& settings = platform::Settings::instance());
    ~CChatRoomVideo();
    CChatRoomVideo(const CChatRoomVideo&) = delete;
    CChatRoomVideo& operator=(const CChatRoomVideo&) = delete;

    int Open();
    void Close();
    int ConnMediaServer(int64_t userId, const char* address, uint16_t port,
                        const STRU_PROXY_INFO* proxy, int value, int64_t roomId);
    void SetStrToken(uint32_t token, const char* strToken, uint32_t clientId);
    void SetToken(uint32_t token);
    int CreateMic(uint32_t index);
    int DeleteMic(uint32_t index);
    int GetMicAudioConfig(uint32_t index, STRU_AUDIO_SUMMARY* out);
    int GetMicVideoConfig(uint32_t index, STRU_VIDEO_SUMMARY* out);
    int OpenMic(uint32_t index, AvsVideoCallback video, void* videoContext, AvsAudioCallback audio,
                void* audioContext);
    // OpenMic for a caller that takes each picture as the decoder's planes,
    // lent for the call, instead of a packed copy.
    int OpenMicPlanes(uint32_t index, AvsVideoPlanesCallback video, void* videoContext,
                      AvsAudioCallback audio, void* audioContext);
    int CloseMic(uint32_t index);
    int SetMicAudioInfo(uint32_t index, const STRU_AUDIO_INFO& info);
    int SetMicVideoInfo(uint32_t index, const STRU_VIDEO_INFO& info);
    int SetMsgBus(AvsMsgBusCallback fn, void* userData);
    int CalcRTT(int64_t userId, const char* address, uint16_t port, int64_t serverId);
    int SetRoomMicConfig(const char* text, int* micCount, uint8_t* bigVideo);
    int SwitchRecvAudio(uint8_t index, int on, int localOnly);
    int SwitchRecvVideo(uint8_t index, int on, int localOnly);

    static int OnEngineEvent(void* context, uint32_t type, void* data);

    // Observers for tests and the driver.
    bool IsOpened();
    CEndPoint* EndPoint() {
        CAutoLock lock(&lock_);
        return endpoint_.get();
    }
    CRtpCommunication& Session() { return session_; }
    CMicrophone* Mic(uint32_t index);
    int FirstSendMixMode() const { return sendDevices_[0].MixMode(); }
    CSendDevice& SendDevice(int index) { return sendDevices_[index & (kMicSlots - 1)]; }
    int OpenedRemoteMics() {
        CAutoLock lock(&lock_);
        return openedRemoteMics_;
    }
    // Ports to try in place of the random draw (tests); empty: random.
    void SetPortChooser(std::function<int()> choose) { choosePort_ = std::move(choose); }

  private:
    void Forward(uint32_t type, void* data);
    bool SlotExists(uint32_t index) const REQUIRES(lock_);
    // The rest of an open, its video callback set.
    int AttachMic(uint32_t index, AvsAudioCallback audio, void* audioContext) REQUIRES(lock_);

    platform::Clock& clock_;
    const platform::Settings& settings_;
    CMutex lock_;
    std::unique_ptr<CEndPoint> endpoint_ GUARDED_BY(lock_);
    int opened_ GUARDED_BY(lock_) = 0;
    std::unique_ptr<STRU_MIC_CONFIG_EX> holders_[kMicSlots] GUARDED_BY(lock_);
    std::unique_ptr<CMicrophone> mics_[kMicSlots] GUARDED_BY(lock_);
    CRtpCommunication session_;
    int sendingMicIndex_ GUARDED_BY(lock_) = -1;
    int openedRemoteMics_ GUARDED_BY(lock_) = 0;
    CSendDevice sendDevices_[kMicSlots];
    MediaServerList probes_;
    CRoomMicConfig micConfig_ GUARDED_BY(lock_);
    uint8_t micConfigUsed_ GUARDED_BY(lock_) = 0;
    std::function<int()> choosePort_;

    CMutex callbackLock_;
    AvsMsgBusCallback callback_ GUARDED_BY(callbackLock_) = nullptr;
    void* userData_ GUARDED_BY(callbackLock_) = nullptr;
};

// The process's engine object.
CChatRoomVideo& ChatRoomVideo();

// The receive side of one room mic: the current speaker's audio and video
// stream descriptions, the mic's terminal at the media server, its audio and
// video receive channels, and the switches of their playout.
//
// Threads: every operation runs on the caller's thread under the engine
// lock; decoded media leaves through the trampolines of CMediaDevice.
#pragma once

#include <cstdint>

#include "media/engine/common/MicConfigRecords.h"
#include "media/engine/mic/CMediaDevice.h"

class CEndPoint;

class CMicrophone : public CMediaDevice {
  public:
    static constexpr uint32_t kMic0AudioDelayMs = 200;
    static constexpr uint32_t kAudioDelayMs = 1200;

    explicit CMicrophone(int micIndex);
    ~CMicrophone() override;

    int AddEndPoint(CEndPoint* endpoint);
    int Detach();
    int RemoveEndPoint();
    int SetAudioInfo(const STRU_AUDIO_INFO_EX& info);
    int SetVideoInfo(const STRU_VIDEO_INFO_EX& info);
    int SetAudioRecvState(uint8_t on);
    int SetVideoRecvState(uint8_t on);
    uint32_t AudioChannelId() const { return audio_.miChannelId; }
    uint32_t VideoChannelId() const { return video_.miChannelId; }
    int64_t TerminalId() const { return terminalId_; }
    bool Attached() const { return endpoint_ != nullptr; }
    int MicIndex() const { return micIndex_; }
    uint8_t AudioRecvOn() const { return audioOn_; }
    uint8_t VideoRecvOn() const { return videoOn_; }
    // The playout delay this mic's audio channel gets.
    uint32_t AudioDelayMs() const;

  private:
    int MakeTerminal();
    int OpenAudioChannel(uint8_t state);
    int OpenVideoChannel(uint8_t state);

    uint8_t audioOn_ = 1;
    uint8_t videoOn_ = 1;
    STRU_AUDIO_INFO_EX audio_;
    STRU_VIDEO_INFO_EX video_;
    int micIndex_;
    CEndPoint* endpoint_ = nullptr;
    uint8_t lowDelay_ = 0;
    int64_t terminalId_ = 0;
};

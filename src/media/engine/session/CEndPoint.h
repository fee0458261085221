// The engine's one network endpoint: owns the transfer (the UDP socket with
// acknowledgement and resend) and the RTP session, and runs the endpoint
// thread that drives the statistics events and RTCP every 100 ms of the
// clock. Only every twentieth tick has work: the thread sleeps until that
// one and counts the ticks before it as it wakes. The engine object, the mic slots and the
// media-server session reach the network only through it.
//
// Threads: opened, stopped and closed by the engine's controlling thread
// (engine lock held); the operations may be called from any engine thread;
// the endpoint thread runs the statistics tick. Operations marked "when
// running" return 0 unless the running flag is set.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "media/engine/session/CRtpSession.h"
#include "media/engine/session/IMediaEndPoint.h"
#include "media/engine/transfer/CTransfer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ClockWaiter.h"
#include "platform/foundation/Mutex.h"

// (context, code, data): every engine event raised by the transfer, the
// session and the endpoint.
using EngineEventSink = int (*)(void* context, uint32_t code, void* data);

class CEndPoint : public IMediaEndPoint {
  public:
    static constexpr int kTickMs = 100;
    static constexpr int kMaxPacketSize = 16367;

    // settings: what the transfer chooses its transport from.
    explicit CEndPoint(platform::Clock& clock = platform::steadyClock(),
                       const platform::Settings& settings = platform::Settings::instance());
    ~CEndPoint() override;
    CEndPoint(const CEndPoint&) = delete;
    CEndPoint& operator=(const CEndPoint&) = delete;

    // 1 opened; 0 the port could not be bound; kOpenProxyFailed the chosen
    // proxy transport failed, whatever the port.
    static constexpr int kOpenProxyFailed = -1;
    int Open(uint16_t port);
    // Stops the thread (when running), closes every channel and the transfer.
    int Close();
    // Clears the running flag, joins the thread, stops the session's devices
    // and the transfer's threads.
    void Stop();
    int IsOpened() override { return running_ ? 1 : 0; }

    int AddTerminal(int64_t id) override;
    int SetTerminalMask(int64_t id, uint32_t mask);
    int GetTerminalMask(int64_t id, uint32_t* mask);
    int SetTerminalAddress(int64_t id, const char* address, uint16_t port, int direct) override;
    int RemoveTerminal(int64_t id) override;
    int CreateRecvChannel(int64_t terminalId, uint32_t channelId, uint8_t mediaType,
                          const STRU_CHANNEL_PARAMS& params, uint8_t state);
    int RemoveRecvChannel(uint32_t channelId, int kind);
    int MaxPacketSize(int* out);
    void SetProxy(uint8_t type, const char* host, uint16_t port, const char* user,
                  const char* password) override;
    int LocalPort(uint16_t* out);
    // The transfer's socket to the local address that routes to the server
    // (see CTransfer::BindToward).
    int BindToward(const char* address, uint16_t port);
    void SetControlCallback(MediaControlCallback fn, void* context) override;
    void SetEventCallback(EngineEventSink fn, void* context);
    void SetMixerParameters(int a, int b);
    int Connect(int64_t userId);
    int SendControl(const char* address, uint16_t port, int direct, const void* data, int length,
                    int repeat, int tries) override;
    int SendRaw(const void* data, int length, const char* address, uint16_t port, int direct);
    int SetOutputPause(uint32_t channelId, uint8_t value);
    void AllowPeer(const char* address, uint16_t port) override;
    // RTCP from servers outside the terminal table (a probe's server).
    void SetRtcpPeerFilter(std::function<bool(const char*, uint16_t)> filter);
    // The receive thread reads on arrival for the next ms (a probe's answer
    // is timed when it is read).
    void ReadPromptlyFor(int64_t ms);

    // The send side. Creation needs a running endpoint.
    // Slot 10: a channel with a random id, written to *id.
    int CreateSendChannelByType(uint8_t mediaType, const STRU_SEND_CHANNEL_PARAMS& params,
                                uint32_t* id);
    // Slots 11 and 47.
    int CreateSendChannel(uint32_t id, uint8_t mediaType, const STRU_SEND_CHANNEL_PARAMS& params);
    // Slot 12.
    int RemoveSendChannel(uint32_t id);
    // Slots 13 and 14: the picture size (width, height, bit count) of the
    // video send channel's capture device, or of the channel with this id.
    int SetVideoCaptureValues(int width, int height, int bitCount);
    int SetVideoCaptureValues(uint32_t id, int width, int height, int bitCount);
    // Slots 15 and 16: the same values read back.
    int GetVideoCaptureValues(int* width, int* height, int* bitCount);
    int GetVideoCaptureValues(uint32_t id, int* width, int* height, int* bitCount);
    // Slot 32: one PCM block for the audio send channel with this id.
    int SendAudioFrame(uint32_t id, const uint8_t* data, int length, int value);
    // Slot 33: one captured picture for the video send channel with this id.
    int SendVideoFrame(uint32_t id, const uint8_t* data, int length, int value);
    // Slot 38: 1 when an audio send channel exists; *silent (when given) is
    // its voice-activity state (1 silent, 0 speaking).
    int AudioCaptureQuery(int* silent);
    // Slots 43 to 46: audio capture settings of the send channel with this id.
    int SetAudioFramesPerPacket(uint32_t id, int frames, const uint16_t* processing);
    int SetAudioFormat(uint32_t id, int channels, int sampleRate, int bits);
    int SetAudioNoiseReduse(uint32_t id, int value);
    int SetAudioMute(uint32_t id, uint8_t mute);
    // Slot 49.
    uint8_t GetCaptureDeviceType() const { return captureType_; }

    CRtpSession* Session() { return session_.get(); }
    CTransfer* Transfer() { return transfer_.get(); }
    uint64_t Ticks() const { return ticks_; }

  private:
    static int TransferEvent(void* context, int code, void* data);
    static int SessionEvent(void* context, uint32_t code, void* data);
    void Raise(uint32_t code, void* data);
    void Thread();

    platform::Clock& clock_;
    const platform::Settings& settings_;
    std::unique_ptr<CTransfer> transfer_;
    std::unique_ptr<CRtpSession> session_;
    std::atomic<bool> running_{false};
    std::atomic<uint8_t> captureType_{0};
    std::thread thread_;
    platform::ClockWaiter waiter_;
    std::atomic<uint64_t> ticks_{0};
    int64_t nextTickMs_ = 0;

    platform::Mutex sinkMutex_;
    EngineEventSink sink_ GUARDED_BY(sinkMutex_) = nullptr;
    void* sinkContext_ GUARDED_BY(sinkMutex_) = nullptr;
    std::string proxyHost_, proxyUser_, proxyPassword_;
};

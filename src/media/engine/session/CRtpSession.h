// The peers the endpoint talks to (terminals), its send channels, its
// receive channels with the audio mixer, and the sorting of every datagram
// the transfer receives: RTCP to the report handling, media to its receive
// channel by SSRC, control packets to the media-server session.
//
// Threads: the controlling thread (engine lock held) creates and removes
// channels and terminals; RecvData runs on the transfer's receive thread;
// StatisticsTick on the endpoint thread; frames are fed to send channels on
// the caller's thread under the send lock. Lock order: receive lock before
// the send lock, both before the table lock; the mixer's own lock is taken
// inside the receive lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "RoomKernel/base/CMutex.h"
#include "media/engine/common/MediaRecords.h"
#include "media/engine/common/TerminalAudioRef.h"
#include "media/engine/receive/CRecvChannel.h"
#include "media/engine/receive/CWaveMixPlay.h"
#include "media/engine/rtp/RtpPacketBuffer.h"
#include "media/engine/send/CSendChannel.h"
#include "media/engine/send/IRtpPacketSink.h"
#include "media/engine/session/IMediaEndPoint.h"
#include "platform/foundation/Clock.h"

class ITransfer;
class CTransfer;

// (context, code, data): events 2, 6 and 8 raised here.
using SessionEventCallback = int (*)(void* context, uint32_t code, void* data);

class CRtpSession : public IRtpPacketSink {
  public:
    static constexpr int kTerminals = 16;
    static constexpr int kStatisticsMs = 2000;
    static constexpr int kRtcpMs = 10000;
    // Payload types from here up are the engine's own control packets, not media.
    static constexpr uint8_t kFirstControlPayloadType = 100;
    // Receive statistics go up at most once a second.
    static constexpr int64_t kRecvStatisticsMs = 1000;
    // Mics counted per terminal in the statistics: terminals 1 to 3, audio and video each.
    static constexpr int64_t kCountedMics = 3;
    static constexpr uint32_t kCountedStreams = uint32_t(2 * kCountedMics);
    // Packets for no channel: the first few are logged, then one in twenty, so a
    // stray sender cannot flood the log.
    static constexpr uint32_t kWrongChannelLogFirst = 5;
    static constexpr uint32_t kWrongChannelLogEvery = 20;
    // Receive buffer slots: a frame of a larger picture spans more packets.
    static constexpr int kAudioReceiveSlots = 256;
    static constexpr int kLargeVideoHeight = 240;
    static constexpr int kLargeVideoReceiveSlots = 1024;
    static constexpr int kMediumVideoHeight = 120;
    static constexpr int kMediumVideoReceiveSlots = 512;
    // Send buffer slots kept for resends: video frames are many packets, audio one.
    static constexpr int kVideoSendSlots = 1024;
    static constexpr int kAudioSendSlots = 128;
    // The report count of an RTCP header is five bits wide.
    static constexpr size_t kMaxReportBlocks = 31;
    // Room kept behind the report blocks for the SDES packet (its largest size).
    static constexpr size_t kMaxSdesBytes = 268;
    // Random channel ids drawn before giving up on one not yet in use.
    static constexpr int kChannelIdTries = 16;

    struct Terminal {
        int64_t id = 0;  // 0 = free
        char address[16] = {};
        uint16_t port = 0;
        int direct = 0;
        uint32_t mask = 0;  // bit n: media type n may be sent to it
        STRU_TERMINAL_AUDIO_REF audio;
    };

    explicit CRtpSession(platform::Clock& clock = platform::steadyClock());
    ~CRtpSession();

    int Start(CTransfer* transfer);
    // Pauses the mixer and every video device's thread.
    void Stop();
    void CloseAll();

    // The transfer's data callback.
    static void RecvData(void* context, const uint8_t* data, int length, const char* address,
                         uint16_t port, uint16_t direct);
    int OnDatagram(const uint8_t* data, int length, const char* address, uint16_t port,
                   uint16_t direct);
    // The transfer's media callback: a receive pass's media packets in a
    // row, sorted to their channels under one hold of the receive lock, each
    // channel's taken under one hold of its own.
    static void RecvMedia(void* context, const transfer::ReceivedPacket* packets, int count,
                          uint16_t direct);
    // At most kMediaRunMost packets.
    void OnMediaPackets(const transfer::ReceivedPacket* packets, int count);
    static constexpr int kMediaRunMost = 64;

    int CreateRecvChannel(int64_t terminalId, uint32_t channelId, uint8_t mediaType,
                          const STRU_CHANNEL_PARAMS& params, uint8_t state);
    int RemoveRecvChannel(uint32_t channelId, int kind);
    bool HasRecvChannel(uint32_t channelId);
    int RecvChannelCount();
    // Runs fn on the receive channel with this id under the receive lock;
    // fn's result, or 0 when there is no such channel.
    template <class Fn>
    int WithRecvChannel(uint32_t id, Fn&& fn) {
        CAutoLock lock(&recvLock_);
        for (CRecvChannel* c : recvChannels_)
            if (c->ChannelId() == id) return fn(*c);
        return 0;
    }
    int SetOutputPause(uint32_t channelId, uint8_t value);

    // Send channels. 1 or 0 (with the reason's log line).
    int CreateSendChannel(uint32_t id, uint8_t mediaType, const STRU_SEND_CHANNEL_PARAMS& params);
    // A random id; 0 when a channel of that media type exists already.
    uint32_t CreateSendChannelByType(uint8_t mediaType, const STRU_SEND_CHANNEL_PARAMS& params);
    int RemoveSendChannel(uint32_t id);
    int SendChannelCount();
    uint32_t AudioSendChannelId() const { return audioSendId_; }
    uint32_t VideoSendChannelId() const { return videoSendId_; }
    int CaptureType() const { return captureType_; }
    // Runs fn on the send channel with this id (0: none) under the send lock;
    // returns fn's result, or 0 when there is no such channel.
    template <class Fn>
    int WithSendChannel(uint32_t id, Fn&& fn) {
        CAutoLock lock(&sendLock_);
        for (CSendChannel* c : sendChannels_)
            if (c->DeviceId() == id && id != 0) return fn(*c);
        return 0;
    }
    // The media-type bits of the terminals switch each send channel's
    // capture device on or off.
    void UpdateSendStates();
    // RTP form: to every used terminal with a port whose mask has the media
    // type's bit (or any, for payload types of 100 and more). Returns how
    // many terminals it went to.
    int SendToAllTerminals(const RtpPacketBuffer& packet, uint8_t mediaType) override;
    // RTCP form: to every used terminal with a port and a non-zero mask.
    int SendRtcpToAllTerminals(const uint8_t* data, int length);

    // Terminal table.
    int AddTerminal(int64_t id);
    int SetTerminalAddress(int64_t id, const char* address, uint16_t port, int direct);
    int GetTerminalMask(int64_t id, uint32_t* mask);
    int SetTerminalMask(int64_t id, uint32_t mask);
    int RemoveTerminal(int64_t id);
    int IndexOfTerminal(int64_t id);
    int TerminalCount();
    uint32_t SendMask();
    void ResetTerminals();

    // Every 100 ms from the endpoint thread.
    void StatisticsTick(int elapsedMs);
    // Ticks of elapsedMs from now until the first that has work (1 when the
    // next one has); the ticks before it only count.
    int TicksToStatistics(int elapsedMs) const;
    // RTCP receiver reports (video, then audio) to every terminal with a mask.
    void SendReports();

    void SetControlCallback(MediaControlCallback fn, void* context);
    void SetEventCallback(SessionEventCallback fn, void* context);
    void SetUserId(int64_t id) { userId_ = id; }
    void SetMixerParameters(int a, int b);
    CWaveMixPlay* Mixer() {
        CAutoLock lock(&recvLock_);
        return mixer_.get();
    }

    uint64_t Datagrams() const { return datagrams_; }
    uint32_t WrongChannelPackets() const { return wrongChannel_; }
    uint32_t ReceivedTotal() const { return receivedTotal_; }
    uint32_t LostTotal() const { return lostTotal_; }

  private:
    void Raise(uint32_t code, void* data);
    int EnsureMixer(const STRU_CHANNEL_PARAMS& params) REQUIRES(recvLock_);
    void DestroyChannel(CRecvChannel* channel) REQUIRES(recvLock_);      // unlinked
    void DestroySendChannel(CSendChannel* channel) REQUIRES(sendLock_);  // unlinked
    bool SendSenderReport(uint8_t media);
    std::vector<RtcpReportBlock> ReportBlocks(uint8_t media);
    uint32_t FirstSendChannelId();
    void HandleRtcp(const uint8_t* data, int length, const char* address, uint16_t port);
    // At most once a second, from the receive thread: the counts so far.
    void RaiseRecvStatistics() REQUIRES(recvLock_);
    // A media packet for no channel: counted, and logged now and then.
    void WrongChannel(uint32_t ssrc, const char* address, uint16_t port);
    Terminal* Find(int64_t id) REQUIRES(tableLock_);

    platform::Clock& clock_;
    CTransfer* transfer_ = nullptr;

    CMutex recvLock_;
    std::vector<CRecvChannel*> recvChannels_ GUARDED_BY(recvLock_);
    std::unique_ptr<CWaveMixPlay> mixer_ GUARDED_BY(recvLock_);

    CMutex sendLock_;
    std::vector<CSendChannel*> sendChannels_ GUARDED_BY(sendLock_);
    std::atomic<uint32_t> audioSendId_{0};
    std::atomic<uint32_t> videoSendId_{0};
    std::atomic<int> captureType_{0};

    CMutex tableLock_;
    Terminal table_[kTerminals] GUARDED_BY(tableLock_);
    int terminalCount_ GUARDED_BY(tableLock_) = 0;

    std::atomic<uint64_t> datagrams_{0};
    uint64_t terminalPackets_[6] = {};  // receive thread: audio/video of terminals 1..3
    int64_t lastStatisticsMs_ = 0;      // receive thread
    std::atomic<uint32_t> wrongChannel_{0};
    uint32_t tickCounter_ = 0;  // endpoint thread
    std::atomic<uint32_t> receivedTotal_{0};
    std::atomic<uint32_t> lostTotal_{0};
    int mixerParameters_[2] GUARDED_BY(recvLock_) = {0, 0};
    std::atomic<int64_t> userId_{0};

    CMutex callbackLock_;
    MediaControlCallback controlCallback_ GUARDED_BY(callbackLock_) = nullptr;
    void* controlContext_ GUARDED_BY(callbackLock_) = nullptr;
    SessionEventCallback eventCallback_ GUARDED_BY(callbackLock_) = nullptr;
    void* eventContext_ GUARDED_BY(callbackLock_) = nullptr;
};

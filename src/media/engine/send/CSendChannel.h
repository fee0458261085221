// One send channel: a capture device with its codec, cutting each encoded
// frame into RTP packets of at most 960 payload bytes for every terminal
// that takes its media type, and the sender-report side of RTCP.
//
// Packets: header fields in native byte order; SSRC = the channel (device)
// id; payload type = the codec number; marker = the key flag on every piece;
// a frame of n > 1 pieces carries the extension on each piece, value n on
// the first and 0 on the others, length 0.
//
// Threads: created, opened, closed and deleted by the session on the
// controlling thread; frames are fed on the caller's thread under the
// session's send lock; the endpoint thread reads the counters for the
// sender report and event 2; the receive thread hands it RTCP blocks under
// the send lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "media/engine/rtp/RtcpPackets.h"
#include "media/engine/rtp/RtpPacketBuffer.h"
#include "media/engine/send/CInputDevice.h"
#include "media/engine/send/CSendQueue.h"
#include "media/engine/send/IRtpPacketSink.h"
#include "media/engine/send/SendChannelParams.h"
#include "platform/foundation/Clock.h"

class CCodec;

// Both parameter sets; the media type picks one.
struct STRU_SEND_CHANNEL_PARAMS {
    STRU_SEND_AUDIO_PARAMS audio;
    STRU_SEND_VIDEO_PARAMS video;
};

class CSendChannel : public IFrameSender {
  public:
    static constexpr int kPiece = 960;
    static constexpr uint32_t kPacketCapacity = 2048;
    static constexpr size_t kSenderReportBytes = 28;
    static constexpr size_t kSettingsCapacity = 1024;

    CSendChannel(IRtpPacketSink* session, platform::Clock& clock = platform::steadyClock());
    ~CSendChannel() override;
    CSendChannel(const CSendChannel&) = delete;
    CSendChannel& operator=(const CSendChannel&) = delete;

    // Makes the device and the codec for the media type (0 audio, 1 video).
    // 1, or 0 with the reason's log line.
    int CreateChannel(uint8_t mediaType, const STRU_SEND_CHANNEL_PARAMS& params);
    // Resets the counters, builds the send queue (audio), opens the codec as
    // encoder. 1 or 0.
    int Open();
    void Close();

    int SendFrame(const uint8_t* data, int length, bool key, uint32_t timestamp) override;

    // The 28-byte sender report of this channel at the clock's wall time.
    void SenderReport(uint8_t out[kSenderReportBytes]);
    static void BuildSenderReport(uint8_t out[kSenderReportBytes], uint32_t ssrc,
                                  const RtcpNtpTime& ntp, uint32_t rtpTimestamp, uint32_t packets,
                                  uint32_t octets);
    // A receiver-report block about this channel.
    void TakeRtcp(const RtcpReportBlock& block);

    void SetDeviceId(uint32_t id);
    uint32_t DeviceId() const { return deviceId_; }
    CInputDevice* CaptureDevice() { return device_.get(); }
    CCodec* Codec() { return codec_.get(); }
    uint8_t MediaType() const { return mediaType_; }
    uint8_t CodecNumber() const { return codecNumber_; }
    int CaptureType() const { return captureType_; }
    float PeerLoss() const { return peerLoss_; }
    float SmoothedPeerLoss() const { return smoothedPeerLoss_; }
    uint32_t PacketsSent() const { return packetsSent_; }
    uint64_t OctetsSent() const { return octetsSent_; }
    uint16_t NextSequence() const { return sequence_; }
    void SetNextSequence(uint16_t sequence) { sequence_ = sequence; }
    // The composed x264 settings text (codec 29).
    const char* EncoderSettings() const { return settings_; }
    CSendQueue* SendQueue() { return queue_.get(); }

    // The settings text for a picture size, rate and bit rate (kbit/s).
    static int ComposeX264Settings(char* out, size_t capacity, int width, int height, int fps,
                                   int bitRate);

  private:
    int CreateVideo(const STRU_SEND_VIDEO_PARAMS& p);
    int CreateAudio(const STRU_SEND_AUDIO_PARAMS& p);

    platform::Clock& clock_;
    IRtpPacketSink* session_;
    std::unique_ptr<CInputDevice> device_;
    std::unique_ptr<CCodec> codec_;
    std::unique_ptr<CSendQueue> queue_;
    RtpPacketBuffer packet_{kPacketCapacity};
    uint16_t sequence_;
    std::atomic<uint32_t> lastTimestamp_{0};  // of the last frame, for the sender report
    uint8_t mediaType_ = 0;
    uint8_t codecNumber_ = 0;
    std::atomic<float> peerLoss_{0};
    std::atomic<float> smoothedPeerLoss_{0};
    int64_t openMs_ = 0;
    std::atomic<uint32_t> packetsSent_{0};
    std::atomic<uint64_t> octetsSent_{0};
    int captureType_ = 0;
    uint32_t deviceId_ = 0;
    char settings_[kSettingsCapacity] = {};
};

/*
 * Builds a capture device and an encoder for one media type, links them, and turns the encoded
 * frames the device hands back into numbered RTP packets for the session. CreateChannel has to
 * succeed before Open, which refuses to run without both objects. SendFrame then advances the
 * counters and the last timestamp that SenderReport reads from another thread, which is why those
 * fields are atomic. One packet buffer is refilled for each piece, so its contents hold only until
 * the session's send call returns. Peer loss comes in separately through TakeRtcp and does not
 * alter the sending here.
 */
#include "media/engine/send/CSendChannel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "media/engine/codecs/CAACCodec.h"
#include "media/engine/codecs/CX264Codec.h"
#include "media/engine/codecs/CX264CodecNew.h"
#include "media/engine/common/MediaRecords.h"
#include "media/engine/rtp/TransferPacket.h"
#include "media/engine/send/CAudioInputDevice.h"
#include "media/engine/send/CVideoInputDevice.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"

// Numbering starts at a random value and Open leaves it alone, so sequence numbers run on when the
// channel is opened again.
CSendChannel::CSendChannel(IRtpPacketSink* session, platform::Clock& clock)
    : clock_(clock),
      session_(session),
      sequence_(uint16_t(platform::processRandom().below(1000))) {}

CSendChannel::~CSendChannel() {
    Close();
}

// Returns the text length, or 0 when the text does not fit. At 15 fps and 300 kbit/s it gives crf
// 23, a vbv buffer of 300 / 15 = 20, keyint 45 and min-keyint 15. The substitute rate of 1 only
// protects the division; the text still shows fps as passed.
int CSendChannel::ComposeX264Settings(char* out, size_t capacity, int width, int height, int fps,
                                      int bitRate) {
    if (out == nullptr || capacity == 0) return 0;
    const int rate = fps > 0 ? fps : 1;
    const int n = std::snprintf(
        out, capacity,
        "input-res:%dx%d \r\nfps:%d \r\ndeblock:%d:%d \r\ncrf:%d \r\ncrf-max:%d \r\n"
        "vbv-maxrate:%d \r\nvbv-bufsize:%d \r\nref:%d \r\nweightp:%d \r\nmbtree:%d \r\n"
        "8x8dct:%d \r\nbframes:%d \r\nsync-lookahead:%d \r\nrc-lookahead:%d \r\nkeyint:%d \r\n"
        "min-keyint:%d \r\nscenecut:%d \r\n",
        width, height, fps, -1, -2, bitRate > 160 ? 23 : 25, 30, bitRate, bitRate / rate, 3, 1, 1,
        1, 0, 0, 0, 3 * fps, fps, 40);
    return n > 0 && size_t(n) < capacity ? n : 0;
}

int CSendChannel::CreateChannel(uint8_t mediaType, const STRU_SEND_CHANNEL_PARAMS& params) {
    int ok = 0;
    if (mediaType == kMediaVideo) {
        ok = CreateVideo(params.video);
    } else if (mediaType == kMediaAudio) {
        ok = CreateAudio(params.audio);
    } else {
        RC_LOGW("CEndPoint::CreateChannel:参数传递错误");
        return 0;
    }
    // The helpers can fail after storing a device, so both pointers are dropped together and Open
    // never finds half a channel.
    if (!ok) {
        device_.reset();
        codec_.reset();
        return 0;
    }
    mediaType_ = mediaType;
    // The device calls back through these raw pointers, to the codec for encoding and to SendFrame
    // with the result. This channel owns both objects.
    device_->SetCodecPtr(codec_.get());
    device_->SetChannelPtr(this);
    return 1;
}

int CSendChannel::CreateVideo(const STRU_SEND_VIDEO_PARAMS& p) {
    auto* device = new (std::nothrow) CVideoInputDevice(clock_);
    if (device == nullptr) {
        RC_LOGE("CSendChannel::CreateChannel: Malloc Memory failed!");
        return 0;
    }
    device_.reset(device);
    // The size must be set before Open, which allocates by it. A rejected size leaves the new
    // device at 0 x 0, so Open is where that failure shows.
    const int keyFrame = std::max<int>(p.miKeyFrame, 2 * int(p.miFrameRate));
    device->SetAdapterEnabled(p.mbyAdapterEnabled != 0);
    device->SetCaptureSize(p.miCaptureWidth, p.miCaptureHeight);
    device->SetFrameRate(p.miFrameRate);
    device->SetDrawProc(p.mpDraw, p.mpDrawContext);
    device->SetKeyFrameInterval(keyFrame);
    if (device->Open() != 1) {
        RC_LOGW("CEndPoint::CreateChannel:打开视频设备失败");
        return 0;
    }
    captureType_ = device->GetCaptureDeviceType();
    int width = 0, height = 0, bits = 0;
    device->GetSize(&width, &height, &bits);
    if (p.mbyCodec == 29) {
        auto* codec = new (std::nothrow) CX264CodecNew(width, height, bits);
        if (codec == nullptr) {
            RC_LOGE("CSendChannel::CreateChannel: Malloc Memory failed!");
            return 0;
        }
        codec_.reset(codec);
        // Composed into a member so that the text outlives this call and EncoderSettings can
        // return it.
        ComposeX264Settings(settings_, sizeof settings_, width, height, p.miFrameRate, p.miBitRate);
        codec->SetEncoderSettings(settings_, p.miFrameRate, p.miBitRate);
    } else if (p.mbyCodec == 10) {
        auto* codec = new (std::nothrow) CX264Codec(width, height, bits);
        if (codec == nullptr) {
            RC_LOGE("CSendChannel::CreateChannel: Malloc Memory failed!");
            return 0;
        }
        codec->SetEncoderParameters(p.miFrameRate, p.miBitRate);
        codec_.reset(codec);
    } else {
        RC_LOGW("CEndPoint::CreateChannel:不支持的编码 类型");
        return 0;
    }
    codecNumber_ = p.mbyCodec;
    return 1;
}

int CSendChannel::CreateAudio(const STRU_SEND_AUDIO_PARAMS& p) {
    auto* device = new (std::nothrow) CAudioInputDevice(clock_);
    if (device == nullptr) {
        RC_LOGE("CSendChannel::CreateChannel: Malloc Memory failed!");
        return 0;
    }
    device_.reset(device);
    device->SetMute(p.mbyMute);
    device->SetText(p.mpText, p.miTextBytes);
    if (p.mbyCodec != 11) {
        RC_LOGW("CEndPoint::CreateChannel: 没有匹配的编码格式!");
        return 0;
    }
    auto* codec = new (std::nothrow) CAACCodec();
    if (codec == nullptr) {
        RC_LOGE("CEndPoint::CreateChannel: Malloc Memory failed!");
        return 0;
    }
    codec_.reset(codec);
    // Codec and device get the same channel count, sample rate and bit depth, so that the captured
    // PCM matches what the encoder expects.
    codec->SetParameters(p.miBitRate, int(p.miSampleRate), p.miChannels, p.miBits);
    device->SetFormat(p.miChannels, int(p.miSampleRate), p.miBits);
    device->SetFramesPerPacket(1, p.miProcessing);
    device->SetNoiseReduse(0);
    device->SetAnalyserMode(uint8_t(p.miProcessing[3]), int16_t(p.miProcessing[4]));
    device->SetDrawProc(p.mpDraw, p.mpDrawContext);
    codecNumber_ = p.mbyCodec;
    return 1;
}

// The device is not opened here: CreateVideo has already opened the video one. The start time is
// recorded only once the codec is open.
int CSendChannel::Open() {
    if (!device_ || !codec_) return 0;
    packetsSent_ = 0;
    octetsSent_ = 0;
    lastTimestamp_ = 0;
    if (mediaType_ == kMediaAudio) {
        queue_.reset(new (std::nothrow) CSendQueue());
        if (!queue_) {
            RC_LOGE("CSendChannel::CreateChannel: Malloc Memory failed!");
            return 0;
        }
    }
    if (codec_->Open(CCodec::kEncoder) != 1) return 0;
    openMs_ = clock_.nowMs();
    return 1;
}

// Both objects stay allocated. A closed video device has an empty encode buffer, which makes its
// SendFrame stop before it reaches the codec.
void CSendChannel::Close() {
    if (device_) device_->Close();
    if (codec_) codec_->Close();
}

void CSendChannel::SetDeviceId(uint32_t id) {
    deviceId_ = id;
    if (device_) device_->SetDeviceID(id);
}

int CSendChannel::SendFrame(const uint8_t* data, int length, bool key, uint32_t timestamp) {
    if (data == nullptr || length <= 0 || session_ == nullptr) return 0;
    packet_.SetPadding(false);
    packet_.SetSSRC(deviceId_);
    packet_.SetMarker(key);
    packet_.SetTimestamp(timestamp);
    packet_.SetPayloadType(codecNumber_);
    lastTimestamp_ = timestamp;
    // Rounds up: 2000 bytes give (2000 + 959) / 960 = 3 pieces of 960, 960 and 80 bytes, all with
    // the same timestamp.
    const int n = (length + kPiece - 1) / kPiece;
    int sent = 0;
    for (int i = 0; i < n; ++i) {
        packet_.SetExtension(n > 1);
        if (n > 1) {
            packet_.SetExtensionValue(int16_t(i == 0 ? n : 0));
            packet_.SetExtensionLength(0);
        }
        const int size = std::min(kPiece, length - i * kPiece);
        if (packet_.SetPayloadSize(uint32_t(size)) != 1) return 0;
        std::memcpy(packet_.GetPayload(), data + size_t(i) * kPiece, size_t(size));
        // A number is used up even when no terminal takes the piece, and 65535 is followed by 0.
        packet_.SetSequenceNumber(sequence_++);
        // A piece counts once however many terminals received it, and not at all if none did.
        if (session_->SendToAllTerminals(packet_, mediaType_) > 0) {
            ++packetsSent_;
            octetsSent_ += packet_.GetPacketSize();
            ++sent;
        }
    }
    return sent > 0 ? 1 : 0;
}

// 0x80 is RTP version 2 with no padding and no report blocks, and 200 is the sender report type.
// The length field counts 32-bit words minus one: 28 / 4 - 1 = 6.
void CSendChannel::BuildSenderReport(uint8_t out[kSenderReportBytes], uint32_t ssrc,
                                     const RtcpNtpTime& ntp, uint32_t rtpTimestamp,
                                     uint32_t packets, uint32_t octets) {
    out[0] = 0x80;
    out[1] = 200;
    transfer::StoreBe16(out + 2, 6);
    transfer::StoreBe32(out + 4, ssrc);
    transfer::StoreBe32(out + 8, ntp.seconds);
    transfer::StoreBe32(out + 12, ntp.fraction);
    transfer::StoreBe32(out + 16, rtpTimestamp);
    transfer::StoreBe32(out + 20, packets);
    transfer::StoreBe32(out + 24, octets);
}

// The 64-bit octet total is cut to its low 32 bits, the width of the report field.
void CSendChannel::SenderReport(uint8_t out[kSenderReportBytes]) {
    BuildSenderReport(out, deviceId_, RtcpNtpFromWallMs(clock_.wallMs()), lastTimestamp_,
                      packetsSent_, uint32_t(octetsSent_));
}

// The loss is a fraction of 256, so 64 means 0.25. Each block weighs as much as all earlier ones:
// two blocks of 0.25 starting from 0 give 0.125, then 0.1875.
void CSendChannel::TakeRtcp(const RtcpReportBlock& block) {
    const float peer = float(block.fractionLost) / 256.0f;
    peerLoss_ = peer;
    smoothedPeerLoss_ = (peer + smoothedPeerLoss_.load()) / 2.0f;
}

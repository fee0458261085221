/*
 * Turns the AAC and H.264 data of FLV packets into 16-bit interleaved PCM and bottom-up RGB24
 * pictures through libavcodec and libswscale. For both decoders Open takes the body of a sequence
 * header and builds the context, Decode then takes media data, and Close releases everything; Open
 * calls Close first, so a new sequence header can replace a running decoder. Decode returns 1 when
 * it wrote output, 0 when the decoder needs more input and -1 on failure, and sets the byte count
 * only when a picture or the whole audio packet was written. The helpers at the top rewrite stream
 * headers into the forms the codecs expect.
 */
#include "media/micplayer/MicDecoders.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "media/micplayer/SpsSize.h"
#include "platform/foundation/ByteOrder.h"
#include "platform/foundation/Log.h"

namespace micplayer {

namespace {

// Opening libavcodec decoders from several mic threads at once is serialised.
std::mutex& DecoderOpenMutex() {
    static std::mutex m;
    return m;
}

// Width and height given to the video context before the stream's own size is known.
constexpr int kPreset[2] = {320, 240};
// libavcodec may read past the end of its input, so buffers handed to it carry this many extra
// zero bytes.
constexpr size_t kPadding = AV_INPUT_BUFFER_PADDING_SIZE;

using platform::LoadBe16;

// Appends the low n bits of value, highest bit first, and adds a zero byte whenever bitPos reaches
// the end of out. Only one bits are written, so unused bits of the last byte stay zero.
void PutBits(std::vector<uint8_t>& out, size_t& bitPos, uint32_t value, int n) {
    while (n-- > 0) {
        if (bitPos / 8 >= out.size()) out.push_back(0);
        if ((value >> n) & 1) out[bitPos / 8] |= uint8_t(0x80 >> (bitPos % 8));
        ++bitPos;
    }
}

// Full scale is 32768, so 1.0 would overflow and is clamped to 32767, while 0.5 gives 16384. The
// cast truncates toward zero; the added half makes it round to nearest for either sign.
int16_t ToS16(float v) {
    float s = v * 32768.0f;
    if (s >= 32767.0f) return 32767;
    if (s <= -32768.0f) return -32768;
    return int16_t(s < 0 ? s - 0.5f : s + 0.5f);
}

}  // namespace

bool AvcSequenceHeaderToAnnexB(const uint8_t* body, size_t length, std::vector<uint8_t>* out) {
    // body: 5 bytes of FLV video header, then the decoder configuration
    // record: version, profile, compatibility, level, length size, SPS count,
    // SPS length (16 bits) at byte 11, SPS, PPS count, PPS length, PPS.
    if (length < 13) return false;
    size_t spsLength = LoadBe16(body + 11);
    size_t spsAt = 13;
    // The 3 covers the PPS count byte and the 16-bit PPS length, which are read next. With an SPS
    // of 20 bytes the PPS length is at 34 and the PPS at 36.
    if (spsAt + spsLength + 3 > length) return false;
    size_t ppsLength = LoadBe16(body + spsAt + spsLength + 1);
    size_t ppsAt = spsAt + spsLength + 3;
    if (ppsAt + ppsLength > length) return false;
    static const uint8_t kStart[4] = {0, 0, 0, 1};
    // Cleared only after the length checks, so a rejected header leaves the caller's buffer as it
    // was. Only the first SPS and first PPS are copied.
    out->clear();
    out->insert(out->end(), kStart, kStart + 4);
    out->insert(out->end(), body + spsAt, body + spsAt + spsLength);
    out->insert(out->end(), kStart, kStart + 4);
    out->insert(out->end(), body + ppsAt, body + ppsAt + ppsLength);
    return true;
}

// Works in place, as a 4-byte length and a 4-byte start code take the same room. A length of 5 at
// offset 0 becomes 0 0 0 1 and the next prefix is read at 9. On false, units before the bad one
// have already been rewritten.
bool LengthPrefixedToAnnexB(uint8_t* data, size_t length) {
    size_t at = 0;
    if (length < 4) return false;
    while (at < length) {
        if (length - at < 4) return false;
        uint64_t n = (uint64_t(data[at]) << 24) | (uint64_t(data[at + 1]) << 16) |
                     (uint64_t(data[at + 2]) << 8) | data[at + 3];
        // The check above ensures at least 4 bytes remain, so this subtraction cannot wrap.
        if (n > length - at - 4) return false;
        data[at] = data[at + 1] = data[at + 2] = 0;
        data[at + 3] = 1;
        at += 4 + size_t(n);
    }
    return true;
}

// Writes 25 bits, which makes 4 bytes with the last 7 bits zero. A rate of 32000 takes the
// parametric stereo form with a mono core and yields EB 8A 08 00; 64000 yields 2B 92 08 00.
std::vector<uint8_t> BuildAudioSpecificConfig(uint32_t bitRate) {
    const bool ps = bitRate >= 16000 && bitRate <= 44000;
    std::vector<uint8_t> out;
    size_t pos = 0;
    PutBits(out, pos, ps ? 29 : 5, 5);  // object type
    PutBits(out, pos, 7, 4);            // core rate 22050 Hz
    PutBits(out, pos, ps ? 1 : 2, 4);   // channel configuration of the core
    PutBits(out, pos, 4, 4);            // output rate 44100 Hz
    PutBits(out, pos, 2, 5);            // core object type: AAC LC
    PutBits(out, pos, 0, 3);            // GA: 1024 frame, no core dependency, no extension
    return out;
}

// --- audio ---------------------------------------------------------------

int MicAudioDecoder::Open(const uint8_t* body, size_t length, uint32_t bitRate) {
    Close();
    // Values below 1000 are taken as kilobits: 48 becomes 48000. The 16-bit info field is capped
    // at 65535.
    uint32_t rate = bitRate < 1000 ? bitRate * 1000 : bitRate;
    RC_LOGI("audioBitRate: %u", rate);
    info_ = MicAudioInfo{2, uint16_t(std::min<uint32_t>(rate, 0xFFFF)), 44100, 16};

    // The sequence header carries the stream's own configuration after its
    // two header bytes; only without one is it derived from the bit rate.
    std::vector<uint8_t> asc;
    if (length >= 4)
        asc.assign(body + 2, body + length);
    else
        asc = BuildAudioSpecificConfig(rate);

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!codec) {
        RC_LOGE("aacDecoder_Open failed");
        return -1;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
        RC_LOGE("aacDecoder_Open failed");
        Close();
        return -1;
    }
    // Allocated with libavutil because avcodec_free_context frees extradata itself. The zeroed
    // tail is the padding.
    context_->extradata = static_cast<uint8_t*>(av_mallocz(asc.size() + kPadding));
    if (!context_->extradata) {
        Close();
        return -1;
    }
    std::memcpy(context_->extradata, asc.data(), asc.size());
    context_->extradata_size = int(asc.size());
    int rc = avcodec_open2(context_, codec, nullptr);
    if (rc < 0) {
        RC_LOGE("aacDecoder_ConfigRaw failed, error code: %d", rc);
        Close();
        return -1;
    }
    // What the codec read from the configuration replaces the default 44100 Hz and two channels.
    if (context_->sample_rate > 0) info_.sampleRate = uint32_t(context_->sample_rate);
    if (context_->ch_layout.nb_channels > 0)
        info_.channels = uint8_t(std::min(context_->ch_layout.nb_channels, 255));
    return 0;
}

int MicAudioDecoder::Decode(const uint8_t* data, size_t length, uint8_t* out, size_t capacity,
                            size_t* outBytes) {
    if (!context_ || length == 0) return -1;
    // Copied so that the zero padding can follow the data without touching the caller's buffer.
    input_.assign(data, data + length);
    input_.resize(length + kPadding, 0);
    packet_->data = input_.data();
    packet_->size = int(length);
    int rc = avcodec_send_packet(context_, packet_);
    if (rc < 0) {
        RC_LOGW("aacDecoder_Fill failed, error code: %d", rc);
        return -1;
    }
    size_t total = 0;
    for (;;) {
        rc = avcodec_receive_frame(context_, frame_);
        // EAGAIN is the normal end: the packet has given all its frames. One packet may give
        // several, and they are placed one after another in out.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
        if (rc < 0) {
            RC_LOGW("aacDecoder_DecodeFrame failed, error code: %d", rc);
            return -1;
        }
        const int channels = frame_->ch_layout.nb_channels;
        const int samples = frame_->nb_samples;
        // Two bytes a sample: 2 channels of 2048 samples take 8192 bytes.
        const size_t bytes = size_t(channels) * size_t(samples) * 2;
        if (channels <= 0 || total + bytes > capacity) {
            av_frame_unref(frame_);
            RC_LOGW("aacDecoder_DecodeFrame failed, error code: %d", -1);
            return -1;
        }
        int16_t* pcm = reinterpret_cast<int16_t*>(out + total);
        const auto format = AVSampleFormat(frame_->format);
        for (int s = 0; s < samples; ++s) {
            for (int c = 0; c < channels; ++c) {
                int16_t v = 0;
                // Planar formats keep one plane per channel, interleaved ones keep all channels in
                // plane 0; both end up interleaved. Another format leaves v at 0, which is
                // silence.
                switch (format) {
                    case AV_SAMPLE_FMT_FLTP:
                        v = ToS16(reinterpret_cast<const float*>(frame_->extended_data[c])[s]);
                        break;
                    case AV_SAMPLE_FMT_FLT:
                        v = ToS16(
                            reinterpret_cast<const float*>(frame_->data[0])[s * channels + c]);
                        break;
                    case AV_SAMPLE_FMT_S16P:
                        v = reinterpret_cast<const int16_t*>(frame_->extended_data[c])[s];
                        break;
                    case AV_SAMPLE_FMT_S16:
                        v = reinterpret_cast<const int16_t*>(frame_->data[0])[s * channels + c];
                        break;
                    default:
                        break;
                }
                pcm[size_t(s) * channels + c] = v;
            }
        }
        total += bytes;
        av_frame_unref(frame_);
    }
    *outBytes = total;
    return total > 0 ? 1 : 0;
}

// The libav free calls also null the pointers, so calling this twice, or after a half-finished
// Open, does no harm.
void MicAudioDecoder::Close() {
    if (context_) avcodec_free_context(&context_);
    if (frame_) av_frame_free(&frame_);
    if (packet_) av_packet_free(&packet_);
}

// --- video ---------------------------------------------------------------

int MicVideoDecoder::Open(const uint8_t* body, size_t length, uint32_t) {
    Close();
    std::vector<uint8_t> annexB;
    if (!AvcSequenceHeaderToAnnexB(body, length, &annexB)) {
        RC_LOGW("MicVideoDecoder::Open sequence header cut short (%zu bytes)", length);
        return -1;
    }
    {
        // Held through the error paths too; Close does not take this mutex, so calling it here
        // cannot deadlock.
        std::lock_guard<std::mutex> lock(DecoderOpenMutex());
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (!codec) return -1;
        context_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!context_ || !frame_ || !packet_) {
            Close();
            return -1;
        }
        context_->width = kPreset[0];
        context_->height = kPreset[1];
        // Frame threading would hold pictures back by some packets; one thread avoids that delay.
        context_->thread_count = 1;
        context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
        if (avcodec_open2(context_, codec, nullptr) < 0) {
            Close();
            return -1;
        }
    }
    // Gives the decoder its SPS and PPS ahead of the first picture. They go in as a packet, not as
    // extradata, and the result is not checked.
    Send(annexB.data(), annexB.size());
    int width = context_->width, height = context_->height;
    // Bytes 11 onward were checked against length by AvcSequenceHeaderToAnnexB, so these reads
    // stay inside the body.
    const size_t spsLength = LoadBe16(body + 11);
    SpsPictureSize(body + 13, spsLength, &width, &height);
    info_ = MicVideoInfo{uint32_t(width), uint32_t(height), 12, 10};
    return 0;
}

// Uses packet_ and context_ without checking them, so it may run only after Open has created both.
int MicVideoDecoder::Send(const uint8_t* data, size_t length) {
    input_.assign(data, data + length);
    input_.resize(length + kPadding, 0);
    packet_->data = input_.data();
    packet_->size = int(length);
    return avcodec_send_packet(context_, packet_);
}

int MicVideoDecoder::Decode(const uint8_t* data, size_t length, uint8_t* out, size_t capacity,
                            size_t* outBytes) {
    if (!context_ || length == 0) return -1;
    if (Send(data, length) < 0) return -1;
    int produced = 0;
    for (;;) {
        int rc = avcodec_receive_frame(context_, frame_);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
        if (rc < 0) return -1;
        const int w = frame_->width, h = frame_->height;
        const size_t bytes = size_t(w) * size_t(h) * 3;
        if (w <= 0 || h <= 0 || bytes > capacity) {
            RC_LOGW("MicVideoDecoder::Decode picture %dx%d does not fit %zu bytes", w, h, capacity);
            av_frame_unref(frame_);
            return -1;
        }
        // The scaler is kept between pictures and rebuilt when the size changes. Source and target
        // size are equal, so it only converts the pixel format.
        if (!scaler_ || w != scalerWidth_ || h != scalerHeight_) {
            if (scaler_) sws_freeContext(scaler_);
            int flags = SWS_FAST_BILINEAR;
            if (w % 8 != 0 || h % 8 != 0) flags |= SWS_ACCURATE_RND;
            scaler_ = sws_getContext(w, h, AVPixelFormat(frame_->format), w, h, AV_PIX_FMT_RGB24,
                                     flags, nullptr, nullptr, nullptr);
            scalerWidth_ = w;
            scalerHeight_ = h;
            if (!scaler_) {
                av_frame_unref(frame_);
                return -1;
            }
        }
        rgb_.resize(bytes);
        uint8_t* dst[1] = {rgb_.data()};
        int dstStride[1] = {w * 3};
        sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, dst, dstStride);
        const size_t row = size_t(w) * 3;
        // Flips the picture, last row first. At 320x240 a row is 960 bytes, and row 0 lands at
        // offset 239 * 960 = 229440.
        for (int y = 0; y < h; ++y)
            std::memcpy(out + size_t(h - 1 - y) * row, rgb_.data() + size_t(y) * row, row);
        *outBytes = bytes;
        produced = 1;
        av_frame_unref(frame_);
    }
    return produced;
}

void MicVideoDecoder::Close() {
    if (scaler_) sws_freeContext(scaler_);
    // sws_freeContext takes the pointer by value, so it is cleared by hand; Decode relies on null
    // to build a new scaler.
    scaler_ = nullptr;
    scalerWidth_ = scalerHeight_ = 0;
    if (context_) avcodec_free_context(&context_);
    if (frame_) av_frame_free(&frame_);
    if (packet_) av_packet_free(&packet_);
}

}  // namespace micplayer

/*
 * Encodes 16-bit PCM to AAC-LC access units through libavcodec. SetParameters fixes the format and
 * the framing, and Open then builds the context and one reusable frame from it. Push collects
 * samples until a whole frame is there, converts it to planar float and encodes it; Drain moves
 * finished packets into a queue, from which Pop takes one at a time. Close discards both the
 * samples short of a frame and the units not yet popped.
 */
#include "media/engine/codecs/CAacEncoder.h"

#include <cstring>

#include "media/engine/codecs/AacConfig.h"
#include "media/engine/codecs/LibavSupport.h"
#include "platform/foundation/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

CAacEncoder::CAacEncoder() {
    media::silenceLibavLog();
}

CAacEncoder::~CAacEncoder() {
    Close();
}

int CAacEncoder::SetParameters(int bitRate, int sampleRate, int channels, int bits) {
    // A rate outside the table is refused because an ADTS header has room only for an index, not
    // for an explicit rate. The check precedes the assignments, so a refused call leaves the old
    // settings.
    if (channels < 1 || channels > 2 || bits != 16 || sampleRate <= 0 ||
        aac::SamplingFrequencyIndex(sampleRate) == 15) {
        RC_LOGE("Unsupported WAV channels %d", channels);
        return 0;
    }
    bitRate_ = bitRate;
    sampleRate_ = sampleRate;
    channels_ = channels;
    bits_ = bits;
    // 48000 Hz stereo at 320000 bit/s implies LC and goes out raw; at 128000 bit/s it implies type
    // 5 and gets ADTS headers.
    adts_ = aac::ChooseObjectType(sampleRate, channels, bitRate) != aac::kLc;
    return 1;
}

int CAacEncoder::Open() {
    Close();
    // Asked for by name, since a lookup by codec id could return another AAC encoder built into
    // the library.
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) {
        RC_LOGE("Unable to open encoder");
        return 0;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
        Close();
        RC_LOGE("Unable to open encoder");
        return 0;
    }
    context_->sample_rate = sampleRate_;
    av_channel_layout_default(&context_->ch_layout, channels_);
    context_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context_->bit_rate = bitRate_ > 0 ? bitRate_ : 64000;
    context_->profile = FF_PROFILE_AAC_LOW;
    context_->thread_count = 1;
    if (avcodec_open2(context_, codec, nullptr) < 0) {
        Close();
        RC_LOGE("Unable to initialize the encoder");
        return 0;
    }
    // Sample count, format and channel layout must be set before av_frame_get_buffer, which sizes
    // the planes from them.
    frame_->nb_samples = kFrameSamples;
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = sampleRate_;
    if (av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout) < 0 ||
        av_frame_get_buffer(frame_, 0) < 0) {
        Close();
        RC_LOGE("Unable to initialize the encoder");
        return 0;
    }
    pending_.clear();
    units_.clear();
    return 1;
}

void CAacEncoder::Close() {
    if (context_) avcodec_free_context(&context_);
    if (frame_) av_frame_free(&frame_);
    if (packet_) av_packet_free(&packet_);
    pending_.clear();
    units_.clear();
}

// Input need not match frame borders: 5000 bytes of stereo are 2500 samples, of which 2048 are
// encoded and 452 wait for the next call.
int CAacEncoder::Push(const uint8_t* pcm, int bytes) {
    if (!context_ || pcm == nullptr || bytes < 0) return 0;
    const size_t samples = size_t(bytes) / 2;
    const size_t old = pending_.size();
    pending_.resize(old + samples);
    std::memcpy(pending_.data() + old, pcm, samples * 2);
    const size_t perFrame = size_t(kFrameSamples) * size_t(channels_);
    size_t used = 0;
    int ok = 1;
    while (pending_.size() - used >= perFrame) {
        // The encoder may still hold a reference to the last frame's buffer; this gives the frame
        // its own copy before it is overwritten.
        if (av_frame_make_writable(frame_) < 0) return 0;
        for (int c = 0; c < channels_; ++c) {
            auto* plane = reinterpret_cast<float*>(frame_->extended_data[c]);
            for (int s = 0; s < kFrameSamples; ++s)
                plane[s] =
                    float(pending_[used + size_t(s) * size_t(channels_) + size_t(c)]) / 32768.0f;
        }
        // Counted before encoding, so a frame the encoder refuses is dropped and not tried again
        // on the next call.
        used += perFrame;
        if (EncodeFrame(false) != 1) {
            RC_LOGE("Encoding failed");
            ok = 0;
            break;
        }
    }
    // Removed once after the loop, so the remaining samples are shifted only once however many
    // frames were encoded.
    pending_.erase(pending_.begin(), pending_.begin() + long(used));
    return ok;
}

int CAacEncoder::EncodeFrame(bool flush) {
    if (avcodec_send_frame(context_, flush ? nullptr : frame_) < 0) return 0;
    // Emptying the encoder after each send keeps it ready to accept the next frame.
    return Drain();
}

int CAacEncoder::Drain() {
    for (;;) {
        const int r = avcodec_receive_packet(context_, packet_);
        // EAGAIN means that the encoder wants more input, the normal end of this loop; a frame may
        // therefore yield no packet yet.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 1;
        if (r < 0) return 0;
        std::vector<uint8_t> unit;
        const int header = adts_ ? 7 : 0;
        unit.resize(size_t(header + packet_->size));
        if (adts_) WriteAdtsHeader(unit.data(), sampleRate_, channels_, packet_->size);
        std::memcpy(unit.data() + header, packet_->data, size_t(packet_->size));
        units_.push_back(std::move(unit));
        av_packet_unref(packet_);
    }
}

int CAacEncoder::Pop(uint8_t* out, int capacity, int* length) {
    if (length) *length = 0;
    if (units_.empty() || out == nullptr || length == nullptr) return 0;
    const auto& unit = units_.front();
    if (int64_t(unit.size()) > capacity) {
        units_.pop_front();  // a unit that cannot be taken is dropped, not kept forever
        return 0;
    }
    std::memcpy(out, unit.data(), unit.size());
    *length = int(unit.size());
    units_.pop_front();
    return 1;
}

void CAacEncoder::WriteAdtsHeader(uint8_t out[7], int sampleRate, int channels, int payloadBytes) {
    // The length field covers the header too and has 13 bits, split 2, 8 and 3 over bytes 3 to 5.
    // Example: 44100 Hz stereo with 200 payload bytes has length 207 and gives FF F1 50 80 19 FF
    // FC.
    const int frameLength = payloadBytes + 7;
    const int profile = aac::kLc - 1;  // object type minus one
    const int index = aac::SamplingFrequencyIndex(sampleRate);
    out[0] = 0xFF;
    out[1] = 0xF1;  // MPEG-4, layer 0, no CRC
    out[2] = uint8_t((profile << 6) | (index << 2) | ((channels >> 2) & 1));
    out[3] = uint8_t(((channels & 3) << 6) | ((frameLength >> 11) & 3));
    out[4] = uint8_t((frameLength >> 3) & 0xFF);
    out[5] = uint8_t(((frameLength & 7) << 5) | 0x1F);  // buffer fullness 0x7FF
    out[6] = 0xFC;                                      // ... and one raw block
}

/*
 * Decodes AAC access units to interleaved 16-bit PCM through libavcodec. SetParameters must come
 * before Open, as it builds the configuration bytes that the raw context is opened with. Decode
 * copies each unit into a padded member buffer, lends that buffer to libavcodec and lets Receive
 * convert the resulting frame, with one retry after a flush. An ADTS header seen in Decode
 * replaces the raw context with one that needs no configuration. The size of the last good frame
 * is remembered so that a missing unit can be answered with silence.
 */
#include "media/engine/codecs/CAacDecoder.h"

#include <cmath>
#include <cstring>

#include "media/engine/codecs/AacConfig.h"
#include "media/engine/codecs/LibavSupport.h"
#include "media/engine/codecs/PcmInterleave.h"
#include "platform/foundation/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace {

using media::FloatToS16;

}  // namespace

CAacDecoder::CAacDecoder() {
    media::silenceLibavLog();
}

CAacDecoder::~CAacDecoder() {
    Close();
}

int CAacDecoder::SetParameters(int bitRate, int sampleRate, int channels, int bits) {
    bitRate_ = bitRate;
    sampleRate_ = sampleRate;
    channels_ = channels;
    bits_ = bits;
    if (channels < 1 || channels > 6) {
        RC_LOGE("Unsupported WAV channels %d", channels);
        // Without configuration bytes a later raw open is refused instead of using those of the
        // previous description.
        asc_.clear();
        return 0;
    }
    // 44100 Hz stereo at 32000 bit/s gives type 29, at 128000 bit/s type 5.
    objectType_ = aac::ChooseObjectType(sampleRate, channels, bitRate);
    asc_ = aac::BuildAudioSpecificConfig(objectType_, sampleRate, channels);
    return asc_.empty() ? 0 : 1;
}

int CAacDecoder::OpenContext(bool adts) {
    // Frees the previous context first, so this also serves for reopening. Every failure below
    // ends with no context, which Decode checks for.
    Close();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!codec) return 0;
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
        Close();
        return 0;
    }
    context_->thread_count = 1;
    // ADTS units carry their configuration in their own headers, so only the raw decoder gets
    // extradata.
    if (!adts) {
        if (asc_.empty()) {
            Close();
            return 0;
        }
        // Must come from libavutil's allocator, because avcodec_free_context frees it. The zeroed
        // padding is there for reads past the end and is not counted in extradata_size.
        context_->extradata =
            static_cast<uint8_t*>(av_mallocz(asc_.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context_->extradata) {
            Close();
            return 0;
        }
        std::memcpy(context_->extradata, asc_.data(), asc_.size());
        context_->extradata_size = int(asc_.size());
    }
    if (avcodec_open2(context_, codec, nullptr) < 0) {
        Close();
        return 0;
    }
    // Set only on success: after a failed switch to ADTS the flag is still false, so the next ADTS
    // unit tries again.
    adts_ = adts;
    return 1;
}

int CAacDecoder::Open() {
    return OpenContext(false);
}

void CAacDecoder::Close() {
    if (context_) avcodec_free_context(&context_);
    if (frame_) av_frame_free(&frame_);
    if (packet_) av_packet_free(&packet_);
}

// Called by libavutil when the last reference to the lent buffer goes. It frees nothing, as the
// vector owns the bytes; it only records that they are no longer in use.
void CAacDecoder::ReleaseInput(void* self, uint8_t*) {
    static_cast<CAacDecoder*>(self)->inputHeld_ = false;
}

// Takes one frame from the decoder and writes it as PCM. *pcmBytes and lastFrameBytes_ change only
// on success, and the frame is released on every path that received one.
int CAacDecoder::Receive(uint8_t* pcm, int capacity, int* pcmBytes) {
    if (avcodec_receive_frame(context_, frame_) < 0) return 0;
    const int samples = frame_->nb_samples;
    const int channels = frame_->ch_layout.nb_channels;
    // 1024 samples in stereo make 4096 bytes. The 64-bit product cannot overflow before it is
    // compared with capacity.
    const int64_t bytes = int64_t(samples) * channels * 2;
    if (channels <= 0 || bytes > capacity) {
        av_frame_unref(frame_);
        return 0;
    }
    if (AVSampleFormat(frame_->format) == AV_SAMPLE_FMT_FLTP && channels == 2) {
        // The usual case, vectorised; it writes to any address.
        media::InterleaveStereoS16(reinterpret_cast<const float*>(frame_->extended_data[0]),
                                   reinterpret_cast<const float*>(frame_->extended_data[1]),
                                   samples, pcm);
        av_frame_unref(frame_);
        *pcmBytes = int(bytes);
        lastFrameBytes_ = int(bytes);
        return 1;
    }
    // Interleave into a local array first: pcm need not be 2-byte aligned.
    int16_t* out = reinterpret_cast<int16_t*>(pcm);
    const bool aligned = (reinterpret_cast<uintptr_t>(pcm) % alignof(int16_t)) == 0;
    if (!aligned) scratch_.resize(size_t(samples) * channels);
    int16_t* to = aligned ? out : scratch_.data();
    switch (AVSampleFormat(frame_->format)) {
        case AV_SAMPLE_FMT_FLTP:
            for (int c = 0; c < channels; ++c) {
                // Planar formats hold one channel per plane, so sample s of channel c goes to s *
                // channels + c; in stereo, sample 3 of channel 1 lands at index 7.
                const auto* from = reinterpret_cast<const float*>(frame_->extended_data[c]);
                for (int s = 0; s < samples; ++s)
                    to[size_t(s) * channels + c] = FloatToS16(from[s]);
            }
            break;
        case AV_SAMPLE_FMT_FLT: {
            const auto* from = reinterpret_cast<const float*>(frame_->data[0]);
            for (int i = 0; i < samples * channels; ++i) to[i] = FloatToS16(from[i]);
            break;
        }
        case AV_SAMPLE_FMT_S16P:
            for (int c = 0; c < channels; ++c) {
                const auto* from = reinterpret_cast<const int16_t*>(frame_->extended_data[c]);
                for (int s = 0; s < samples; ++s) to[size_t(s) * channels + c] = from[s];
            }
            break;
        case AV_SAMPLE_FMT_S16:
            std::memcpy(to, frame_->data[0], size_t(bytes));
            break;
        default:
            av_frame_unref(frame_);
            return 0;
    }
    if (!aligned) std::memcpy(pcm, scratch_.data(), size_t(bytes));
    av_frame_unref(frame_);
    *pcmBytes = int(bytes);
    lastFrameBytes_ = int(bytes);
    return 1;
}

int CAacDecoder::Decode(const uint8_t* data, int length, uint8_t* pcm, int capacity, int* pcmBytes,
                        int fill) {
    if (!pcmBytes) return 0;
    *pcmBytes = 0;
    // Twelve set bits are the ADTS sync word. Checking !adts_ makes the switch happen once; only
    // Open goes back to raw.
    if (fill && data && length >= 2 && data[0] == 0xFF && data[1] >= 0xF0 && !adts_) {
        if (!OpenContext(true)) return 0;
    }
    if (!context_) return 0;
    // The decoder is not touched here, so its state carries on with the next real unit. Before any
    // frame has been decoded there is no size to use and the call fails.
    if (!fill || !data || length <= 0) {
        // Nothing to decode from: a quiet frame of the last frame's size.
        if (lastFrameBytes_ <= 0 || lastFrameBytes_ > capacity) return 0;
        std::memset(pcm, 0, size_t(lastFrameBytes_));
        *pcmBytes = lastFrameBytes_;
        return 1;
    }
    // The copy gives the unit the zeroed tail that libavcodec requires, which the caller's buffer
    // need not have.
    input_.assign(data, data + length);
    input_.resize(size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        AVBufferRef* lent = nullptr;
        if (!inputKeptByDecoder_) {
            lent = av_buffer_create(input_.data(), input_.size(), &CAacDecoder::ReleaseInput, this,
                                    AV_BUFFER_FLAG_READONLY);
            if (!lent) return 0;
            // Set before the send, so that ReleaseInput can clear it during the send or the unref
            // below.
            inputHeld_ = true;
        }
        // A null buf makes libavcodec copy the data itself.
        packet_->buf = lent;
        packet_->data = input_.data();
        packet_->size = length;
        const int sent = avcodec_send_packet(context_, packet_);
        // Drops this side's reference. If the decoder kept none, ReleaseInput runs by now and
        // inputHeld_ is false.
        av_packet_unref(packet_);
        if (lent && inputHeld_) {
            inputKeptByDecoder_ = true;
            // Swapping vectors moves ownership but not the bytes, so the address the decoder still
            // refers to stays valid in heldInput_.
            heldInput_.swap(input_);
            input_ = heldInput_;  // for the second try, copied from now on
            RC_LOGW("CAacDecoder::Decode: the decoder keeps its input; copying from now on");
        }
        if (sent >= 0 && Receive(pcm, capacity, pcmBytes)) return 1;
        // Second try from a reset decoder state.
        avcodec_flush_buffers(context_);
    }
    return 0;
}

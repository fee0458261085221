/*
 * Decodes H.264 access units to planar 4:2:0 pictures through libavcodec. Create allocates and
 * configures the context, and Open must follow it before anything can be decoded. DecodePadded
 * reads the caller's bytes in place and keeps the picture in frame_, where Planes exposes it and
 * CopyPicture packs it into a buffer; Decode joins these steps for input without padding.
 * havePicture_ tells whether frame_ holds a usable picture.
 */
#include "media/engine/codecs/CH264Decoder.h"

#include <cstring>

#include "media/engine/codecs/LibavSupport.h"
#include "platform/foundation/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

static_assert(CH264Decoder::kInputPadding == AV_INPUT_BUFFER_PADDING_SIZE,
              "the padding callers leave is the decoder's");

CH264Decoder::CH264Decoder() {
    media::silenceLibavLog();
}

CH264Decoder::~CH264Decoder() {
    Close();
}

int CH264Decoder::Create() {
    Close();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return 0;
    context_ = avcodec_alloc_context3(codec);
    if (!context_) return 0;
    context_->width = 352;
    context_->height = 288;
    context_->pix_fmt = AV_PIX_FMT_YUV420P;
    // One picture out for every access unit in.
    context_->thread_count = 1;
    context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // A starting size only; DecodePadded replaces it once a picture with other dimensions arrives.
    SetPictureSize(352, 288);
    return 1;
}

int CH264Decoder::Open() {
    if (!context_) return 0;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec || avcodec_open2(context_, codec, nullptr) < 0) return 0;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    // If one allocation fails, the other stays until Close; DecodePadded refuses to run without
    // both.
    return frame_ && packet_ ? 1 : 0;
}

void CH264Decoder::Close() {
    if (context_) avcodec_free_context(&context_);
    if (frame_) av_frame_free(&frame_);
    if (packet_) av_packet_free(&packet_);
    havePicture_ = false;
}

void CH264Decoder::SetPictureSize(int width, int height) {
    width_ = width;
    height_ = height;
    planeWidth_[0] = width;
    planeHeight_[0] = height;
    // Chroma planes have half the size, rounded up so that an odd last column or row is covered:
    // width 351 gives 176.
    planeWidth_[1] = planeWidth_[2] = (width + 1) / 2;
    planeHeight_[1] = planeHeight_[2] = (height + 1) / 2;
    for (int p = 0; p < 3; ++p) planeSize_[p] = planeWidth_[p] * planeHeight_[p];
}

int CH264Decoder::Decode(const uint8_t* input, int length, uint8_t* output, int capacity,
                         int* outputLength) {
    if (!outputLength) return 0;
    *outputLength = 0;
    if (input && length > 0) {
        // The copy adds the zeroed padding that DecodePadded expects; a caller whose buffer
        // already has it can call that directly and save the copy.
        input_.assign(input, input + length);
        input_.resize(size_t(length) + kInputPadding, 0);
        input = input_.data();
    }
    if (DecodePadded(input, length) != 1) return 0;
    return CopyPicture(output, capacity, outputLength);
}

void CH264Decoder::ReleaseInput(void* self, uint8_t*) {
    static_cast<CH264Decoder*>(self)->inputHeld_ = false;
}

// The caller must leave kInputPadding readable bytes after length, as the lent buffer is declared
// with them. Returns 1 with the picture held in frame_, else 0.
int CH264Decoder::DecodePadded(const uint8_t* input, int length) {
    if (!context_ || !frame_ || !packet_) {
        RC_LOGW("DecodeH264 avcodec_decode_video2 解码失败 ");
        return 0;
    }
    if (!input || length <= 0) return 0;
    // A packet without a buffer reference is copied by libavcodec; one that
    // lends the caller's bytes (read-only, freed by nobody) is read in place.
    // The H.264 decoder is done with it when the send returns; should a
    // reference outlive the call, later units are copied instead, as the
    // caller's buffer is about to be overwritten.
    AVBufferRef* lent = nullptr;
    if (!inputKeptByDecoder_) {
        lent = av_buffer_create(const_cast<uint8_t*>(input), size_t(length) + kInputPadding,
                                &CH264Decoder::ReleaseInput, this, AV_BUFFER_FLAG_READONLY);
        if (!lent) return 0;
        // Set before the send; ReleaseInput clears it when the last reference goes, at the latest
        // in the unref below if the decoder kept none.
        inputHeld_ = true;
    }
    packet_->buf = lent;
    packet_->data = const_cast<uint8_t*>(input);
    packet_->size = length;
    const int sent = avcodec_send_packet(context_, packet_);
    av_packet_unref(packet_);
    if (lent && inputHeld_) {
        inputKeptByDecoder_ = true;
        RC_LOGW("CH264Decoder::DecodePadded: the decoder keeps its input; copying from now on");
    }
    // A refused unit returns before the old picture is released, so Planes and CopyPicture still
    // give the previous one.
    if (sent < 0) return 0;
    av_frame_unref(frame_);
    // Cleared before receiving, so a unit that yields no picture, such as parameter sets alone,
    // leaves none to read.
    havePicture_ = false;
    if (avcodec_receive_frame(context_, frame_) < 0) {
        RC_LOGD("DecodeH264 avcodec_decode_video2 解码失败 got_picture为空");
        return 0;
    }
    // Both formats have the same plane layout and differ only in value range, so the copy code
    // serves both.
    if (frame_->format != AV_PIX_FMT_YUV420P && frame_->format != AV_PIX_FMT_YUVJ420P) {
        av_frame_unref(frame_);
        return 0;
    }
    if (frame_->width != width_ || frame_->height != height_) {
        SetPictureSize(frame_->width, frame_->height);
    }
    havePicture_ = true;
    return 1;
}

// The pointers refer to memory owned by frame_ and hold only until a later decode replaces the
// picture or Close frees it. Strides can exceed the plane width, so rows must be stepped by
// stride.
int CH264Decoder::Planes(const uint8_t* plane[3], int stride[3]) const {
    if (!havePicture_ || !plane || !stride) return 0;
    for (int p = 0; p < 3; ++p) {
        plane[p] = frame_->data[p];
        stride[p] = frame_->linesize[p];
    }
    return 1;
}

int CH264Decoder::CopyPicture(uint8_t* output, int capacity, int* outputLength) const {
    if (!outputLength) return 0;
    *outputLength = 0;
    if (!havePicture_) return 0;
    const int64_t need = PictureBytes();
    // The needed size is reported along with the code, and the picture is kept, so it can be
    // copied into a larger buffer without decoding again.
    if (need > capacity || !output) {
        *outputLength = int(need);
        return kPictureTooLarge;
    }
    // Planes are packed without gaps: at 352x288 the second starts at byte 101376 and the third at
    // 126720.
    uint8_t* at = output;
    for (int p = 0; p < 3; ++p) {
        const uint8_t* src = frame_->data[p];
        const int w = planeWidth_[p];
        if (frame_->linesize[p] == w) {
            std::memcpy(at, src, size_t(planeSize_[p]));
            at += planeSize_[p];
        } else {
            // Decoder rows may end in padding: with a linesize of 384 and a width of 352, each row
            // copies 352 bytes and skips 32.
            for (int row = 0; row < planeHeight_[p]; ++row) {
                std::memcpy(at, src + int64_t(row) * frame_->linesize[p], size_t(w));
                at += w;
            }
        }
    }
    *outputLength = int(need);
    return 1;
}

/*
 * Opens a libx264 context and turns I420 pictures into encoded bytes, one call per picture. Open
 * turns the settings text into an option string through X264Params, sets up the context and
 * allocates one frame and one packet, which Encode then reuses. Encode copies the planes into that
 * frame, sends it and drains the packets that are ready into the caller's buffer. Open has to
 * succeed before Encode does anything, and Close returns the object to the unopened state.
 */
#include "media/engine/codecs/CH264Encoder.h"

#include <cstring>

#include "media/engine/codecs/LibavSupport.h"
#include "platform/foundation/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace {

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

}  // namespace

CH264Encoder::CH264Encoder() {
    media::silenceLibavLog();
}

CH264Encoder::~CH264Encoder() {
    Close();
}

// Splits at the first colon only, so a value keeps its own: "deblock:1:2 \r\n" gives ("deblock",
// "1:2"). Blank lines, lines without a colon and lines with no name are skipped.
std::vector<std::pair<std::string, std::string>> CH264Encoder::ParseSettings(
    const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = trim(text.substr(at, end - at));
        at = end + 1;
        const auto colon = line.find(':');
        if (line.empty() || colon == std::string::npos || colon == 0) continue;
        out.emplace_back(line.substr(0, colon), line.substr(colon + 1));
    }
    return out;
}

std::string CH264Encoder::X264Params(const std::string& text) {
    std::string params;
    for (auto& [name, value] : ParseSettings(text)) {
        if (name == "input-res" || name == "fps") continue;
        std::string v = value;
        // x264 separates its options with colons, so one left inside a value would start a new
        // option.
        for (char& c : v)
            if (c == ':') c = ',';
        if (!params.empty()) params += ':';
        params += name + "=" + v;
    }
    return params;
}

int CH264Encoder::Open(int width, int height, int frameRate, int bitRateKbps,
                       const std::string& settings) {
    // Closing first means that a refused size or a failed open leaves no earlier encoder behind.
    Close();
    if (width <= 0 || height <= 0 || (width & 1) || (height & 1) || frameRate <= 0) return 0;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        RC_LOGE("CH264Encoder::Open no libx264 encoder");
        return 0;
    }
    context_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
        Close();
        return 0;
    }
    context_->width = width;
    context_->height = height;
    context_->pix_fmt = AV_PIX_FMT_YUV420P;
    context_->time_base = AVRational{1, frameRate};
    context_->framerate = AVRational{frameRate, 1};
    context_->max_b_frames = 0;
    context_->thread_count = 1;
    if (bitRateKbps > 0) context_->bit_rate = int64_t(bitRateKbps) * 1000;
    // A live sender: fast, and every picture out at once (the settings text
    // then adjusts what it names).
    av_opt_set(context_->priv_data, "preset", "veryfast", 0);
    av_opt_set(context_->priv_data, "tune", "zerolatency", 0);
    av_opt_set(context_->priv_data, "forced-idr", "1", 0);
    const std::string params = X264Params(settings);
    if (!params.empty()) av_opt_set(context_->priv_data, "x264-params", params.c_str(), 0);
    if (avcodec_open2(context_, codec, nullptr) < 0) {
        RC_LOGE("CH264Encoder::Open avcodec_open2 failed");
        Close();
        return 0;
    }
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width;
    frame_->height = height;
    if (av_frame_get_buffer(frame_, 0) < 0) {
        Close();
        return 0;
    }
    width_ = width;
    height_ = height;
    pts_ = 0;
    return 1;
}

void CH264Encoder::Close() {
    // Each free call also nulls its pointer, so a second Close does nothing and IsOpen turns
    // false.
    if (context_) avcodec_free_context(&context_);
    if (frame_) av_frame_free(&frame_);
    if (packet_) av_packet_free(&packet_);
}

int CH264Encoder::Encode(const uint8_t* i420, bool key, uint8_t* out, int capacity, int* length,
                         bool* wasKey) {
    if (length) *length = 0;
    if (wasKey) *wasKey = false;
    if (!context_ || i420 == nullptr || out == nullptr || length == nullptr) return 0;
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // buffer of its own before it is overwritten.
    if (av_frame_make_writable(frame_) < 0) return 0;
    const uint8_t* plane = i420;
    const int w[3] = {width_, width_ / 2, width_ / 2};
    const int h[3] = {height_, height_ / 2, height_ / 2};
    for (int p = 0; p < 3; ++p) {
        // Rows are copied one by one because linesize may be wider than the picture's row, while
        // the source rows are tightly packed.
        for (int y = 0; y < h[p]; ++y)
            std::memcpy(frame_->data[p] + y * frame_->linesize[p], plane + y * w[p], size_t(w[p]));
        plane += w[p] * h[p];
    }
    frame_->pts = pts_++;
    frame_->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(context_, frame_) < 0) return 0;
    int written = 0;
    int result = 1;
    for (;;) {
        const int r = avcodec_receive_packet(context_, packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) return 0;
        // A packet that does not fit is dropped but the loop goes on, so that it is not left to
        // come out with the next picture.
        if (int64_t(written) + packet_->size > capacity) {
            result = 0;
        } else {
            std::memcpy(out + written, packet_->data, size_t(packet_->size));
            written += packet_->size;
            if (wasKey && (packet_->flags & AV_PKT_FLAG_KEY)) *wasKey = true;
        }
        av_packet_unref(packet_);
    }
    *length = result ? written : 0;
    return result;
}

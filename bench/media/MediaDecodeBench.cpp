// Decoding through the engine beside bare libavcodec on the same stream, in
// the same run, in steady state: reading and cutting the stream, channel
// creation, codec open and one whole pass of the stream (which starts on a
// key frame) happen before the timing; each timed iteration is one frame.
//
//   H.264  engine: the frame's packets into a receive channel, reassembly,
//          decode, then the packed picture copy and the flat callback, or
//          the decoder's planes lent to the planes callback (the device
//          ticked by hand);
//          bare: avcodec_send_packet / avcodec_receive_frame of the same
//          access unit.
//   AAC    engine: the frame's packet into an audio receive channel and the
//          device's read of one frame of PCM (decode, interleave, callback);
//          bare: the decode alone, and the decode with libswresample's
//          interleave to 16-bit stereo (what the engine hands on).
//
// The stream loops; the bench renumbers the packets and moves the manual
// clock as a sender and the wall clock would. Each benchmark runs five
// times, in random order among the others; at the end a line per size gives
// the median time per frame of the engine over bare libavcodec's.
//
//   media_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "bench/support/RateReporter.h"
#include "media/engine/codecs/CAACCodec.h"
#include "media/engine/common/EngineClock.h"
#include "media/engine/common/MicConfigRecords.h"
#include "media/engine/receive/CAudioOutputDevice.h"
#include "media/engine/receive/CRecvChannel.h"
#include "media/engine/receive/CVideoOutputDevice.h"
#include "tests/media/engine/MediaFixtures.h"
#include "tests/media/engine/Packetiser.h"

using namespace mediatest;

namespace {

constexpr int kVideoFps = 15;  // the fixtures' frame rate
constexpr int kAacRate = 48000;
constexpr int kAacFrameSamples = 1024;
constexpr uint32_t kAacFrameBytes = kAacFrameSamples * 2 * 2;  // stereo, 16-bit
constexpr uint32_t kFirstTimestamp = 1000;
constexpr uint16_t kFirstSequence = 1;
constexpr int64_t kMsPerSecond = 1000;
// Far ahead of any video frame of a run, within the half range of the
// engine's wrapping 32-bit millisecond stamps.
constexpr uint32_t kAudioAheadMs = 1u << 30;

const std::vector<AccessUnit>& h264Units(int width, int height) {
    static std::map<std::pair<int, int>, std::vector<AccessUnit>> cache;
    auto& units = cache[{width, height}];
    if (units.empty()) {
        units = splitAccessUnits(
            readFixture("h264_" + std::to_string(width) + "x" + std::to_string(height) + ".h264"));
    }
    return units;
}

// The AAC stream's frames as the engine carries them (8-byte header, then
// the access unit).
const std::vector<Bytes>& aacFrames() {
    static std::vector<Bytes> frames = [] {
        std::vector<Bytes> out;
        for (auto& f : splitAdts(readFixture("aac_48000.aac")))
            out.push_back(lgFrame(adtsPayload(f)));
        return out;
    }();
    return frames;
}

// A stream's packets handed out frame by frame, pass after pass, numbered
// as a sender that kept going would number them: sequence numbers run on,
// timestamps (ms) follow the frame rate.
class LoopedStream {
  public:
    // frameMs = msNumerator / msDenominator, kept exact over many frames.
    LoopedStream(std::vector<std::vector<Packet>> frames, int64_t msNumerator,
                 int64_t msDenominator)
        : frames_(std::move(frames)), numerator_(msNumerator), denominator_(msDenominator) {}

    size_t frameCount() const { return frames_.size(); }

    // The next frame's packets.
    std::vector<Packet>& next() {
        auto& f = frames_[index_];
        const uint32_t ts = kFirstTimestamp + uint32_t(elapsedMs());
        for (auto& p : f) {
            p->SetSequenceNumber(sequence_++);
            p->SetTimestamp(ts);
        }
        index_ = (index_ + 1) % frames_.size();
        ++sent_;
        packets_ += f.size();
        return f;
    }
    uint64_t packetsSent() const { return packets_; }
    // Stream time at the end of the frame handed out last.
    int64_t elapsedMs() const { return sent_ * numerator_ / denominator_; }

  private:
    std::vector<std::vector<Packet>> frames_;
    int64_t numerator_, denominator_;
    size_t index_ = 0;
    int64_t sent_ = 0;
    uint64_t packets_ = 0;
    uint16_t sequence_ = kFirstSequence;
};

// Bare libavcodec decoder, opened as the engine opens its own.
class BareDecoder {
  public:
    BareDecoder(AVCodecID id, const uint8_t* extradata = nullptr, int extradataSize = 0) {
        const AVCodec* codec = avcodec_find_decoder(id);
        context_ = avcodec_alloc_context3(codec);
        context_->thread_count = 1;
        if (id == AV_CODEC_ID_H264) context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
        if (extradata) {
            context_->extradata = static_cast<uint8_t*>(
                av_mallocz(size_t(extradataSize) + AV_INPUT_BUFFER_PADDING_SIZE));
            std::memcpy(context_->extradata, extradata, size_t(extradataSize));
            context_->extradata_size = extradataSize;
        }
        open_ = avcodec_open2(context_, codec, nullptr) >= 0;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
    }
    ~BareDecoder() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context_);
    }
    BareDecoder(const BareDecoder&) = delete;
    BareDecoder& operator=(const BareDecoder&) = delete;
    bool open() const { return open_; }

    // Decodes one padded unit; each frame that comes out goes to use, then
    // is released. Returns the frames that came out.
    template <class Use>
    int decode(const Bytes& padded, int size, Use&& use) {
        packet_->data = const_cast<uint8_t*>(padded.data());
        packet_->size = size;
        if (avcodec_send_packet(context_, packet_) < 0) return 0;
        int n = 0;
        while (avcodec_receive_frame(context_, frame_) == 0) {
            use(*frame_);
            av_frame_unref(frame_);
            ++n;
        }
        return n;
    }

  private:
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool open_ = false;
};

// Every packet handed to the channel was read in a whole frame, none lost.
bool AllRead(CRecvChannel& channel, const LoopedStream& stream) {
    return channel.PacketsRead() == stream.packetsSent() && channel.CumulativeLost() == 0;
}

Bytes padded(const uint8_t* data, size_t size) {
    Bytes b(data, data + size);
    b.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    return b;
}

// ---- H.264 ------------------------------------------------------------------

int countFrame(void* context, STRU_VIDEO_FRAME* frame) {
    ++*static_cast<int64_t*>(context);
    benchmark::DoNotOptimize(frame->mpData[0]);
    return 0;
}

int countPlanes(void* context, const STRU_VIDEO_PLANES* planes) {
    ++*static_cast<int64_t*>(context);
    benchmark::DoNotOptimize(planes->mpPlane[0]);
    return 0;
}

// The engine's receive and decode path, handing the picture over packed (a
// copy, the flat callback) or as the decoder's planes (no copy, the path the
// client's media bridge takes).
void EngineVideoWith(benchmark::State& state, bool planes) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const auto& units = h264Units(width, height);
    if (units.empty() || !units.front().key) {
        state.SkipWithError("no fixture starting on a key frame");
        return;
    }
    std::vector<std::vector<Packet>> cut;
    {
        Packetiser packetiser(kFirstSequence);
        for (auto& u : units) cut.push_back(packetiser.frame(u.bytes, kFirstTimestamp, u.key));
    }
    LoopedStream stream(std::move(cut), kMsPerSecond, kVideoFps);

    platform::ManualClock clock;
    const int64_t clockStart = clock.nowMs();
    // The same terminal's audio far ahead: every video frame is due on its tick.
    STRU_TERMINAL_AUDIO_REF audio;
    audio.SetLatest(kFirstTimestamp + kAudioAheadMs, media::MsNow(clock));
    int64_t decoded = 0;
    CRecvChannel channel(1, clock);
    STRU_CHANNEL_PARAMS params;
    params.mbyVideo = 1;
    params.mbyCodec = media::kCodecX264;
    params.miWidth = int16_t(width);
    params.miHeight = int16_t(height);
    if (planes) {
        params.mpVideoPlanesCallback = &countPlanes;
        params.mpVideoPlanesContext = &decoded;
    } else {
        params.mpVideoCallback = &countFrame;
        params.mpVideoContext = &decoded;
    }
    channel.SetRunDeviceThread(false);
    channel.SetAudioReference(&audio);
    if (channel.Open(kMediaVideo, params) != 1 || channel.Start() != 1) {
        state.SkipWithError("channel did not open");
        return;
    }
    auto* device = static_cast<CVideoOutputDevice*>(channel.OutputDevice());
    auto oneFrame = [&] {
        for (auto& p : stream.next()) channel.Insert(*p);
        clock.set(clockStart + stream.elapsedMs());
        device->FrameTick();
    };
    for (size_t i = 0; i < stream.frameCount(); ++i) oneFrame();  // warm-up
    const int64_t before = decoded;
    for (auto _ : state) oneFrame();
    // A repeated picture also reaches the callback: every packet must have
    // been read as part of a frame, too.
    if (decoded - before != int64_t(state.iterations()) || !AllRead(channel, stream))
        state.SkipWithError("not every frame was decoded");
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void EngineVideo(benchmark::State& state) {
    EngineVideoWith(state, false);
}

void EngineVideoPlanes(benchmark::State& state) {
    EngineVideoWith(state, true);
}

void BareVideo(benchmark::State& state) {
    const auto& units = h264Units(int(state.range(0)), int(state.range(1)));
    if (units.empty() || !units.front().key) {
        state.SkipWithError("no fixture starting on a key frame");
        return;
    }
    std::vector<Bytes> input;
    for (auto& u : units) input.push_back(padded(u.bytes.data(), u.bytes.size()));
    BareDecoder decoder(AV_CODEC_ID_H264);
    if (!decoder.open()) {
        state.SkipWithError("no decoder");
        return;
    }
    auto look = [](const AVFrame& f) { benchmark::DoNotOptimize(f.data[0][0]); };
    size_t at = 0;
    int64_t decoded = 0;
    auto oneFrame = [&] {
        decoded += decoder.decode(input[at], int(units[at].bytes.size()), look);
        at = (at + 1) % input.size();
    };
    for (size_t i = 0; i < input.size(); ++i) oneFrame();  // warm-up
    const int64_t before = decoded;
    for (auto _ : state) oneFrame();
    if (decoded - before != int64_t(state.iterations()))
        state.SkipWithError("not every frame was decoded");
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// ---- AAC --------------------------------------------------------------------

int countBlock(void* context, STRU_AUDIO_BLOCK* block) {
    *static_cast<int64_t*>(context) += block->miLength;
    return 0;
}

void EngineAac(benchmark::State& state) {
    const auto& frames = aacFrames();
    if (frames.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    std::vector<std::vector<Packet>> cut;
    for (auto& f : frames) {
        cut.emplace_back();
        cut.back().push_back(makePacket(0, 0, f.data(), uint32_t(f.size())));
    }
    LoopedStream stream(std::move(cut), kMsPerSecond * kAacFrameSamples, kAacRate);

    platform::ManualClock clock;
    const int64_t clockStart = clock.nowMs();
    int64_t bytes = 0;
    CRecvChannel channel(1, clock);
    STRU_CHANNEL_PARAMS params;
    params.mbyCodec = media::kCodecAac;
    params.miPlayoutDelay = 0;
    // At 48 kHz stereo, 320 kbit/s and up is configured as AAC-LC, the
    // fixture's object type.
    params.miBitRate = 320;
    params.miSampleRate = kAacRate;
    params.mpAudioCallback = &countBlock;
    params.mpAudioContext = &bytes;
    if (channel.Open(kMediaAudio, params) != 1 || channel.Start() != 1) {
        state.SkipWithError("channel did not open");
        return;
    }
    auto* device = static_cast<CAudioOutputDevice*>(channel.OutputDevice());
    Bytes pcm(kAacFrameBytes);
    auto oneFrame = [&] {
        channel.Insert(*stream.next().front());
        clock.set(clockStart + stream.elapsedMs());
        uint32_t delivered = 0;
        device->ReadPcm(pcm.data(), kAacFrameBytes, &delivered);
        benchmark::DoNotOptimize(pcm.data());
    };
    for (size_t i = 0; i < stream.frameCount(); ++i) oneFrame();  // warm-up
    const int64_t before = bytes;
    for (auto _ : state) oneFrame();
    // A hidden loss also delivers a block: every packet must have been read.
    if (bytes - before != int64_t(state.iterations()) * kAacFrameBytes || !AllRead(channel, stream))
        state.SkipWithError("not every frame was decoded");
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// AAC-LC, 48 kHz, stereo: the configuration the engine builds for the stream.
constexpr uint8_t kAudioSpecificConfig[] = {0x11, 0x90};

// withInterleave: libswresample turns each decoded frame into interleaved
// 16-bit stereo, the form the engine hands on.
void BareAacWith(benchmark::State& state, bool withInterleave) {
    const auto& frames = aacFrames();
    if (frames.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    constexpr size_t kHeader = CAACCodec::kFrameHeaderBytes;
    std::vector<Bytes> input;
    for (auto& f : frames) input.push_back(padded(f.data() + kHeader, f.size() - kHeader));
    BareDecoder decoder(AV_CODEC_ID_AAC, kAudioSpecificConfig, sizeof kAudioSpecificConfig);
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (!decoder.open() ||
        (withInterleave && (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kAacRate, &stereo,
                                                AV_SAMPLE_FMT_FLTP, kAacRate, 0, nullptr) < 0 ||
                            swr_init(swr) < 0))) {
        swr_free(&swr);
        state.SkipWithError("no decoder");
        return;
    }
    Bytes pcm(kAacFrameBytes);
    int64_t samples = 0;
    auto use = [&](const AVFrame& f) {
        if (swr) {
            uint8_t* out[] = {pcm.data()};
            samples += swr_convert(swr, out, kAacFrameSamples,
                                   const_cast<const uint8_t**>(f.extended_data), f.nb_samples);
            benchmark::DoNotOptimize(pcm.data());
        } else {
            samples += f.nb_samples;
            benchmark::DoNotOptimize(f.extended_data[0][0]);
        }
    };
    size_t at = 0;
    auto oneFrame = [&] {
        const size_t size = frames[at].size() - kHeader;
        decoder.decode(input[at], int(size), use);
        at = (at + 1) % input.size();
    };
    for (size_t i = 0; i < input.size(); ++i) oneFrame();  // warm-up
    const int64_t before = samples;
    for (auto _ : state) oneFrame();
    swr_free(&swr);
    if (samples - before != int64_t(state.iterations()) * kAacFrameSamples)
        state.SkipWithError("not every frame was decoded");
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BareAac(benchmark::State& state) {
    BareAacWith(state, false);
}

void BareAacInterleaved(benchmark::State& state) {
    BareAacWith(state, true);
}

#define RC_VIDEO_SIZES(b) b->Args({320, 240})->Args({640, 480})->Args({1280, 720})

RC_VIDEO_SIZES(BENCHMARK(EngineVideo))->Unit(benchmark::kMicrosecond);
RC_VIDEO_SIZES(BENCHMARK(EngineVideoPlanes))->Unit(benchmark::kMicrosecond);
RC_VIDEO_SIZES(BENCHMARK(BareVideo))->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineAac)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareAac)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareAacInterleaved)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::WithRatioDefaults args(argc, argv);
    if (!args.initialize()) return 1;
    benchsupport::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Frames per second, so time per frame engine/bare = bare/engine.
    auto rate = [&](const std::string& name) { return reporter.value(name, "items_per_second"); };
    std::printf("\n");
    for (const char* size : {"320/240", "640/480", "1280/720"}) {
        const double e = rate(std::string("EngineVideo/") + size);
        const double ep = rate(std::string("EngineVideoPlanes/") + size);
        const double b = rate(std::string("BareVideo/") + size);
        if (e > 0 && b > 0) {
            std::printf(
                "H.264 %-8s engine %8.0f fps, bare libavcodec %8.0f fps, engine/bare time %.3f\n",
                size, e, b, b / e);
        }
        if (ep > 0 && b > 0) {
            std::printf("H.264 %-8s engine, planes hand-off %8.0f fps, engine/bare time %.3f\n",
                        size, ep, b / ep);
        }
    }
    const double e = rate("EngineAac");
    const double b = rate("BareAac");
    const double bi = rate("BareAacInterleaved");
    const double realTime = double(kAacFrameSamples) / kAacRate;  // seconds a frame plays
    if (e > 0 && b > 0) {
        std::printf(
            "AAC real-time factor: engine %.0fx, bare libavcodec %.0fx, engine/bare time %.3f\n",
            e * realTime, b * realTime, b / e);
    }
    if (e > 0 && bi > 0) {
        std::printf(
            "AAC real-time factor: bare decode + libswresample interleave %.0fx, "
            "engine/(decode + interleave) time %.3f\n",
            bi * realTime, bi / e);
    }
    benchmark::Shutdown();
    return 0;
}

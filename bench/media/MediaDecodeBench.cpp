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
//          access unit, and the same with one tight copy of each picture
//          into a reused buffer (the least a packed hand-off can cost).
//   AAC    engine: the frame's packet into an audio receive channel and the
//          device's decode of what is due (decode, interleave, callback);
//          bare: the decode alone, and the decode with libswresample's
//          interleave to 16-bit stereo (what the engine hands on).
//
// The stream loops; the bench renumbers the packets and moves the manual
// clock as a sender and the wall clock would. The process is pinned to one
// core (RC_BENCH_CPUS, default the last). Each benchmark runs five times
// (--benchmark_repetitions), in random order among the others; at the end a
// line per pair gives the ratio of the mean times per frame with its 95%
// interval, and where the processor's counters can be read, the ratio of
// the instructions per frame. Where they cannot, bench/media/instructions
// runs the cases under callgrind (--callgrind-frames=N) and prints the
// instructions per frame and their ratios.
//
//   media_bench [--benchmark_filter=...] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "bench/support/InstructionCount.h"
#include "bench/support/RateReporter.h"
#include "bench/support/ThreadCpu.h"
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

// ---- cases -----------------------------------------------------------------

// One benchmark's work, run frame by frame by Google Benchmark or, for an
// instruction count, by callgrind (main's --callgrind-frames).
class DecodeCase {
  public:
    virtual ~DecodeCase() = default;
    // nullptr when ready, else why not.
    virtual const char* Setup() = 0;
    // Frames handed through before anything is timed or counted (one whole
    // pass of the stream).
    virtual size_t WarmUpFrames() const = 0;
    virtual void Frame() = 0;
    // Called after the warm-up; Check then says whether every frame since
    // came out.
    virtual void MarkStart() = 0;
    virtual bool Check(int64_t frames) = 0;
};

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
class EngineVideoCase : public DecodeCase {
  public:
    EngineVideoCase(int width, int height, bool planes)
        : width_(width), height_(height), planes_(planes), channel_(1, clock_) {}
    ~EngineVideoCase() override { channel_.Close(); }

    const char* Setup() override {
        const auto& units = h264Units(width_, height_);
        if (units.empty() || !units.front().key) return "no fixture starting on a key frame";
        std::vector<std::vector<Packet>> cut;
        Packetiser packetiser(kFirstSequence);
        for (auto& u : units) cut.push_back(packetiser.frame(u.bytes, kFirstTimestamp, u.key));
        stream_ = std::make_unique<LoopedStream>(std::move(cut), kMsPerSecond, kVideoFps);
        clockStart_ = clock_.nowMs();
        // The same terminal's audio far ahead: every video frame is due on its tick.
        audio_.SetLatest(kFirstTimestamp + kAudioAheadMs, media::MsNow(clock_));
        STRU_CHANNEL_PARAMS params;
        params.mbyVideo = 1;
        params.mbyCodec = media::kCodecX264;
        params.miWidth = int16_t(width_);
        params.miHeight = int16_t(height_);
        if (planes_) {
            params.mpVideoPlanesCallback = &countPlanes;
            params.mpVideoPlanesContext = &decoded_;
        } else {
            params.mpVideoCallback = &countFrame;
            params.mpVideoContext = &decoded_;
        }
        channel_.SetRunDeviceThread(false);
        channel_.SetAudioReference(&audio_);
        if (channel_.Open(kMediaVideo, params) != 1 || channel_.Start() != 1)
            return "channel did not open";
        device_ = static_cast<CVideoOutputDevice*>(channel_.OutputDevice());
        return nullptr;
    }
    size_t WarmUpFrames() const override { return stream_->frameCount(); }
    void Frame() override {
        for (auto& p : stream_->next()) channel_.Insert(*p);
        clock_.set(clockStart_ + stream_->elapsedMs());
        device_->FrameTick();
    }
    void MarkStart() override { before_ = decoded_; }
    // A repeated picture also reaches the callback: every packet must have
    // been read as part of a frame, too.
    bool Check(int64_t frames) override {
        return decoded_ - before_ == frames && AllRead(channel_, *stream_);
    }

  private:
    int width_, height_;
    bool planes_;
    platform::ManualClock clock_;
    int64_t clockStart_ = 0;
    STRU_TERMINAL_AUDIO_REF audio_;
    int64_t decoded_ = 0, before_ = 0;
    CRecvChannel channel_;
    CVideoOutputDevice* device_ = nullptr;
    std::unique_ptr<LoopedStream> stream_;
};

// Bare libavcodec; with packed, each picture is then copied tightly packed
// into one reused buffer, plane by plane, row by row where the decoder's
// rows are wider than the picture: what the packed hand-off's copy costs at
// the least.
class BareVideoCase : public DecodeCase {
  public:
    BareVideoCase(int width, int height, bool packed)
        : width_(width), height_(height), packed_(packed), decoder_(AV_CODEC_ID_H264) {}

    const char* Setup() override {
        units_ = &h264Units(width_, height_);
        if (units_->empty() || !units_->front().key) return "no fixture starting on a key frame";
        for (auto& u : *units_) input_.push_back(padded(u.bytes.data(), u.bytes.size()));
        if (!decoder_.open()) return "no decoder";
        return nullptr;
    }
    size_t WarmUpFrames() const override { return input_.size(); }
    void Frame() override {
        decoded_ += decoder_.decode(input_[at_], int((*units_)[at_].bytes.size()),
                                    [this](const AVFrame& f) { Use(f); });
        at_ = (at_ + 1) % input_.size();
    }
    void MarkStart() override { before_ = decoded_; }
    bool Check(int64_t frames) override { return decoded_ - before_ == frames; }

  private:
    void Use(const AVFrame& f) {
        if (!packed_) {
            benchmark::DoNotOptimize(f.data[0][0]);
            return;
        }
        const int w[3] = {f.width, (f.width + 1) / 2, (f.width + 1) / 2};
        const int h[3] = {f.height, (f.height + 1) / 2, (f.height + 1) / 2};
        picture_.resize(size_t(w[0]) * h[0] + 2 * size_t(w[1]) * h[1]);
        uint8_t* to = picture_.data();
        for (int p = 0; p < 3; ++p) {
            for (int row = 0; row < h[p]; ++row) {
                std::memcpy(to, f.data[p] + int64_t(row) * f.linesize[p], size_t(w[p]));
                to += w[p];
            }
        }
        benchmark::DoNotOptimize(picture_.data()[0]);
    }

    int width_, height_;
    bool packed_;
    BareDecoder decoder_;
    const std::vector<AccessUnit>* units_ = nullptr;
    std::vector<Bytes> input_;
    Bytes picture_;
    size_t at_ = 0;
    int64_t decoded_ = 0, before_ = 0;
};

// ---- AAC --------------------------------------------------------------------

int countBlock(void* context, STRU_AUDIO_BLOCK* block) {
    *static_cast<int64_t*>(context) += block->miLength;
    return 0;
}

class EngineAacCase : public DecodeCase {
  public:
    EngineAacCase() : channel_(1, clock_) {}
    ~EngineAacCase() override { channel_.Close(); }

    const char* Setup() override {
        const auto& frames = aacFrames();
        if (frames.empty()) return "no fixture";
        std::vector<std::vector<Packet>> cut;
        for (auto& f : frames) {
            cut.emplace_back();
            cut.back().push_back(makePacket(0, 0, f.data(), uint32_t(f.size())));
        }
        stream_ = std::make_unique<LoopedStream>(std::move(cut), kMsPerSecond * kAacFrameSamples,
                                                 kAacRate);
        clockStart_ = clock_.nowMs();
        STRU_CHANNEL_PARAMS params;
        params.mbyCodec = media::kCodecAac;
        params.miPlayoutDelay = 0;
        // At 48 kHz stereo, 320 kbit/s and up is configured as AAC-LC, the
        // fixture's object type.
        params.miBitRate = 320;
        params.miSampleRate = kAacRate;
        params.mpAudioCallback = &countBlock;
        params.mpAudioContext = &bytes_;
        if (channel_.Open(kMediaAudio, params) != 1 || channel_.Start() != 1)
            return "channel did not open";
        device_ = static_cast<CAudioOutputDevice*>(channel_.OutputDevice());
        return nullptr;
    }
    size_t WarmUpFrames() const override { return stream_->frameCount(); }
    void Frame() override {
        channel_.Insert(*stream_->next().front());
        clock_.set(clockStart_ + stream_->elapsedMs());
        // The client's path: the due frame decoded and handed on.
        device_->DecodeDue();
    }
    void MarkStart() override { before_ = bytes_; }
    // A hidden loss also delivers a block: every packet must have been read.
    bool Check(int64_t frames) override {
        return bytes_ - before_ == frames * kAacFrameBytes && AllRead(channel_, *stream_);
    }

  private:
    platform::ManualClock clock_;
    int64_t clockStart_ = 0;
    int64_t bytes_ = 0, before_ = 0;
    CRecvChannel channel_;
    CAudioOutputDevice* device_ = nullptr;
    std::unique_ptr<LoopedStream> stream_;
};

// AAC-LC, 48 kHz, stereo: the configuration the engine builds for the stream.
constexpr uint8_t kAudioSpecificConfig[] = {0x11, 0x90};

// withInterleave: libswresample turns each decoded frame into interleaved
// 16-bit stereo, the form the engine hands on.
class BareAacCase : public DecodeCase {
  public:
    explicit BareAacCase(bool withInterleave)
        : interleave_(withInterleave),
          decoder_(AV_CODEC_ID_AAC, kAudioSpecificConfig, sizeof kAudioSpecificConfig),
          pcm_(kAacFrameBytes) {}
    ~BareAacCase() override { swr_free(&swr_); }

    const char* Setup() override {
        const auto& frames = aacFrames();
        if (frames.empty()) return "no fixture";
        for (auto& f : frames) {
            input_.push_back(padded(f.data() + kHeader, f.size() - kHeader));
            sizes_.push_back(f.size() - kHeader);
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (!decoder_.open() ||
            (interleave_ &&
             (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, kAacRate, &stereo,
                                  AV_SAMPLE_FMT_FLTP, kAacRate, 0, nullptr) < 0 ||
              swr_init(swr_) < 0)))
            return "no decoder";
        return nullptr;
    }
    size_t WarmUpFrames() const override { return input_.size(); }
    void Frame() override {
        decoder_.decode(input_[at_], int(sizes_[at_]), [this](const AVFrame& f) { Use(f); });
        at_ = (at_ + 1) % input_.size();
    }
    void MarkStart() override { before_ = samples_; }
    bool Check(int64_t frames) override { return samples_ - before_ == frames * kAacFrameSamples; }

  private:
    static constexpr size_t kHeader = CAACCodec::kFrameHeaderBytes;
    void Use(const AVFrame& f) {
        if (swr_) {
            uint8_t* out[] = {pcm_.data()};
            samples_ += swr_convert(swr_, out, kAacFrameSamples,
                                    const_cast<const uint8_t**>(f.extended_data), f.nb_samples);
            benchmark::DoNotOptimize(pcm_.data());
        } else {
            samples_ += f.nb_samples;
            benchmark::DoNotOptimize(f.extended_data[0][0]);
        }
    }

    bool interleave_;
    BareDecoder decoder_;
    SwrContext* swr_ = nullptr;
    std::vector<Bytes> input_;
    std::vector<size_t> sizes_;
    Bytes pcm_;
    size_t at_ = 0;
    int64_t samples_ = 0, before_ = 0;
};

// ---- the cases by name --------------------------------------------------------

using CaseMaker = std::function<std::unique_ptr<DecodeCase>()>;

std::vector<std::pair<std::string, CaseMaker>> Cases() {
    std::vector<std::pair<std::string, CaseMaker>> out;
    for (auto [w, h] : {std::pair{320, 240}, std::pair{640, 480}, std::pair{1280, 720}}) {
        const std::string size = "/" + std::to_string(w) + "/" + std::to_string(h);
        out.push_back({"EngineVideo" + size,
                       [w, h] { return std::make_unique<EngineVideoCase>(w, h, false); }});
        out.push_back({"EngineVideoPlanes" + size,
                       [w, h] { return std::make_unique<EngineVideoCase>(w, h, true); }});
        out.push_back(
            {"BareVideo" + size, [w, h] { return std::make_unique<BareVideoCase>(w, h, false); }});
        out.push_back({"BareVideoPacked" + size,
                       [w, h] { return std::make_unique<BareVideoCase>(w, h, true); }});
    }
    out.push_back({"EngineAac", [] { return std::make_unique<EngineAacCase>(); }});
    out.push_back({"BareAac", [] { return std::make_unique<BareAacCase>(false); }});
    out.push_back({"BareAacInterleaved", [] { return std::make_unique<BareAacCase>(true); }});
    return out;
}

// The benchmark thread's instruction counter, when the processor's counters
// can be read.
benchsupport::InstructionCounter& Counter() {
    static benchsupport::InstructionCounter counter;
    return counter;
}

void RunCase(benchmark::State& state, const CaseMaker& make) {
    auto c = make();
    if (const char* error = c->Setup()) {
        state.SkipWithError(error);
        return;
    }
    for (size_t i = 0; i < c->WarmUpFrames(); ++i) c->Frame();
    c->MarkStart();
    const uint64_t before = Counter().Read();
    for (auto _ : state) c->Frame();
    const uint64_t after = Counter().Read();
    if (!c->Check(int64_t(state.iterations()))) state.SkipWithError("not every frame was decoded");
    state.SetItemsProcessed(int64_t(state.iterations()));
    if (before != benchsupport::InstructionCounter::kUnavailable &&
        after != benchsupport::InstructionCounter::kUnavailable)
        state.counters["instructions"] = double(after - before) / double(state.iterations());
}

// Under callgrind: each case's frames counted as a dump of its own name.
int CountUnderCallgrind(const std::string& filter, int frames) {
    const std::regex match(filter.empty() ? ".*" : filter);
    for (const auto& [name, make] : Cases()) {
        if (!std::regex_search(name, match)) continue;
        auto c = make();
        if (const char* error = c->Setup()) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error);
            return 1;
        }
        {
            benchsupport::CallgrindSection section(name);
            for (size_t i = 0; i < c->WarmUpFrames(); ++i) c->Frame();
            c->MarkStart();
            section.Begin();
            for (int i = 0; i < frames; ++i) c->Frame();
        }
        if (!c->Check(frames)) {
            std::fprintf(stderr, "%s: not every frame was decoded\n", name.c_str());
            return 1;
        }
        std::printf("counted %s %d\n", name.c_str(), frames);
    }
    return 0;
}

// "name [interval]" of engine/bare time from the rates (frames a second).
void PrintRatio(const benchsupport::RateReporter& r, const char* what, const std::string& slow,
                const std::string& fast) {
    // Time per frame a/b = rate b / rate a.
    const auto ratio = r.ratio(fast, "items_per_second", slow, "items_per_second");
    if (!ratio.valid()) return;
    std::printf("%-52s %s", what, benchsupport::Format(ratio).c_str());
    const double ia = r.value(slow, "instructions"), ib = r.value(fast, "instructions");
    if (ia > 0 && ib > 0) std::printf("   instructions %.3f", ia / ib);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    // --callgrind-frames=N [--benchmark_filter=REGEX]: count instructions
    // under callgrind instead of timing (bench/media/instructions).
    int callgrindFrames = 0;
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--callgrind-frames=", 0) == 0) callgrindFrames = std::atoi(a.c_str() + 19);
        if (a.rfind("--benchmark_filter=", 0) == 0) filter = a.substr(19);
    }
    if (callgrindFrames > 0) return CountUnderCallgrind(filter, callgrindFrames);

    const auto cpus = benchsupport::BenchCpus();
    benchsupport::PinTo(cpus);
    for (const auto& [name, make] : Cases()) {
        benchmark::RegisterBenchmark(name.c_str(), [make = make](benchmark::State& s) {
            RunCase(s, make);
        })->Unit(benchmark::kMicrosecond);
    }
    benchsupport::WithRatioDefaults args(argc, argv);
    if (!args.initialize()) return 1;
    std::printf("pinned to cores %s; %s; instructions %s\n", benchsupport::CpuList(cpus).c_str(),
                benchsupport::MachineLoad().c_str(),
                Counter().available() ? "from the processor's counters"
                                      : "not countable here (bench/media/instructions counts "
                                        "them under callgrind)");
    benchsupport::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ntime per frame, mean of the repetitions with its 95%% interval:\n");
    for (const char* size : {"320/240", "640/480", "1280/720"}) {
        const std::string s = std::string("/") + size;
        const std::string label = std::string("H.264 ") + size;
        PrintRatio(reporter, (label + " engine packed / bare").c_str(), "EngineVideo" + s,
                   "BareVideo" + s);
        PrintRatio(reporter, (label + " engine planes / bare").c_str(), "EngineVideoPlanes" + s,
                   "BareVideo" + s);
        PrintRatio(reporter, (label + " engine packed / planes").c_str(), "EngineVideo" + s,
                   "EngineVideoPlanes" + s);
        PrintRatio(reporter, (label + " bare + one packed copy / bare").c_str(),
                   "BareVideoPacked" + s, "BareVideo" + s);
        PrintRatio(reporter, (label + " engine packed / bare + one packed copy").c_str(),
                   "EngineVideo" + s, "BareVideoPacked" + s);
    }
    PrintRatio(reporter, "AAC engine / bare decode", "EngineAac", "BareAac");
    PrintRatio(reporter, "AAC engine / bare decode + interleave", "EngineAac",
               "BareAacInterleaved");
    const double e = reporter.value("EngineAac", "items_per_second");
    const double b = reporter.value("BareAac", "items_per_second");
    const double realTime = double(kAacFrameSamples) / kAacRate;  // seconds a frame plays
    if (e > 0 && b > 0)
        std::printf("AAC real-time factor: engine %.0fx, bare libavcodec %.0fx\n", e * realTime,
                    b * realTime);
    benchmark::Shutdown();
    return 0;
}

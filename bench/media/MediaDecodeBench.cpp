// Decoding through the engine (packets into a receive channel, reassembly,
// decode, picture copy, callback) beside bare libavcodec on the same stream,
// in the same run; the ratios are printed at the end.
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
}

#include "media/engine/common/EngineClock.h"
#include "media/engine/common/MicConfigRecords.h"
#include "media/engine/receive/CAudioOutputDevice.h"
#include "media/engine/receive/CRecvChannel.h"
#include "media/engine/receive/CVideoOutputDevice.h"
#include "tests/media/engine/MediaFixtures.h"
#include "tests/media/engine/Packetiser.h"

using namespace mediatest;

namespace {

struct Stream {
    int width, height;
    std::vector<AccessUnit> units;
};

const Stream& stream(int width, int height) {
    static std::map<std::pair<int, int>, Stream> cache;
    auto& s = cache[{width, height}];
    if (s.units.empty()) {
        s.width = width;
        s.height = height;
        s.units = splitAccessUnits(
            readFixture("h264_" + std::to_string(width) + "x" + std::to_string(height) + ".h264"));
    }
    return s;
}

int countFrame(void* context, STRU_VIDEO_FRAME* frame) {
    ++*static_cast<int64_t*>(context);
    benchmark::DoNotOptimize(frame->mpData[0]);
    return 0;
}

void EngineVideo(benchmark::State& state) {
    const Stream& s = stream(int(state.range(0)), int(state.range(1)));
    if (s.units.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    // The packets, cut once as a sender would.
    std::vector<std::vector<Packet>> frames;
    {
        Packetiser packetiser(1);
        for (size_t i = 0; i < s.units.size(); ++i) {
            frames.push_back(
                packetiser.frame(s.units[i].bytes, uint32_t(1000 + 66 * i), s.units[i].key));
        }
    }
    int64_t decoded = 0;
    for (auto _ : state) {
        platform::ManualClock clock;
        STRU_TERMINAL_AUDIO_REF audio;
        CRecvChannel channel(1, clock);
        STRU_CHANNEL_PARAMS params;
        params.mbyVideo = 1;
        params.mbyCodec = media::kCodecX264;
        params.miWidth = int16_t(s.width);
        params.miHeight = int16_t(s.height);
        params.mpVideoCallback = &countFrame;
        params.mpVideoContext = &decoded;
        channel.SetRunDeviceThread(false);
        channel.SetAudioReference(&audio);
        audio.SetLatest(100'000'000, media::MsNow(clock));
        channel.Open(kMediaVideo, params);
        channel.Start();
        auto* device = static_cast<CVideoOutputDevice*>(channel.OutputDevice());
        for (auto& f : frames) {
            for (auto& p : f) channel.Insert(*p);
            device->FrameTick();
        }
    }
    state.SetItemsProcessed(decoded);
}

void BareVideo(benchmark::State& state) {
    const Stream& s = stream(int(state.range(0)), int(state.range(1)));
    if (s.units.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    std::vector<std::vector<uint8_t>> padded;
    for (auto& au : s.units) {
        padded.push_back(au.bytes);
        padded.back().resize(au.bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    }
    int64_t decoded = 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        context->thread_count = 1;
        context->flags |= AV_CODEC_FLAG_LOW_DELAY;
        avcodec_open2(context, codec, nullptr);
        for (size_t i = 0; i < padded.size(); ++i) {
            packet->data = padded[i].data();
            packet->size = int(s.units[i].bytes.size());
            avcodec_send_packet(context, packet);
            while (avcodec_receive_frame(context, frame) == 0) {
                benchmark::DoNotOptimize(frame->data[0][0]);
                ++decoded;
                av_frame_unref(frame);
            }
        }
        avcodec_free_context(&context);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    state.SetItemsProcessed(decoded);
}

// ---- AAC --------------------------------------------------------------------

const std::vector<Bytes>& aacFrames() {
    static std::vector<Bytes> frames = [] {
        std::vector<Bytes> out;
        for (auto& f : splitAdts(readFixture("aac_48000.aac")))
            out.push_back(lgFrame(adtsPayload(f)));
        return out;
    }();
    return frames;
}

int countBlock(void* context, STRU_AUDIO_BLOCK* block) {
    *static_cast<int64_t*>(context) += block->miLength / 4;  // stereo 16-bit
    return 0;
}

void EngineAac(benchmark::State& state) {
    const auto& frames = aacFrames();
    std::vector<Packet> packets;
    for (size_t i = 0; i < frames.size(); ++i) {
        packets.push_back(
            makePacket(uint16_t(i), 5000, frames[i].data(), uint32_t(frames[i].size())));
    }
    int64_t samples = 0;
    Bytes pcm(4096);
    for (auto _ : state) {
        platform::ManualClock clock;
        CRecvChannel channel(1, clock);
        STRU_CHANNEL_PARAMS params;
        params.mbyCodec = media::kCodecAac;
        params.miPlayoutDelay = 0;
        params.miBitRate = 320;
        params.miSampleRate = 48000;
        params.mpAudioCallback = &countBlock;
        params.mpAudioContext = &samples;
        channel.Open(kMediaAudio, params);
        channel.Start();
        auto* device = static_cast<CAudioOutputDevice*>(channel.OutputDevice());
        for (auto& p : packets) {
            channel.Insert(*p);
            uint32_t delivered = 0;
            device->ReadPcm(pcm.data(), uint32_t(pcm.size()), &delivered);
        }
    }
    state.counters["audio_s"] =
        benchmark::Counter(double(samples) / 48000.0, benchmark::Counter::kIsRate);
}

void BareAac(benchmark::State& state) {
    const auto& frames = aacFrames();
    std::vector<Bytes> padded;
    for (auto& f : frames) {
        padded.emplace_back(f.begin() + 8, f.end());
        padded.back().resize(f.size() - 8 + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    }
    const uint8_t asc[] = {0x11, 0x90};
    int64_t samples = 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    for (auto _ : state) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        context->extradata =
            static_cast<uint8_t*>(av_mallocz(sizeof asc + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(context->extradata, asc, sizeof asc);
        context->extradata_size = sizeof asc;
        avcodec_open2(context, codec, nullptr);
        for (size_t i = 0; i < padded.size(); ++i) {
            packet->data = padded[i].data();
            packet->size = int(frames[i].size() - 8);
            avcodec_send_packet(context, packet);
            while (avcodec_receive_frame(context, frame) == 0) {
                samples += frame->nb_samples;
                av_frame_unref(frame);
            }
        }
        avcodec_free_context(&context);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    state.counters["audio_s"] =
        benchmark::Counter(double(samples) / 48000.0, benchmark::Counter::kIsRate);
}

BENCHMARK(EngineVideo)
    ->Args({176, 144})
    ->Args({352, 288})
    ->Args({576, 432})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BareVideo)
    ->Args({176, 144})
    ->Args({352, 288})
    ->Args({576, 432})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EngineAac)->Unit(benchmark::kMillisecond);
BENCHMARK(BareAac)->Unit(benchmark::kMillisecond);

// Keeps each run's rate so that the engine can be set beside bare libavcodec.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.benchmark_name();
            auto it = r.counters.find("items_per_second");
            if (it == r.counters.end()) it = r.counters.find("audio_s");
            if (it != r.counters.end()) rates[name] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const char* size : {"176/144", "352/288", "576/432"}) {
        const auto e = reporter.rates.find(std::string("EngineVideo/") + size);
        const auto b = reporter.rates.find(std::string("BareVideo/") + size);
        if (e != reporter.rates.end() && b != reporter.rates.end()) {
            std::printf(
                "H.264 %-8s engine %8.0f fps, bare libavcodec %8.0f fps, engine/bare %.3f\n", size,
                e->second, b->second, e->second / b->second);
        }
    }
    const auto e = reporter.rates.find("EngineAac");
    const auto b = reporter.rates.find("BareAac");
    if (e != reporter.rates.end() && b != reporter.rates.end()) {
        std::printf("AAC real-time factor: engine %.0fx, bare libavcodec %.0fx, engine/bare %.3f\n",
                    e->second, b->second, e->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}

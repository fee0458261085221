// The client's receive road end to end beside bare decoding of the same
// streams. Every case runs in a process of its own (this program started
// again with --case=...), pinned to the bench's cores (RC_BENCH_CPUS, default
// the last core); where a stand-in serves the streams it runs in a further
// process on another core (RC_BENCH_STANDIN_CPUS, default the one before), so
// a case's figures are its own process's alone: no memory of earlier cases,
// no stand-in threads. CPU time is each thread's time on a core from
// /proc/PID/task/TID/schedstat (nanoseconds), over RC_BENCH_SECONDS
// (default 6) after a warm-up; wake-ups are the threads' voluntary context
// switches, preemptions the involuntary ones.
//
//   BarePaced/SIZE       the engine's decoders on three threads, each fed one
//                        mic's streams at their real rate (15 pictures a
//                        second, AAC frames at 44.1 kHz), asleep between: the
//                        floor under the client's CPU (a picture every 66 ms
//                        finds the caches cold, unlike back-to-back decoding);
//   BarePacedShared/SIZE the same work on one thread: what a shared scheduler
//                        for every channel could save at the most;
//   BarePacedVideo/SIZE  the three mics' pictures alone, a thread each: the
//                        floor under the engine's video periods;
//   BarePacedAudio       the three mics' AAC alone, paced, on one thread: the
//                        floor under the engine's audio thread;
//   ThreeMics/SIZE       three mics through the whole client (transfer,
//                        resend, reordering, channels, decoders) on the
//                        planes hand-off the client's media bridge takes, the
//                        callbacks only counting: CPU in all and by thread
//                        (video periods, the audio thread, the receive
//                        thread), wake-ups live and, at 640x480, once the
//                        stand-in has paused every stream (mics open, playout
//                        drained), and the resident memory at the end;
//   NineMics/SIZE        the same with nine mics;
//   ThreeMicsPacked/SIZE three mics on the packed flat callback;
//   Latency/SIZE/LOSS    three mics on the packed callback with every picture
//                        matched to the reference decode by its hash and the
//                        packet-to-picture latency (it includes the playout
//                        delay the engine keeps on purpose), with no loss and
//                        with 10% loss plus reordering; the stand-in in the
//                        same process, which reads its send times;
//   BackToBack/SIZE      the fixtures decoded back to back, per mic;
//   WakeCost             the CPU one wake-up of a sleeping thread costs on
//                        this machine now (on a loaded virtual machine many
//                        times a quiet one's), which every CPU figure carries;
//   Soak                 the resident memory one minute into
//                        RC_BENCH_SOAK_SECONDS (default 20; a fifth of it for
//                        runs under two minutes) and at its end, with 10%
//                        loss plus reordering; a trace every 10 s on stderr.
//
// The mics' streams start 8 ms apart, so their frames do not all fall due
// together. Each case runs five times (--benchmark_repetitions) in random
// order among the others; the lines at the end give the means with their
// 95% intervals and the ratios of means with theirs. With --before=BINARY
// every case also runs from that build of this bench (an earlier engine),
// interleaved with this one's runs, and the lines give both and after/before.
// RC_BENCH_THREADS=1 prints each thread's figures on stderr.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "RoomKernel/base/pack/MicRecords.h"
#include "bench/support/BenchStats.h"
#include "bench/support/RateReporter.h"
#include "bench/support/ThreadCpu.h"
#include "localservice/media/MediaService.h"
#include "localservice/media/session/FixtureStreamer.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "media/engine/codecs/CAacDecoder.h"
#include "media/engine/codecs/CH264Decoder.h"
#include "media/engine/facade/CChatRoomVideo.h"
#include "platform/foundation/Log.h"

namespace {

using Clock = std::chrono::steady_clock;
using benchsupport::ThreadDelta;

constexpr int kMicStaggerMs = 8;        // between one mic's streams and the next's
constexpr int kClientWarmUpS = 2;       // the video playout delay (1.4 s) and first pictures
constexpr int kBareWarmUpS = 1;         // the decoders' first pictures (buffer pools)
constexpr int kDrainSeconds = 3;        // after a pause: the playout delay and what it held
constexpr int kChildSlackSeconds = 90;  // beyond a case's own time before it is ended

std::string Fixture(const std::string& name) {
    return std::string(RC_MEDIA_FIXTURES) + "/" + name;
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

int Seconds() {
    return EnvInt("RC_BENCH_SECONDS", 6);
}

bool ShowThreads() {
    return std::getenv("RC_BENCH_THREADS") != nullptr;
}

// ---- the child's side: one case, its figures on stdout -------------------------

// A figure of the case, read by the parent.
void Figure(const std::string& name, double value) {
    std::printf("figure %s %.9g\n", name.c_str(), value);
    std::fflush(stdout);
}

struct Args {
    std::map<std::string, std::string> values;
    std::string get(const std::string& key, const std::string& fallback = "") const {
        auto it = values.find(key);
        return it == values.end() ? fallback : it->second;
    }
    int number(const std::string& key, int fallback) const {
        auto it = values.find(key);
        return it == values.end() ? fallback : std::atoi(it->second.c_str());
    }
};

void SizeOf(const std::string& size, int* width, int* height) {
    *width = 352;
    *height = 288;
    std::sscanf(size.c_str(), "%dx%d", width, height);
}

// Threads by role from their names; what each did between two samples.
struct Roles {
    double video = 0, audio = 0, receive = 0, other = 0;
    long voluntary = 0, involuntary = 0;
    double total() const { return video + audio + receive + other; }
};

Roles ByRole(const std::map<int, ThreadDelta>& threads, double seconds, const char* title) {
    Roles r;
    if (ShowThreads())
        std::fprintf(stderr, "%s: thread, cpu %% of a core, voluntary/s, preempted/s\n", title);
    for (const auto& [tid, d] : threads) {
        if (d.name.find("VideoOut") != std::string::npos)
            r.video += d.cpuSeconds;
        else if (d.name.find("CWavePlay") != std::string::npos)
            r.audio += d.cpuSeconds;
        else if (d.name.find("mhThreadRecv") != std::string::npos)
            r.receive += d.cpuSeconds;
        else
            r.other += d.cpuSeconds;
        r.voluntary += d.voluntary;
        r.involuntary += d.involuntary;
        if (ShowThreads())
            std::fprintf(stderr, "  %6d %-15s %7.3f %8.1f %8.1f\n", tid, d.name.c_str(),
                         100.0 * d.cpuSeconds / seconds, double(d.voluntary) / seconds,
                         double(d.involuntary) / seconds);
    }
    return r;
}

// ---- bare decoding at the streams' rate ----

struct Streams {
    std::vector<std::vector<uint8_t>> pictures;  // access units with the decoder's padding
    std::vector<int> pictureBytes;
    std::vector<ls::Bytes> frames;  // ADTS
};

Streams ReadStreams(const std::string& size) {
    Streams s;
    for (const auto& u : ls::ReadH264AccessUnits(Fixture("h264_" + size + ".h264"))) {
        s.pictures.push_back(u.first);
        s.pictures.back().resize(u.first.size() + CH264Decoder::kInputPadding, 0);
        s.pictureBytes.push_back(int(u.first.size()));
    }
    s.frames = ls::ReadAdtsFrames(Fixture("aac_44100.aac"));
    return s;
}

// One stream decoded at its rate: item k is due at start + offset + k x every.
class PacedStream {
  public:
    PacedStream(const Streams& streams, bool video, double offsetMs)
        : streams_(streams), video_(video), offsetMs_(offsetMs), pcm_(44100) {
        everyMs_ = video ? 1000.0 / 15.0 : 1024.0 * 1000.0 / 44100.0;
        if (video) {
            picture_.Create();
            picture_.Open();
        } else {
            audio_.SetParameters(128000, 44100, 2, 16);
            audio_.Open();
        }
    }
    ~PacedStream() {
        picture_.Close();
        audio_.Close();
    }
    Clock::time_point Next(Clock::time_point start) const {
        return start + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double, std::milli>(offsetMs_ + everyMs_ * done_));
    }
    void DecodeOne() {
        if (video_) {
            const size_t i = done_ % streams_.pictures.size();
            picture_.DecodePadded(streams_.pictures[i].data(), streams_.pictureBytes[i]);
        } else {
            const auto& f = streams_.frames[done_ % streams_.frames.size()];
            int out = 0;
            audio_.Decode(f.data(), int(f.size()), pcm_.data(), int(pcm_.size()), &out, 1);
        }
        ++done_;
    }

  private:
    const Streams& streams_;
    bool video_;
    double offsetMs_;
    double everyMs_ = 0;
    uint64_t done_ = 0;
    CH264Decoder picture_;
    CAacDecoder audio_;
    std::vector<uint8_t> pcm_;
};

// One thread's streams: it sleeps until the next item of any of them is due,
// then decodes every item due by then.
void RunPaced(std::vector<std::unique_ptr<PacedStream>> streams, Clock::time_point start,
              Clock::time_point end) {
    for (;;) {
        Clock::time_point next = Clock::time_point::max();
        for (auto& s : streams) next = std::min(next, s->Next(start));
        if (next >= end) break;
        std::this_thread::sleep_until(next);
        const auto now = Clock::now();
        for (auto& s : streams)
            while (s->Next(start) <= now) s->DecodeOne();
    }
}

// layout: "mic" (a thread per mic, its video and audio), "video" (a thread
// per mic, its video only), "shared" (one thread for everything), "audio"
// (one thread, the mics' audio only).
int CaseBare(const Args& a) {
    const std::string layout = a.get("layout", "mic");
    const int mics = a.number("mics", 3);
    const int seconds = Seconds();
    const Streams streams = ReadStreams(a.get("size", "640x480"));
    const auto start = Clock::now() + std::chrono::milliseconds(50);
    const auto end = start + std::chrono::seconds(kBareWarmUpS + seconds) + std::chrono::seconds(1);
    const bool perMic = layout == "mic" || layout == "video";
    std::vector<std::vector<std::unique_ptr<PacedStream>>> threads(perMic ? mics : 1);
    for (int mic = 0; mic < mics; ++mic) {
        auto& to = threads[perMic ? size_t(mic) : 0];
        const double offset = double(mic * kMicStaggerMs);
        if (layout != "audio") to.push_back(std::make_unique<PacedStream>(streams, true, offset));
        if (layout != "video") to.push_back(std::make_unique<PacedStream>(streams, false, offset));
    }
    std::vector<std::thread> running;
    for (auto& t : threads)
        running.emplace_back(
            [t = std::move(t), start, end]() mutable { RunPaced(std::move(t), start, end); });
    std::this_thread::sleep_until(start + std::chrono::seconds(kBareWarmUpS));
    const std::set<int> self{int(gettid())};
    const auto s0 = benchsupport::SampleThreads();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto s1 = benchsupport::SampleThreads();
    for (auto& t : running) t.join();
    const Roles r = ByRole(benchsupport::Delta(s0, s1, self), seconds, layout.c_str());
    Figure("cpu_pct", 100.0 * r.total() / seconds);
    Figure("wakeups_per_s", double(r.voluntary) / seconds);
    Figure("preempted_per_s", double(r.involuntary) / seconds);
    return 0;
}

// The fixtures decoded back to back, three times over.
int CaseBackToBack(const Args& a) {
    const Streams streams = ReadStreams(a.get("size", "352x288"));
    const double mediaSeconds = double(streams.pictures.size()) / 15.0;
    std::vector<uint8_t> pcm(44100);
    const int64_t before = benchsupport::SampleThreads()[int(gettid())].cpuNs;
    for (int mic = 0; mic < 3; ++mic) {
        CH264Decoder video;
        video.Create();
        video.Open();
        for (size_t i = 0; i < streams.pictures.size(); ++i)
            video.DecodePadded(streams.pictures[i].data(), streams.pictureBytes[i]);
        video.Close();
        CAacDecoder audio;
        audio.SetParameters(128000, 44100, 2, 16);
        audio.Open();
        for (const auto& f : streams.frames) {
            int out = 0;
            audio.Decode(f.data(), int(f.size()), pcm.data(), int(pcm.size()), &out, 1);
        }
        audio.Close();
    }
    const int64_t after = benchsupport::SampleThreads()[int(gettid())].cpuNs;
    Figure("cpu_per_mic_pct", double(after - before) / 1e9 / (3 * mediaSeconds) * 100.0);
    return 0;
}

// ---- the client ----

uint32_t AudioChannel(int mic) {
    return 0x10000u + uint32_t(mic);
}
uint32_t VideoChannel(int mic) {
    return 0x20000u + uint32_t(mic);
}

size_t PictureHash(const void* data, size_t size) {
    return std::hash<std::string_view>()(std::string_view(static_cast<const char*>(data), size));
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(std::min<double>(double(v.size() - 1), std::floor(p * double(v.size()))))];
}

// What the mics' callbacks get. The counting sinks do no more than the
// client's own callbacks must (a count); the latency sink matches every
// picture against the reference decode.
struct Sink {
    std::atomic<uint64_t> pictures{0};
    std::atomic<uint64_t> blocks{0};
    std::mutex mutex;
    const std::unordered_map<size_t, int>* referenceIndex = nullptr;
    std::vector<std::pair<int, int64_t>> frames;  // (index in the file, callback ms)

    static int Planes(void* ctx, const STRU_VIDEO_PLANES* planes) {
        if (planes) static_cast<Sink*>(ctx)->pictures.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    static int Packed(void* ctx, STRU_VIDEO_FRAME* f) {
        if (f) static_cast<Sink*>(ctx)->pictures.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    static int Matched(void* ctx, STRU_VIDEO_FRAME* f) {
        if (!f) return 0;
        auto* s = static_cast<Sink*>(ctx);
        const int64_t now = platform::steadyClock().nowMs();
        s->pictures.fetch_add(1, std::memory_order_relaxed);
        int index = -1;
        if (s->referenceIndex) {
            const auto it = s->referenceIndex->find(PictureHash(f->mpData, f->miSize));
            if (it != s->referenceIndex->end()) index = it->second;
        }
        std::lock_guard<std::mutex> lock(s->mutex);
        s->frames.push_back({index, now});
        return 0;
    }
    static int Audio(void* ctx, const uint8_t* pcm, uint32_t) {
        if (pcm) static_cast<Sink*>(ctx)->blocks.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
};

enum class HandOff { Planes, Packed, Matched };

// The stand-in side of a run: server, join script and the mics' streams
// under the loss plan.
struct StandIn {
    ls::MediaService server;
    ls::MediaSessionScript script{server};
    ls::FixtureStreamer streamer{server};
    StandIn(const std::string& size, int mics, int lossPercent) {
        for (int mic = 1; mic <= mics; ++mic) {
            ls::StreamMic s;
            s.mic = mic;
            s.audioChannel = AudioChannel(mic);
            s.videoChannel = VideoChannel(mic);
            s.aacPath = Fixture("aac_44100.aac");
            s.h264Path = Fixture("h264_" + size + ".h264");
            s.startOffsetMs = (mic - 1) * kMicStaggerMs;
            streamer.addMic(s);
        }
        if (lossPercent > 0) {
            ls::LossPlan plan;
            plan.seed = 11;
            plan.lossPercent = lossPercent;
            plan.reorderPercent = lossPercent;
            streamer.setLossPlan(plan);
        }
    }
};

// The stand-in in a process of its own on the stand-in's cores. It streams
// from the start; a 'p' on the control socket pauses every stream. The child
// ends when the parent closes its end of the socket pair, or after `limit`
// seconds whatever happens.
class StandInProcess {
  public:
    StandInProcess(const std::string& size, int mics, int lossPercent, int limitSeconds) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            benchsupport::PinTo(benchsupport::StandInCpus());
            try {
                StandIn standIn(size, mics, lossPercent);
                const uint16_t port = standIn.server.port();
                if (write(fds[1], &port, sizeof port) == sizeof port) {
                    standIn.streamer.start();
                    const auto end = Clock::now() + std::chrono::seconds(limitSeconds);
                    for (;;) {
                        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - Clock::now());
                        if (left.count() <= 0) break;
                        pollfd p{fds[1], POLLIN, 0};
                        if (poll(&p, 1, int(left.count())) <= 0) break;
                        char c = 0;
                        if (read(fds[1], &c, 1) != 1) break;  // the parent has gone
                        if (c == 'p')
                            for (int mic = 1; mic <= mics; ++mic) {
                                standIn.streamer.setSending(mic, 1, false);
                                standIn.streamer.setSending(mic, 2, false);
                            }
                    }
                    standIn.streamer.stop();
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "stand-in: %s\n", e.what());
                _exit(1);
            }
            _exit(0);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        control_ = fds[0];
        pollfd p{control_, POLLIN, 0};
        uint16_t port = 0;
        if (poll(&p, 1, 10000) == 1 && read(control_, &port, sizeof port) == sizeof port)
            port_ = port;
    }
    ~StandInProcess() {
        if (control_ >= 0) close(control_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    uint16_t Port() const { return port_; }
    void PauseStreams() {
        const char c = 'p';
        if (control_ >= 0 && write(control_, &c, 1) != 1) std::fprintf(stderr, "pause lost\n");
    }

  private:
    pid_t pid_ = -1;
    int control_ = -1;
    uint16_t port_ = 0;
};

void OpenMics(CChatRoomVideo& engine, uint16_t port, int width, int height, int mics, Sink* sinks,
              HandOff handOff) {
    engine.Open();
    engine.SetToken(42);
    engine.ConnMediaServer(1001, "127.0.0.1", port, nullptr, 1, 7);
    for (int mic = 1; mic <= mics; ++mic) {
        STRU_AUDIO_INFO a;
        a.codecId = 4;
        a.samplesPerSecond = 44100;
        a.bitRateKbps = 128;
        a.channels = 2;
        a.bitsPerSample = 16;
        a.channelId = AudioChannel(mic);
        STRU_VIDEO_INFO v;
        v.codecId = 7;
        v.framesPerSecond = 15;
        v.width = uint16_t(width);
        v.height = uint16_t(height);
        v.bitCount = 24;
        v.channelId = VideoChannel(mic);
        engine.CreateMic(uint32_t(mic));
        engine.SetMicAudioInfo(uint32_t(mic), a);
        engine.SetMicVideoInfo(uint32_t(mic), v);
        Sink* s = &sinks[mic];
        if (handOff == HandOff::Planes)
            engine.OpenMicPlanes(uint32_t(mic), &Sink::Planes, s, &Sink::Audio, s);
        else
            engine.OpenMic(uint32_t(mic),
                           handOff == HandOff::Packed ? &Sink::Packed : &Sink::Matched, s,
                           &Sink::Audio, s);
    }
}

// Bytes the allocator has handed out and not had back, all arenas.
long HeapInUseKb() {
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
}

// Bytes free inside the allocator's arenas (resident once used, until
// trimmed).
long HeapFreeKb() {
    const struct mallinfo2 m = mallinfo2();
    return long(m.fordblks / 1024);
}

// Mics through the client, the stand-in in its own process.
int CaseMics(const Args& a) {
    const std::string size = a.get("size", "640x480");
    const int mics = a.number("mics", 3);
    const bool paused = a.number("paused", 0) != 0;
    const HandOff handOff = a.number("planes", 1) ? HandOff::Planes : HandOff::Packed;
    const int seconds = Seconds();
    int width = 0, height = 0;
    SizeOf(size, &width, &height);
    StandInProcess standIn(size, mics, a.number("loss", 0), seconds * 2 + 60);
    if (standIn.Port() == 0) {
        std::fprintf(stderr, "the stand-in process did not start\n");
        return 1;
    }
    std::vector<Sink> sinks(size_t(mics) + 1);
    const std::set<int> self{int(gettid())};
    const double rssBefore = double(benchsupport::ResidentKb()) / 1024.0;
    {
        CChatRoomVideo engine;
        OpenMics(engine, standIn.Port(), width, height, mics, sinks.data(), handOff);
        std::this_thread::sleep_for(std::chrono::seconds(kClientWarmUpS));
        uint64_t pictures0 = 0, blocks0 = 0;
        for (auto& s : sinks) pictures0 += s.pictures, blocks0 += s.blocks;
        const auto s0 = benchsupport::SampleThreads();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto s1 = benchsupport::SampleThreads();
        uint64_t pictures1 = 0, blocks1 = 0;
        for (auto& s : sinks) pictures1 += s.pictures, blocks1 += s.blocks;
        const Roles r = ByRole(benchsupport::Delta(s0, s1, self), seconds, size.c_str());
        const double core = 100.0 / seconds;
        Figure("client_cpu_pct", r.total() * core);
        Figure("video_cpu_pct", r.video * core);
        Figure("audio_cpu_pct", r.audio * core);
        Figure("recv_cpu_pct", r.receive * core);
        Figure("other_cpu_pct", r.other * core);
        Figure("recv_share_pct", r.total() > 0 ? 100.0 * r.receive / r.total() : 0);
        Figure("wakeups_per_s", double(r.voluntary) / seconds);
        Figure("preempted_per_s", double(r.involuntary) / seconds);
        Figure("pictures_per_s", double(pictures1 - pictures0) / seconds);
        Figure("blocks_per_s", double(blocks1 - blocks0) / seconds);
        Figure("rss_mb", double(benchsupport::ResidentKb()) / 1024.0);
        Figure("rss_before_engine_mb", rssBefore);
        Figure("heap_in_use_mb", double(HeapInUseKb()) / 1024.0);
        Figure("heap_free_mb", double(HeapFreeKb()) / 1024.0);
        if (paused) {
            standIn.PauseStreams();
            std::this_thread::sleep_for(std::chrono::seconds(kDrainSeconds));
            const auto p0 = benchsupport::SampleThreads();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const Roles p = ByRole(benchsupport::Delta(p0, benchsupport::SampleThreads(), self),
                                   seconds, "paused");
            Figure("wakeups_paused_per_s", double(p.voluntary) / seconds);
            Figure("cpu_paused_pct", p.total() * core);
        }
        engine.Close();
    }
    return 0;
}

// Three mics on the packed callback, every picture matched with the
// reference decode, and the latency from a frame's send to its picture.
int CaseLatency(const Args& a) {
    const std::string size = a.get("size", "352x288");
    const int seconds = Seconds();
    int width = 0, height = 0;
    SizeOf(size, &width, &height);
    StandIn standIn(size, 3, a.number("loss", 0));
    std::vector<Sink> sinks(4);
    std::unordered_map<size_t, int> reference;
    {
        std::ifstream in(Fixture("h264_" + size + ".yuv"), std::ios::binary);
        const size_t frame = size_t(width) * size_t(height) * 3 / 2;
        std::string buffer(frame, '\0');
        for (int i = 0; in.read(&buffer[0], long(frame)); ++i)
            reference.emplace(PictureHash(buffer.data(), buffer.size()), i);
    }
    for (auto& s : sinks) s.referenceIndex = &reference;
    {
        CChatRoomVideo engine;
        OpenMics(engine, standIn.server.port(), width, height, 3, sinks.data(), HandOff::Matched);
        standIn.streamer.start();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        engine.Close();
        standIn.streamer.stop();
    }
    const auto units = ls::ReadH264AccessUnits(Fixture("h264_" + size + ".h264"));
    const int n = int(units.size());
    std::vector<double> latencies;
    uint64_t matched = 0, frames = 0;
    for (int mic = 1; mic <= 3; ++mic) {
        for (const auto& [index, at] : sinks[size_t(mic)].frames) {
            ++frames;
            if (index < 0) continue;
            ++matched;
            // The latest send of the same frame of the file before the callback.
            int64_t best = -1;
            for (int loop = 0; loop < 10000; ++loop) {
                const uint64_t k = uint64_t(loop) * uint64_t(n) + uint64_t(index);
                const uint32_t ts = uint32_t(std::llround(double(k) * 1000.0 / 15.0) + 1000);
                const int64_t sent = standIn.streamer.sentAtMs(VideoChannel(mic), ts);
                if (sent < 0 || sent > at) break;
                best = sent;
            }
            if (best >= 0) latencies.push_back(double(at - best));
        }
    }
    Figure("latency_p50_ms", Percentile(latencies, 0.50));
    Figure("latency_p99_ms", Percentile(latencies, 0.99));
    Figure("frames", double(frames));
    Figure("frames_matching_pct", frames ? 100.0 * double(matched) / double(frames) : 0);
    Figure("resends", double(standIn.streamer.resendsAnswered()));
    return 0;
}

// Where the soak takes its early figure: one minute into a run of two
// minutes or more (the figure to compare with the end), else a fifth.
int SoakEarlySeconds(int seconds) {
    return seconds >= 120 ? 60 : seconds / 5;
}

int CaseSoak(const Args&) {
    const int seconds = EnvInt("RC_BENCH_SOAK_SECONDS", 20);
    StandInProcess standIn("352x288", 3, 10, seconds + 60);
    if (standIn.Port() == 0) return 1;
    std::vector<Sink> sinks(4);
    int64_t early = 0, end = 0;
    {
        CChatRoomVideo engine;
        OpenMics(engine, standIn.Port(), 352, 288, 3, sinks.data(), HandOff::Planes);
        const auto start = Clock::now();
        const auto earlyAt = start + std::chrono::seconds(SoakEarlySeconds(seconds));
        int nextTrace = 10;
        while (Clock::now() - start < std::chrono::seconds(seconds)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto now = Clock::now();
            if (early == 0 && now >= earlyAt) early = benchsupport::ResidentKb();
            const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - start);
            if (elapsed.count() >= nextTrace) {
                // The curve, so warm-up and steady growth can be told apart.
                std::fprintf(stderr, "soak %4lld s  rss %lld kB  heap in use %ld kB\n",
                             static_cast<long long>(elapsed.count()),
                             static_cast<long long>(benchsupport::ResidentKb()), HeapInUseKb());
                nextTrace += 10;
            }
        }
        end = benchsupport::ResidentKb();
        engine.Close();
    }
    uint64_t pictures = 0, blocks = 0;
    for (auto& s : sinks) pictures += s.pictures, blocks += s.blocks;
    Figure("rss_early_s", SoakEarlySeconds(seconds));
    Figure("rss_early_kb", double(early));
    Figure("rss_at_end_kb", double(end));
    Figure("rss_growth_kb", double(end - early));
    Figure("frames", double(pictures));
    Figure("pcm_blocks", double(blocks));
    return 0;
}

// What one wake-up costs on this machine now: a thread that sleeps 8 ms at a
// time, its CPU per wake. On a loaded virtual machine it is far above the
// few microseconds of a quiet one, and every figure above carries it.
int CaseWakeCost(const Args&) {
    constexpr int kWakes = 400;
    const int tid = int(gettid());
    const int64_t before = benchsupport::SampleThreads()[tid].cpuNs;
    for (int i = 0; i < kWakes; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(8));
    const int64_t after = benchsupport::SampleThreads()[tid].cpuNs;
    Figure("cpu_per_wake_us", double(after - before) / 1e3 / kWakes);
    return 0;
}

int RunChildCase(const Args& a) {
    const std::string c = a.get("case");
    if (c == "wakecost") return CaseWakeCost(a);
    if (c == "bare") return CaseBare(a);
    if (c == "mics") return CaseMics(a);
    if (c == "latency") return CaseLatency(a);
    if (c == "soak") return CaseSoak(a);
    if (c == "backtoback") return CaseBackToBack(a);
    std::fprintf(stderr, "unknown case %s\n", c.c_str());
    return 2;
}

// ---- the parent's side: each benchmark starts its case's process -----------------

// Runs a case in a new process of binary, pinned to the bench's cores; its
// figures, or an error text.
std::map<std::string, double> RunCase(const std::string& binary,
                                      const std::vector<std::string>& args, int limitSeconds,
                                      std::string* error) {
    std::map<std::string, double> figures;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        *error = "no pipe";
        return figures;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        benchsupport::PinTo(benchsupport::BenchCpus());
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        *error = "no process";
        return figures;
    }
    std::string text;
    const auto deadline = Clock::now() + std::chrono::seconds(limitSeconds);
    char buffer[4096];
    bool killed = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) continue;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (killed) {
        *error = "the case ran past its time";
        return figures;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "the case failed (exit " +
                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return figures;
    }
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        char name[128];
        double value = 0;
        if (std::sscanf(line.c_str(), "figure %127s %lf", name, &value) == 2) figures[name] = value;
    }
    return figures;
}

struct SessionCase {
    std::string name;               // the benchmark's name
    std::vector<std::string> args;  // of the case's process
    int seconds;                    // the case's own time, about
};

std::vector<SessionCase> Cases() {
    const int s = Seconds();
    const int client = kClientWarmUpS + s + 3;
    const int bare = kBareWarmUpS + s + 2;
    std::vector<SessionCase> out;
    for (const char* size : {"640x480", "1280x720"}) {
        const std::string z = std::string("--size=") + size;
        out.push_back({std::string("BarePaced/") + size, {"--case=bare", "--layout=mic", z}, bare});
        out.push_back(
            {std::string("BarePacedShared/") + size, {"--case=bare", "--layout=shared", z}, bare});
        out.push_back(
            {std::string("BarePacedVideo/") + size, {"--case=bare", "--layout=video", z}, bare});
        const bool pause = std::string(size) == "640x480";
        out.push_back({std::string("ThreeMics/") + size,
                       {"--case=mics", "--mics=3", z, pause ? "--paused=1" : "--paused=0"},
                       pause ? client + kDrainSeconds + s : client});
    }
    out.push_back({"BarePacedAudio", {"--case=bare", "--layout=audio"}, bare});
    out.push_back({"NineMics/640x480",
                   {"--case=mics", "--mics=9", "--size=640x480", "--paused=1"},
                   client + kDrainSeconds + s});
    out.push_back({"ThreeMicsPacked/640x480",
                   {"--case=mics", "--mics=3", "--size=640x480", "--planes=0"},
                   client});
    for (const char* size : {"352x288", "640x480"})
        for (const char* loss : {"0", "10"}) {
            if (std::string(size) == "640x480" && std::string(loss) == "10") continue;
            out.push_back(
                {std::string("Latency/") + size + "/" + loss,
                 {"--case=latency", std::string("--size=") + size, std::string("--loss=") + loss},
                 s + 2});
        }
    for (const char* size : {"352x288", "576x432"})
        out.push_back({std::string("BackToBack/") + size,
                       {"--case=backtoback", std::string("--size=") + size},
                       20});
    out.push_back({"Soak", {"--case=soak"}, EnvInt("RC_BENCH_SOAK_SECONDS", 20) + 5});
    out.push_back({"WakeCost", {"--case=wakecost"}, 10});
    return out;
}

void RegisterCases(const std::string& binary, const std::string& suffix) {
    for (const auto& sessionCase : Cases()) {
        benchmark::RegisterBenchmark(
            (sessionCase.name + suffix).c_str(),
            [binary, sessionCase](benchmark::State& state) {
                for (auto _ : state) {
                    std::string error;
                    const auto figures = RunCase(binary, sessionCase.args,
                                                 sessionCase.seconds + kChildSlackSeconds, &error);
                    if (!error.empty() || figures.empty()) {
                        state.SkipWithError(error.empty() ? "no figures" : error.c_str());
                        break;
                    }
                    for (const auto& [k, v] : figures) state.counters[k] = v;
                }
            })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

// ---- the lines at the end ----

// Every case runs as one iteration on real time: the name it reports under.
std::string Run(const std::string& bench) {
    return bench + "/iterations:1/real_time";
}

struct Summary {
    const benchsupport::RateReporter& r;
    bool before;

    // One figure of one case: this build's, and the earlier build's with
    // after/before.
    void Line(const char* what, const std::string& bench, const std::string& figure,
              int digits = 2) const {
        const auto after = r.interval(Run(bench), figure);
        if (!after.valid()) return;
        std::printf("%-46s %s", what, benchsupport::Format(after, digits).c_str());
        if (before) {
            const std::string earlier = Run(bench + "/before");
            const auto b = r.interval(earlier, figure);
            std::printf("   before %s   after/before %s", benchsupport::Format(b, digits).c_str(),
                        benchsupport::Format(r.ratio(Run(bench), figure, earlier, figure)).c_str());
        }
        std::printf("\n");
    }
    // A ratio of two cases' figures, in both builds.
    void Ratio(const char* what, const std::string& a, const std::string& fa, const std::string& b,
               const std::string& fb) const {
        const auto after = r.ratio(Run(a), fa, Run(b), fb);
        if (!after.valid()) return;
        std::printf("%-46s %s", what, benchsupport::Format(after).c_str());
        if (before)
            std::printf("   before %s", benchsupport::Format(
                                            r.ratio(Run(a + "/before"), fa, Run(b + "/before"), fb))
                                            .c_str());
        std::printf("\n");
    }
    void Print() const {
        std::printf("\nmeans of the repetitions with their 95%% intervals:\n");
        Line("CPU of one wake-up, us", "WakeCost", "cpu_per_wake_us", 1);
        for (const char* size : {"640x480", "1280x720"}) {
            const std::string z = size;
            Ratio(("client / BarePaced, 3 mics " + z).c_str(), "ThreeMics/" + z, "client_cpu_pct",
                  "BarePaced/" + z, "cpu_pct");
            Line(("client CPU % of a core, 3 mics " + z).c_str(), "ThreeMics/" + z,
                 "client_cpu_pct");
            Line(("BarePaced CPU %, " + z).c_str(), "BarePaced/" + z, "cpu_pct");
            Ratio(("BarePacedShared / BarePaced, " + z).c_str(), "BarePacedShared/" + z, "cpu_pct",
                  "BarePaced/" + z, "cpu_pct");
            Line(("  video periods CPU %, " + z).c_str(), "ThreeMics/" + z, "video_cpu_pct");
            Ratio(("  video periods / BarePacedVideo, " + z).c_str(), "ThreeMics/" + z,
                  "video_cpu_pct", "BarePacedVideo/" + z, "cpu_pct");
            Line(("  audio thread CPU %, " + z).c_str(), "ThreeMics/" + z, "audio_cpu_pct");
            Line(("  receive thread CPU %, " + z).c_str(), "ThreeMics/" + z, "recv_cpu_pct");
            Line(("  receive thread % of the client, " + z).c_str(), "ThreeMics/" + z,
                 "recv_share_pct");
            Line(("  other threads CPU %, " + z).c_str(), "ThreeMics/" + z, "other_cpu_pct");
            Line(("wake-ups/s, 3 mics live " + z).c_str(), "ThreeMics/" + z, "wakeups_per_s", 1);
            Line(("preemptions/s, 3 mics live " + z).c_str(), "ThreeMics/" + z, "preempted_per_s",
                 1);
            Line(("RSS MB, 3 mics " + z).c_str(), "ThreeMics/" + z, "rss_mb");
            Line(("pictures/s, 3 mics " + z).c_str(), "ThreeMics/" + z, "pictures_per_s", 1);
        }
        Ratio("audio thread / BarePacedAudio, 3 mics 640x480", "ThreeMics/640x480", "audio_cpu_pct",
              "BarePacedAudio", "cpu_pct");
        Line("BarePacedAudio CPU %", "BarePacedAudio", "cpu_pct", 3);
        Line("wake-ups/s, 3 mics paused", "ThreeMics/640x480", "wakeups_paused_per_s", 1);
        Line("wake-ups/s, 9 mics live 640x480", "NineMics/640x480", "wakeups_per_s", 1);
        Line("wake-ups/s, 9 mics paused", "NineMics/640x480", "wakeups_paused_per_s", 1);
        Line("client CPU %, 9 mics 640x480", "NineMics/640x480", "client_cpu_pct");
        Line("RSS MB, 3 mics 640x480 packed", "ThreeMicsPacked/640x480", "rss_mb");
        Line("client CPU %, 3 mics 640x480 packed", "ThreeMicsPacked/640x480", "client_cpu_pct");
        Ratio("packed / planes client CPU, 3 mics 640x480", "ThreeMicsPacked/640x480",
              "client_cpu_pct", "ThreeMics/640x480", "client_cpu_pct");
    }
};

}  // namespace

int main(int argc, char** argv) {
    // A case's own process.
    Args child;
    std::string before;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos &&
            a.rfind("--benchmark", 0) != 0) {
            const size_t eq = a.find('=');
            const std::string key = a.substr(2, eq - 2);
            if (key == "before")
                before = a.substr(eq + 1);
            else
                child.values[key] = a.substr(eq + 1);
            continue;
        }
        rest.push_back(argv[i]);
    }
    if (!child.get("case").empty()) {
        return RunChildCase(child);
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = 0;
    RegisterCases(self, "");
    if (!before.empty()) RegisterCases(before, "/before");
    int restCount = int(rest.size());
    benchsupport::WithRatioDefaults args(restCount, rest.data());
    if (!args.initialize()) return 1;
    std::printf("cases pinned to cores %s, stand-ins to %s; %s at the start\n",
                benchsupport::CpuList(benchsupport::BenchCpus()).c_str(),
                benchsupport::CpuList(benchsupport::StandInCpus()).c_str(),
                benchsupport::MachineLoad().c_str());
    benchsupport::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Summary{reporter, !before.empty()}.Print();
    std::printf("%s at the end\n", benchsupport::MachineLoad().c_str());
    benchmark::Shutdown();
    return 0;
}

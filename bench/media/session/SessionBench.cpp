// Three mics end to end against the in-process media stand-in on loopback,
// beside bare decoding of the same streams:
// - BareDecode: the H.264 and AAC fixture streams decoded three times with
//   the engine's decoders and nothing else; CPU per mic as a share of one
//   core over the media's own duration;
// - BarePaced: the same decoders on three threads, each fed one mic's streams
//   at their real rate (15 pictures a second, AAC frames at 44.1 kHz) for
//   RC_BENCH_SECONDS, sleeping between; CPU of the process as a share of one
//   core. Decoding a picture every 66 ms finds the caches cold, so this, not
//   the back-to-back figure, is the floor under the client's CPU;
// - ThreeMics: the whole receive path (transfer, resend, reordering, channels,
//   decoders, callbacks) for RC_BENCH_SECONDS (default 6) of real time, with
//   no loss and with 10% loss plus reordering; CPU of the engine's threads
//   per mic and in all, its threads' wake-ups a second and the resident
//   memory at the end (the figures taken once the streamer runs, over the
//   client's threads only; 352x288 and 576x432 with and without loss,
//   640x480 and 1280x720 without), and the packet-to-callback latency of
//   the video frames (send time of a frame at the stand-in to its decoded
//   picture in the callback; it includes the playout delay the engine keeps
//   on purpose); at 640x480 also the wake-ups a second once the stand-in
//   has paused every stream (mics open, playout drained). RC_BENCH_THREADS=1
//   prints the wake-ups per thread on stderr;
// - ClientMemory: the client's resident memory with three mics at 640x480
//   and 1280x720, the stand-in in a child process;
// - Soak: the client's resident memory one minute into RC_BENCH_SOAK_SECONDS
//   (default 20; a fifth of it for runs under two minutes) and at its end,
//   with 10% loss plus reordering and the stand-in in a child process; a
//   trace of resident memory and heap in use every 10 s on stderr. Run with
//   300 to compare 1 and 5 minutes.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "RoomKernel/base/pack/MicRecords.h"
#include "localservice/media/MediaService.h"
#include "localservice/media/session/FixtureStreamer.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "media/engine/codecs/CAacDecoder.h"
#include "media/engine/codecs/CH264Decoder.h"
#include "media/engine/facade/CChatRoomVideo.h"
#include "platform/foundation/Log.h"

namespace {

std::string Fixture(const std::string& name) {
    return std::string(RC_MEDIA_FIXTURES) + "/" + name;
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of every thread of the process, by thread id.
std::map<int, double> ThreadCpu() {
    std::map<int, double> out;
    const double tick = double(sysconf(_SC_CLK_TCK));
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/stat");
            std::string line;
            std::getline(in, line);
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            std::string field;
            std::vector<std::string> f;
            while (rest >> field) f.push_back(field);
            if (f.size() > 12)
                out[std::atoi(e->d_name)] =
                    (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) / tick;
        }
        closedir(d);
    }
    return out;
}

// A thread's context switches: the voluntary ones are its wake-ups, the
// others preemptions (which grow with the machine's load).
struct Switches {
    long voluntary = 0;
    long involuntary = 0;
    std::string name;
    long total() const { return voluntary + involuntary; }
};

// Context switches of every thread, by thread id.
std::map<int, Switches> ThreadSwitches() {
    std::map<int, Switches> out;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            const std::string dir = std::string("/proc/self/task/") + e->d_name;
            std::ifstream in(dir + "/status");
            std::string line;
            Switches n;
            while (std::getline(in, line)) {
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                    n.voluntary = std::atol(line.c_str() + 24);
                else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                    n.involuntary = std::atol(line.c_str() + 27);
            }
            std::ifstream comm(dir + "/comm");
            std::getline(comm, n.name);
            out[std::atoi(e->d_name)] = n;
        }
        closedir(d);
    }
    return out;
}

// Wake-ups a second of the client's threads between two readings; with
// RC_BENCH_THREADS set, one line per thread on stderr under the title.
double WakeupsPerSecond(const std::set<int>& client, const std::map<int, Switches>& start,
                        const std::map<int, Switches>& end, double seconds, const char* title) {
    const bool show = std::getenv("RC_BENCH_THREADS") != nullptr;
    if (show) std::fprintf(stderr, "%s: thread, voluntary/s, preempted/s\n", title);
    long switches = 0;
    for (int tid : client) {
        if (!end.count(tid)) continue;
        const Switches& e = end.at(tid);
        const Switches s = start.count(tid) ? start.at(tid) : Switches{};
        switches += e.total() - s.total();
        if (show)
            std::fprintf(stderr, "  %6d %-15s %8.1f %8.1f\n", tid, e.name.c_str(),
                         double(e.voluntary - s.voluntary) / seconds,
                         double(e.involuntary - s.involuntary) / seconds);
    }
    return double(switches) / seconds;
}

// Where the soak takes its early figure: one minute into a run of two
// minutes or more (the figure to compare with the end), else a fifth.
int SoakEarlySeconds(int seconds) {
    return seconds >= 120 ? 60 : seconds / 5;
}

// Bytes the allocator has handed out and not had back, all arenas.
long HeapInUseKb() {
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
}

long RssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

size_t PictureHash(const void* data, size_t size) {
    return std::hash<std::string_view>()(std::string_view(static_cast<const char*>(data), size));
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(std::min<double>(double(v.size() - 1), std::floor(p * double(v.size()))))];
}

void BareDecode(benchmark::State& state) {
    const std::string size = state.range(0) == 0 ? "352x288" : "576x432";
    const auto units = ls::ReadH264AccessUnits(Fixture("h264_" + size + ".h264"));
    const auto frames = ls::ReadAdtsFrames(Fixture("aac_44100.aac"));
    const double mediaSeconds = double(units.size()) / 15.0;
    std::vector<uint8_t> picture(576 * 432 * 3 / 2 + 64), pcm(44100);
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        for (int mic = 0; mic < 3; ++mic) {
            CH264Decoder video;
            video.Create();
            video.Open();
            for (const auto& u : units) {
                std::vector<uint8_t> in(u.first);
                in.resize(in.size() + 64, 0);
                int out = 0;
                video.Decode(in.data(), int(u.first.size()), picture.data(), int(picture.size()),
                             &out);
            }
            video.Close();
            CAacDecoder audio;
            audio.SetParameters(128000, 44100, 2, 16);
            audio.Open();
            for (const auto& f : frames) {
                int out = 0;
                audio.Decode(f.data(), int(f.size()), pcm.data(), int(pcm.size()), &out, 1);
            }
            audio.Close();
        }
        const double cpu = ProcessCpuSeconds() - cpu0;
        state.counters["cpu_per_mic_pct"] = cpu / (3 * mediaSeconds) * 100.0;
    }
}
BENCHMARK(BareDecode)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// One mic's decoding at its real rate: each picture and AAC frame decoded at
// its time, the thread asleep between.
void DecodePaced(const std::vector<std::pair<ls::Bytes, bool>>& units,
                 const std::vector<ls::Bytes>& frames, double seconds) {
    std::vector<std::vector<uint8_t>> padded;
    for (const auto& u : units) {
        padded.push_back(u.first);
        padded.back().resize(u.first.size() + CH264Decoder::kInputPadding, 0);
    }
    std::vector<uint8_t> pcm(44100);
    CH264Decoder video;
    video.Create();
    video.Open();
    CAacDecoder audio;
    audio.SetParameters(128000, 44100, 2, 16);
    audio.Open();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    const std::chrono::duration<double> pictureEvery(1.0 / 15.0), frameEvery(1024.0 / 44100.0);
    size_t pictures = 0, blocks = 0;
    for (;;) {
        const auto nextPicture =
            start + std::chrono::duration_cast<Clock::duration>(pictureEvery * double(pictures));
        const auto nextBlock =
            start + std::chrono::duration_cast<Clock::duration>(frameEvery * double(blocks));
        const auto next = std::min(nextPicture, nextBlock);
        if (next >= end) break;
        std::this_thread::sleep_until(next);
        if (nextPicture <= nextBlock) {
            const auto& u = padded[pictures % padded.size()];
            video.DecodePadded(u.data(), int(u.size() - CH264Decoder::kInputPadding));
            ++pictures;
        } else {
            const auto& f = frames[blocks % frames.size()];
            int out = 0;
            audio.Decode(f.data(), int(f.size()), pcm.data(), int(pcm.size()), &out, 1);
            ++blocks;
        }
    }
    video.Close();
    audio.Close();
}

void BarePaced(benchmark::State& state) {
    constexpr int kWarmUpSeconds = 1;
    const std::string size = state.range(0) == 0 ? "640x480" : "1280x720";
    const auto units = ls::ReadH264AccessUnits(Fixture("h264_" + size + ".h264"));
    const auto frames = ls::ReadAdtsFrames(Fixture("aac_44100.aac"));
    const int seconds = EnvInt("RC_BENCH_SECONDS", 6);
    for (auto _ : state) {
        std::vector<std::thread> mics;
        for (int mic = 0; mic < 3; ++mic)
            mics.emplace_back(
                [&] { DecodePaced(units, frames, double(seconds + kWarmUpSeconds)); });
        // The decoders' first pictures (their buffer pools filling) are left
        // out, as the client's figure leaves out its start.
        std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));
        const double cpu0 = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double cpu = ProcessCpuSeconds() - cpu0;
        for (auto& t : mics) t.join();
        state.counters["cpu_pct"] = cpu / double(seconds) * 100.0;
    }
}
BENCHMARK(BarePaced)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Sink {
    std::mutex mutex;
    // Hash of a picture -> its frame index in the file, one table for every
    // sink: the pictures themselves would be the largest part of the
    // process's resident memory.
    const std::unordered_map<size_t, int>* referenceIndex = nullptr;
    std::vector<std::pair<int, int64_t>> frames;  // (index, callback ms)
    bool keepFrames = true;                       // the soak only counts: its own list would grow
    uint64_t pictures = 0;
    uint64_t blocks = 0;
    static int Video(void* ctx, STRU_VIDEO_FRAME* f) {
        if (!f) return 0;
        auto* s = static_cast<Sink*>(ctx);
        const int64_t now = platform::steadyClock().nowMs();
        std::lock_guard<std::mutex> lock(s->mutex);
        ++s->pictures;
        if (!s->keepFrames) return 0;
        int index = -1;
        if (s->referenceIndex) {
            const auto it = s->referenceIndex->find(PictureHash(f->mpData, f->miSize));
            if (it != s->referenceIndex->end()) index = it->second;
        }
        s->frames.push_back({index, now});
        return 0;
    }
    // A caller that takes the lent planes: counted only.
    static int Planes(void* ctx, const STRU_VIDEO_PLANES* planes) {
        if (!planes) return 0;
        auto* s = static_cast<Sink*>(ctx);
        std::lock_guard<std::mutex> lock(s->mutex);
        ++s->pictures;
        return 0;
    }
    static int Audio(void* ctx, const uint8_t* pcm, uint32_t) {
        if (!pcm) return 0;
        auto* s = static_cast<Sink*>(ctx);
        std::lock_guard<std::mutex> lock(s->mutex);
        ++s->blocks;
        return 0;
    }
};

struct Run {
    double cpuPerMicPct = 0, cpuPct = 0, wakeupsPerSecond = 0, pausedWakeupsPerSecond = 0, p50 = 0,
           p99 = 0, matchedPct = 0;
    long rssEarlyKb = 0, rssEndKb = 0, rssBeforeEngineKb = 0;
    uint64_t frames = 0, resends = 0, blocks = 0;
};

uint32_t AudioChannel(int mic) {
    return 0x10000u + uint32_t(mic);
}
uint32_t VideoChannel(int mic) {
    return 0x20000u + uint32_t(mic);
}

// The stand-in side of a run: server, join script and the three mics'
// streams under the loss plan.
struct StandIn {
    ls::MediaService server;
    ls::MediaSessionScript script{server};
    ls::FixtureStreamer streamer{server};
    StandIn(const std::string& size, int lossPercent) {
        for (int mic = 1; mic <= 3; ++mic) {
            ls::StreamMic s;
            s.mic = mic;
            s.audioChannel = AudioChannel(mic);
            s.videoChannel = VideoChannel(mic);
            s.aacPath = Fixture("aac_44100.aac");
            s.h264Path = Fixture("h264_" + size + ".h264");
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

// The stand-in in a child process, so that the soak's figures are the
// client's alone: the stand-in keeps a record of every datagram it takes
// (its tests read them back), which grows for as long as it runs. The child
// ends when the parent closes its end of the socket pair, or after `limit`
// seconds whatever happens.
class StandInProcess {
  public:
    StandInProcess(const std::string& size, int lossPercent, int limitSeconds) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            try {
                StandIn standIn(size, lossPercent);
                const uint16_t port = standIn.server.port();
                if (write(fds[1], &port, sizeof port) == sizeof port) {
                    standIn.streamer.start();
                    pollfd p{fds[1], POLLIN, 0};
                    poll(&p, 1, limitSeconds * 1000);
                    standIn.streamer.stop();
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "soak: stand-in: %s\n", e.what());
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

  private:
    pid_t pid_ = -1;
    int control_ = -1;
    uint16_t port_ = 0;
};

void OpenThreeMics(CChatRoomVideo& engine, uint16_t port, int width, int height, Sink* sinks,
                   bool planes = false) {
    engine.Open();
    engine.SetToken(42);
    engine.ConnMediaServer(1001, "127.0.0.1", port, nullptr, 1, 7);
    for (int mic = 1; mic <= 3; ++mic) {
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
        if (planes)
            engine.OpenMicPlanes(uint32_t(mic), &Sink::Planes, &sinks[mic], &Sink::Audio,
                                 &sinks[mic]);
        else
            engine.OpenMic(uint32_t(mic), &Sink::Video, &sinks[mic], &Sink::Audio, &sinks[mic]);
    }
}

// Seconds between pausing the streams and measuring: the video playout
// delay (1.4 s) and the frames still queued behind it.
constexpr int kDrainSeconds = 3;

Run RunThreeMics(const std::string& size, int lossPercent, int seconds, bool paused) {
    Run result;
    int width = 352, height = 288;
    std::sscanf(size.c_str(), "%dx%d", &width, &height);
    StandIn standIn(size, lossPercent);
    Sink sinks[4];
    std::unordered_map<size_t, int> reference;
    {
        std::ifstream in(Fixture("h264_" + size + ".yuv"), std::ios::binary);
        const size_t frame = size_t(width) * height * 3 / 2;
        std::string buffer(frame, '\0');
        for (int i = 0; in.read(&buffer[0], long(frame)); ++i)
            reference.emplace(PictureHash(buffer.data(), buffer.size()), i);
    }
    for (int mic = 1; mic <= 3; ++mic) sinks[mic].referenceIndex = &reference;
    const auto before = ThreadCpu();
    result.rssBeforeEngineKb = RssKb();
    {
        CChatRoomVideo engine;
        OpenThreeMics(engine, standIn.server.port(), width, height, sinks);
        // The client's threads are the ones the engine started; the
        // streamer's, started next, are the stand-in's and not counted.
        std::set<int> client;
        for (const auto& [tid, cpu] : ThreadCpu())
            if (!before.count(tid) && tid != int(gettid())) client.insert(tid);
        standIn.streamer.start();
        const auto cpuStart = ThreadCpu();
        const auto switchesStart = ThreadSwitches();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto cpuEnd = ThreadCpu();
        const auto switchesEnd = ThreadSwitches();
        result.rssEndKb = RssKb();
        double engineCpu = 0;
        for (int tid : client)
            if (cpuEnd.count(tid))
                engineCpu += cpuEnd.at(tid) - (cpuStart.count(tid) ? cpuStart.at(tid) : 0.0);
        result.cpuPerMicPct = engineCpu / (3.0 * seconds) * 100.0;
        result.cpuPct = engineCpu / double(seconds) * 100.0;
        result.wakeupsPerSecond =
            WakeupsPerSecond(client, switchesStart, switchesEnd, double(seconds), size.c_str());
        if (paused) {
            // The streams stop at the stand-in, the mics stay open: what the
            // client does while nothing comes, once the playout has drained.
            for (int mic = 1; mic <= 3; ++mic) {
                standIn.streamer.setSending(mic, 1, false);
                standIn.streamer.setSending(mic, 2, false);
            }
            std::this_thread::sleep_for(std::chrono::seconds(kDrainSeconds));
            const auto pausedStart = ThreadSwitches();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            result.pausedWakeupsPerSecond =
                WakeupsPerSecond(client, pausedStart, ThreadSwitches(), double(seconds), "paused");
        }
        engine.Close();
        standIn.streamer.stop();
    }
    // Latency: the latest send of the same frame of the file before the callback.
    const auto units = ls::ReadH264AccessUnits(Fixture("h264_" + size + ".h264"));
    const int n = int(units.size());
    std::vector<double> latencies;
    uint64_t matched = 0, frames = 0;
    for (int mic = 1; mic <= 3; ++mic) {
        for (const auto& [index, at] : sinks[mic].frames) {
            ++frames;
            if (index < 0) continue;
            ++matched;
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
    result.p50 = Percentile(latencies, 0.50);
    result.p99 = Percentile(latencies, 0.99);
    result.frames = frames;
    result.matchedPct = frames ? 100.0 * double(matched) / double(frames) : 0;
    result.resends = standIn.streamer.resendsAnswered();
    return result;
}

// The client's resident memory over a long run, the stand-in in its own
// process.
Run RunSoak(int seconds) {
    Run result;
    StandInProcess standIn("352x288", 10, seconds + 60);
    if (standIn.Port() == 0) return result;
    Sink sinks[4];
    for (auto& s : sinks) s.keepFrames = false;
    {
        CChatRoomVideo engine;
        OpenThreeMics(engine, standIn.Port(), 352, 288, sinks);
        const auto start = std::chrono::steady_clock::now();
        const auto early = start + std::chrono::seconds(SoakEarlySeconds(seconds));
        bool tookEarly = false;
        int nextTrace = 10;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto now = std::chrono::steady_clock::now();
            if (!tookEarly && now >= early) {
                result.rssEarlyKb = RssKb();
                tookEarly = true;
            }
            const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - start);
            if (elapsed.count() >= nextTrace) {
                // The curve, so warm-up and steady growth can be told apart.
                std::fprintf(stderr, "soak %4lld s  rss %ld kB  heap in use %ld kB\n",
                             static_cast<long long>(elapsed.count()), RssKb(), HeapInUseKb());
                nextTrace += 10;
            }
        }
        result.rssEndKb = RssKb();
        engine.Close();
    }
    for (int mic = 1; mic <= 3; ++mic) {
        result.frames += sinks[mic].pictures;
        result.blocks += sinks[mic].blocks;
    }
    return result;
}

const char* const kSizes[] = {"352x288", "576x432", "640x480", "1280x720"};

void ThreeMics(benchmark::State& state) {
    const std::string size = kSizes[std::clamp<int64_t>(state.range(0), 0, 3)];
    const int loss = int(state.range(1));
    const bool paused = state.range(2) != 0;
    const int seconds = EnvInt("RC_BENCH_SECONDS", 6);
    for (auto _ : state) {
        const Run r = RunThreeMics(size, loss, seconds, paused);
        state.counters["cpu_per_mic_pct"] = r.cpuPerMicPct;
        state.counters["client_cpu_pct"] = r.cpuPct;
        state.counters["wakeups_per_s"] = r.wakeupsPerSecond;
        if (paused) state.counters["wakeups_paused_per_s"] = r.pausedWakeupsPerSecond;
        state.counters["rss_mb"] = double(r.rssEndKb) / 1024.0;
        // What the process held with the stand-in ready and no engine yet.
        state.counters["rss_before_engine_mb"] = double(r.rssBeforeEngineKb) / 1024.0;
        state.counters["latency_p50_ms"] = r.p50;
        state.counters["latency_p99_ms"] = r.p99;
        state.counters["frames"] = double(r.frames);
        state.counters["frames_matching_pct"] = r.matchedPct;
        state.counters["resends"] = double(r.resends);
    }
}
BENCHMARK(ThreeMics)
    ->Args({0, 0, 0})
    ->Args({0, 10, 0})
    ->Args({1, 0, 0})
    ->Args({1, 10, 0})
    ->Args({2, 0, 1})
    ->Args({3, 0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The client's resident memory with three mics at a size after
// RC_BENCH_SECONDS, the stand-in in its own process so that its records
// and fixtures are not counted; beside it what the process held before the
// engine opened (the libraries and the bench). Second argument 1: the mics
// lend their planes (as the media bridge takes them) instead of the packed
// copy.
void ClientMemory(benchmark::State& state) {
    const std::string size = kSizes[std::clamp<int64_t>(state.range(0), 0, 3)];
    int width = 352, height = 288;
    std::sscanf(size.c_str(), "%dx%d", &width, &height);
    const bool planes = state.range(1) != 0;
    const int seconds = EnvInt("RC_BENCH_SECONDS", 6);
    for (auto _ : state) {
        StandInProcess standIn(size, 0, seconds + 60);
        if (standIn.Port() == 0) {
            state.SkipWithError("the stand-in process did not start");
            break;
        }
        Sink sinks[4];
        for (auto& s : sinks) s.keepFrames = false;
        const long before = RssKb();
        long end = 0;
        double cpu = 0;
        long switches = 0;
        {
            CChatRoomVideo engine;
            OpenThreeMics(engine, standIn.Port(), width, height, sinks, planes);
            // Every thread of the process but this sleeping one is the
            // client's: the stand-in runs elsewhere.
            const double cpu0 = ProcessCpuSeconds();
            const auto switches0 = ThreadSwitches();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            cpu = ProcessCpuSeconds() - cpu0;
            for (const auto& [tid, n] : ThreadSwitches())
                if (tid != int(gettid()))
                    switches += n.total() - (switches0.count(tid) ? switches0.at(tid).total() : 0);
            end = RssKb();
            engine.Close();
        }
        uint64_t pictures = 0;
        for (int mic = 1; mic <= 3; ++mic) pictures += sinks[mic].pictures;
        state.counters["rss_mb"] = double(end) / 1024.0;
        state.counters["rss_before_engine_mb"] = double(before) / 1024.0;
        state.counters["frames"] = double(pictures);
        state.counters["client_cpu_pct"] = cpu / double(seconds) * 100.0;
        state.counters["wakeups_per_s"] = double(switches) / double(seconds);
    }
}
BENCHMARK(ClientMemory)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Soak(benchmark::State& state) {
    const int seconds = EnvInt("RC_BENCH_SOAK_SECONDS", 20);
    for (auto _ : state) {
        const Run r = RunSoak(seconds);
        if (r.rssEndKb == 0) {
            state.SkipWithError("the stand-in process did not start");
            break;
        }
        const int early = SoakEarlySeconds(seconds);
        std::fprintf(stderr, "soak: rss %ld kB at %d s, %ld kB at the end (%d s), growth %ld kB\n",
                     r.rssEarlyKb, early, r.rssEndKb, seconds, r.rssEndKb - r.rssEarlyKb);
        state.counters["rss_early_s"] = double(early);
        state.counters["rss_early_kb"] = double(r.rssEarlyKb);
        state.counters["rss_at_end_kb"] = double(r.rssEndKb);
        state.counters["rss_growth_kb"] = double(r.rssEndKb - r.rssEarlyKb);
        state.counters["frames"] = double(r.frames);
        state.counters["pcm_blocks"] = double(r.blocks);
    }
}
BENCHMARK(Soak)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

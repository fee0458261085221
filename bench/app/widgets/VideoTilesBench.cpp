// Three 640x480 mics at 15 frames a second in the 1024x768 SDL window, as the
// room shows them: what the whole process spends (CPU time over wall time),
// how often the main thread wakes and how many frames reach the screen.
//
//   BM_TilesInTheWindow           the gallery's mics screen (the carousel of
//                                 video tiles fed through the mic feed) in
//                                 the SDL host, the host drawing the tiles'
//                                 frames as textures of their own
//   BM_TilesRedrawnWithTheWindow  the same with the host's video textures
//                                 off: every frame renders the window's tree
//   BM_ReferenceBareSdl           the same frames from the same feeder
//                                 thread drawn by a bare SDL loop that
//                                 sleeps until a frame comes and uploads
//                                 three streaming textures
//
// Each iteration streams for kSeconds of real time. The feeder hands over
// frames made before the run, so making pictures costs nothing on either
// side. The video driver is SDL's own choice (set SDL_VIDEODRIVER=dummy to
// run without a display); the renderer is the software one on both sides.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/widgets/LRMicVideoFeed.h"
#include "app/widgets/LRShowVideoView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host_sdl/SdlHost.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/MainLoop.h"
#include "tools/gallery/MicFeed.h"
#include "tools/gallery/MicsScreen.h"

namespace {

constexpr int kMics = 3;
constexpr int kWidth = 640, kHeight = 480;
constexpr int kFps = 15;
constexpr int kDistinctFrames = kFps;  // one second of pictures, looped
constexpr double kSeconds = 3;
// With nothing due the host waits for events alone; the stream still looks
// at its clock this often.
constexpr int kLongestWaitMs = 500;

using Frames = std::vector<std::vector<uint8_t>>;  // [mic * kDistinctFrames + n]

const Frames& frames() {
    static const Frames all = [] {
        Frames f(size_t(kMics * kDistinctFrames));
        for (int mic = 0; mic < kMics; ++mic)
            for (int n = 0; n < kDistinctFrames; ++n)
                gallery::MicFeed::fill(f[size_t(mic * kDistinctFrames + n)], mic, uint64_t(n),
                                       kWidth, kHeight);
        return f;
    }();
    return all;
}

// The engine's part: one thread handing every mic's frame over at the rate.
class Feeder {
  public:
    using Sink = std::function<void(const std::vector<uint8_t>&, int mic)>;
    explicit Feeder(Sink sink) : sink_(std::move(sink)) {
        thread_ = std::thread([this] { run(); });
    }
    ~Feeder() {
        {
            std::lock_guard<std::mutex> l(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    uint64_t sent() const { return sent_.load(); }

  private:
    void run() {
        const auto period = std::chrono::microseconds(1'000'000 / kFps);
        auto next = std::chrono::steady_clock::now();
        for (uint64_t n = 0;; ++n) {
            for (int mic = 1; mic <= kMics; ++mic)
                sink_(frames()[size_t((mic - 1) * kDistinctFrames) + n % kDistinctFrames], mic);
            sent_.fetch_add(1);
            next += period;
            std::unique_lock<std::mutex> l(m_);
            if (cv_.wait_until(l, next, [this] { return stop_; })) return;
        }
    }
    Sink sink_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::atomic<uint64_t> sent_{0};
    std::thread thread_;
};

struct Usage {
    double cpuSeconds;
    long contextSwitches;
    static Usage now() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return {double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                    double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
                u.ru_nvcsw + u.ru_nivcsw};
    }
};

struct Totals {
    double wall = 0, cpu = 0;
    long switches = 0, wakeups = 0, frames = 0;
    void report(benchmark::State& state) const {
        state.counters["cpu_pct"] = 100 * cpu / wall;
        state.counters["wakeups_per_s"] = double(wakeups) / wall;
        state.counters["ctx_switches_per_s"] = double(switches) / wall;
        state.counters["presents_per_s"] = double(frames) / wall;
    }
};

// Streams for kSeconds, calling turn() until then; turn returns the wake-ups
// it stands for.
void stream(Totals& t, const std::function<void()>& turn, const std::function<long()>& presents) {
    const long presentsBefore = presents();
    const Usage before = Usage::now();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(kSeconds);
    while (std::chrono::steady_clock::now() < end) {
        turn();
        ++t.wakeups;
    }
    const Usage after = Usage::now();
    t.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.cpu += after.cpuSeconds - before.cpuSeconds;
    t.switches += after.contextSwitches - before.contextSwitches;
    t.frames += presents() - presentsBefore;
}

void tilesInTheWindow(benchmark::State& state, bool hostTextures) {
    (void)frames();
    platform::RunLoop loop;
    ui::setMainLoop(&loop);
    platform::NotificationCenter center;
    ui::Lifecycle lifecycle(center);
    {
        gallery::MicsScreen screen = gallery::makeMicsScreen();
        host::SdlHost h(screen.window, loop, lifecycle);
        if (!h.open()) {
            state.SkipWithError("no SDL window");
            ui::setMainLoop(nullptr);
            return;
        }
        if (!hostTextures) ui::VideoSurfaceView::setVideoSink(screen.window.get(), nullptr);
        auto feed = screen.feed;
        Totals t;
        for (auto _ : state) {
            Feeder feeder([&](const std::vector<uint8_t>& f, int mic) {
                feed->playMicVideo(f.data(), f.size(), kWidth, kHeight, mic);
            });
            // The host's own run loop: a turn, then a wait for an event.
            stream(
                t,
                [&] {
                    h.turn();
                    const std::optional<int64_t> wait = h.waitTimeoutMs();
                    SDL_WaitEventTimeout(nullptr, int(wait.value_or(kLongestWaitMs)));
                },
                [&] { return long(h.framesPresented()); });
        }
        t.report(state);
        state.counters["window_renders"] = h.windowRenders();
        state.counters["video_uploads"] = h.videoUploads();
        feed->clear();
    }
    ui::setMainLoop(nullptr);
}

void BM_TilesInTheWindow(benchmark::State& state) {
    tilesInTheWindow(state, true);
}
void BM_TilesRedrawnWithTheWindow(benchmark::State& state) {
    tilesInTheWindow(state, false);
}

// The same tiles' rectangles as the carousel lays them out.
constexpr SDL_Rect kTileRects[kMics] = {
    {35, 148, 200, 164}, {260, 25, 500, 410}, {785, 148, 200, 164}};

void BM_ReferenceBareSdl(benchmark::State& state) {
    (void)frames();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no SDL video");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          1024, 768, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        state.SkipWithError("no SDL renderer");
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    SDL_Texture* textures[kMics];
    for (auto& tex : textures) {
        tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                kWidth, kHeight);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    const Uint32 frameEvent = SDL_RegisterEvents(1);
    // One slot a mic, latest wins: the frame is copied out during the call,
    // as any receiver of the bridge must.
    std::mutex slotMutex;
    std::vector<uint8_t> slot[kMics];
    long presents = 0;
    Totals t;
    for (auto _ : state) {
        Feeder feeder([&](const std::vector<uint8_t>& f, int mic) {
            {
                std::lock_guard<std::mutex> l(slotMutex);
                slot[mic - 1].assign(f.begin(), f.end());
            }
            if (mic == kMics) {
                SDL_Event e{};
                e.type = frameEvent;
                SDL_PushEvent(&e);
            }
        });
        stream(
            t,
            [&] {
                SDL_Event e;
                if (!SDL_WaitEventTimeout(&e, 100) || e.type != frameEvent) return;
                std::lock_guard<std::mutex> l(slotMutex);
                SDL_RenderClear(renderer);
                for (int m = 0; m < kMics; ++m) {
                    if (slot[m].empty()) continue;
                    void* pixels = nullptr;
                    int pitch = 0;
                    SDL_LockTexture(textures[m], nullptr, &pixels, &pitch);
                    const size_t row = size_t(kWidth) * 3;
                    for (int y = 0; y < kHeight; ++y)
                        std::memcpy(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch),
                                    slot[m].data() + size_t(kHeight - 1 - y) * row, row);
                    SDL_UnlockTexture(textures[m]);
                    SDL_RenderCopy(renderer, textures[m], nullptr, &kTileRects[m]);
                }
                SDL_RenderPresent(renderer);
                ++presents;
            },
            [&] { return presents; });
    }
    t.report(state);
    for (auto& tex : textures) SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

BENCHMARK(BM_TilesInTheWindow)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_TilesRedrawnWithTheWindow)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ReferenceBareSdl)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

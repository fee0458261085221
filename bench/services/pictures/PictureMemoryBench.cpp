// Resident memory of remote pictures, through the picture queue against the
// web stand-in on loopback: (1) two photos of a few dozen bytes that declare
// 8192x8192 (a PNG and a JPEG), shown by eight views each again and again;
// (2) twenty different photos of 1024x1024 (the pixel limit), three views
// each, then the views gone, then twenty others the same way. Figures: the
// process's resident memory grown over the run (after giving freed memory
// back), its peak, the bytes the picture cache holds, and the requests the
// stand-in saw. The reference of the same run is the resident memory of one
// 1024x1024 picture made here.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <any>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "localservice/web/WebStandin.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "services/pictures/LRDownImageQueue.h"
#include "services/web/LRWebClientManager.h"

namespace {

using services::pictures::LRDownImageQueue;

// VmRSS or VmHWM of this process, in MB.
double statusMb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
    return 0;
}

double residentMb() {
    malloc_trim(0);
    return statusMb("VmRSS:");
}

std::string pngDeclaring(uint32_t side) {
    std::string v = "\x89PNG\r\n\x1a\n";
    auto put32 = [&](uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(char(x >> s));
    };
    put32(13);
    v += "IHDR";
    put32(side);
    put32(side);
    v += std::string("\x08\x06\x00\x00\x00", 5);
    put32(0);
    return v;
}

std::string jpegDeclaring(uint32_t side) {
    // SOI, a baseline frame header (8 bits, side x side, three components),
    // EOI.
    std::string v = "\xFF\xD8\xFF\xC0";
    v += std::string("\x00\x11\x08", 3);
    v.push_back(char(side >> 8)), v.push_back(char(side));
    v.push_back(char(side >> 8)), v.push_back(char(side));
    v += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9", 12);
    return v;
}

// A 1024x1024 photo that does not compress to nothing.
std::string photoPng(int n) {
    auto image = gfx::Image::create(1024, 1024);
    cairo_surface_t* s = image->surface();
    cairo_surface_flush(s);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    uint32_t x = 2463534242u + uint32_t(n);
    for (int i = 0; i < 1024 * 1024; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        px[i] = 0xFF000000u | (x & 0x00F0F0F0u);
    }
    cairo_surface_mark_dirty(s);
    auto bytes = image->pngBytes();
    return std::string(bytes.begin(), bytes.end());
}

// The picture queue of the application over the stand-in, with a home of
// its own in a scratch folder.
struct PictureHome {
    PictureHome() : loop(clock) {
        char tmpl[] = "/tmp/picture-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        standin.start();
        folders = std::make_unique<platform::AppFolders>(dir + "/home");
        folders->create();
        defaults = std::make_unique<platform::UserDefaults>(dir + "/defaults.json");
        credentials = std::make_unique<platform::CredentialStore>(dir + "/credentials.json");
        LRUitily::Environment env;
        env.defaults = defaults.get();
        env.credentials = credentials.get();
        env.folders = folders.get();
        env.settings = &settings;
        env.clock = &clock;
        utility = std::make_unique<LRUitily>(env);
        services::web::LRWebClientConfig config;
        config.hosts = services::web::WebHosts::allOn(standin.base());
        hub = std::make_unique<services::web::LRWebClientManager>(
            loop, config, nullptr, services::web::LRWebClientCollaborators{}, nullptr, &center);
        queue = std::make_unique<LRDownImageQueue>(LRDownImageQueue::environmentOf(
            *hub, *utility, {}, 10000,
            services::pictures::PictureSettings::fromSettings(settings)));
    }
    ~PictureHome() {
        queue.reset();
        hub.reset();
        standin.stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A view showing a URL: the shared copy, else the download's notice
    // (which carries the same copy) once it has come.
    void show(const std::string& url, std::vector<gfx::ImagePtr>& held) {
        if (auto p = queue->cache().find(url)) {
            held.push_back(p);
            return;
        }
        waiting.push_back({url, &held});
        queue->addDownImageWithImageUrl(url, services::pictures::kSaveTemporary);
    }
    void settle() {
        queue->queue().waitUntilAllOperationsAreFinished();
        loop.runUntilIdle();
        for (auto& [url, held] : waiting)
            if (auto p = queue->cache().find(url)) held->push_back(p);
        waiting.clear();
    }
    std::vector<std::pair<std::string, std::vector<gfx::ImagePtr>*>> waiting;

    std::string dir;
    ls::web::WebStandin standin;
    platform::ManualClock clock;
    platform::RunLoop loop;
    platform::NotificationCenter center;
    platform::Settings settings;
    std::unique_ptr<platform::AppFolders> folders;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::CredentialStore> credentials;
    std::unique_ptr<LRUitily> utility;
    std::unique_ptr<services::web::LRWebClientManager> hub;
    std::unique_ptr<LRDownImageQueue> queue;
};

void BM_OnePictureMadeHere(benchmark::State& state) {
    double grown = 0;
    for (auto _ : state) {
        const double before = residentMb();
        auto image = gfx::Image::create(1024, 1024);
        cairo_surface_t* s = image->surface();
        std::memset(cairo_image_surface_get_data(s), 1, size_t(image->byteCount()));
        grown = residentMb() - before;
        benchmark::DoNotOptimize(image);
    }
    state.counters["rss_grown_mb"] = grown;
}
BENCHMARK(BM_OnePictureMadeHere)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TwoPhotoBombsShownByEightViews(benchmark::State& state) {
    for (auto _ : state) {
        PictureHome home;
        ls::web::Answer png, jpeg;
        png.body = pngDeclaring(8192);
        png.contentType = "image/png";
        jpeg.body = jpegDeclaring(8192);
        jpeg.contentType = "image/jpeg";
        home.standin.script("/photo/anchor1.png", png);
        home.standin.script("/photo/anchor2.jpg", jpeg);
        const double before = residentMb();
        std::vector<gfx::ImagePtr> held;
        // 25 s of eight views showing both, once a second.
        for (int second = 0; second < 25; ++second) {
            for (int view = 0; view < 8; ++view) {
                home.show(home.standin.base() + "/photo/anchor1.png", held);
                home.show(home.standin.base() + "/photo/anchor2.jpg", held);
            }
            home.settle();
            home.loop.advance(1000);
        }
        home.settle();
        state.counters["rss_grown_mb"] = residentMb() - before;
        state.counters["rss_peak_mb"] = statusMb("VmHWM:");
        state.counters["cache_mb"] = double(home.queue->cache().heldBytes()) / (1 << 20);
        state.counters["pictures_held"] = double(held.size());
        state.counters["requests"] = double(home.standin.requestCount());
        state.counters["payload_bytes"] = double(png.body.size() + jpeg.body.size());
    }
}
BENCHMARK(BM_TwoPhotoBombsShownByEightViews)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TwentyPhotosShownByThreeViews(benchmark::State& state) {
    for (auto _ : state) {
        PictureHome home;
        for (int n = 0; n < 40; ++n) {
            ls::web::Answer a;
            a.body = photoPng(n);
            a.contentType = "image/png";
            home.standin.script("/photo/p" + std::to_string(n) + ".png", a);
        }
        const double before = residentMb();
        std::vector<gfx::ImagePtr> held;
        for (int pass = 0; pass < 2; ++pass) {
            // The first pass downloads; the second finds the shared copies.
            held.clear();
            for (int n = 0; n < 20; ++n)
                for (int view = 0; view < 3; ++view)
                    home.show(home.standin.base() + "/photo/p" + std::to_string(n) + ".png", held);
            home.settle();
        }
        const double shown = residentMb() - before;
        const size_t heldByViews = held.size();
        held.clear();  // the views are gone: what stays is the cache's bound
        const double after = residentMb() - before;
        // Twenty other photos shown and let go the same way: a bounded cache
        // leaves the process about where the first twenty left it.
        for (int n = 20; n < 40; ++n)
            for (int view = 0; view < 3; ++view)
                home.show(home.standin.base() + "/photo/p" + std::to_string(n) + ".png", held);
        home.settle();
        held.clear();
        const double afterMore = residentMb() - before;
        state.counters["rss_shown_mb"] = shown;
        state.counters["rss_after_views_mb"] = after;
        state.counters["rss_after_twenty_more_mb"] = afterMore;
        state.counters["rss_peak_mb"] = statusMb("VmHWM:");
        state.counters["cache_mb"] = double(home.queue->cache().heldBytes()) / (1 << 20);
        state.counters["cache_bound_mb"] = double(home.queue->cache().byteBound()) / (1 << 20);
        state.counters["views_holding"] = double(heldByViews);
        state.counters["requests"] = double(home.standin.requestCount());
    }
}
BENCHMARK(BM_TwentyPhotosShownByThreeViews)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The application's own heap settings, as its entry point makes them.
int main(int argc, char** argv) {
    platform::keepLargeBlocksMapped();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

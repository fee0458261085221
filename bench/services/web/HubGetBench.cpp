// 1000 small GETs to the web stand-in through the request hub, beside the
// same GETs through one bare libcurl handle; the counter "ratio" is hub time
// over bare time, measured in the same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>

#include "localservice/web/WebStandin.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "services/web/LRWebClientManager.h"

namespace {

using namespace services::web;
constexpr int kGets = 1000;

// Counts failures as well as data, so a failed request also ends the wait in hubGets.
struct Counter : LRWebClientHTTPDelegate {
    int answers = 0;
    void receiveData(const LRWebNotification&) override { ++answers; }
    void receiveErro(const LRWebNotification&) override { ++answers; }
};

// Returning the full byte count tells libcurl the body was consumed; a different count would abort
// the transfer.
size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Returns the seconds for kGets requests sent one after another: the loop runs until the count
// reaches i + 1 before the next request goes out, so requests do not overlap, like the blocking
// calls in bareGets. The round number keeps URLs distinct between rounds.
double hubGets(LRWebClientManager& hub, platform::RunLoop& loop, const std::string& base,
               int round) {
    auto counter = std::make_shared<Counter>();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kGets; ++i) {
        hub.request(base + "/small?r=" + std::to_string(round) + "&i=" + std::to_string(i),
                    std::nullopt, counter);
        loop.runUntil([&] { return counter->answers == i + 1; }, 5000);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One handle serves all the requests, which lets libcurl reuse its connection. Creating and
// cleaning up the handle stay outside the measured time.
double bareGets(const std::string& base) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kGets; ++i) {
        const std::string url = base + "/small?i=" + std::to_string(i);
        // libcurl copies the string, so url may go out of scope after each pass.
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_perform(easy);
    }
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    curl_easy_cleanup(easy);
    return s;
}

void BM_ThousandGetsHubVersusBareCurl(benchmark::State& state) {
    ls::web::WebStandin standin;
    if (!standin.start()) {
        state.SkipWithError("the web stand-in cannot listen");
        return;
    }
    standin.script("/small", ls::web::Answer{200, "ok"});
    platform::RunLoop loop;  // steady clock, this thread
    LRWebClientConfig config;
    config.hosts = WebHosts::allOn(standin.base());
    LRWebClientManager hub(loop, config, std::make_shared<MemoryWebDefaults>());
    double hubTotal = 0, bareTotal = 0;
    int round = 0;
    for (auto _ : state) {
        const double h = hubGets(hub, loop, standin.base(), round++);
        const double b = bareGets(standin.base());
        hubTotal += h;
        bareTotal += b;
        // Only the hub's seconds become the benchmark's reported time, as UseManualTime expects;
        // the bare run in the same iteration shows up in the counters alone.
        state.SetIterationTime(h);
    }
    // Seconds per round times 1000 gives milliseconds, and a round is 1000 GETs: 1.5 s over 3
    // rounds reads as 500. The name holds only while kGets is 1000.
    state.counters["hub_ms_per_1000"] = 1000 * hubTotal / double(round);
    state.counters["bare_ms_per_1000"] = 1000 * bareTotal / double(round);
    state.counters["ratio"] = bareTotal > 0 ? hubTotal / bareTotal : 0;
    standin.stop();
}
BENCHMARK(BM_ThousandGetsHubVersusBareCurl)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// A burst of 10 000 chat lines from the room stand-in to the client's chat
// callback over loopback (frame, cipher, carrier, task, decode, routing),
// beside a bare TCP echo of the very same frame bytes in the same run.
// Counters: messages per second, p50 and p99 latency in microseconds.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "RoomKernel/CKernel.h"
#include "RoomKernel/api/IBaseKernel.h"
#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "localservice/room/RoomServer.h"
#include "localservice/room/SmallRoom.h"
#include "platform/foundation/Settings.h"

namespace {

constexpr int kLines = 10000;
using Clock = std::chrono::steady_clock;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The chat line carries its send time in its content (16 hex digits).
ls::Bytes ChatLine(int64_t sentNs) {
    char content[17];
    std::snprintf(content, sizeof content, "%016llx", static_cast<unsigned long long>(sentNs));
    return ls::Writer()
        .u16(5383)
        .u32(7)
        .i64(0)
        .u16(16 + 21)
        .u16(0)
        .u16(0)
        .raw(content, 16)
        .i64(777)
        .i64(0)
        .u8(0)
        .i64(777)
        .take();
}

struct Latencies {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int64_t> ns;
    void add(int64_t v) {
        std::lock_guard<std::mutex> lock(mutex);
        ns.push_back(v);
        if (ns.size() == kLines) cv.notify_all();
    }
    bool wait() {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(60), [&] { return ns.size() >= kLines; });
    }
};

void Report(benchmark::State& state, Latencies& l, int64_t elapsedNs) {
    std::sort(l.ns.begin(), l.ns.end());
    state.counters["msgs/s"] = double(kLines) * 1e9 / double(elapsedNs);
    state.counters["p50_us"] = double(l.ns[l.ns.size() / 2]) / 1000.0;
    state.counters["p99_us"] = double(l.ns[l.ns.size() * 99 / 100]) / 1000.0;
}

class ChatReceiver : public IBaseProcess, public ISdkProcess {
  public:
    explicit ChatReceiver(Latencies& l) : latencies_(l) {}
    CKernel* kernel = nullptr;
    std::atomic<bool> loggedIn{false};
    bool QueryInterface(int id, void** out) override {
        *out = id == 100 ? static_cast<IBaseProcess*>(this) : nullptr;
        return *out != nullptr;
    }
    void OnTaskReady() override {
        if (kernel) kernel->RunTasks();
    }
    void OnLoginSucc(uint32_t, uint32_t, int64_t, const char*, const char*, const char*) override {
        loggedIn = true;
    }
    void OnChatMessage(uint8_t, int64_t, int64_t, const char*, const char*,
                       const char* content) override {
        latencies_.add(NowNs() - int64_t(std::strtoull(content, nullptr, 16)));
    }

  private:
    Latencies& latencies_;
};

void BM_ChatBurstThroughTheClient(benchmark::State& state) {
    for (auto _ : state) {
        ls::room::RoomServer server(platform::Settings::instance().getString("/crypto/sharedKey"));
        ls::room::SmallRoom room(server);
        if (!server.start(0)) {
            state.SkipWithError("no listening socket");
            return;
        }
        Latencies latencies;
        latencies.ns.reserve(kLines);
        ChatReceiver receiver(latencies);
        auto kernel = std::make_unique<CKernel>();
        receiver.kernel = kernel.get();
        kernel->SetProcess(&receiver);
        void* p = nullptr;
        kernel->QueryKernel(100, &p);
        auto* base = static_cast<IBaseKernel*>(p);
        base->SetClientInfo("2.41.390", 0, 19);
        kernel->SetUserInfo(1234567, "bench", "pw", 1);
        base->LoginRoom(7, "127.0.0.1", server.port(), "", "AA:BB:CC:DD:EE:FF");
        if (!server.events().waitFor("room-welcome")) {
            state.SkipWithError("no room entry");
            return;
        }
        auto session = server.session();
        const int64_t start = NowNs();
        for (int i = 0; i < kLines; ++i) session->sendInner(ChatLine(NowNs()));
        if (!latencies.wait()) state.SkipWithError("lines missing");
        const int64_t elapsed = NowNs() - start;
        kernel->Stop();
        server.stop();
        Report(state, latencies, elapsed);
    }
}

// The same frame bytes written to a bare loopback TCP echo and read back.
void BM_ChatBurstBareTcpEcho(benchmark::State& state) {
    ls::ReferenceBlowfish cipher(platform::Settings::instance().getString("/crypto/sharedKey"));
    const size_t frameSize =
        ls::room::frame(cipher, ls::room::generalPack(ChatLine(0), 7), 0).size();
    for (auto _ : state) {
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        std::thread echo([listener] {
            int fd = ::accept(listener, nullptr, nullptr);
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            char buf[16384];
            for (;;) {
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                for (ssize_t off = 0; off < n;) {
                    ssize_t w = ::send(fd, buf + off, size_t(n - off), MSG_NOSIGNAL);
                    if (w <= 0) break;
                    off += w;
                }
            }
            ::close(fd);
        });
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        Latencies latencies;
        latencies.ns.reserve(kLines);
        std::thread reader([&] {
            std::vector<uint8_t> in;
            char buf[16384];
            int seen = 0;
            while (seen < kLines) {
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                in.insert(in.end(), buf, buf + n);
                size_t off = 0;
                while (in.size() - off >= frameSize) {
                    int64_t sent;
                    std::memcpy(&sent, in.data() + off,
                                sizeof sent);  // the send time rides in front
                    latencies.add(NowNs() - sent);
                    off += frameSize;
                    ++seen;
                }
                in.erase(in.begin(), in.begin() + long(off));
            }
        });
        const int64_t start = NowNs();
        for (int i = 0; i < kLines; ++i) {
            ls::Bytes frame =
                ls::room::frame(cipher, ls::room::generalPack(ChatLine(0), 7), uint16_t(i));
            const int64_t now = NowNs();
            std::memcpy(frame.data(), &now, sizeof now);
            ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        }
        reader.join();
        const int64_t elapsed = NowNs() - start;
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        echo.join();
        ::close(listener);
        Report(state, latencies, elapsed);
    }
}

BENCHMARK(BM_ChatBurstThroughTheClient)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ChatBurstBareTcpEcho)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

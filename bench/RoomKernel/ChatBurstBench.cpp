// Bursts of 10 000 chat lines over loopback against the room stand-in, each
// through the client and through a bare socket in the same run:
//
//   to the client  the stand-in writes the lines as fast as it can, one send
//                  each; the client reads, cuts, deciphers, decodes and
//                  routes each line to its chat callback. Bare: a socket set
//                  up as the client sets up its room connection reads the
//                  same frames and cuts them.
//   round trip     the client sends the lines without waiting for any answer
//                  (SendChat queues each; the network thread writes its send
//                  cache whenever the socket takes it) and the stand-in
//                  echoes each back. Bare: the same request frames written
//                  without waiting, in pieces of at most the client's send
//                  cache, through such a socket; the echoes read and cut.
//
// The stand-in's side is the same code in both (its reading, the echo, its
// sending), so each ratio sets the client's own work against moving the same
// bytes along the same path. Counters: lines per second over the burst, p50
// and p99 latency in microseconds from a line's send to its callback (bare:
// to its frame being cut), and recv_cpu_ms: the CPU time of the receiving
// side's threads over the burst (the client's threads, or the bare reader),
// from their schedstat. The burst's wall time is set by the stand-in's send
// loop and TCP flow control as much as by the reader, so the receiving
// threads' CPU is the comparison of the reading itself. Each benchmark runs
// five times in random order; after the runs a line per pair gives the
// client/bare ratios of the medians, and of the mean receiving CPU with its
// 95% interval.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RoomKernel/CKernel.h"
#include "RoomKernel/NetSocket/CNetSocket.h"
#include "RoomKernel/api/IBaseKernel.h"
#include "RoomKernel/api/IBaseProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "bench/support/RateReporter.h"
#include "bench/support/ThreadCpu.h"
#include "localservice/room/RoomServer.h"
#include "localservice/room/SmallRoom.h"
#include "platform/foundation/Settings.h"

namespace {

constexpr int kLines = 10000;
constexpr uint32_t kRoom = 7;
constexpr uint16_t kChatLine = 5383;
constexpr int64_t kUser = 777;
// A room frame: 01 02 03, u16 N, 1, u16 sequence, N bytes, 04 05 06, u16 N.
constexpr size_t kFrameOverhead = 13;
constexpr size_t kFrameLengthAt = 3;
constexpr auto kBurstDeadline = std::chrono::seconds(60);
using Clock = std::chrono::steady_clock;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::string SharedKey() {
    return platform::Settings::instance().getString("/crypto/sharedKey");
}

// The send time as the line's content (16 hex digits).
std::string Content(int64_t sentNs) {
    char content[17];
    std::snprintf(content, sizeof content, "%016llx", static_cast<unsigned long long>(sentNs));
    return content;
}

// A public chat line (5383) as the client sends it and the stand-in relays it.
ls::Bytes ChatLine(int64_t sentNs) {
    const std::string content = Content(sentNs);
    return ls::Writer()
        .u16(kChatLine)
        .u32(kRoom)
        .i64(0)
        .u16(uint16_t(content.size() + 21))
        .u16(0)
        .u16(0)
        .raw(content.data(), content.size())
        .i64(kUser)
        .i64(0)
        .u8(0)
        .i64(kUser)
        .take();
}

// The stand-in's echo of a chat line to its sender, on its server thread.
void EchoChat(ls::room::RoomServer& server) {
    server.on(kChatLine, [](ls::room::RoomSession& session, ls::Reader&, const ls::Bytes& line) {
        session.sendInner(line);
    });
}

struct Latencies {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int64_t> ns;
    Latencies() { ns.reserve(kLines); }
    void add(int64_t v) {
        std::lock_guard<std::mutex> lock(mutex);
        ns.push_back(v);
        if (ns.size() == kLines) cv.notify_all();
    }
    bool wait() {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, kBurstDeadline, [&] { return ns.size() >= kLines; });
    }
};

// The threads of this process that are not in `before`.
std::set<int> NewThreads(const std::map<int, benchsupport::ThreadSample>& before) {
    std::set<int> out;
    for (const auto& [tid, s] : benchsupport::SampleThreads())
        if (!before.count(tid)) out.insert(tid);
    return out;
}

// CPU seconds of the given threads between two samples.
double CpuOf(const std::set<int>& threads, const std::map<int, benchsupport::ThreadSample>& start,
             const std::map<int, benchsupport::ThreadSample>& end) {
    double total = 0;
    for (const auto& [tid, d] : benchsupport::Delta(start, end))
        if (threads.count(tid)) total += d.cpuSeconds;
    return total;
}

void Report(benchmark::State& state, Latencies& l, int64_t elapsedNs) {
    std::sort(l.ns.begin(), l.ns.end());
    state.counters["msgs/s"] = double(kLines) * 1e9 / double(elapsedNs);
    state.counters["p50_us"] = double(l.ns[l.ns.size() / 2]) / 1000.0;
    state.counters["p99_us"] = double(l.ns[l.ns.size() * 99 / 100]) / 1000.0;
}

// ---- through the client -----------------------------------------------------

class ChatReceiver : public IBaseProcess, public ISdkProcess {
  public:
    explicit ChatReceiver(Latencies& l) : latencies_(l) {}
    CKernel* kernel = nullptr;
    bool QueryInterface(int id, void** out) override {
        *out = id == 100 ? static_cast<IBaseProcess*>(this) : nullptr;
        return *out != nullptr;
    }
    void OnTaskReady() override {
        if (kernel) kernel->RunTasks();
    }
    void OnChatMessage(uint8_t, int64_t, int64_t, const char*, const char*,
                       const char* content) override {
        latencies_.add(NowNs() - int64_t(std::strtoull(content, nullptr, 16)));
    }

  private:
    Latencies& latencies_;
};

// The stand-in with a small room, and the client in it.
class ClientInRoom {
  public:
    explicit ClientInRoom(Latencies& l) : server_(SharedKey()), room_(server_), receiver_(l) {}
    ~ClientInRoom() {
        if (kernel_) kernel_->Stop();
        server_.stop();
    }
    ClientInRoom(const ClientInRoom&) = delete;
    ClientInRoom& operator=(const ClientInRoom&) = delete;

    // Empty when all went well, else what did not.
    const char* Enter() {
        if (!server_.start(0)) return "no listening socket";
        kernel_ = std::make_unique<CKernel>();
        receiver_.kernel = kernel_.get();
        kernel_->SetProcess(&receiver_);
        void* p = nullptr;
        kernel_->QueryKernel(100, &p);
        base_ = static_cast<IBaseKernel*>(p);
        base_->SetClientInfo("2.41.390", 0, 19);
        kernel_->SetUserInfo(kUser, "bench", "pw", 1);
        base_->LoginRoom(kRoom, "127.0.0.1", server_.port(), "", "AA:BB:CC:DD:EE:FF");
        if (!server_.events().waitFor("room-welcome")) return "no room entry";
        return nullptr;
    }
    ls::room::RoomServer& Server() { return server_; }
    IBaseKernel* Base() { return base_; }

  private:
    ls::room::RoomServer server_;
    ls::room::SmallRoom room_;
    ChatReceiver receiver_;
    std::unique_ptr<CKernel> kernel_;
    IBaseKernel* base_ = nullptr;
};

void BM_ChatBurstToTheClient(benchmark::State& state) {
    for (auto _ : state) {
        Latencies latencies;
        ClientInRoom client(latencies);
        const auto beforeClient = benchsupport::SampleThreads();
        if (const char* failed = client.Enter()) {
            state.SkipWithError(failed);
            return;
        }
        // The threads the kernel started: the receiving side.
        const std::set<int> receiving = NewThreads(beforeClient);
        auto session = client.Server().session();
        const auto cpu0 = benchsupport::SampleThreads();
        const int64_t start = NowNs();
        for (int i = 0; i < kLines; ++i) session->sendInner(ChatLine(NowNs()));
        if (!latencies.wait()) {
            state.SkipWithError("lines missing");
            return;
        }
        state.counters["recv_cpu_ms"] =
            1000.0 * CpuOf(receiving, cpu0, benchsupport::SampleThreads());
        Report(state, latencies, NowNs() - start);
    }
}

void BM_ChatRoundTripThroughTheClient(benchmark::State& state) {
    for (auto _ : state) {
        Latencies latencies;
        ClientInRoom client(latencies);
        if (const char* failed = client.Enter()) {
            state.SkipWithError(failed);
            return;
        }
        EchoChat(client.Server());
        IBaseKernel* base = client.Base();
        const int64_t start = NowNs();
        for (int i = 0; i < kLines; ++i) {
            if (base->SendChat(0, 0, "", "", Content(NowNs()).c_str()) != 1) {
                state.SkipWithError("a line was not queued");
                return;
            }
        }
        if (!latencies.wait()) {
            state.SkipWithError("lines missing");
            return;
        }
        Report(state, latencies, NowNs() - start);
    }
}

// ---- through a bare socket --------------------------------------------------

// A blocking loopback connection to the stand-in with the client's socket
// buffers and keep-alive; one thread writes, another reads.
class BareConnection {
  public:
    explicit BareConnection(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        int size = CNetSocket::SOCKET_BUFFER_LEN, on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~BareConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;
    bool Connected() const { return connected_; }
    // Ends a read in progress.
    void Shutdown() { ::shutdown(fd_, SHUT_RDWR); }

    bool SendAll(const uint8_t* data, size_t n) {
        while (n > 0) {
            const ssize_t w = ::send(fd_, data, n, MSG_NOSIGNAL);
            if (w <= 0) return false;
            data += w;
            n -= size_t(w);
        }
        return true;
    }

    // Reads as the client reads (at most its read size at a time, into a
    // cache of its size) and cuts frames until kLines were cut; each cut
    // frame's latency is taken from the send time noted for it.
    void ReadFrames(const std::vector<std::atomic<int64_t>>& sentNs, Latencies& latencies) {
        std::vector<uint8_t> cache(CNetSocket::RECV_CATCH_LEN);
        size_t have = 0;
        int seen = 0;
        while (seen < kLines) {
            const size_t room = std::min<size_t>(CNetSocket::READ_LEN, cache.size() - have);
            const ssize_t n = ::recv(fd_, cache.data() + have, room, 0);
            if (n <= 0) return;
            have += size_t(n);
            size_t at = 0;
            while (have - at > kFrameLengthAt + 1) {
                const size_t body =
                    cache[at + kFrameLengthAt] | size_t(cache[at + kFrameLengthAt + 1]) << 8;
                if (have - at < body + kFrameOverhead) break;
                latencies.add(NowNs() - sentNs[size_t(seen)].load(std::memory_order_acquire));
                at += body + kFrameOverhead;
                if (++seen == kLines) break;
            }
            std::memmove(cache.data(), cache.data() + at, have - at);
            have -= at;
        }
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// The stand-in and a bare connection to it, with a reader thread cutting
// the frames the stand-in sends.
class BareToStandIn {
  public:
    BareToStandIn() : server_(SharedKey()), sentNs_(kLines) {}
    ~BareToStandIn() {
        if (connection_) connection_->Shutdown();
        if (reader_.joinable()) reader_.join();
        connection_.reset();
        server_.stop();
    }
    BareToStandIn(const BareToStandIn&) = delete;
    BareToStandIn& operator=(const BareToStandIn&) = delete;

    // Empty when all went well, else what did not.
    const char* Open(bool echo) {
        if (echo) EchoChat(server_);
        if (!server_.start(0)) return "no listening socket";
        connection_ = std::make_unique<BareConnection>(server_.port());
        if (!connection_->Connected() || !server_.events().waitFor("accepted"))
            return "no connection";
        reader_ = std::thread([this] {
            readerTid_ = int(gettid());
            connection_->ReadFrames(sentNs_, latencies_);
            // Taken here: once the thread has ended /proc no longer shows it.
            std::ifstream in("/proc/thread-self/schedstat");
            long long ns = 0;
            in >> ns;
            readerEndNs_ = ns > 0 ? ns : 1;
        });
        while (readerTid_.load() == 0) std::this_thread::yield();
        return nullptr;
    }
    ls::room::RoomServer& Server() { return server_; }
    BareConnection& Connection() { return *connection_; }
    void NoteSent(int line) { sentNs_[size_t(line)].store(NowNs(), std::memory_order_release); }
    Latencies& Received() { return latencies_; }
    int ReaderThread() const { return readerTid_.load(); }
    // The reader's CPU time (ns on a core) when it had cut every line; 0
    // until then.
    int64_t ReaderEndNs() const { return readerEndNs_.load(); }

  private:
    ls::room::RoomServer server_;
    std::vector<std::atomic<int64_t>> sentNs_;
    Latencies latencies_;
    std::unique_ptr<BareConnection> connection_;
    std::atomic<int> readerTid_{0};
    std::atomic<int64_t> readerEndNs_{0};
    std::thread reader_;
};

void BM_ChatBurstToBareSocket(benchmark::State& state) {
    for (auto _ : state) {
        BareToStandIn bare;
        if (const char* failed = bare.Open(false)) {
            state.SkipWithError(failed);
            return;
        }
        auto session = bare.Server().session();
        const auto cpu0 = benchsupport::SampleThreads();
        const int64_t start = NowNs();
        for (int i = 0; i < kLines; ++i) {
            bare.NoteSent(i);
            session->sendInner(ChatLine(0));
        }
        if (!bare.Received().wait()) {
            state.SkipWithError("lines missing");
            return;
        }
        const auto readerEnd = Clock::now() + std::chrono::seconds(10);
        while (bare.ReaderEndNs() == 0 && Clock::now() < readerEnd) std::this_thread::yield();
        const auto reader = cpu0.find(bare.ReaderThread());
        if (reader != cpu0.end() && bare.ReaderEndNs() > 0)
            state.counters["recv_cpu_ms"] = double(bare.ReaderEndNs() - reader->second.cpuNs) / 1e6;
        Report(state, bare.Received(), NowNs() - start);
    }
}

void BM_ChatRoundTripThroughBareSocket(benchmark::State& state) {
    for (auto _ : state) {
        BareToStandIn bare;
        if (const char* failed = bare.Open(true)) {
            state.SkipWithError(failed);
            return;
        }
        // The request frames as the client frames them, made beforehand.
        std::vector<ls::Bytes> frames;
        for (int i = 0; i < kLines; ++i)
            frames.push_back(ls::room::frame(bare.Server().cipher(), ChatLine(0), uint16_t(i)));
        std::vector<uint8_t> piece;
        piece.reserve(CNetSocket::SEND_CACHE_LEN);
        bool sent = true;
        const int64_t start = NowNs();
        for (int i = 0; i < kLines && sent; ++i) {
            if (piece.size() + frames[size_t(i)].size() > CNetSocket::SEND_CACHE_LEN) {
                sent = bare.Connection().SendAll(piece.data(), piece.size());
                piece.clear();
            }
            bare.NoteSent(i);
            piece.insert(piece.end(), frames[size_t(i)].begin(), frames[size_t(i)].end());
        }
        if (!sent || !bare.Connection().SendAll(piece.data(), piece.size())) {
            state.SkipWithError("send failed");
            return;
        }
        if (!bare.Received().wait()) {
            state.SkipWithError("lines missing");
            return;
        }
        Report(state, bare.Received(), NowNs() - start);
    }
}

void OneBurst(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ChatBurstToTheClient)->Apply(OneBurst);
BENCHMARK(BM_ChatBurstToBareSocket)->Apply(OneBurst);
BENCHMARK(BM_ChatRoundTripThroughTheClient)->Apply(OneBurst);
BENCHMARK(BM_ChatRoundTripThroughBareSocket)->Apply(OneBurst);

// The full name of the benchmark that ran under this name.
std::string RunName(const benchsupport::RateReporter& r, const std::string& name) {
    for (const auto& n : r.names())
        if (n.compare(0, name.size() + 1, name + "/") == 0 || n == name) return n;
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::WithRatioDefaults args(argc, argv);
    if (!args.initialize()) return 1;
    benchsupport::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const struct {
        const char* what;
        const char* client;
        const char* bare;
    } pairs[] = {
        {"burst to the client", "BM_ChatBurstToTheClient", "BM_ChatBurstToBareSocket"},
        {"round trip", "BM_ChatRoundTripThroughTheClient", "BM_ChatRoundTripThroughBareSocket"},
    };
    for (const auto& p : pairs) {
        const std::string c = RunName(reporter, p.client), b = RunName(reporter, p.bare);
        const double cRate = reporter.value(c, "msgs/s"), bRate = reporter.value(b, "msgs/s");
        if (cRate <= 0 || bRate <= 0) continue;
        const double c50 = reporter.value(c, "p50_us"), b50 = reporter.value(b, "p50_us");
        const double c99 = reporter.value(c, "p99_us"), b99 = reporter.value(b, "p99_us");
        std::printf(
            "chat %-19s client %7.0f lines/s, bare %7.0f lines/s, client/bare time %.2f; "
            "p50 %.0f/%.0f us (%.2f); p99 %.0f/%.0f us (%.2f)\n",
            p.what, cRate, bRate, bRate / cRate, c50, b50, b50 > 0 ? c50 / b50 : 0, c99, b99,
            b99 > 0 ? c99 / b99 : 0);
        const auto cpu = reporter.ratio(c, "recv_cpu_ms", b, "recv_cpu_ms");
        if (cpu.valid())
            std::printf("chat %-19s receiving threads' CPU client/bare %s (%.1f / %.1f ms)\n",
                        p.what, benchsupport::Format(cpu, 2).c_str(),
                        reporter.interval(c, "recv_cpu_ms").value,
                        reporter.interval(b, "recv_cpu_ms").value);
    }
    benchmark::Shutdown();
    return 0;
}

// driver media: opens the engine, joins a media server, opens mics and shows
// what they deliver: the engine's events as they come, once a second the
// frames and PCM blocks of each mic, and at the end each mic's last picture
// as PPM and its audio as WAV. The mics' channel ids come from the server's
// mic notice. --loss puts an in-process lossy relay (loss plus reordering)
// between the engine and the server; --serve DIR runs the media stand-in
// with the fixture streams of DIR in this process. A media server reported
// lost (event 5) is joined again, with a growing pause between attempts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RoomKernel/base/pack/MicRecords.h"
#include "localservice/media/MediaService.h"
#include "localservice/media/session/FixtureStreamer.h"
#include "localservice/media/session/MediaSessionScript.h"
#include "localservice/relay/RelayService.h"
#include "media/engine/facade/AvsFacade.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "tools/driver/Command.h"

namespace {

// Runs one media session, from the command line to the files it leaves. Run settles where the
// server is and how to reach it, joins through the engine, then polls every 100 ms. The engine
// reports through OnEvent, OnVideo and OnAudio, which store flags, event lines and per-mic data in
// globals that the loop reads. Mics are opened only after both a successful join and a mic notice,
// because the notice supplies their channel ids. Once the engine is closed, each chosen mic's last
// picture and kept sound are written out.
struct MicState {
    int mic = 0;
    std::mutex mutex;
    uint64_t frames = 0, blocks = 0;
    uint32_t width = 0, height = 0;
    // Holds the latest frame only, since OnVideo overwrites it. HasPicture and WritePpm read it as
    // a full Y plane followed by U and V planes of half the width and half the height.
    std::vector<uint8_t> lastFrame;
    std::vector<uint8_t> pcm;  // at most a minute kept
    uint32_t audioChannel = 0, videoChannel = 0;
    // Used only by Run's loop, so it needs no lock. It is not reset after a loss, so joining again
    // does not open the mic a second time.
    bool opened = false;
};

// Indexed by mic number 1 to 3, so entry 0 stays idle. The engine gets pointers to these entries
// as callback contexts, so they must outlive the open engine.
MicState g_mics[4];
std::mutex g_eventMutex;
std::vector<std::string> g_events;
// Means that a join has succeeded at least once; losing the server does not clear it.
std::atomic<bool> g_joined{false};
// -1 while no answer has come, 1 when the join was accepted, another value from 0 up when it
// failed. Run sets it back to -1 before each new attempt.
std::atomic<int> g_joinResult{-1};
std::atomic<bool> g_notice{false};
// Raised by OnEvent and taken down by Run's loop, which reads and clears it in one atomic step.
std::atomic<bool> g_lost{false};

// The context is the MicState given to OpenAvsMic. Counter, size and pixels change under one lock,
// so a reader holding it never pairs a new size with an old picture.
int OnVideo(void* ctx, STRU_VIDEO_FRAME* f) {
    auto* m = static_cast<MicState*>(ctx);
    if (!f) return 0;
    std::lock_guard<std::mutex> lock(m->mutex);
    ++m->frames;
    m->width = f->miWidth;
    m->height = f->miHeight;
    // Copies the bytes, so nothing here points into the engine's frame after the callback returns.
    m->lastFrame.assign(f->mpData, f->mpData + f->miSize);
    return 0;
}

int OnAudio(void* ctx, const uint8_t* pcm, uint32_t size) {
    auto* m = static_cast<MicState*>(ctx);
    if (!pcm) return 0;
    std::lock_guard<std::mutex> lock(m->mutex);
    ++m->blocks;
    // The limit is 44100 * 4 * 60 = 10,584,000 bytes. A block that would cross it is counted but
    // dropped whole, so a long run keeps the start of the sound, not its end.
    if (m->pcm.size() + size <= 44100u * 4 * 60) m->pcm.insert(m->pcm.end(), pcm, pcm + size);
    return 0;
}

// Turns each event into a text line for PrintEvents and updates the flags that drive Run's loop.
// It does not print or call the engine itself; the loop does both.
int OnEvent(void*, uint32_t type, void* data) {
    std::ostringstream line;
    line << "event " << type;
    switch (type) {
        case kAvsConnMediaServerDone: {
            const int r = static_cast<STRU_CONN_MEDIA_SERVER_DONE*>(data)->result;
            line << " ConnMediaServerDone result=" << r;
            g_joinResult = r;
            // Only success is recorded, so a refused attempt to join again leaves an earlier join
            // standing.
            if (r == 1) g_joined = true;
            break;
        }
        case kAvsChannelNetState: {
            auto* s = static_cast<STRU_CHANNEL_NET_STATE*>(data);
            line << " ChannelNetState channel=" << s->channelId << " loss=" << s->lossFraction
                 << " peer=" << s->smoothedPeerLoss;
            break;
        }
        case kAvsMicNotify: {
            auto* n = static_cast<STRU_MIC_NOTIFY*>(data);
            STRU_MIC_NOTIFY_ENTRY e[3];
            // Room for three entries, matching mics 1 to 3. The position decides the mic: entry 0
            // fills g_mics[1], entry 2 fills g_mics[3].
            const int k = ReadMicNotify(*n, e, 3);
            line << " MicNotify mics=" << k;
            for (int i = 0; i < k; ++i) {
                std::lock_guard<std::mutex> lock(g_mics[i + 1].mutex);
                g_mics[i + 1].audioChannel = e[i].audioChannelId;
                g_mics[i + 1].videoChannel = e[i].videoChannelId;
                line << " [" << i + 1 << ": user " << e[i].userId << " a" << e[i].audioChannelId
                     << " v" << e[i].videoChannelId << "]";
            }
            // Raised after the channel ids are stored, so a loop that sees the flag finds them
            // filled in.
            g_notice = true;
            break;
        }
        case kAvsMediaServerSilent:
            line << " MediaServerSilent: the media server is lost";
            g_lost = true;
            break;
        case kAvsRecvStatistics:
            return 0;  // seven a second: too many to print
        default:
            break;
    }
    // The mic locks taken above are released by now, so the event lock is never held together with
    // one of them.
    std::lock_guard<std::mutex> lock(g_eventMutex);
    g_events.push_back(line.str());
    return 0;
}

// Forwards datagrams between the engine and the server, losing and
// reordering the server's by a seeded schedule.
class LossyRelay {
  public:
    // Binds a loopback socket and starts the forwarding thread last, once the addresses that Run
    // reads are set. The fixed seed makes the sequence of rolls the same in each run, though which
    // datagram meets which roll depends on arrival.
    LossyRelay(const std::string& host, uint16_t port, int lossPercent)
        : loss_(lossPercent), rng_(7) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still 0 here, so the system picks a free one; getsockname then reads it back
        // for port().
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        server_.sin_family = AF_INET;
        server_.sin_port = htons(port);
        inet_pton(AF_INET, host.c_str(), &server_.sin_addr);
        thread_ = std::thread([this] { Run(); });
    }
    // The thread sees the cleared flag after its current poll, which waits at most 50 ms. Joining
    // before close keeps it from using a closed descriptor.
    ~LossyRelay() {
        running_ = false;
        thread_.join();
        close(fd_);
    }
    uint16_t port() const { return port_; }

  private:
    void Run() {
        std::vector<uint8_t> held;
        uint8_t buffer[2048];
        while (running_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            sockaddr_in from{};
            socklen_t n = sizeof from;
            const ssize_t len =
                recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
            if (len <= 0) continue;
            // Both sides are compared in network byte order. A datagram from any other address or
            // port is taken as coming from the engine.
            const bool fromServer = from.sin_addr.s_addr == server_.sin_addr.s_addr &&
                                    from.sin_port == server_.sin_port;
            if (!fromServer) {
                // The latest sender becomes the return address, so replies follow the engine if it
                // changes its port. This direction is forwarded without loss or reordering.
                client_ = from;
                haveClient_ = true;
                sendto(fd_, buffer, size_t(len), MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&server_), sizeof server_);
                continue;
            }
            // Until the engine has sent something there is no address to forward a server datagram
            // to.
            if (!haveClient_) continue;
            const int roll = int(rng_() % 100);
            // With a loss of 10, rolls 0 to 9 are dropped, 10 to 19 are held back if nothing is
            // held yet, and the rest pass. While one is held, rolls 10 to 19 pass too. A loss of
            // 100 drops everything from the server.
            if (roll < loss_) continue;
            if (roll < 2 * loss_ && held.empty()) {  // held back: goes after the next one
                held.assign(buffer, buffer + len);
                continue;
            }
            sendto(fd_, buffer, size_t(len), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&client_),
                   sizeof client_);
            // The held datagram follows the one just sent, so 1, 2 arrives as 2, 1. A dropped
            // datagram does not release it; it waits for the next one that passes.
            if (!held.empty()) {
                sendto(fd_, held.data(), held.size(), MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&client_), sizeof client_);
                held.clear();
            }
        }
    }
    int fd_ = -1;
    uint16_t port_ = 0;
    int loss_;
    std::mt19937 rng_;
    sockaddr_in server_{};
    sockaddr_in client_{};
    bool haveClient_ = false;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// A frame needs w * h luma bytes plus half as many for both chroma planes: 352x288 needs 101376 *
// 3 / 2 = 152064. This must hold before WritePpm is called, which indexes the planes without
// checking the buffer's size.
bool HasPicture(const MicState& m) {
    return m.width != 0 && m.height != 0 &&
           m.lastFrame.size() >= size_t(m.width) * m.height * 3 / 2;
}

// The last picture as PPM; false when the file could not be written whole.
bool WritePpm(const std::string& path, const MicState& m) {
    const uint32_t w = m.width, h = m.height;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%u %u\n255\n", w, h);
    const uint8_t* y = m.lastFrame.data();
    // The planes lie back to back. At 352x288, U starts at byte 101376 and V a quarter of that
    // later, at 126720.
    const uint8_t* u = y + size_t(w) * h;
    const uint8_t* v = u + size_t(w / 2) * (h / 2);
    std::vector<uint8_t> row(size_t(w) * 3);
    // Needed because the conversion can leave the byte range: a luma of 255 with neutral chroma
    // comes to 278 and is cut to 255.
    auto clamp = [](int x) { return uint8_t(x < 0 ? 0 : x > 255 ? 255 : x); };
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            // Fixed-point arithmetic scaled by 65536, which the shift by 16 takes out again. With
            // both chroma samples at the neutral 128, a luma of 16 gives 0 and a luma of 235 gives
            // 254 in all three channels.
            const int Y = 76309 * (y[size_t(r) * w + c] - 16);
            // One chroma sample serves a 2x2 block of pixels, so rows 0 and 1 and columns 0 and 1
            // share the first.
            const int U = u[size_t(r / 2) * (w / 2) + c / 2] - 128;
            const int V = v[size_t(r / 2) * (w / 2) + c / 2] - 128;
            row[3 * c] = clamp((Y + 104597 * V) >> 16);
            row[3 * c + 1] = clamp((Y - 25675 * U - 53279 * V) >> 16);
            row[3 * c + 2] = clamp((Y + 132201 * U) >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    const bool ok = !std::ferror(f);
    // Buffered data may reach the disk only at the close, so its result counts as well. fclose
    // stands first in the expression so that the file is closed even after a write error.
    return std::fclose(f) == 0 && ok;
}

// The sound as 44.1 kHz 16-bit stereo WAV; false when not written whole.
bool WriteWav(const std::string& path, const std::vector<uint8_t>& pcm) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data header make 36, plus the samples. One second of sound, 176400 bytes,
    // gives 176436.
    u32(uint32_t(36 + pcm.size()));
    std::fwrite("WAVEfmt ", 1, 8, f);
    // The format chunk in its fixed order: length 16, PCM, two channels, sample rate, bytes per
    // second, bytes per sample pair, bits per sample. The derived values must agree: 2 channels *
    // 2 bytes = 4, and 44100 * 4 = 176400.
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(uint32_t(pcm.size()));
    if (!pcm.empty()) std::fwrite(pcm.data(), 1, pcm.size(), f);
    const bool ok = !std::ferror(f);
    return std::fclose(f) == 0 && ok;
}

// Swaps the queue out under the lock and prints afterwards, so slow output does not hold up an
// engine callback that wants to add a line.
void PrintEvents() {
    std::vector<std::string> events;
    {
        // The data length must equal the bytes that follow; with no samples it is 0 and the file
        // is a bare header.
        std::lock_guard<std::mutex> lock(g_eventMutex);
        events.swap(g_events);
    }
    for (auto& e : events) std::printf("%s\n", e.c_str());
}

// "1,2,3": the mics, each 1 to 3, once.
bool ReadMics(const std::string& text, std::vector<int>* mics) {
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        int64_t m = 0;
        std::string why;
        if (!driver::readNumber(item, 1, 3, &m, &why)) return false;
        // A repeated mic is refused, since the list also drives the reports and the files, which
        // would then come twice.
        if (std::find(mics->begin(), mics->end(), int(m)) != mics->end()) return false;
        mics->push_back(int(m));
    }
    // getline yields no item after a trailing comma, so "1,2," would read as 1 and 2; the test of
    // the last character refuses it. An empty text leaves the list empty and fails first.
    return !mics->empty() && !text.empty() && text.back() != ',';
}

// Joins after a lost media server before giving up; the pause between two
// grows from 1 s to 16 s (each join itself waits up to 150 s for its answer).
constexpr int kMaxRejoinAttempts = 5;

// "352x288": a picture size, each side 1 to kMaxSide.
constexpr int64_t kMaxSide = 4096;
// Splits at the first 'x'. The results are stored only after both sides have been read, so a false
// return leaves width and height untouched.
bool ReadSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find('x');
    int64_t w = 0, h = 0;
    std::string why;
    if (x == std::string::npos || !driver::readNumber(text.substr(0, x), 1, kMaxSide, &w, &why) ||
        !driver::readNumber(text.substr(x + 1), 1, kMaxSide, &h, &why))
        return false;
    *width = int(w);
    *height = int(h);
    return true;
}

// Checks the options first, then builds the path from the far end: server, transport, lossy relay,
// engine. Each stage may replace the host and port that the next one uses, so the order matters.
// Returns 0 only if a server was joined and no file failed to be written.
int Run(const driver::Args& args) {
    const std::string serveDir = args.text("--serve");
    // Equal answers mean that both or neither were given, so exactly one gets past this test.
    if (args.has("--server") == args.has("--serve"))
        return args.usageError("give one of --server HOST:PORT and --serve FIXTURE_DIR");
    const int64_t user = args.number("--user");
    const int64_t room = args.number("--room");
    int64_t tokenNumber = 0;
    std::string why;
    // The token is never echoed, not even when it does not read.
    if (!driver::readNumber(args.secret("--token-file").value_or("0"), 0, UINT32_MAX, &tokenNumber,
                            &why))
        return args.usageError("--token-file: the token is not a number from 0 to 4294967295");
    const uint32_t token = uint32_t(tokenNumber);
    const int64_t seconds = args.number("--seconds");
    const int loss = int(args.number("--loss"));
    const std::string size = args.text("--size");
    const std::string via = args.text("--via");
    const std::string proxyUser = args.text("--proxy-user");
    const std::string proxyPassword = args.secret("--proxy-password-file").value_or("");
    std::vector<int> mics;
    if (!ReadMics(args.text("--mics"), &mics))
        return args.usageError("--mics: '" + args.text("--mics") +
                               "' is not a list of mics 1 to 3 (\"1,2,3\")");
    int width = 0, height = 0;
    if (!ReadSize(size, &width, &height))
        return args.usageError("--size: '" + size + "' is not WIDTHxHEIGHT (each 1 to " +
                               std::to_string(kMaxSide) + ")");
    if ((via == "http" || via == "socks5") && !args.has("--proxy"))
        return args.usageError("--via " + via + " needs --proxy HOST:PORT");
    if (via != "http" && via != "socks5" &&
        (args.has("--proxy") || args.has("--proxy-user") || args.has("--proxy-password-file")))
        return args.usageError("the proxy options go with --via http or --via socks5");
    // Of the four transports, http alone accepts both a relay and a proxy; socks5 takes just the
    // proxy, relay just the relay.
    if (via != "relay" && via != "http" && args.has("--relay"))
        return args.usageError("--relay goes with --via relay or --via http");
    platform::registerSecret(std::to_string(token));

    // Optional in-process stand-in.
    std::unique_ptr<ls::MediaService> standIn;
    // The script and the streamer are built on *standIn, which is declared before them and so
    // destroyed after them.
    std::unique_ptr<ls::MediaSessionScript> script;
    std::unique_ptr<ls::FixtureStreamer> streamer;
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    if (!serveDir.empty()) {
        standIn = std::make_unique<ls::MediaService>();
        script = std::make_unique<ls::MediaSessionScript>(*standIn);
        streamer = std::make_unique<ls::FixtureStreamer>(*standIn);
        for (int m = 1; m <= 3; ++m) {
            ls::StreamMic s;
            s.mic = m;
            // Mic 2 gets audio channel 0x10002 and video channel 0x20002. The mic notice sent in
            // the loop below repeats these formulas and must stay in step, because the engine
            // opens its mics with the ids from that notice.
            s.audioChannel = 0x10000u + uint32_t(m);
            s.videoChannel = 0x20000u + uint32_t(m);
            s.aacPath = serveDir + "/aac_44100.aac";
            // The size text becomes part of the file name, as in h264_352x288.h264, so with
            // --serve the folder must hold a stream for the size asked for.
            s.h264Path = serveDir + "/h264_" + size + ".h264";
            if (!streamer->addMic(s)) {
                return args.failure("cannot read the streams in " + serveDir);
            }
        }
        ls::FixtureStreamer* st = streamer.get();
        // Each stream is switched on or off by the receive state the script reports for that mic
        // and media type; any state but 0 turns it on.
        script->onRecvState([st](const ls::RecvStateSeen& s) {
            st->setSending(int(s.mic), int(s.mediaType), s.state != 0);
        });
        port = standIn->port();
    } else {
        host = args.endpoint("--server").host;
        port = args.endpoint("--server").port;
    }
    // --via: the transport of the media datagrams, chosen before the engine opens.
    std::unique_ptr<ls::RelayService> relayStandIn;
    std::string relayIni;
    if (via != "direct") {
        auto& settings = platform::Settings::instance();
        settings.set("/mediaTransport/via", via);
        if (via == "http" || via == "socks5") {
            const driver::Endpoint proxy = args.endpoint("--proxy");
            settings.set("/mediaTransport/proxyHost", proxy.host);
            settings.set("/mediaTransport/proxyPort", proxy.port);
            settings.set("/mediaTransport/proxyUser", proxyUser);
            settings.set("/mediaTransport/proxyPassword", proxyPassword);
            if (!proxyPassword.empty()) platform::registerSecret(proxyPassword);
        }
        if (via == "relay" || via == "http") {
            driver::Endpoint relayAt = args.endpoint("--relay");
            if (!args.has("--relay")) {
                relayStandIn =
                    std::make_unique<ls::RelayService>(settings.getString("/crypto/sharedKey"));
                relayAt = {"127.0.0.1", relayStandIn->port()};
                std::printf("relay stand-in on 127.0.0.1:%u\n", unsigned(relayAt.port));
            }
            // mkstemp replaces the X characters in place, so this must be a writable array;
            // afterwards it holds the name of the created file.
            char path[] = "/tmp/rxsocket-XXXXXX";
            int fd = mkstemp(path);
            if (fd < 0) return args.failure("cannot write the relay's settings file");
            std::string ini =
                "[Server]\nIP=" + relayAt.host + "\nPort=" + std::to_string(relayAt.port) + "\n";
            (void)!write(fd, ini.data(), ini.size());
            close(fd);
            relayIni = path;
            settings.set("/mediaTransport/relayIni", relayIni);
        }
    }

    std::unique_ptr<LossyRelay> relay;
    // The engine is given the lossy relay's address in place of the server's, so this has to come
    // after the server's port is known and before the join.
    if (loss > 0) {
        relay = std::make_unique<LossyRelay>(host, port, loss);
        host = "127.0.0.1";
        port = relay->port();
    }

    if (OpenAvsMedia() != 1) return args.failure("the engine cannot be opened");
    SetAvsToken(token);
    // Set before the join request, so that the answer to it finds OnEvent in place.
    SetAvsMsgBus(&OnEvent, nullptr);
    if (ConnAvsMediaServer(user, host.c_str(), port, nullptr, 1, room) != 1) {
        CloseAvsMedia();
        return args.failure("the join request could not be sent");
    }
    const auto start = std::chrono::steady_clock::now();
    bool streaming = false;
    // Joining again after a loss: the attempt under way, and when the next
    // one is due after a refusal or a time-out.
    int rejoinAttempts = 0;
    bool rejoining = false;
    // The largest time point stands for "nothing scheduled": the clock does not reach it, so the
    // due test in the loop stays false.
    auto rejoinDue = std::chrono::steady_clock::time_point::max();
    auto rejoin = [&] {
        ++rejoinAttempts;
        rejoinDue = std::chrono::steady_clock::time_point::max();
        // Cleared before the request goes out, or the 1 of the earlier join would be read as the
        // new answer. A request that cannot be sent is stored as 0 and so takes the same pause and
        // retry path as a refusal.
        g_joinResult = -1;
        std::printf("joining the media server again (attempt %d)\n", rejoinAttempts);
        if (ConnAvsMediaServer(user, host.c_str(), port, nullptr, 1, room) != 1) g_joinResult = 0;
    };
    for (int tick = 0;; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PrintEvents();
        // The exchange comes first, so the flag is cleared even when the other tests fail: a loss
        // reported before the first join or during a rejoin is used up without starting another
        // round.
        if (g_lost.exchange(false) && g_joined && !rejoining) {
            rejoining = true;
            rejoinAttempts = 0;
            rejoin();
        }
        if (rejoining && g_joinResult == 1) {
            std::printf("joined the media server again\n");
            rejoining = false;
        } else if (rejoining && g_joinResult >= 0 &&
                   rejoinDue == std::chrono::steady_clock::time_point::max()) {
            // Reached once per failed attempt, because setting rejoinDue below makes the enclosing
            // condition false until rejoin() resets it.
            if (rejoinAttempts >= kMaxRejoinAttempts) {
                CloseAvsMedia();
                return args.failure("the media server was lost and did not take the join again");
            }
            // The pause doubles: 1, 2, 4 and 8 s after failed attempts 1 to 4. When the fifth
            // fails, the branch above ends the command instead.
            rejoinDue = std::chrono::steady_clock::now() +
                        std::chrono::seconds(1 << std::min(rejoinAttempts - 1, 4));
        }
        if (rejoining && std::chrono::steady_clock::now() >= rejoinDue) rejoin();
        // A refused first join ends the loop at once, and g_joined, still false, then makes the
        // command fail. During a rejoin a refusal is left to the retry steps above.
        if (!rejoining && g_joinResult >= 0 && g_joinResult != 1) break;
        if (g_joined && script && !streaming) {
            std::vector<ls::MicNoticeEntry> entries;
            for (int m = 1; m <= 3; ++m)
                entries.push_back({9000 + m, 0x10000u + uint32_t(m), 0x20000u + uint32_t(m)});
            // The notice goes out before the streams start, and streaming keeps both to a single
            // time, even after a rejoin.
            script->sendMicNotice(2, entries);
            streamer->start();
            streaming = true;
        }
        if (g_joined && g_notice) {
            for (int m : mics) {
                if (g_mics[m].opened) continue;
                g_mics[m].mic = m;
                STRU_AUDIO_INFO a;
                a.codecId = 4;
                // Rate, channels and sample size must match the header WriteWav writes and the 4
                // bytes per sample pair in OnAudio's limit.
                a.samplesPerSecond = 44100;
                a.bitRateKbps = 128;
                a.channels = 2;
                a.bitsPerSample = 16;
                STRU_VIDEO_INFO v;
                v.codecId = 7;
                v.framesPerSecond = 15;
                v.width = uint16_t(width);
                v.height = uint16_t(height);
                v.bitCount = 24;
                {
                    // The ids are copied in a scope of their own, so the lock is free again before
                    // the engine calls; OnVideo and OnAudio take the same lock and would block if
                    // it were still held.
                    std::lock_guard<std::mutex> lock(g_mics[m].mutex);
                    a.channelId = g_mics[m].audioChannel;
                    v.channelId = g_mics[m].videoChannel;
                }
                CreateAvsMic(uint32_t(m));
                SetAvsMicAudioInfo(uint32_t(m), a);
                SetAvsMicVideoInfo(uint32_t(m), v);
                const int r = OpenAvsMic(uint32_t(m), &OnVideo, &g_mics[m], &OnAudio, &g_mics[m]);
                std::printf("mic %d opened: %d\n", m, r);
                // Set whatever OpenAvsMic returned, so a failed open is printed once and not tried
                // again on each tick.
                g_mics[m].opened = true;
            }
        }
        // True at ticks 9, 19, 29 and so on; with 100 ms of sleep per tick that is about once a
        // second.
        if (tick % 10 == 9) {
            for (int m : mics) {
                std::lock_guard<std::mutex> lock(g_mics[m].mutex);
                std::printf("mic %d: frames %llu (%ux%u), pcm blocks %llu\n", m,
                            (unsigned long long)g_mics[m].frames, g_mics[m].width, g_mics[m].height,
                            (unsigned long long)g_mics[m].blocks);
            }
            std::fflush(stdout);
        }
        // Counted from the first join request, so time spent waiting for an answer or joining
        // again uses up --seconds too.
        if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(seconds)) break;
    }
    CloseAvsMedia();
    // The relay's settings file is kept until the engine is closed, since the settings name it for
    // as long as the engine runs.
    if (!relayIni.empty()) unlink(relayIni.c_str());
    if (streamer) streamer->stop();
    // Picks up events queued since the last tick, including those that arrive while the engine
    // closes.
    PrintEvents();
    // A file is named as written only once it is; a mic that gave nothing
    // writes nothing.
    bool writeFailed = false;
    for (int m : mics) {
        std::lock_guard<std::mutex> lock(g_mics[m].mutex);
        const std::string base = "mic" + std::to_string(m);
        std::vector<std::string> wrote;
        auto save = [&](const std::string& path, bool written) {
            if (written) {
                wrote.push_back(path);
            } else {
                std::fprintf(stderr, "driver media: cannot write %s\n", path.c_str());
                writeFailed = true;
            }
        };
        // The file is written while the argument is evaluated, so save only records the outcome.
        // One failed file does not stop the others; it makes the final status 1.
        if (HasPicture(g_mics[m])) save(base + ".ppm", WritePpm(base + ".ppm", g_mics[m]));
        if (!g_mics[m].pcm.empty()) save(base + ".wav", WriteWav(base + ".wav", g_mics[m].pcm));
        std::string files;
        for (const auto& w : wrote) files += (files.empty() ? "" : " and ") + w;
        std::printf("mic %d: %llu frames, %llu pcm blocks; %s\n", m,
                    (unsigned long long)g_mics[m].frames, (unsigned long long)g_mics[m].blocks,
                    files.empty() ? "nothing to write" : ("wrote " + files).c_str());
    }
    if (script)
        std::printf("server saw %zu joins, %zu leaves\n", script->joins().size(), script->leaves());
    // Tests whether a join ever succeeded, so a run whose time ends in the middle of a rejoin does
    // not fail here.
    if (!g_joined) return args.failure("no media server joined");
    return writeFailed ? 1 : 0;
}

// The defaults and ranges declared here are what Run relies on: it reads --seconds, --loss and the
// ids without checking them again, and takes 352x288 when --size is left out.
driver::DriverCommandRegistration g_media({
    .name = "media",
    .summary = "joins a media server and shows what the mics deliver",
    .about = "Joins a media server (or the media stand-in with the fixture streams of "
             "FIXTURE_DIR, in this process), opens the mics named by its mic notice, prints the "
             "engine's events and once a second each mic's frames and PCM blocks; joins again "
             "when the engine reports the media server lost; at the end "
             "writes each mic's last picture (micN.ppm) and its sound (micN.wav) into the "
             "current folder, for the mics that gave any.",
    .options = driver::Options()
                   .endpoint("--server", "the media server")
                   .text("--serve", "FIXTURE_DIR", "runs the media stand-in with these streams")
                   .nonEmpty()
                   .number("--user", "ID", 1, driver::kMaxId, "the user joining")
                   .byDefault("1001")
                   .number("--room", "ID", 1, driver::kMaxId, "the room")
                   .byDefault("1")
                   .secretFile("--token-file", "the room token (default 0)")
                   .text("--mics", "LIST", "the mics to open, 1 to 3")
                   .byDefault("1,2,3")
                   .number("--seconds", "N", 1, driver::kMaxSeconds, "how long to run")
                   .byDefault("10")
                   .number("--loss", "PERCENT", 0, 100,
                           "loses and reorders the server's datagrams through a relay here")
                   .byDefault("0")
                   .text("--size", "WxH", "the video size (and of the fixture stream)")
                   .byDefault("352x288")
                   .choice("--via", {"direct", "relay", "http", "socks5"},
                           "the transport of the media datagrams")
                   .byDefault("direct")
                   .endpoint("--relay", "the relay (default: a relay stand-in in this process)")
                   .endpoint("--proxy", "the proxy of --via http or socks5")
                   .text("--proxy-user", "USER", "the proxy's user name")
                   .secretFile("--proxy-password-file", "the proxy's password")
                   .synopsis("--server HOST:PORT | --serve FIXTURE_DIR [--user ID] [--room ID] "
                             "[--token-file FILE|-] [--mics 1,2,3] [--seconds N] [--loss P] "
                             "[--size WxH] [--via direct|relay|http|socks5] [--relay HOST:PORT] "
                             "[--proxy HOST:PORT] [--proxy-user USER] "
                             "[--proxy-password-file FILE|-]"),
    .run = Run,
});

}  // namespace

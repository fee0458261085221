#include "tests/media/micplayer/TestPeers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace mptest {

namespace {

// Opens a listener and returns its descriptor, which the caller must close. Close-on-exec keeps
// the socket from leaking into programs started later.
int ListenLoopback(int* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then reads back which one it was.
    a.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 16);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// Returns a connected descriptor owned by the caller, or -1 with nothing left open.
int ConnectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void SendAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        // A send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return, where SIGPIPE would end the whole test program.
        ssize_t k = send(fd, data, n, MSG_NOSIGNAL);
        if (k <= 0) return;
        data += k;
        n -= size_t(k);
    }
}

}  // namespace

// --- HTTP ------------------------------------------------------------------

HttpStandIn::HttpStandIn() {
    // Listening starts before the thread does, so the port is known and connections queue up as
    // soon as the constructor returns.
    listenFd_ = ListenLoopback(&port_);
    thread_ = std::thread([this] {
        while (running_.load()) {
            pollfd p{listenFd_, POLLIN, 0};
            // The 50 ms limit is what lets the loop notice running_ turning false. Requests are
            // served one after another on this thread.
            if (poll(&p, 1, 50) <= 0) continue;
            int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) Serve(fd);
        }
    });
}

HttpStandIn::~HttpStandIn() {
    running_.store(false);
    // The thread must be gone before the listener is closed, or it could poll a descriptor number
    // that has been reused.
    thread_.join();
    close(listenFd_);
}

void HttpStandIn::setAnswer(int status, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    body_ = std::move(body);
}

// Handles one request and then closes fd. A POST is answered with an empty 200 and logged with its
// body; anything else gets the configured answer and is logged as a GET with its path.
void HttpStandIn::Serve(int fd) {
    std::string request;
    char buf[4096];
    size_t headerEnd = std::string::npos;
    auto readSome = [&] {
        pollfd p{fd, POLLIN, 0};
        // A client that stays silent for two seconds is given up, so it cannot hold the thread for
        // good.
        if (poll(&p, 1, 2000) <= 0) return false;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        request.append(buf, size_t(n));
        return true;
    };
    while ((headerEnd = request.find("\r\n\r\n")) == std::string::npos)
        if (!readSome()) break;
    if (headerEnd != std::string::npos) {
        std::string line = request.substr(0, request.find("\r\n"));
        if (line.compare(0, 5, "POST ") == 0) {
            size_t length = 0;
            auto at = request.find("Content-Length: ");
            if (at == std::string::npos) at = request.find("content-length: ");
            // 16 is the length of "Content-Length: "; stoul stops at the line end after the
            // digits.
            if (at != std::string::npos) length = std::stoul(request.substr(at + 16));
            // Part of the body may have come in with the header, so the total size is compared:
            // header, the 4-byte blank line mark, then length bytes.
            while (request.size() < headerEnd + 4 + length)
                if (!readSome()) break;
            const char ok[] = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            SendAll(fd, ok, sizeof ok - 1);
            requests_.add("POST " + request.substr(headerEnd + 4));
        } else {
            int status;
            std::string body;
            {
                // Held just for the copy, so a slow client does not block setAnswer.
                std::lock_guard<std::mutex> lock(mutex_);
                status = status_;
                body = body_;
            }
            std::string head = "HTTP/1.0 " + std::to_string(status) +
                               (status == 200 ? " OK" : " Error") + "\r\nContent-Type: text/plain" +
                               "\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n";
            std::string whole = head + body;
            SendAll(fd, whole.data(), whole.size());
            size_t sp = line.find(' ');
            size_t sp2 = line.find(' ', sp + 1);
            requests_.add("GET " + line.substr(sp + 1, sp2 - sp - 1));
        }
    }
    shutdown(fd, SHUT_WR);
    close(fd);
}

// --- relay -----------------------------------------------------------------

CaptureRelay::CaptureRelay(int targetPort) : targetPort_(targetPort) {
    listenFd_ = ListenLoopback(&port_);
    thread_ = std::thread([this] { Run(); });
}

CaptureRelay::~CaptureRelay() {
    running_.store(false);
    // Ends the poll in Run at once; without it the join could wait for the full one-second
    // timeout.
    wake_.Signal();
    thread_.join();
    close(listenFd_);
}

std::vector<uint8_t> CaptureRelay::upstream() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return upstream_;
}

// Searches everything captured since the relay was created, so a command sent earlier also
// matches. Waiting twice for the same bytes does not prove that they were sent twice.
bool CaptureRelay::waitForUpstream(const std::vector<uint8_t>& needle, int timeoutMs) {
    return rctest::waitUntil(
        [&] {
            auto bytes = upstream();
            return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) !=
                   bytes.end();
        },
        std::chrono::milliseconds(timeoutMs));
}

void CaptureRelay::cut() {
    // Sets a flag and leaves the closing to Run, so the connection descriptors are touched by a
    // single thread. The listener stays open, so a client can connect again.
    cut_.store(true);
    wake_.Signal();
}

// Forwards bytes in both directions for all connections. The poll list is rebuilt each round:
// entry 0 is the wake-up, entry 1 the listener, and pair i has its client at 2 + 2i and its server
// at 3 + 2i.
void CaptureRelay::Run() {
    struct Pair {
        int client, server;
    };
    std::vector<Pair> pairs;
    char buf[65536];
    while (running_.load()) {
        if (cut_.exchange(false)) {
            for (auto& p : pairs) {
                close(p.client);
                close(p.server);
            }
            pairs.clear();
        }
        std::vector<pollfd> fds{{wake_.Descriptor(), POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (auto& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
        if (fds[0].revents) wake_.Drain();
        if (fds[1].revents & POLLIN) {
            int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                int s = ConnectLoopback(targetPort_);
                if (s < 0)
                    close(c);
                else
                    pairs.push_back({c, s});
            }
        }
        std::vector<size_t> dead;
        // A pair accepted in this round has no poll entry yet, and the size check skips it. With
        // one older pair there are 4 entries, and pair 1 would need index 5.
        for (size_t i = 0; i < pairs.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
            for (int side = 0; side < 2; ++side) {
                if (!(fds[2 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                int from = side == 0 ? pairs[i].client : pairs[i].server;
                int to = side == 0 ? pairs[i].server : pairs[i].client;
                ssize_t n = recv(from, buf, sizeof buf, 0);
                // An end or error on one side closes both, so half-closed connections are not
                // kept.
                if (n <= 0) {
                    dead.push_back(i);
                    break;
                }
                // Side 0 is the client, so the capture holds what the player sent and nothing from
                // the server. The bytes are stored before they are forwarded.
                if (side == 0) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    upstream_.insert(upstream_.end(), buf, buf + n);
                }
                SendAll(to, buf, size_t(n));
            }
        }
        std::sort(dead.begin(), dead.end());
        dead.erase(std::unique(dead.begin(), dead.end()), dead.end());
        // Erased from the highest index down, because erasing pair 0 first would shift pair 2 to
        // index 1.
        for (auto it = dead.rbegin(); it != dead.rend(); ++it) {
            close(pairs[*it].client);
            close(pairs[*it].server);
            pairs.erase(pairs.begin() + long(*it));
        }
    }
    for (auto& p : pairs) {
        close(p.client);
        close(p.server);
    }
}

// --- processes ---------------------------------------------------------------

bool Nginx::Available() {
    // The module is checked as well as the program, since the configuration loads it from this
    // path.
    return HaveProgram("/usr/sbin/nginx") &&
           access("/usr/lib/nginx/modules/ngx_rtmp_module.so", R_OK) == 0;
}

Nginx::Nginx(const std::string& dir, int rtmpPort, const std::string& notifyUrl) : port_(rtmpPort) {
    mkdir(dir.c_str(), 0755);
    std::string conf = dir + "/nginx.conf";
    std::ofstream out(conf);
    // With daemon and master process off, nginx stays the very process that Child started, so
    // stopping the child stops the server.
    out << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        << "error_log " << dir << "/error.log info;\npid " << dir << "/nginx.pid;\n"
        << "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
        << "events { worker_connections 128; }\n"
        << "rtmp {\n  server {\n    listen 127.0.0.1:" << rtmpPort << ";\n    chunk_size 4096;\n"
        << "    application live {\n      live on;\n      idle_streams off;\n"
        << "      on_publish " << notifyUrl << ";\n    }\n  }\n}\n";
    // Closed before the start, so nginx reads the complete file and not what happened to be
    // flushed.
    out.close();
    child_ = Child({"/usr/sbin/nginx", "-e", dir + "/error.log", "-p", dir, "-c", conf},
                   dir + "/nginx.out");
}

bool Nginx::waitListening(int timeoutMs) {
    return rctest::waitUntil(
        [&] {
            // A successful connection is the proof that nginx has bound its port; the probe is
            // closed straight away.
            int fd = ConnectLoopback(port_);
            if (fd < 0) return false;
            close(fd);
            return true;
        },
        std::chrono::milliseconds(timeoutMs));
}

Child Publish(const std::string& url, const std::string& source, const std::string& filter,
              const std::string& logPath) {
    // Generates picture and tone inside ffmpeg, so no media files are needed. The -re option holds
    // the output to real time, which the tests' timing relies on.
    std::vector<std::string> argv{"/usr/bin/ffmpeg",
                                  "-hide_banner",
                                  "-loglevel",
                                  "error",
                                  "-re",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  source,
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=frequency=440:sample_rate=44100"};
    // The filter applies to the output, so it has to come after both inputs and before the URL.
    if (!filter.empty()) {
        argv.push_back("-vf");
        argv.push_back(filter);
    }
    // No B-frames, and a key frame at least every 15 frames, so a player that joins late or turns
    // video back on soon finds a place to start. The stereo AAC at 64k matches the bit rate of 64
    // that the play tests pass.
    for (const char* a :
         {"-c:v",     "libx264",     "-profile:v", "baseline", "-preset", "ultrafast",
          "-tune",    "zerolatency", "-bf",        "0",        "-g",      "15",
          "-pix_fmt", "yuv420p",     "-threads",   "1",        "-c:a",    "aac",
          "-b:a",     "64k",         "-ac",        "2",        "-f",      "flv"})
        argv.push_back(a);
    argv.push_back(url);
    return Child(argv, logPath);
}

}  // namespace mptest

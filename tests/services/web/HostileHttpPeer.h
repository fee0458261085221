// A hostile web server on loopback for the HTTP client's limits: after the
// request's head it sends an answer that never ends (chunks until the client
// goes), or one of a given size, announced or not. It counts what it got out
// and sees when the client closed the connection. One connection at a time,
// on a thread of its own; the accessors may be called from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace webtest {

class HostileHttpPeer {
  public:
    enum class Answer {
        EndlessChunked,  // 64 KiB chunks for as long as the client reads
        Announced,       // Content-Length: size, then size bytes
        CloseDelimited,  // no length: size bytes, then the connection closes
    };

    // Never sends more than kSafetyCap bytes of body, so a client without a
    // limit ends (with the whole body) instead of eating the machine.
    static constexpr size_t kSafetyCap = size_t(128) << 20;

    HostileHttpPeer(Answer answer, size_t size = 0);
    ~HostileHttpPeer();
    HostileHttpPeer(const HostileHttpPeer&) = delete;
    HostileHttpPeer& operator=(const HostileHttpPeer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/answer"; }
    // Body bytes handed to the kernel so far.
    size_t bodySent() const { return bodySent_.load(); }
    // The client closed (or reset) the connection before the body ended.
    bool clientWentAway() const { return clientWentAway_.load(); }
    // The answer is over: sent in full, or the client went away.
    bool done() const { return done_.load(); }

  private:
    void run();
    void serve(int fd);
    bool sendAll(int fd, const char* data, size_t n);

    Answer answer_;
    size_t size_;
    int listenFd_ = -1;
    int stopFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<size_t> bodySent_{0};
    std::atomic<bool> clientWentAway_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace webtest

// The service's TCP relay, as a stand-in on loopback: takes enciphered
// frames (01 02 03, N, 1, sequence, cipher envelope, 04 05 06, N), answers
// the hello with the client's public address, forwards "send to address"
// and "send to name" messages as UDP datagrams from a socket of its own per
// client, and frames every datagram that comes back. A connect-onwards
// message opens a TCP connection to the destination (loopback destinations
// only: the stand-in must not reach out of the machine) and answers with
// the second byte 1, or 0 when it could not; after a success the client's
// connection is a plain tunnel: its bytes go on unframed both ways. Written
// from the wire rules with ls::Writer/Reader and the reference cipher.
//
// Threads: one service thread; the accessors may be called from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "localservice/common/Bytes.h"
#include "localservice/common/PollThread.h"
#include "localservice/common/ReferenceBlowfish.h"

namespace ls {

class RelayService {
  public:
    explicit RelayService(const std::string& key);
    ~RelayService();
    RelayService(const RelayService&) = delete;
    RelayService& operator=(const RelayService&) = delete;

    uint16_t port() const { return port_; }
    // Message kinds seen, in order: "hello", "send", "sendName", "connect".
    std::vector<std::string> seen() const;
    // Each connect-onwards as "host:port -> ok" or "host:port -> refused"
    // (host dotted, or the name as sent).
    std::vector<std::string> connects() const;
    // Bytes carried through tunnels, towards destinations and back.
    size_t tunnelledOut() const { return tunnelledOut_.load(); }
    size_t tunnelledIn() const { return tunnelledIn_.load(); }
    size_t forwarded() const { return forwarded_.load(); }

    // Frames a message as the relay does (for tests of the client's reader).
    Bytes frame(const Bytes& message, uint16_t sequence) const;

  private:
    struct Client;
    void Run();
    void OnMessage(Client& c, const Bytes& m);
    void ConnectOnwards(Client& c, Reader& r);
    void SendFrame(Client& c, const Bytes& m);
    static void CloseClient(Client& c);
    static bool TakeFrame(Bytes& stream, Bytes* body);

    ReferenceBlowfish cipher_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<size_t> forwarded_{0};
    std::atomic<size_t> tunnelledOut_{0};
    std::atomic<size_t> tunnelledIn_{0};
    PollThread loop_;
    mutable std::mutex mutex_;
    std::vector<std::string> seen_;
    std::vector<std::string> connects_;
    uint16_t sequence_ = 100;
};

}  // namespace ls

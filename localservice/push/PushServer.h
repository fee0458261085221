// Stand-in for the push server: a loopback TCP server speaking the push
// frames (03, big-endian length, 00 00, body, 07) with big-endian bodies.
// It reads its own bytes with ls::Reader/ls::Writer only.
//
// One thread serves the listening socket and every client; the commands
// below may be called from any thread and run on that thread in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "localservice/common/Bytes.h"
#include "localservice/common/PollThread.h"

namespace ls {

struct PushLogin {
    Bytes body;               // the whole body as received
    bool wellFormed = false;  // every fixed field as the protocol fixes it
    std::string problem;      // what was wrong when not well formed
    uint32_t time = 0;
    int64_t userId = 0;
    uint16_t clientType = 0;
};

class PushServer {
  public:
    // Login answer results the server can give.
    enum Result : uint16_t { Ok = 0, Redirect = 1, StayClosed = 2 };

    PushServer();
    ~PushServer();
    PushServer(const PushServer&) = delete;
    PushServer& operator=(const PushServer&) = delete;

    // Listens on 127.0.0.1:port (0: any free port). False when it cannot.
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return port_; }

    // What the next login answers carry; each login takes the front of the
    // queue, and the last entry stays. Default: one entry, Ok.
    void setAnswers(std::vector<uint16_t> results);
    // The redirect target named in a result-1 answer (IPv4 text, port).
    void setRedirect(const std::string& host, uint16_t port);
    // Sends no answer at all to logins.
    void setSilent(bool silent);
    // Closes each connection right after its login answer (a server that
    // accepts and then drops).
    void setDropAfterAnswer(bool drop);

    // Pushes a text (bytes as they go on the wire) to every logged-in client.
    void push(uint8_t charset, const std::string& bytes);
    // Sends raw bytes to every client (malformed frames, split frames).
    void sendRaw(const Bytes& bytes);
    // Closes every client connection.
    void closeClients();

    // Told (on the server thread) "accept", "login <user> <type>",
    // "bad-login <problem>", "frame <type hex>", "closed".
    void setObserver(std::function<void(const std::string&)> observer);

    std::vector<PushLogin> logins() const;
    int accepted() const { return accepted_.load(); }
    int connected() const;

    // Encodings, shared with the CLI and tests that build frames by hand.
    static Bytes frame(const Bytes& body);
    static Bytes loginAnswer(uint16_t result, const Bytes& data, uint32_t time);
    static Bytes pushMessage(uint8_t charset, const std::string& text, uint32_t time);

  private:
    struct Client {
        int fd = -1;
        Bytes in;
        bool loggedIn = false;
    };
    void run();
    void post(std::function<void()> fn);
    void wake();
    void onReadable(Client& c);
    // False when it dropped the client.
    bool handleBody(Client& c, const Bytes& body);
    void sendTo(Client& c, const Bytes& bytes);
    void dropClient(size_t index);
    void tell(const std::string& event);

    int listenFd_ = -1;
    uint16_t port_ = 0;
    PollThread loop_;
    std::atomic<int> accepted_{0};

    mutable std::mutex mutex_;  // everything below
    std::vector<std::function<void()>> commands_;
    std::vector<uint16_t> answers_{Ok};
    std::string redirectHost_ = "127.0.0.1";
    uint16_t redirectPort_ = 0;
    bool silent_ = false;
    bool dropAfterAnswer_ = false;
    std::vector<PushLogin> logins_;
    std::function<void(const std::string&)> observer_;
    int connected_ = 0;

    std::vector<Client> clients_;  // server thread only
};

}  // namespace ls

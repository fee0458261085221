// A room-server stand-in on loopback TCP for tests and the demo. It frames
// with its own writer and an OpenSSL Blowfish, wraps everything it sends in
// the carrier (5326), answers the visitor-id request, checks the room login
// field by field against its script, answers with the scripted result, runs
// its side of the key agreement (checking the client's prime) and can then
// send inner messages enciphered with the agreed key.
//
// Growing it: on(id, handler) adds (or replaces) the handling of one client
// message; handlers run on the server thread with the session that sent it.
//
// Threads: one server thread does all reading and runs the handlers; the
// send operations of a session may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "localservice/common/Bytes.h"
#include "localservice/common/EventLog.h"
#include "localservice/common/PollThread.h"
#include "localservice/common/ReferenceBlowfish.h"
#include "localservice/room/RoomKeyAgreement.h"
#include "localservice/room/RoomWire.h"

namespace ls::room {

// What the stand-in answers and which login fields it checks (unset
// optionals are not checked). Set it before the client connects.
struct RoomScript {
    int64_t visitorId = 90001;
    std::string visitorNick = "guest90001";
    uint16_t visitorPhoto = 3;

    std::string version = "2.41.390";
    uint8_t product = 19;
    uint32_t flag = 0;
    std::optional<uint32_t> room;
    std::optional<int64_t> user;
    std::optional<std::string> name;
    std::optional<uint16_t> photo;
    std::optional<std::string> roomPassword;
    std::optional<std::string> password;  // the user's clear password: its digest is checked
    std::optional<std::string> deviceId;

    LoginAnswer answer;
    bool agreeKey = true;         // answer the client's prime
    std::optional<Bytes> fixedY;  // the server's exponent, 16 little-endian bytes
};

class RoomServer;

class RoomSession {
  public:
    RoomSession(RoomServer* server, int fd, int id);
    ~RoomSession();

    int id() const { return id_; }
    int64_t userId() const;
    uint32_t roomId() const;
    bool keyAgreed() const;
    Bytes key() const;

    // One inner message (its own u16 id first), wrapped in the carrier.
    void sendInner(const Bytes& inner);
    // One inner message enciphered with the agreed key inside 5509, in the
    // carrier. declared: the count to put in 5509 (default: the padded size).
    void sendEnciphered(const Bytes& inner, std::optional<uint32_t> declared = std::nullopt);
    // Re-keys mid-session: a new server number (5508 of kind 1) for the
    // client's prime; the client's answer makes the new key. False before
    // the client sent its prime.
    bool rekey();
    // A message framed as it is, without the carrier.
    void sendMessage(const Bytes& message);
    // Bytes on the socket as they are.
    void sendBytes(const Bytes& bytes);
    // Closes the connection at once.
    void close();

  private:
    friend class RoomServer;
    void handle(const Bytes& message);
    void handleDefault(uint16_t id, Reader& r);

    RoomServer* server_;
    int fd_;
    int id_;
    Bytes inbox_;  // server thread only
    mutable std::mutex mutex_;
    uint16_t sequence_ = 0;
    int64_t user_ = 0;
    uint32_t room_ = 0;
    RoomKeyAgreement key_;
    std::atomic<bool> closed_{false};
};

using Handler = std::function<void(RoomSession& session, Reader& body, const Bytes& message)>;

class RoomServer {
  public:
    explicit RoomServer(const std::string& sharedKey);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Listens on host:port (0 picks a free port) and starts the thread.
    bool start(uint16_t port = 0, const std::string& host = "127.0.0.1");
    void stop();
    uint16_t port() const { return port_; }

    void setScript(RoomScript script);
    RoomScript script() const;
    void on(uint16_t id, Handler handler);
    // Runs after the built-in handling of a message (the login answer, the
    // key steps), on the server thread.
    void after(uint16_t id, Handler handler);
    // Runs on the server thread when a session has closed.
    void onClosed(std::function<void(RoomSession& session)> handler);

    EventLog& events() { return events_; }
    // The newest open session, or null.
    std::shared_ptr<RoomSession> session() const;
    std::vector<std::shared_ptr<RoomSession>> sessions() const;
    // Every open session, the message wrapped in the carrier.
    void sendInnerToAll(const Bytes& inner);

    const ReferenceBlowfish& cipher() const { return cipher_; }

  private:
    friend class RoomSession;
    void run();
    bool handlerFor(uint16_t id, Handler* out) const;
    bool afterHandlerFor(uint16_t id, Handler* out) const;

    ReferenceBlowfish cipher_;
    EventLog events_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    PollThread loop_;
    mutable std::mutex mutex_;
    RoomScript script_;
    std::map<uint16_t, Handler> handlers_;
    std::map<uint16_t, Handler> afterHandlers_;
    std::function<void(RoomSession&)> closedHandler_;
    std::vector<std::shared_ptr<RoomSession>> sessions_;
    int nextId_ = 1;
};

}  // namespace ls::room

// A stand-in for the account server on loopback, written from the wire rules
// with the stand-ins' own byte reader and writer and the reference cipher.
// Each instance is one UDP socket served by its own thread; a test scripts
// what it answers and waits on what it received.
//
// Threads: the serving thread answers; every other member may be called from
// any thread (the state is under one mutex).
#pragma once

#include <netinet/in.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "localservice/common/Bytes.h"
#include "localservice/common/Ledger.h"
#include "localservice/common/PollThread.h"
#include "localservice/common/ReferenceBlowfish.h"

namespace ls {

// One packet as the client sent it.
struct AccountPacket {
    uint16_t messageId = 0;
    uint16_t sequence = 0;
    uint8_t type = 0;
    uint8_t needReply = 0;
    int64_t userId = 0;
    uint8_t first = 0;
    Bytes payload;   // message id and body
    Bytes datagram;  // the whole datagram as received
    sockaddr_in from{};
};

// The login request's fields.
struct SeenLogin {
    std::string name;
    uint8_t layout = 0;
    std::string digest;
    std::string deviceId;
    std::string version;
    std::string reserved;
    std::string channel;
    uint8_t noName = 0;
    uint32_t productId = 0;
    std::vector<std::string> deviceIdAgain;
};

class AccountServer {
  public:
    enum class Reply { Answer, Silent, AckOnly, Repeat };

    struct UserInfo {
        std::string name = "tester";
        uint16_t photo = 7;
        uint8_t sex = 1;
        uint32_t totalOnline = 3600;
        uint16_t year = 1990;
        uint8_t month = 5;
        uint8_t day = 17;
        uint8_t country = 86;
        std::string province = "province";
        std::string city = "city";
        std::string intro = "intro";
        std::string mood = "mood";
        std::string bloodType = "AB";
    };
    struct Room {
        std::string name;
        uint32_t id;
    };
    struct Value {
        uint8_t serviceType;
        uint8_t level;
        uint32_t grow;
    };

    // key: the shared 8-character key; address: where to bind (127.0.0.x).
    AccountServer(std::string key, std::string address = "127.0.0.1");
    ~AccountServer();
    AccountServer(const AccountServer&) = delete;
    AccountServer& operator=(const AccountServer&) = delete;

    // Binds address:port (0 = any free port) and starts serving. False when
    // the port is taken or the socket cannot be made.
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return port_; }
    const std::string& address() const { return address_; }

    // --- Script -----------------------------------------------------------
    void setReply(Reply reply);  // every message
    void setReplyFor(uint16_t messageId, Reply reply);
    void setLoginAnswer(uint8_t result, int64_t userId, uint32_t token, std::string reason = {},
                        uint8_t isNew = 0);
    // Answers the next logins with message 1 pointing at ip:port.
    void redirectLoginsTo(const std::string& ip, uint16_t port);
    void setUserInfo(UserInfo info);
    void setRooms(uint8_t result, std::vector<Room> rooms);
    void setUserValue(uint32_t sum, std::vector<Value> values);
    // The service's accounts: the value answer then tells the asked user's
    // balance there instead of the set sum.
    void setLedger(std::shared_ptr<Ledger> ledger);

    // --- Pushes to the last client ------------------------------------------
    // 401 with status value 0: the login is ended by the server.
    bool squeeze();
    // Any bytes, from this server's socket to the last client.
    bool sendRaw(const Bytes& datagram);
    // A whole datagram around a payload (message id and body).
    Bytes datagram(const Bytes& payload, uint16_t sequence, uint8_t type, uint8_t needReply,
                   int64_t userId) const;

    // --- Observations -------------------------------------------------------
    size_t count(uint16_t messageId) const;
    bool waitFor(uint16_t messageId, size_t n,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    std::vector<AccountPacket> packets() const;
    std::optional<AccountPacket> last(uint16_t messageId) const;
    std::optional<SeenLogin> lastLogin() const;
    size_t malformed() const;
    // Forgets what was received.
    void clear();
    std::optional<sockaddr_in> lastClient() const;

    // Three servers on 127.0.0.1, .2 and .3 with one port. Retries on a
    // collision; false when no common port was found.
    static bool startTrio(std::array<std::unique_ptr<AccountServer>, 3>& servers,
                          const std::string& key);

  private:
    void serve();
    void handle(const uint8_t* data, size_t n, const sockaddr_in& from);
    void answer(const AccountPacket& request, const sockaddr_in& to);
    Bytes replyFor(const AccountPacket& request, bool* redirect);
    bool sendTo(const Bytes& bytes, const sockaddr_in& to) const;

    const std::string address_;
    const ReferenceBlowfish cipher_;
    uint16_t port_ = 0;
    int fd_ = -1;
    PollThread loop_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Reply reply_ = Reply::Answer;
    std::map<uint16_t, Reply> replyFor_;
    uint8_t loginResult_ = 1;
    int64_t loginUserId_ = 10001;
    uint32_t loginToken_ = 0x5A5A1234;
    std::string loginReason_;
    uint8_t loginNew_ = 0;
    std::optional<std::pair<std::string, uint16_t>> redirect_;
    UserInfo userInfo_;
    uint8_t roomsResult_ = 1;
    std::vector<Room> rooms_{{"room one", 1001}, {"room two", 1002}};
    uint32_t valueSum_ = 1234;
    std::shared_ptr<Ledger> ledger_;
    std::vector<Value> values_{{1, 3, 500}, {2, 4, 600}};
    std::vector<AccountPacket> packets_;
    std::optional<SeenLogin> lastLogin_;
    std::optional<sockaddr_in> lastClient_;
    size_t malformed_ = 0;
    uint16_t pushSequence_ = 40000;
};

}  // namespace ls

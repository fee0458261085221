// Media server stand-in on loopback UDP. It speaks the engine's datagram
// rules from its own reading of them (little-endian RTP header fields,
// network-order RTCP) with ls::Writer/Reader only:
// - acknowledges every control record (payload type 104) that asks for it and
//   hands each record once, by sequence number, to the handler of its pack
//   type (the session half adds join, keep-alive and leave handlers);
// - sends media through a seeded loss schedule, keeps a window of sent
//   packets per channel and answers resend requests (payload type 105);
// - records and checks the client's RTCP, and sends receiver reports;
// - answers round-trip probes on any number of extra ports.
// One thread receives on every socket; the public calls are thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "localservice/common/Bytes.h"
#include "localservice/common/PollThread.h"
#include "localservice/media/LossSchedule.h"

namespace ls {

struct RtpHeader {
    uint8_t byte0 = 0x80;
    bool marker = false;
    uint8_t payloadType = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    bool extension = false;
    uint16_t extensionValue = 0;
    uint16_t extensionLength = 0;
    size_t headerLength = 12;
};

// Parses the fixed header, CSRCs and extension header; throws ls::Short.
RtpHeader readRtpHeader(const Bytes& datagram);
// A header (extension with length 0 when asked) followed by the payload.
Bytes makeRtp(const RtpHeader& h, const Bytes& payload);

struct ReportBlockIn {
    uint32_t ssrc = 0;
    uint8_t fractionLost = 0;
    uint32_t cumulativeLost = 0;
    uint32_t extendedHighest = 0;
    uint32_t jitter = 0;
    uint32_t lastSr = 0;
    uint32_t delaySinceLastSr = 0;
};

// A receiver report compound as the client sent it.
struct ClientReport {
    uint32_t senderSsrcHostOrder = 0;
    std::vector<ReportBlockIn> blocks;
    uint32_t sdesSsrc = 0;
    std::string cname;
    std::vector<std::string> problems;  // layout faults found by the check
};

struct Received {
    Bytes bytes;
    std::string address;
    uint16_t port = 0;
    uint16_t localPort = 0;  // which of the stand-in's sockets
    std::chrono::steady_clock::time_point at;
};

struct ControlRecord {
    uint16_t packType = 0;
    uint16_t sequence = 0;
    Bytes payload;
    std::string address;
    uint16_t port = 0;
};

class MediaService {
  public:
    using ControlHandler = std::function<void(const ControlRecord&)>;

    // The main socket binds address:port (0: a port the system chooses; the
    // address another of 127/8 when asked); throws std::runtime_error when it
    // cannot.
    explicit MediaService(uint16_t port = 0, const std::string& address = "127.0.0.1");
    ~MediaService();
    MediaService(const MediaService&) = delete;
    MediaService& operator=(const MediaService&) = delete;

    uint16_t port() const { return mainPort_; }
    std::string address() const { return address_; }
    void stop();

    // Where media and reports go; learned from the first datagram otherwise.
    void setClient(const std::string& address, uint16_t port);
    // The client left: media is no longer sent to it (until setClient).
    void forgetClient();
    // Media is not sent to a client that sent nothing for this long (0, the
    // default: never judged silent). The keep-alive comes every 10 s.
    void setClientTimeout(std::chrono::milliseconds timeout);
    // The stand-in's clock for the silence rule (tests pass their own).
    void setNowForTest(std::function<std::chrono::steady_clock::time_point()> now);
    // Whether media may go to the client now: false (and counted) when it
    // left or went silent. sendMedia asks it; so do streamers using sendRaw.
    bool mayStream();
    // Media packets not sent because the client left or went silent.
    size_t mediaWithheld();

    // Control records.
    void onControl(uint16_t packType, ControlHandler handler);
    void setAcknowledge(bool on);
    // Acknowledges a client's record by hand (an acknowledgement that comes
    // late, after the first resend).
    void acknowledge(uint16_t sequence);
    // The server's own control record; asking for acknowledgement sets the
    // extension bit and the marker.
    void sendControl(uint16_t sequence, const Bytes& payload, bool askAck, bool marker = true);
    // Copies of every control datagram by sequence number.
    size_t copiesOf(uint16_t sequence);
    std::vector<ControlRecord> controlRecords();

    // Media.
    void setLossPlan(LossPlan plan);
    void sendMedia(uint32_t ssrc, uint8_t payloadType, uint16_t sequence, uint32_t timestamp,
                   const Bytes& payload, bool marker = false);
    // Releases a packet the schedule holds back (reordering).
    void flushHeld();
    // Resend requests taken, in arrival order: (channel id, sequence).
    std::vector<std::pair<uint32_t, uint16_t>> resendRequests();
    // Those numbered *next (counting every request ever taken from 0) and
    // later that are still kept; *next moves past the last one.
    std::vector<std::pair<uint32_t, uint16_t>> resendRequestsFrom(uint64_t* next);
    // A request from the stand-in to the client: resend from its send buffer.
    void sendResendRequest(uint32_t channel, uint16_t sequence, size_t payloadBytes = 8);

    // A long-running service keeps only about the last `limit` datagrams,
    // control records, resend requests and reports (0, the default: all of
    // them, for tests that read the whole history).
    void setHistoryLimit(size_t limit);

    // Any datagram, as is.
    void sendRaw(const Bytes& bytes);
    void sendRawFrom(uint16_t localPort, const Bytes& bytes);
    // A second socket that sends from another port (a foreign sender).
    uint16_t addSocket();

    // RTCP.
    std::vector<ClientReport> clientReports();
    void sendReceiverReport(uint32_t senderSsrc, const std::vector<ReportBlockIn>& blocks);
    // A socket that answers probes (28-byte sender reports) with a receiver
    // report echoing the probe's NTP middle bits. With autoAnswer off the
    // answers wait for answerProbes().
    uint16_t addProbePort(bool autoAnswer = true);
    void answerProbes();
    size_t probesTaken();

    // Everything received, and a wait on it.
    std::vector<Received> received();
    size_t acknowledgementsFromClient();
    bool waitUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

  private:
    struct Socket {
        int fd = -1;
        uint16_t port = 0;
        bool probe = false;
        bool autoAnswer = true;
    };
    void loop();
    uint16_t openSocket(bool probe, bool autoAnswer, uint16_t port = 0);
    void handle(const Socket& s, const Received& r);
    void handleRtp(const Received& r);
    void handleRtcp(const Received& r);
    void answerProbe(uint16_t fromPort, const Received& r);
    void sendTo(int fd, const Bytes& b, const std::string& address, uint16_t port);
    void sendToClient(const Bytes& b);
    bool mayStreamLocked();
    int fdOf(uint16_t port);
    void changed();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Socket> sockets_;
    std::string address_;
    uint16_t mainPort_ = 0;
    PollThread loop_;

    std::optional<std::pair<std::string, uint16_t>> client_;
    bool clientLeft_ = false;
    std::chrono::milliseconds clientTimeout_{0};
    std::chrono::steady_clock::time_point lastHeard_{};
    std::function<std::chrono::steady_clock::time_point()> now_ = [] {
        return std::chrono::steady_clock::now();
    };
    size_t mediaWithheld_ = 0;
    std::map<uint16_t, ControlHandler> handlers_;
    bool acknowledge_ = true;
    std::map<uint16_t, size_t> copies_;
    std::vector<ControlRecord> records_;
    std::vector<Received> received_;
    size_t acksFromClient_ = 0;

    LossSchedule schedule_;
    std::optional<Bytes> held_;
    struct Window {
        std::map<uint16_t, Bytes> packets;
        std::deque<uint16_t> order;
    };
    static constexpr size_t kWindow = 2048;
    std::map<uint32_t, Window> window_;
    std::vector<std::pair<uint32_t, uint16_t>> resendRequests_;
    uint64_t resendRequestsDropped_ = 0;  // taken before resendRequests_[0]
    size_t historyLimit_ = 0;

    std::vector<ClientReport> reports_;
    std::vector<std::pair<uint16_t, Received>> pendingProbes_;
    size_t probesTaken_ = 0;
};

}  // namespace ls

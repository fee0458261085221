/*
 * Plays the server end of a UDP media link. One service thread polls the sockets, records each
 * datagram and sorts it into probe, RTCP or RTP; the RTP branch answers control packets and resend
 * requests. Other threads send media, control packets and reports through the same sockets and
 * read back copies of what was recorded. The client address, send window, loss schedule and
 * histories are shared under one mutex, which the internal send helpers expect their caller to
 * hold. Control handlers and waitUntil() conditions run without it, so they may call the public
 * methods.
 */
#include "localservice/media/MediaService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace ls {
namespace {

// Drops the oldest entries once a list holds twice the limit, so that each
// entry is moved at most once on average. Returns how many were dropped.
template <class T>
size_t trimHistory(std::vector<T>& list, size_t limit) {
    // A limit of 0 keeps everything. With a limit of 100, the list grows to 200 untouched; entry
    // 201 makes it drop 101 and keep the newest 100.
    if (limit == 0 || list.size() <= 2 * limit) return 0;
    const size_t drop = list.size() - limit;
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(drop));
    return drop;
}

}  // namespace

RtpHeader readRtpHeader(const Bytes& d) {
    Reader r(d, Order::Little);
    RtpHeader h;
    h.byte0 = r.u8();
    uint8_t b1 = r.u8();
    h.marker = (b1 & 0x80) != 0;
    h.payloadType = b1 & 0x7f;
    h.sequence = r.u16();
    h.timestamp = r.u32();
    h.ssrc = r.u32();
    // The low four bits of the first byte count the 4-byte contributing sources that follow the
    // fixed 12-byte header.
    r.skip(4u * (h.byte0 & 0x0f));
    h.extension = (h.byte0 & 0x10) != 0;
    if (h.extension) {
        h.extensionValue = r.u16();
        h.extensionLength = r.u16();
        // The extension length is taken as a count of bytes, and running past the end throws
        // Short.
        r.skip(h.extensionLength);
    }
    h.headerLength = r.pos();
    return h;
}

Bytes makeRtp(const RtpHeader& h, const Bytes& payload) {
    Writer w(Order::Little);
    // The extension flag alone decides bit 0x10, whatever byte0 holds, so the bit always agrees
    // with whether the four extension bytes are written below.
    w.u8(h.extension ? (h.byte0 | 0x10) : (h.byte0 & ~0x10));
    w.u8((h.marker ? 0x80 : 0) | (h.payloadType & 0x7f));
    w.u16(h.sequence).u32(h.timestamp).u32(h.ssrc);
    if (h.extension) w.u16(h.extensionValue).u16(0);
    w.raw(payload);
    return w.take();
}

MediaService::MediaService(uint16_t port, const std::string& address) : address_(address) {
    // The main socket is opened before the thread starts, because the thread reads mainPort_
    // without the lock.
    mainPort_ = openSocket(false, true, port);
    loop_.start([this] { loop(); });
}

MediaService::~MediaService() {
    // The thread must be joined before the descriptors are closed, or it could poll or read a
    // number the system has already given to something else.
    stop();
    for (auto& s : sockets_) ::close(s.fd);
}

void MediaService::stop() {
    // Only the receiving thread ends here; the sockets stay open until destruction, so sending
    // still works.
    loop_.stop();
}

uint16_t MediaService::openSocket(bool probe, bool autoAnswer, uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw std::runtime_error("media stand-in: socket");
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, address_.c_str(), &sa.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        throw std::runtime_error("media stand-in: cannot bind udp " + address_ + ":" +
                                 std::to_string(port));
    }
    // Port 0 lets the system choose, so the real port is read back from the bound socket.
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    Socket s{fd, ntohs(sa.sin_port), probe, autoAnswer};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sockets_.push_back(s);
    }
    // Wakes a poll in flight so that the new socket joins the set at once, not after the 200 ms
    // timeout.
    loop_.wake();
    return s.port;
}

uint16_t MediaService::addSocket() {
    return openSocket(false, true);
}
uint16_t MediaService::addProbePort(bool autoAnswer) {
    return openSocket(true, autoAnswer);
}

// The caller holds the mutex, as sockets_ may grow from another thread. An unknown port gives -1,
// which sendTo() ignores.
int MediaService::fdOf(uint16_t port) {
    for (auto& s : sockets_)
        if (s.port == port) return s.fd;
    return -1;
}

void MediaService::loop() {
    while (!loop_.stopping()) {
        std::vector<Socket> socks;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Polling works on a copy, so the mutex is free while the thread sleeps. Sockets are
            // not closed while the loop runs, which keeps the copied descriptors valid.
            socks = sockets_;
        }
        std::vector<pollfd> fds;
        fds.push_back(loop_.wakeEntry());
        for (auto& s : socks) fds.push_back({s.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
        if (fds[0].revents & POLLIN) loop_.drain();
        // Entry 0 is the wake-up descriptor, so fds[i] belongs to socks[i - 1].
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            for (;;) {
                uint8_t buf[65536];
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = ::recvfrom(fds[i].fd, buf, sizeof buf, 0,
                                       reinterpret_cast<sockaddr*>(&from), &len);
                // The sockets are non-blocking, so an error, normally an empty queue, ends the
                // inner loop. A datagram of zero bytes is not an error and is still handled.
                if (n < 0) break;
                Received r;
                r.bytes.assign(buf, buf + n);
                char text[16] = {};
                inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                r.address = text;
                r.port = ntohs(from.sin_port);
                r.localPort = socks[i - 1].port;
                r.at = std::chrono::steady_clock::now();
                try {
                    handle(socks[i - 1], r);
                } catch (const Short&) {
                    // Recorded below; a short datagram is the client's fault.
                }
                // Waiters are notified after handling, and also when parsing failed, since the
                // datagram itself was recorded.
                changed();
            }
        }
    }
}

// Passing through the mutex means that a waiter holding it has either gone to sleep, and gets the
// notification, or has let go of it.
void MediaService::changed() {
    { std::lock_guard<std::mutex> lock(mutex_); }
    cv_.notify_all();
}

bool MediaService::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        lock.unlock();
        // The condition runs unlocked because it may call methods that take the mutex. A change
        // that lands between this call and the relock can miss its notification, so each wait
        // lasts at most 5 ms.
        bool ok = done();
        lock.lock();
        if (ok) return true;
        if (cv_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                        std::chrono::milliseconds(5))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            // One last check at the deadline catches a condition that came true during the final
            // wait.
            return done();
        }
    }
}

void MediaService::handle(const Socket& s, const Received& r) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before any parsing, so a datagram that later throws Short still appears in
        // received().
        received_.push_back(r);
        trimHistory(received_, historyLimit_);
        // Without setClient(), the first sender to the main port becomes the client, and later
        // senders do not replace it.
        if (!s.probe && s.port == mainPort_ && !client_) client_ = {{r.address, r.port}};
        // Any datagram from the client's exact address and port restarts the silence clock,
        // whichever socket it reached.
        if (client_ && client_->first == r.address && client_->second == r.port)
            lastHeard_ = now_();
    }
    const Bytes& d = r.bytes;
    if (s.probe) {
        // A probe: 80 C8 00 06 and 28 bytes in all.
        if (d.size() == 28 && d[0] == 0x80 && d[1] == 200 && d[2] == 0 && d[3] == 6) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++probesTaken_;
            if (s.autoAnswer) {
                answerProbe(s.port, r);
            } else {
                // Kept with its arrival port until answerProbes(), so that the late answer leaves
                // from the socket the probe was sent to.
                pendingProbes_.push_back({s.port, r});
            }
        }
        // Other datagrams on a probe port are recorded but otherwise ignored.
        return;
    }
    // RTP and RTCP share a port: version 2 with a second byte of 200 to 204 is RTCP. This must be
    // tested first, because as RTP that byte would read as marker plus payload type 72 to 76.
    if (d.size() >= 2 && (d[0] >> 6) == 2 && d[1] >= 200 && d[1] <= 204) {
        handleRtcp(r);
        return;
    }
    if (s.port == mainPort_) handleRtp(r);
}

void MediaService::handleRtp(const Received& r) {
    const RtpHeader h = readRtpHeader(r.bytes);
    Bytes payload(r.bytes.begin() + static_cast<long>(h.headerLength), r.bytes.end());
    if (h.payloadType == 104) {
        ControlHandler handler;
        ControlRecord rec;
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counts each arrival of a sequence number, but only the first is recorded and passed
            // to a handler, so a retransmission does not run the handler twice.
            first = copies_[h.sequence]++ == 0;
            // Repeated copies are acknowledged too, as the earlier acknowledgement may have been
            // lost. The reply goes to the sender of this packet, which need not be the registered
            // client.
            if (h.extension && h.marker && h.extensionValue == 0 && acknowledge_) {
                RtpHeader a;
                a.payloadType = 110;
                a.sequence = h.sequence;
                a.extension = true;
                a.extensionValue = 1;
                sendTo(fdOf(mainPort_), makeRtp(a, Bytes{'E', 'C', 'H', 'O'}), r.address, r.port);
            }
            if (first && payload.size() >= 2) {
                // The type is little-endian: bytes 34 12 give 0x1234. The recorded payload keeps
                // these two bytes.
                rec.packType = static_cast<uint16_t>(payload[0] | payload[1] << 8);
                rec.sequence = h.sequence;
                rec.payload = payload;
                rec.address = r.address;
                rec.port = r.port;
                records_.push_back(rec);
                trimHistory(records_, historyLimit_);
                auto it = handlers_.find(rec.packType);
                if (it != handlers_.end()) handler = it->second;
            }
        }
        // The handler was copied under the lock and runs after its release, so it can call
        // sendControl() or onControl() without deadlock.
        if (handler) handler(rec);
        return;
    }
    if (h.payloadType == 105) {
        Reader pr(payload, Order::Little);
        // Both fields are read before anything is stored, so a request shorter than 6 bytes throws
        // and leaves no entry.
        const uint32_t channel = pr.u32();
        const uint16_t seq = pr.u16();
        std::lock_guard<std::mutex> lock(mutex_);
        resendRequests_.push_back({channel, seq});
        // The running total of dropped entries keeps the positions used by resendRequestsFrom()
        // valid after trimming.
        resendRequestsDropped_ += trimHistory(resendRequests_, historyLimit_);
        auto w = window_.find(channel);
        if (w != window_.end()) {
            auto p = w->second.packets.find(seq);
            // A resend goes straight to the client, past the loss schedule, and a sequence that
            // has left the window gets no answer.
            if (p != w->second.packets.end()) sendToClient(p->second);
        }
        return;
    }
    if (h.payloadType >= 110 && h.extension && h.extensionValue == 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++acksFromClient_;
    }
}

// Format errors are collected in the report's problems, whereas a truncated packet throws Short
// before the report is stored and remains only in received().
void MediaService::handleRtcp(const Received& r) {
    ClientReport report;
    Reader rd(r.bytes, Order::Big);
    const uint8_t b0 = rd.u8();
    const uint8_t type = rd.u8();
    const uint16_t lengthField = rd.u16();
    if (type != 201) return;
    const Bytes ssrcBytes = rd.raw(4);
    // This one field is read little-endian, unlike the rest of the packet: bytes 01 02 03 04 give
    // 0x04030201.
    report.senderSsrcHostOrder = Reader(ssrcBytes, Order::Little).u32();
    const int count = b0 & 0x1f;
    // RTCP lengths count 32-bit words minus one. The report has 8 bytes plus 24 per block, so one
    // block makes 32 bytes and a length of 7.
    if (lengthField != 6 * count + 1) report.problems.push_back("receiver report length field");
    for (int i = 0; i < count; ++i) {
        ReportBlockIn b;
        b.ssrc = rd.u32();
        b.fractionLost = rd.u8();
        // The loss count is 24 bits wide: the top byte is read first, then the low 16 bits.
        b.cumulativeLost = static_cast<uint32_t>(rd.u8()) << 16;
        b.cumulativeLost |= rd.u16();
        b.extendedHighest = rd.u32();
        b.jitter = rd.u32();
        b.lastSr = rd.u32();
        b.delaySinceLastSr = rd.u32();
        report.blocks.push_back(b);
    }
    if (rd.left() < 4) {
        report.problems.push_back("no SDES");
    } else {
        const size_t start = rd.pos();
        const uint8_t s0 = rd.u8();
        const uint8_t st = rd.u8();
        const uint16_t sl = rd.u16();
        if (s0 != 0x81 || st != 202) report.problems.push_back("SDES header");
        report.sdesSsrc = rd.u32();
        const uint8_t item = rd.u8();
        const uint8_t itemLength = rd.u8();
        if (item != 1) report.problems.push_back("SDES item is not CNAME");
        report.cname = rd.str(itemLength);
        const size_t used = rd.pos() - start;
        const size_t total = (static_cast<size_t>(sl) + 1) * 4;
        // The name must be followed by one to four zero bytes up to a word boundary. A 5-byte name
        // uses 15 bytes and needs a total of 16; a 6-byte name uses 16 and needs 20.
        if (total <= used || total - used > 4) report.problems.push_back("SDES padding");
        if (rd.left() != total - used) report.problems.push_back("SDES length");
        while (rd.left() > 0)
            if (rd.u8() != 0) report.problems.push_back("SDES padding not zero");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.push_back(std::move(report));
    trimHistory(reports_, historyLimit_);
}

void MediaService::answerProbe(uint16_t fromPort, const Received& r) {
    // The probe's NTP time is at bytes 8-15; the middle 32 bits are 10-13.
    Reader pr(r.bytes, Order::Big);
    pr.skip(10);
    const uint32_t middle = pr.u32();
    Writer w(Order::Big);
    // A receiver report with one block, 32 bytes in all. The probe's middle time bits go back in
    // the block's last-SR field, from which a sender can work out the round trip.
    w.u8(0x81).u8(201).u16(7).u32(0);
    w.u32(0).u8(0).u8(0).u16(0).u32(0).u32(0).u32(middle).u32(0);
    sendTo(fdOf(fromPort), w.bytes(), r.address, r.port);
}

void MediaService::answerProbes() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [port, r] : pendingProbes_) answerProbe(port, r);
    pendingProbes_.clear();
}

size_t MediaService::probesTaken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return probesTaken_;
}

// The send result is dropped, so a failed send looks like a lost datagram.
void MediaService::sendTo(int fd, const Bytes& b, const std::string& address, uint16_t port) {
    if (fd < 0) return;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    ::sendto(fd, b.data(), b.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

void MediaService::sendToClient(const Bytes& b) {
    // Nothing is sent until a client is known, and the call reports no failure.
    if (!client_) return;
    sendTo(fdOf(mainPort_), b, client_->first, client_->second);
}

void MediaService::setClient(const std::string& address, uint16_t port) {
    std::lock_guard<std::mutex> lock(mutex_);
    client_ = {{address, port}};
    // Registering a client is what lets media flow again after forgetClient(), and the silence
    // clock starts afresh.
    clientLeft_ = false;
    lastHeard_ = now_();
}

void MediaService::forgetClient() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The address is kept, so control packets and reports still reach the client; only media is
    // withheld.
    clientLeft_ = true;
}

void MediaService::setClientTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> lock(mutex_);
    clientTimeout_ = timeout;
}

void MediaService::setNowForTest(std::function<std::chrono::steady_clock::time_point()> now) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = std::move(now);
    // The last-heard time is taken again from the new clock, because times from two clocks cannot
    // be compared.
    lastHeard_ = now_();
}

bool MediaService::mayStream() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mayStreamLocked();
}

bool MediaService::mayStreamLocked() {
    // A client that left or went silent gets no more media: a real server
    // stops streaming to a member that is gone.
    if (clientLeft_ ||
        (client_ && clientTimeout_.count() > 0 && now_() - lastHeard_ > clientTimeout_)) {
        // Each refusal is counted, including one given to a caller of mayStream() that had no
        // packet to send.
        ++mediaWithheld_;
        return false;
    }
    return true;
}

size_t MediaService::mediaWithheld() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mediaWithheld_;
}

void MediaService::onControl(uint16_t packType, ControlHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[packType] = std::move(handler);
}

void MediaService::setAcknowledge(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    acknowledge_ = on;
}

void MediaService::acknowledge(uint16_t sequence) {
    RtpHeader a;
    a.payloadType = 110;
    a.sequence = sequence;
    a.extension = true;
    a.extensionValue = 1;
    std::lock_guard<std::mutex> lock(mutex_);
    // Unlike the automatic reply, this goes to the registered client, and it works with
    // setAcknowledge() off.
    sendToClient(makeRtp(a, Bytes{'E', 'C', 'H', 'O'}));
}

void MediaService::sendControl(uint16_t sequence, const Bytes& payload, bool askAck, bool marker) {
    RtpHeader h;
    h.payloadType = 104;
    h.sequence = sequence;
    h.extension = askAck;
    // The marker is set only together with the extension, so it has no effect when askAck is
    // false.
    h.marker = askAck && marker;
    std::lock_guard<std::mutex> lock(mutex_);
    sendToClient(makeRtp(h, payload));
}

size_t MediaService::copiesOf(uint16_t sequence) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = copies_.find(sequence);
    return it == copies_.end() ? 0 : it->second;
}

std::vector<ControlRecord> MediaService::controlRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

void MediaService::setLossPlan(LossPlan plan) {
    std::lock_guard<std::mutex> lock(mutex_);
    schedule_.reset(std::move(plan));
}

void MediaService::sendMedia(uint32_t ssrc, uint8_t payloadType, uint16_t sequence,
                             uint32_t timestamp, const Bytes& payload, bool marker) {
    RtpHeader h;
    h.payloadType = payloadType;
    h.sequence = sequence;
    h.timestamp = timestamp;
    h.ssrc = ssrc;
    h.marker = marker;
    Bytes packet = makeRtp(h, payload);
    std::lock_guard<std::mutex> lock(mutex_);
    // Withheld media returns before the window, so it cannot be fetched later by a resend request
    // either.
    if (!mayStreamLocked()) return;
    // The packet is stored before its fate is drawn, so one that the schedule drops can still be
    // resent on request.
    Window& w = window_[ssrc];
    if (w.packets.emplace(sequence, packet).second)
        w.order.push_back(sequence);
    else
        w.packets[sequence] = packet;
    // Reusing a sequence replaces the packet without a second entry in the order list, so both
    // containers stay the same size and the oldest sequence leaves first.
    while (w.order.size() > kWindow) {
        w.packets.erase(w.order.front());
        w.order.pop_front();
    }
    // If packet 1 is held and packet 2 sent, the client gets 2, then 1. A dropped packet 2 also
    // releases packet 1.
    switch (schedule_.next(sequence)) {
        case LossSchedule::Fate::Drop:
            break;
        case LossSchedule::Fate::Duplicate:
            sendToClient(packet);
            sendToClient(packet);
            break;
        case LossSchedule::Fate::Hold:
            // At most one packet is held: a second hold sends out the earlier one and takes its
            // place. The return skips the release below, which would undo the hold.
            if (held_) sendToClient(*held_);
            held_ = packet;
            return;
        case LossSchedule::Fate::Send:
            sendToClient(packet);
            break;
    }
    // A held packet goes out after the one that overtook it.
    if (held_) {
        sendToClient(*held_);
        held_.reset();
    }
}

void MediaService::flushHeld() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without this, a packet held at the end of a stream would wait for a successor that never
    // comes.
    if (held_) sendToClient(*held_);
    held_.reset();
}

std::vector<std::pair<uint32_t, uint16_t>> MediaService::resendRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return resendRequests_;
}

void MediaService::sendResendRequest(uint32_t channel, uint16_t sequence, size_t payloadBytes) {
    RtpHeader h;
    h.payloadType = 105;
    h.ssrc = channel;
    Writer p(Order::Little);
    p.u32(channel).u16(sequence);
    if (payloadBytes > 6) p.zeros(payloadBytes - 6);
    Bytes payload = p.take();
    // The payload gets exactly the size asked for: 10 adds four zeros after the 6 bytes, while 4
    // cuts the sequence off and makes a request that is too short.
    payload.resize(payloadBytes);
    std::lock_guard<std::mutex> lock(mutex_);
    sendToClient(makeRtp(h, payload));
}

void MediaService::sendRaw(const Bytes& bytes) {
    // The bytes skip the loss schedule, the resend window and the check for a departed client.
    std::lock_guard<std::mutex> lock(mutex_);
    sendToClient(bytes);
}

void MediaService::sendRawFrom(uint16_t localPort, const Bytes& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (client_) sendTo(fdOf(localPort), bytes, client_->first, client_->second);
}

std::vector<std::pair<uint32_t, uint16_t>> MediaService::resendRequestsFrom(uint64_t* next) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Positions count all requests since the start. With 101 dropped and 100 kept, a caller at 50
    // begins at 101, gets all 100 and moves on to 201; the entries trimmed in between are passed
    // over.
    const uint64_t first = std::max(*next, resendRequestsDropped_);
    const uint64_t end = resendRequestsDropped_ + resendRequests_.size();
    *next = end;
    if (first >= end) return {};
    return {resendRequests_.begin() + static_cast<std::ptrdiff_t>(first - resendRequestsDropped_),
            resendRequests_.end()};
}

void MediaService::setHistoryLimit(size_t limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A new limit takes effect on each list when its next entry is added, not at once.
    historyLimit_ = limit;
}

std::vector<ClientReport> MediaService::clientReports() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
}

void MediaService::sendReceiverReport(uint32_t senderSsrc,
                                      const std::vector<ReportBlockIn>& blocks) {
    Writer w(Order::Big);
    // Two blocks give a first byte of 0x82 and a length of 13, which stands for 56 bytes.
    w.u8(0x80 | (blocks.size() & 0x1f)).u8(201).u16(6 * blocks.size() + 1).u32(senderSsrc);
    for (auto& b : blocks) {
        w.u32(b.ssrc).u8(b.fractionLost).u8(b.cumulativeLost >> 16).u16(b.cumulativeLost & 0xffff);
        w.u32(b.extendedHighest).u32(b.jitter).u32(b.lastSr).u32(b.delaySinceLastSr);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    sendToClient(w.bytes());
}

std::vector<Received> MediaService::received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

size_t MediaService::acknowledgementsFromClient() {
    std::lock_guard<std::mutex> lock(mutex_);
    return acksFromClient_;
}

}  // namespace ls

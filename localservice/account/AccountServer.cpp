/*
 * Turns enciphered UDP requests into scripted replies. The serving thread takes a datagram in
 * serve, checks and records it in handle, picks a reply mode in answer, builds the body in
 * replyFor and wraps it in datagram. The setters and the observers share the script and the record
 * with that thread under mutex_, so a changed script counts from the next reply built. Pushes need
 * an earlier well-formed packet, since its sender is the only address they can go to.
 */
#include "localservice/account/AccountServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace ls {
namespace {

// Checked by handle on the way in and written by datagram on the way out, so a change here alters
// both directions at once.
constexpr uint32_t kTrailer = 101010;

sockaddr_in makeAddress(const std::string& ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    return a;
}

// Expects the reader just past the message id. The layout byte decides which fields exist: 20 has
// none of the optional ones, 21 adds reserved, channel and noName, and 22 adds productId as well.
// Fields the layout lacks keep their defaults, and the reads must stay in wire order because each
// one moves the reader on.
SeenLogin parseLogin(Reader& r) {
    SeenLogin l;
    l.name = r.text16();
    l.layout = r.u8();
    l.digest = r.text16();
    l.deviceId = r.text16();
    l.version = r.text16();
    if (l.layout >= 21) {
        l.reserved = r.text16();
        l.channel = r.text16();
        l.noName = r.u8();
    }
    if (l.layout >= 22) l.productId = r.u32();
    // These five texts follow in every layout, after whatever optional fields came before them.
    for (int i = 0; i < 5; ++i) l.deviceIdAgain.push_back(r.text16());
    return l;
}

}  // namespace

AccountServer::AccountServer(std::string key, std::string address)
    : address_(std::move(address)), cipher_(key) {}

AccountServer::~AccountServer() {
    stop();
}

bool AccountServer::start(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in a = makeAddress(address_, port);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    // With port 0 the system picks the port at bind, so the real number has to be read back before
    // port() can report it.
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // The thread starts last because serve uses fd_ at once.
    loop_.start([this] { serve(); });
    return true;
}

void AccountServer::stop() {
    // The loop is stopped before the socket is closed, so that serve does not poll a descriptor
    // number that has been closed and perhaps reused.
    loop_.stop();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool AccountServer::startTrio(std::array<std::unique_ptr<AccountServer>, 3>& servers,
                              const std::string& key) {
    // The first server takes any free port and the other two must get the same number on their own
    // addresses. If .1 gets 40123 and .3 cannot bind it, all three are dropped, which frees the
    // port, and the next round starts with a new one. After 50 rounds the search gives up.
    for (int attempt = 0; attempt < 50; ++attempt) {
        servers[0] = std::make_unique<AccountServer>(key, "127.0.0.1");
        if (!servers[0]->start(0)) continue;
        const uint16_t port = servers[0]->port();
        servers[1] = std::make_unique<AccountServer>(key, "127.0.0.2");
        servers[2] = std::make_unique<AccountServer>(key, "127.0.0.3");
        if (servers[1]->start(port) && servers[2]->start(port)) return true;
        for (auto& s : servers) s.reset();  // someone holds that port on .2 or .3: try another
    }
    return false;
}

void AccountServer::serve() {
    // Larger than the biggest UDP payload over IPv4 (65507 bytes), so a datagram is not cut short.
    std::vector<uint8_t> buffer(65536);
    for (;;) {
        // poll waits without a timeout, so the loop's wake entry is what lets stop end an idle
        // wait.
        pollfd fds[2] = {{fd_, POLLIN, 0}, loop_.wakeEntry()};
        if (::poll(fds, 2, -1) < 0) continue;
        if (loop_.stopping()) return;
        if (!(fds[0].revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &len);
        // Empty datagrams and receive errors are passed over here and do not count as malformed.
        if (n <= 0) continue;
        handle(buffer.data(), static_cast<size_t>(n), from);
    }
}

// Datagram: u16 N | enciphered envelope (N - 4 bytes) | u32 trailer 101010.
// Plain packet: u8 0 | u16 L | L payload bytes | u16 sequence | u8 type |
// u8 need-reply | i64 user id.
void AccountServer::handle(const uint8_t* data, size_t n, const sockaddr_in& from) {
    AccountPacket p;
    p.datagram.assign(data, data + n);
    p.from = from;
    try {
        Reader outer(data, n);
        const uint16_t N = outer.u16();
        // N leaves out its own two bytes: a 30-byte datagram must say 28, of which 24 are
        // enciphered and 4 are the trailer. The minimum of 12 is one 8-byte Blowfish block plus
        // the trailer.
        if (N != n - 2 || N < 12) throw Short();
        Bytes sealed = outer.raw(N - 4);
        if (outer.u32() != kTrailer) throw Short();
        auto plain = cipher_.decrypt(sealed);
        if (!plain) throw Short();
        Reader r(*plain);
        p.first = r.u8();
        const uint16_t L = r.u16();
        p.payload = r.raw(L);
        p.sequence = r.u16();
        p.type = r.u8();
        p.needReply = r.u8();
        p.userId = r.i64();
        // Bytes left over after the user id make the packet malformed, so L has to match the
        // payload exactly.
        if (!r.done()) throw Short();
        Reader body(p.payload);
        if (L >= 2) p.messageId = body.u16();  // an empty payload has no id (0)
        std::optional<SeenLogin> login;
        // The login is parsed before anything is stored. One that fails to parse raises malformed_
        // and leaves packets_, lastLogin_ and lastClient_ as they were.
        if (p.messageId == 102) login = parseLogin(body);
        std::lock_guard<std::mutex> lock(mutex_);
        if (login) lastLogin_ = login;
        lastClient_ = from;
        packets_.push_back(p);
    } catch (const std::exception&) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++malformed_;
        changed_.notify_all();
        return;
    }
    // Waiters are woken before the reply is sent, so a return from waitFor proves that the request
    // was recorded, not that its answer has left.
    changed_.notify_all();
    answer(p, from);
}

void AccountServer::answer(const AccountPacket& request, const sockaddr_in& to) {
    Reply reply;
    {
        // The mode is copied in a scope of its own because replyFor locks the same non-recursive
        // mutex; holding it across that call would deadlock. A mode set for this message id wins
        // over the general one.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = replyFor_.find(request.messageId);
        reply = it != replyFor_.end() ? it->second : reply_;
    }
    if (reply == Reply::Silent) return;
    if (reply == Reply::AckOnly) {
        // The bare acknowledgement is type 2 with no payload, while real answers are type 1. Both
        // repeat the request's sequence number and user id.
        sendTo(datagram({}, request.sequence, 2, 0, request.userId), to);
        return;
    }
    bool redirect = false;
    Bytes payload = replyFor(request, &redirect);
    if (payload.empty()) return;  // nothing to answer (a status change)
    Bytes d = datagram(payload, request.sequence, 1, 0, request.userId);
    sendTo(d, to);
    // The repeat is the same bytes with the same sequence number, as a duplicated datagram would
    // be.
    if (reply == Reply::Repeat) sendTo(d, to);
}

Bytes AccountServer::replyFor(const AccountPacket& request, bool* redirect) {
    std::lock_guard<std::mutex> lock(mutex_);
    Reader in(request.payload);
    // Steps over the message id, so the cases below read from the start of the body.
    in.u16();
    Writer w;
    switch (request.messageId) {
        case 102:
            // Once set, the redirect takes the place of the login result for every later login. It
            // repeats the user id from the request, whereas the normal result carries the scripted
            // loginUserId_.
            if (redirect_) {
                // 1: user id | kind | IPv4 (network order bytes) | port
                in_addr ip{};
                inet_pton(AF_INET, redirect_->first.c_str(), &ip);
                w.u16(1).i64(request.userId).u8(2).raw(&ip.s_addr, 4).u16(redirect_->second);
                *redirect = true;
                break;
            }
            // 103: result | user id | token | reason text | new-user flag
            w.u16(103)
                .u8(loginResult_)
                .i64(loginUserId_)
                .u32(loginToken_)
                .text16(loginReason_)
                .u8(loginNew_);
            break;
        case 500:
            w.u16(501);
            break;
        case 605: {
            // 606: user id | name | photo | sex | online | year | month | day |
            // country | province | city | intro | mood | blood type
            const int64_t asked = in.i64();
            // The asked id is echoed, but the same scripted profile is sent whichever user was
            // asked for.
            const UserInfo& u = userInfo_;
            w.u16(606).i64(asked).text16(u.name).u16(u.photo).u8(u.sex).u32(u.totalOnline);
            w.u16(u.year).u8(u.month).u8(u.day).u8(u.country).text16(u.province).text16(u.city);
            w.text16(u.intro).text16(u.mood).text16(u.bloodType);
            break;
        }
        case 903: {
            // 902: user id | result | option (the first item's field code)
            const int64_t user = in.i64();
            // This field is read only to reach the item count behind it. Without items the option
            // is 0, and the result is 1 in either case.
            in.u32();
            const uint8_t count = in.u8();
            const uint8_t option = count > 0 ? in.u8() : 0;
            w.u16(902).i64(user).u8(1).u8(option);
            break;
        }
        case 801:
            // 802: result | count | {name text, room id}
            w.u16(802).u8(roomsResult_).u8(rooms_.size());
            // The count goes out through u8 while the loop writes every room, so the list has to
            // stay within 255 entries for the two to agree.
            for (auto& r : rooms_) w.text16(r.name).u32(r.id);
            break;
        case 603: {
            // 604: user id | sum | u16 count | {service, level, grow}
            in.u8();
            const int64_t asked = in.i64();
            // A ledger, when set, hides the scripted sum but not the scripted values. It is called
            // with mutex_ held, so it must not call back into this server.
            const uint32_t sum = ledger_ ? uint32_t(ledger_->balance(asked)) : valueSum_;
            w.u16(604).i64(asked).u32(sum).u16(values_.size());
            for (auto& v : values_) w.u8(v.serviceType).u8(v.level).u32(v.grow);
            break;
        }
        case 901: {
            // 901 echo: token | user id | operation 11/12 | room id | name
            const uint32_t token = in.u32();
            const int64_t user = in.i64();
            const uint8_t op = in.u8();
            const uint32_t room = in.u32();
            const std::string name = in.text16();
            // Operation 1 is answered with 11 and any other value with 12; the remaining fields
            // return unchanged.
            w.u16(901).u32(token).i64(user).u8(op == 1 ? 11 : 12).u32(room).text16(name);
            break;
        }
        default:
            break;  // 401 and unknown messages get no answer
    }
    return w.take();
}

// Builds the reverse of what handle takes apart, with N as the enciphered length plus 4 for the
// trailer. It touches only the constant cipher, so it needs no lock.
Bytes AccountServer::datagram(const Bytes& payload, uint16_t sequence, uint8_t type,
                              uint8_t needReply, int64_t userId) const {
    Writer plain;
    plain.u8(0).u16(payload.size()).raw(payload).u16(sequence).u8(type).u8(needReply).i64(userId);
    Bytes sealed = cipher_.encrypt(plain.bytes());
    Writer out;
    out.u16(sealed.size() + 4).raw(sealed).u32(kTrailer);
    return out.take();
}

// True only when the system accepted the whole datagram, which says nothing about its arrival.
bool AccountServer::sendTo(const Bytes& bytes, const sockaddr_in& to) const {
    return ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(bytes.size());
}

bool AccountServer::squeeze() {
    std::optional<sockaddr_in> to;
    uint16_t seq;
    int64_t user;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        to = lastClient_;
        // Pushes count up from their own start value: the first one carries 40001. The number is
        // used up even when there is no client to send to.
        seq = ++pushSequence_;
        user = loginUserId_;
    }
    if (!to) return false;
    // 401: user id | kind | value 0 | token
    Writer w;
    w.u16(401).i64(user).u8(0).u8(0).u32(0);
    // A push has type 0 and names the scripted login user, not the user id of the client's last
    // packet.
    return sendTo(datagram(w.bytes(), seq, 0, 0, user), *to);
}

// The bytes go out as given, with no envelope or encipherment, so broken datagrams can be sent
// too. False when no client is known yet.
bool AccountServer::sendRaw(const Bytes& bytes) {
    std::optional<sockaddr_in> to = lastClient();
    return to && sendTo(bytes, *to);
}

void AccountServer::setReply(Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = reply;
}

// The entry outranks setReply from then on, even if setReply is called later. There is no removal;
// setting Answer restores normal replies for that id.
void AccountServer::setReplyFor(uint16_t messageId, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replyFor_[messageId] = reply;
}

// The user id set here is also the one squeeze puts in its push.
void AccountServer::setLoginAnswer(uint8_t result, int64_t userId, uint32_t token,
                                   std::string reason, uint8_t isNew) {
    std::lock_guard<std::mutex> lock(mutex_);
    loginResult_ = result;
    loginUserId_ = userId;
    loginToken_ = token;
    loginReason_ = std::move(reason);
    loginNew_ = isNew;
}

void AccountServer::redirectLoginsTo(const std::string& ip, uint16_t port) {
    std::lock_guard<std::mutex> lock(mutex_);
    redirect_ = std::make_pair(ip, port);
}

void AccountServer::setUserInfo(UserInfo info) {
    std::lock_guard<std::mutex> lock(mutex_);
    userInfo_ = std::move(info);
}

void AccountServer::setRooms(uint8_t result, std::vector<Room> rooms) {
    std::lock_guard<std::mutex> lock(mutex_);
    roomsResult_ = result;
    rooms_ = std::move(rooms);
}

void AccountServer::setUserValue(uint32_t sum, std::vector<Value> values) {
    std::lock_guard<std::mutex> lock(mutex_);
    valueSum_ = sum;
    values_ = std::move(values);
}

// A null ledger brings back the sum from setUserValue.
void AccountServer::setLedger(std::shared_ptr<Ledger> ledger) {
    std::lock_guard<std::mutex> lock(mutex_);
    ledger_ = std::move(ledger);
}

size_t AccountServer::count(uint16_t messageId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (auto& p : packets_)
        if (p.messageId == messageId) ++n;
    return n;
}

// Counts everything recorded since the last clear, not just new arrivals: with one 102 already
// there, n = 1 returns at once and waiting for a second needs n = 2. False on timeout.
bool AccountServer::waitFor(uint16_t messageId, size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        // Counted in place because the predicate runs with mutex_ held, and count() would lock it
        // again.
        size_t k = 0;
        for (auto& p : packets_)
            if (p.messageId == messageId) ++k;
        return k >= n;
    });
}

std::vector<AccountPacket> AccountServer::packets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_;
}

std::optional<AccountPacket> AccountServer::last(uint16_t messageId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = packets_.rbegin(); it != packets_.rend(); ++it)
        if (it->messageId == messageId) return *it;
    return std::nullopt;
}

std::optional<SeenLogin> AccountServer::lastLogin() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastLogin_;
}

// The client address, the malformed count and the script survive, so pushes still work afterwards
// and malformed() keeps adding up.
void AccountServer::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.clear();
    lastLogin_.reset();
}

size_t AccountServer::malformed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return malformed_;
}

std::optional<sockaddr_in> AccountServer::lastClient() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastClient_;
}

}  // namespace ls

/*
 * One thread polls the listening socket and the open sessions, cuts the received bytes into frames
 * and passes each message to its session, where a registered handler or the built-in answer deals
 * with it. Replies pass through sendInner() for the carrier, sendMessage() for the sequence number
 * and frame, and sendBytes() for the socket. The server's mutex guards the script, handlers and
 * session list; each session's mutex guards its ids, key, sequence number and writes. Handlers are
 * called with neither mutex held, so they can call back into both classes. What happens is
 * recorded in the event log.
 */
#include "localservice/room/RoomServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace ls::room {
namespace {

// Gives 32 lowercase digits, the high half of each byte first: 0x0A becomes "0a".
std::string md5Hex(const std::string& s) {
    uint8_t d[16];
    unsigned n = 0;
    EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : d) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

// --- session --------------------------------------------------------------

RoomSession::RoomSession(RoomServer* server, int fd, int id) : server_(server), fd_(fd), id_(id) {}

// Runs when the last shared_ptr goes, so whoever holds a session keeps its descriptor number from
// being reused. server_ is a plain pointer, though: do not use a kept session once the server is
// destroyed.
RoomSession::~RoomSession() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t RoomSession::userId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return user_;
}

uint32_t RoomSession::roomId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return room_;
}

bool RoomSession::keyAgreed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return key_.agreed();
}

Bytes RoomSession::key() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return key_.key();
}

// Holds the mutex for the whole write, so bytes from two threads cannot mix within a frame. A
// failed send ends the call without telling the caller, and after close() nothing is written.
void RoomSession::sendBytes(const Bytes& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    size_t off = 0;
    while (off < bytes.size()) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

void RoomSession::sendMessage(const Bytes& message) {
    uint16_t seq;
    {
        // The scope must end before sendBytes(), which locks the same non-recursive mutex. The
        // number wraps from 65535 to 0.
        std::lock_guard<std::mutex> lock(mutex_);
        seq = sequence_++;
    }
    sendBytes(frame(server_->cipher_, message, seq));
}

// Until a login has been handled roomId() is 0, so the visitor answer travels in a carrier for
// room 0.
void RoomSession::sendInner(const Bytes& inner) {
    sendMessage(generalPack(inner, roomId()));
}

// Needs an agreed key, as the cipher reads 16 key bytes. declared changes only the count, not the
// data: a 20-byte inner message enciphers to 32 bytes, and declared = 20 sends those 32 with a
// count of 20.
void RoomSession::sendEnciphered(const Bytes& inner, std::optional<uint32_t> declared) {
    Bytes enciphered = RoomKeyAgreement::encipher(key(), inner);
    uint32_t n = declared ? *declared : static_cast<uint32_t>(enciphered.size());
    sendInner(cipherMessage(enciphered, n));
}

bool RoomSession::rekey() {
    Bytes b;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // This also clears the current key, so keyAgreed() is false and key() empty until the
        // client's kind 2 message arrives.
        b = key_.restart();
    }
    if (b.empty()) return false;
    sendInner(keyAnswer(1, userId(), b));
    server_->events_.add("key-sent");
    return true;
}

void RoomSession::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_.exchange(true)) return;
    // Abrupt: no lingering, the peer sees the end at once. The descriptor
    // itself is released by the server thread with the session.
    ::shutdown(fd_, SHUT_RDWR);
    // Wakes the poll so that the server thread notices closed_, removes the session and runs the
    // closed handler without waiting for the timeout.
    server_->loop_.wake();
}

void RoomSession::handle(const Bytes& message) {
    if (message.size() < 2) {
        server_->events_.add("short-message");
        return;
    }
    // The id is little-endian: bytes CE 14 give 0x14CE, which is 5326.
    uint16_t id = static_cast<uint16_t>(message[0] | (message[1] << 8));
    Reader r(message.data() + 2, message.size() - 2);
    try {
        Handler h;
        // A handler set with on() replaces the built-in handling entirely, and the after() handler
        // for that id is then not run either.
        if (server_->handlerFor(id, &h)) {
            h(*this, r, message);
        } else {
            handleDefault(id, r);
            if (server_->afterHandlerFor(id, &h)) {
                // The built-in handling has already consumed r, so the after() handler gets a
                // fresh reader at the start of the body.
                Reader again(message.data() + 2, message.size() - 2);
                h(*this, again, message);
            }
        }
    } catch (const Short&) {
        // A message that ends too early is logged and abandoned, but the session stays open. This
        // also covers a Short thrown out of a registered handler.
        server_->events_.add("short " + std::to_string(id));
    }
}

void RoomSession::handleDefault(uint16_t id, Reader& r) {
    EventLog& ev = server_->events_;
    // One copy serves the whole message, so a setScript() from another thread cannot change the
    // expected values halfway through.
    const RoomScript script = server_->script();
    switch (id) {
        case kVisitorRequest: {
            std::string version = r.text16();
            ev.add("visitor-request " + version);
            if (version != "1.01") ev.add("visitor-mismatch version " + version);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                user_ = script.visitorId;
            }
            sendInner(visitorAnswer(script.visitorId, script.visitorNick, script.visitorPhoto));
            return;
        }
        case kLoginRequest: {
            LoginRequest q = readLoginRequest(r);
            // Mismatches are only logged. The login goes on and gets the scripted answer whatever
            // the client sent, so a test has to look for these events itself.
            auto mismatch = [&](const std::string& field, const std::string& got) {
                ev.add("login-mismatch " + field + " " + got);
            };
            if (q.version != script.version) mismatch("version", q.version);
            if (script.room && q.room != *script.room) mismatch("room", std::to_string(q.room));
            if (script.user && q.user != *script.user) mismatch("user", std::to_string(q.user));
            if (script.name && q.name != *script.name) mismatch("name", q.name);
            if (script.photo && q.photo != *script.photo)
                mismatch("photo", std::to_string(q.photo));
            if (script.roomPassword && q.roomPassword != *script.roomPassword)
                mismatch("roomPassword", "");
            if (q.product != script.product) mismatch("product", std::to_string(q.product));
            if (q.flag != script.flag) mismatch("flag", std::to_string(q.flag));
            // The expected digest is 24 of the 32 MD5 digits, from index 5 to 28: the first five
            // and the last three are dropped.
            if (script.password && q.digest != md5Hex(*script.password).substr(5, 24))
                mismatch("digest", q.digest);
            if (q.reserved != 0) mismatch("reserved", std::to_string(q.reserved));
            if (q.itemCount != 17) mismatch("itemCount", std::to_string(q.itemCount));
            // Each item's kind must equal its position. Items 0 to 15 must declare 1 and have
            // empty text; item 16 holds the device id and must declare its real length.
            for (size_t i = 0; i < q.items.size(); ++i) {
                const auto& item = q.items[i];
                if (item.kind != i) mismatch("itemKind", std::to_string(item.kind));
                if (i < 16 && (item.declared != 1 || !item.text.empty()))
                    mismatch("item", std::to_string(i));
                if (i == 16) {
                    if (item.declared != item.text.size())
                        mismatch("deviceLength", std::to_string(item.declared));
                    if (script.deviceId && item.text != *script.deviceId)
                        mismatch("deviceId", item.text);
                }
            }
            if (!r.done()) mismatch("trailing", std::to_string(r.left()));
            {
                // Stored before the event and the answer: a test that has seen "login" can read
                // both ids, and the answer's carrier already names this room.
                std::lock_guard<std::mutex> lock(mutex_);
                user_ = q.user;
                room_ = q.room;
            }
            ev.add("login " + std::to_string(q.room) + " " + std::to_string(q.user));
            sendInner(loginAnswer(script.answer));
            return;
        }
        case kKeyClient: {
            uint32_t kind = r.u32();
            int64_t user = r.i64();
            uint32_t words = r.u32();
            uint32_t n = r.u32();
            Bytes number = r.raw(n);
            if (user != userId()) ev.add("key-mismatch user " + std::to_string(user));
            // Four words match the 16 bytes that checkPrime() demands; a different count is logged
            // and the message still handled.
            if (words != 4) ev.add("key-mismatch words " + std::to_string(words));
            if (kind == 1) {
                std::string why = RoomKeyAgreement::checkPrime(number);
                ev.add(why.empty() ? "key-prime ok" : "key-prime bad " + why);
                // A rejected prime gets no reply, and neither does a good one when agreeKey is
                // off. The verdict is logged first, so a test can still see it.
                if (!why.empty() || !script.agreeKey) return;
                Bytes b;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    b = key_.start(number, script.fixedY);
                }
                sendInner(keyAnswer(1, user, b));
                ev.add("key-sent");
            } else if (kind == 2) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // Completes the first agreement and a rekey() alike, using the exponent drawn
                    // last.
                    key_.finish(number);
                }
                ev.add("key-agreed");
            } else {
                ev.add("key-kind " + std::to_string(kind));
            }
            return;
        }
        case kKeepAlive: {
            int64_t user = r.i64();
            uint32_t room = r.u32();
            ev.add("keepalive " + std::to_string(user) + " " + std::to_string(room));
            return;
        }
        default:
            // Ids without built-in handling are logged and not answered.
            ev.add("message " + std::to_string(id));
    }
}

// --- server ---------------------------------------------------------------

RoomServer::RoomServer(const std::string& sharedKey) : cipher_(sharedKey) {}

RoomServer::~RoomServer() {
    stop();
}

// host must be a dotted IPv4 address, since inet_pton() resolves no names. After a failure the
// descriptor stays in listenFd_ until stop() closes it.
bool RoomServer::start(uint16_t port, const std::string& host) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return false;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return false;
    if (::listen(listenFd_, 16) != 0) return false;
    socklen_t len = sizeof(addr);
    // With port 0 the system picks the port, so the real number is read back, before the thread
    // starts.
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    loop_.start([this] { run(); });
    return true;
}

void RoomServer::stop() {
    // The loop is stopped first because run() uses the sessions and the listening socket. Sessions
    // dropped here log no "closed" event and do not reach the closed handler.
    loop_.stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sessions_.clear();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        // The destructor calls stop() again; -1 keeps it from closing a descriptor number that may
        // since belong to something else.
        listenFd_ = -1;
    }
}

void RoomServer::setScript(RoomScript script) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_ = std::move(script);
}

RoomScript RoomServer::script() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return script_;
}

void RoomServer::on(uint16_t id, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[id] = std::move(handler);
}

void RoomServer::after(uint16_t id, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    afterHandlers_[id] = std::move(handler);
}

void RoomServer::onClosed(std::function<void(RoomSession&)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    closedHandler_ = std::move(handler);
}

bool RoomServer::afterHandlerFor(uint16_t id, Handler* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = afterHandlers_.find(id);
    if (it == afterHandlers_.end()) return false;
    *out = it->second;
    return true;
}

// Copies the handler out so that it runs without the lock; it may then call on() or setScript(),
// and a replacement applies from the next message.
bool RoomServer::handlerFor(uint16_t id, Handler* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handlers_.find(id);
    if (it == handlers_.end()) return false;
    *out = it->second;
    return true;
}

std::shared_ptr<RoomSession> RoomServer::session() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // New sessions are appended, so the search runs backwards. Closed ones can linger in the list
    // until the server thread removes them.
    for (auto it = sessions_.rbegin(); it != sessions_.rend(); ++it)
        if (!(*it)->closed_) return *it;
    return nullptr;
}

std::vector<std::shared_ptr<RoomSession>> RoomServer::sessions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_;
}

void RoomServer::sendInnerToAll(const Bytes& inner) {
    // Works on a copy of the list, so a slow peer does not keep the server's mutex locked.
    for (auto& s : sessions()) s->sendInner(inner);
}

void RoomServer::run() {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<RoomSession>> polled;
    while (!loop_.stopping()) {
        fds.clear();
        polled.clear();
        fds.push_back(loop_.wakeEntry());
        fds.push_back({listenFd_, POLLIN, 0});
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& s : sessions_) {
                fds.push_back({s->fd_, POLLIN, 0});
                // The extra reference keeps the session and its descriptor alive through this
                // round. Entry i here belongs to fds[i + 2], after the wake and listening entries.
                polled.push_back(s);
            }
        }
        // The timeout makes the loop check stopping() at least about once a second when idle.
        // After an error revents means nothing, so the round starts over.
        if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
        if (fds[0].revents) loop_.drain();
        if (fds[1].revents & POLLIN) {
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                std::lock_guard<std::mutex> lock(mutex_);
                int id = nextId_++;
                // Not in this round's poll set; its first read comes in the next one.
                sessions_.push_back(std::make_shared<RoomSession>(this, fd, id));
                events_.add("accepted " + std::to_string(id));
            }
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            auto& s = polled[i];
            short re = fds[i + 2].revents;
            // Catches a session ended by close(), even if its socket reports nothing.
            bool gone = s->closed_;
            if (!gone && (re & (POLLIN | POLLHUP | POLLERR))) {
                uint8_t buf[16384];
                ssize_t n = ::recv(s->fd_, buf, sizeof(buf), 0);
                if (n <= 0) {
                    gone = true;
                } else {
                    // TCP keeps no message borders: a read may end inside a frame or bring
                    // several, so the rest waits in inbox_ for more.
                    s->inbox_.insert(s->inbox_.end(), buf, buf + n);
                    for (;;) {
                        Bytes message;
                        size_t used = 0;
                        // 0 means the frame is incomplete and negative that it is malformed;
                        // otherwise one message came out and used bytes can go. After a malformed
                        // frame the session ends, while messages before it have already been
                        // handled.
                        int rc = unframe(cipher_, s->inbox_, &message, &used);
                        if (rc == 0) break;
                        if (rc < 0) {
                            events_.add("bad-frame " + std::to_string(s->id_));
                            gone = true;
                            break;
                        }
                        s->inbox_.erase(s->inbox_.begin(),
                                        s->inbox_.begin() + static_cast<long>(used));
                        // If the handler closes the session, complete frames already in inbox_ are
                        // still handled; closed_ is looked at again in the next round.
                        s->handle(message);
                    }
                }
            }
            if (gone) {
                {
                    // Waits for a write in progress on another thread; later sends see closed_ and
                    // return.
                    std::lock_guard<std::mutex> lock(s->mutex_);
                    s->closed_ = true;
                }
                std::function<void(RoomSession&)> closed;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
                        if (*it == s) {
                            sessions_.erase(it);
                            break;
                        }
                    closed = closedHandler_;
                }
                // Logged after the removal, so a test that has seen it no longer finds the session
                // in sessions(). The handler then still gets a live object, held by polled.
                events_.add("closed " + std::to_string(s->id_));
                if (closed) closed(*s);
            }
        }
    }
}

}  // namespace ls::room

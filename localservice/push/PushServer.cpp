/*
 * Runs a loopback TCP server on one poll thread: it accepts connections, cuts their bytes into
 * frames, records login requests and answers them from a scripted queue. start() opens the socket
 * and then the thread; callers afterwards change settings under mutex_ or hand closures to post(),
 * which run() executes between polls. While the thread runs, clients_ belongs to it and has no
 * lock. Received bytes pass through onReadable() and handleBody() to sendTo(), and dropClient()
 * can shorten the list on the way, so its callers must notice that before using an index or
 * reference again.
 */
#include "localservice/push/PushServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace ls {

namespace {
constexpr uint16_t kLoginRq = 0x0001;
constexpr uint16_t kLoginAck = 0x8001;
constexpr uint16_t kPushMsg = 0x0002;
// With the 6 framing bytes, a frame may announce at most 2566 bytes; a larger length is refused at
// once instead of being waited for.
constexpr size_t kMaxBody = 2560;

uint32_t nowSeconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

// Checks the 40-byte login request field by field.
PushLogin parseLogin(const Bytes& body) {
    PushLogin l;
    // Kept before the checks, so logins() also shows the bytes of a request that fails them.
    l.body = body;
    try {
        Reader r(body, Order::Big);
        // handleBody() passes on only bodies of this type, so the throw does not fire on that
        // path.
        if (r.u16() != kLoginRq) throw std::runtime_error("type");
        // A failed check does not end the parse: the later fields are still filled in, and the
        // last problem found is the one reported.
        if (r.u32() != 0) l.problem = "reserved field not 0";
        l.time = r.u32();
        l.userId = r.i64();
        l.clientType = r.u16();
        if (r.u32() != 0x2002) l.problem = "version not 0x2002";
        // The fields before the block take 2+4+4+8+2+4 = 24 bytes, so these 16 complete the 40.
        Bytes block = r.raw(16);
        Bytes want(16, 0);
        want[0] = want[1] = 1;
        if (block != want) l.problem = "block not 01 01 and zeros";
        if (!r.done()) l.problem = "longer than 40 bytes";
    } catch (const Short&) {
        l.problem = "shorter than 40 bytes";
    }
    l.wellFormed = l.problem.empty();
    return l;
}
}  // namespace

PushServer::PushServer() = default;

PushServer::~PushServer() {
    stop();
}

// The thread starts last, so run() finds a listening socket. A failed bind or listen closes the
// descriptor and leaves no thread behind.
bool PushServer::start(uint16_t port) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 16) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // With port 0 the kernel picks the number, so the real one is read back here.
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    loop_.start([this] { run(); });
    return true;
}

// Does nothing unless the loop was started. The thread is stopped before the descriptors are
// closed, because it polls them and uses clients_ without a lock.
void PushServer::stop() {
    if (!loop_.started()) return;
    loop_.stop();
    for (auto& c : clients_) ::close(c.fd);
    clients_.clear();
    ::close(listenFd_);
    listenFd_ = -1;
}

void PushServer::setAnswers(std::vector<uint16_t> results) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty list is ignored: handleBody() takes answers_.front() and needs at least one entry.
    if (!results.empty()) answers_ = std::move(results);
}

void PushServer::setRedirect(const std::string& host, uint16_t port) {
    std::lock_guard<std::mutex> lock(mutex_);
    redirectHost_ = host;
    redirectPort_ = port;
}

void PushServer::setSilent(bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    silent_ = silent;
}

void PushServer::setDropAfterAnswer(bool drop) {
    std::lock_guard<std::mutex> lock(mutex_);
    dropAfterAnswer_ = drop;
}

void PushServer::setObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

std::vector<PushLogin> PushServer::logins() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logins_;
}

int PushServer::connected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connected_;
}

// The frame and its time are fixed at the call, but loggedIn is tested when the closure runs, so a
// client that logs in between the two still gets the text.
void PushServer::push(uint8_t charset, const std::string& bytes) {
    Bytes f = frame(pushMessage(charset, bytes, nowSeconds()));
    post([this, f] {
        for (auto& c : clients_)
            if (c.loggedIn) sendTo(c, f);
    });
}

void PushServer::sendRaw(const Bytes& bytes) {
    post([this, bytes] {
        for (auto& c : clients_) sendTo(c, bytes);
    });
}

// Dropping from the back moves no other entry. The connections may still be open when this
// returns, as the work is only queued.
void PushServer::closeClients() {
    post([this] {
        while (!clients_.empty()) dropClient(clients_.size() - 1);
    });
}

Bytes PushServer::frame(const Bytes& body) {
    Writer w(Order::Big);
    // The length counts the framing too: a 40-byte body is announced as 46.
    w.u8(0x03).u16(body.size() + 6).u16(0).raw(body).u8(0x07);
    return w.take();
}

Bytes PushServer::loginAnswer(uint16_t result, const Bytes& data, uint32_t time) {
    Writer w(Order::Big);
    w.u16(kLoginAck).u32(0).u32(time);
    w.u16(result).u8(0).u16(data.size()).raw(data);
    return w.take();
}

Bytes PushServer::pushMessage(uint8_t charset, const std::string& text, uint32_t time) {
    Writer w(Order::Big);
    w.u16(kPushMsg).u32(0).u32(time);
    w.u8(charset).u16(text.size()).raw(text);
    return w.take();
}

// The command is queued before the wake; the other way round, the loop could find an empty queue
// and go back to sleep.
void PushServer::post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(std::move(fn));
    }
    wake();
}

void PushServer::wake() {
    loop_.wake();
}

// The observer is copied under the lock and called without it, so it can call logins() or
// connected(), which lock the same mutex.
void PushServer::tell(const std::string& event) {
    std::function<void(const std::string&)> obs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        obs = observer_;
    }
    if (obs) obs(event);
}

// Loops because send may take only part. A failure leaves the client in the list, so callers
// iterating over clients_ stay valid.
void PushServer::sendTo(Client& c, const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(c.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;  // the read side will see the close
        }
        done += static_cast<size_t>(n);
    }
}

// The erase shifts later clients down and invalidates references to them and to the dropped one.
void PushServer::dropClient(size_t index) {
    ::shutdown(clients_[index].fd, SHUT_RDWR);
    ::close(clients_[index].fd);
    clients_.erase(clients_.begin() + static_cast<long>(index));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --connected_;
    }
    tell("closed");
}

void PushServer::run() {
    while (!loop_.stopping()) {
        std::vector<pollfd> fds;
        // Slot 0 is the wake entry and slot 1 the listener, so clients_[0] is polled in fds[2].
        fds.push_back(loop_.wakeEntry());
        fds.push_back({listenFd_, POLLIN, 0});
        for (auto& c : clients_) fds.push_back({c.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if (fds[0].revents) {
            loop_.drain();
            std::vector<std::function<void()>> cmds;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Swapped out so the commands run unlocked; dropClient() inside one of them takes
                // mutex_ itself.
                cmds.swap(commands_);
            }
            for (auto& fn : cmds) fn();
            continue;  // the client list may have changed
        }
        if (fds[1].revents & POLLIN) {
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                clients_.push_back(Client{fd, {}, false});
                ++accepted_;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++connected_;
                }
                tell("accept");
            }
            continue;
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            size_t index = i - 2;
            uint8_t buf[4096];
            ssize_t n = ::recv(clients_[index].fd, buf, sizeof buf, 0);
            if (n <= 0) {
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                dropClient(index);
                // Indices no longer match fds after the erase. Data waiting on other clients is
                // reported again by the next poll.
                break;
            }
            Client& c = clients_[index];
            c.in.insert(c.in.end(), buf, buf + n);
            // The size is compared because c itself may be gone after the call.
            size_t before = clients_.size();
            onReadable(c);
            if (clients_.size() != before) break;
        }
    }
}

// Cuts whole frames off the client's stream; a malformed frame drops the
// client, as the real server would.
void PushServer::onReadable(Client& c) {
    while (c.in.size() >= 5) {
        Reader r(c.in, Order::Big);
        uint8_t start = r.u8();
        uint16_t total = r.u16();
        uint16_t zero = r.u16();
        // A total of at least 6 also keeps the end byte and the body range below in bounds;
        // exactly 6 means an empty body.
        if (start != 0x03 || total < 6 || total > kMaxBody + 6 || zero != 0) {
            tell("bad-frame");
            dropClient(static_cast<size_t>(&c - clients_.data()));
            return;
        }
        // A partial frame stays in c.in until more bytes arrive.
        if (c.in.size() < total) return;
        if (c.in[total - 1] != 0x07) {
            tell("bad-frame");
            dropClient(static_cast<size_t>(&c - clients_.data()));
            return;
        }
        Bytes body(c.in.begin() + 5, c.in.begin() + total - 1);
        c.in.erase(c.in.begin(), c.in.begin() + total);
        if (!handleBody(c, body)) return;  // the client was dropped
    }
}

bool PushServer::handleBody(Client& c, const Bytes& body) {
    if (body.size() < 2) return true;
    uint16_t type = static_cast<uint16_t>(body[0] << 8 | body[1]);
    if (type != kLoginRq) {
        char t[16];
        std::snprintf(t, sizeof t, "%04x", type);
        tell(std::string("frame ") + t);
        return true;
    }
    PushLogin l = parseLogin(body);
    uint16_t result;
    bool silent;
    bool drop;
    std::string host;
    uint16_t rport;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logins_.push_back(l);
        // With answers {1, 0} the first login gets 1 and later ones 0. A malformed login uses up
        // an entry too, though it gets no answer.
        result = answers_.front();
        if (answers_.size() > 1) answers_.erase(answers_.begin());
        silent = silent_;
        drop = dropAfterAnswer_;
        host = redirectHost_;
        rport = redirectPort_;
    }
    if (!l.wellFormed) {
        tell("bad-login " + l.problem);
        return true;
    }
    // Set before the silent test and whatever the result, so an unanswered or redirected client
    // still receives pushes.
    c.loggedIn = true;
    tell("login " + std::to_string(l.userId) + " " + std::to_string(l.clientType));
    if (silent) return true;
    Bytes data;
    if (result == Redirect) {
        in_addr addr{};
        ::inet_pton(AF_INET, host.c_str(), &addr);
        Writer w(Order::Little);
        w.raw(&addr.s_addr, 4);  // network order, as it is in memory
        w.u16(rport);            // the port in the client's native order
        data = w.take();
    }
    sendTo(c, frame(loginAnswer(result, data, nowSeconds())));
    if (!drop) return true;
    // c is invalid from here on; false tells onReadable() to leave its loop.
    dropClient(static_cast<size_t>(&c - clients_.data()));
    return false;
}

}  // namespace ls

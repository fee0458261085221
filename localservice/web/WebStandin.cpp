/*
 * Runs loopback HTTP listeners whose GET and POST routes lead to one handler: it decodes the
 * request, checks its signature, logs it, picks an answer and then delays, holds or breaks off
 * that answer as told. The listeners share one log, one set of scripts and responders, the hold
 * counters and the keys, all under one mutex; one condition variable wakes whatever waits for a
 * change in them. start() has to succeed before addListener(). stop() first wakes the delayed and
 * held handlers and only then joins the threads.
 */
#include "localservice/web/WebStandin.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace ls::web {

namespace {

// Carries the original Content-Type of a multipart request past the
// server's own multipart reader, so the raw body reaches the log.
constexpr const char* kOriginalType = "X-Standin-Original-Content-Type";

// How one path's signature is formed: the parts are joined in the listed order with no separator
// and hashed. For "/wireless.php" with userid 7, username bob and recharge key K, the hashed text
// is "7Kbob".
struct SignatureRule {
    const char* path;
    const char* field;               // the signature's field
    std::vector<std::string> parts;  // field names, or "key:<name>"
};

// Built once on the first call; C++ makes that initialisation thread-safe, which matters because
// handlers on several threads come here. The order inside each parts list decides the hash, so it
// can't be rearranged.
const std::vector<SignatureRule>& signatureRules() {
    static const std::vector<SignatureRule> rules = {
        {"/wireless.php", "sign", {"userid", "key:recharge", "username"}},
        {"/wireRegList.php", "sign", {"userid", "key:recharge", "username"}},
        {"/qqApp/mInterface.php", "sign", {"openid", "access_token", "key:qq"}},
        {"/facebook/faceb_reg.php", "chk", {"fb_uid", "fb_token", "key:passport"}},
        {"/tolvi/IosApi.php", "chk", {"karvo_uid", "karvo_token", "key:passport"}},
        {"/tolvi/clientsso.php", "chk", {"username", "password", "key:tolviSalt"}},
        {"/api/chkpwd.php", "m", {"user", "pw", "ip", "key:login"}},
        {"/getPayReady.php", "sign", {"user_id", "mac", "clientid", "product_id", "key:pay"}},
        {"/getPayState.php", "sign", {"user_id", "mac", "clientid", "key:pay"}},
        {"/iospayNew.php", "sign", {"userid", "clientid", "paytype", "key:pay"}},
        {"/eggmobile/get_useregg.php", "md", {"user_id", "key:game"}},
        {"/eggmobile/egg_check.php", "md", {"user_id", "key:game"}},
        {"/eggmobile/get_paycash.php", "md", {"user_id", "key:game"}},
    };
    return rules;
}

// The name is what follows "key:" in a rule. A new key needs a line here besides its member in
// SigningKeys: an unknown name gives an empty text, just as an unset key does.
std::string keyNamed(const SigningKeys& keys, const std::string& name) {
    if (name == "recharge") return keys.recharge;
    if (name == "statistics") return keys.statistics;
    if (name == "passport") return keys.passport;
    if (name == "qq") return keys.qq;
    if (name == "tolviSalt") return keys.tolviSalt;
    if (name == "login") return keys.login;
    if (name == "pay") return keys.pay;
    if (name == "game") return keys.game;
    return {};
}

// HTTP header names compare without regard to case. The casts are needed because std::tolower is
// undefined for a negative char.
bool iequals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The accept loop runs on its own thread; stop() must not overtake it.
void waitRunning(httplib::Server& server) {
    // Gives up after two seconds and reports nothing, so a server that never gets running can't
    // block its caller for good.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!server.is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

}  // namespace

// The first match wins, in the order query, form, multipart parts: "?a=1" with a form field a=2
// gives "1". A field that is present but empty gives an empty text, not nullopt.
std::optional<std::string> LoggedRequest::value(const std::string& key) const {
    for (const auto& [k, v] : params)
        if (k == key) return v;
    for (const auto& [k, v] : form)
        if (k == key) return v;
    for (const auto& p : parts)
        if (p.name == key) return p.body;
    return std::nullopt;
}

std::optional<std::string> LoggedRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (iequals(k, name)) return v;
    return std::nullopt;
}

// Kept behind a unique_ptr because its address must stay fixed: the request handler keeps a
// pointer to port and the thread one to the whole object, while listeners_ may reallocate.
struct WebStandin::Listener {
    httplib::Server server;
    std::thread thread;
    uint16_t port = 0;
};

WebStandin::WebStandin() = default;

// Destroying a std::thread that is still joinable terminates the program, so the listeners are
// joined here at the latest.
WebStandin::~WebStandin() {
    stop();
}

// portOut is read at each request, not now: the handlers are installed before the port is bound.
// It must outlive the server, as must this object, which the handlers capture.
void WebStandin::install(httplib::Server& server, uint16_t* portOut) {
    // Idle keep-alive connections each hold a thread; enough threads that
    // many clients (and held answers) never starve the others.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // Headers and body go out in separate writes: without this each answer
    // waits for the peer's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    // Runs ahead of the body reading, the last point where the type can still be swapped. The
    // headers are a multimap, so the old Content-Type is erased first; otherwise both values would
    // stay. Unhandled lets the request go on to its route.
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        const std::string type = req.get_header_value("Content-Type");
        if (type.rfind("multipart/", 0) == 0) {
            auto& r = const_cast<httplib::Request&>(req);
            r.headers.erase("Content-Type");
            r.headers.emplace("Content-Type", "application/octet-stream");
            r.headers.emplace(kOriginalType, type);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The body is a separate argument because a POST body is streamed in by the route below and
    // never lands in req.body.
    auto handle = [this, portOut](const httplib::Request& req, httplib::Response& res,
                                  std::string body) {
        LoggedRequest r;
        r.method = req.method;
        r.path = req.path;
        r.port = *portOut;
        r.clientPort = uint16_t(req.remote_port);
        // Taken from the raw target, since the path has already been split off and decoded.
        // "/a?x=%20" gives rawQuery "x=%20" and a parameter x holding one space; without "?" both
        // stay empty.
        if (const size_t q = req.target.find('?'); q != std::string::npos)
            r.rawQuery = req.target.substr(q + 1);
        r.params = decodePairs(r.rawQuery);
        r.contentType = req.has_header(kOriginalType) ? req.get_header_value(kOriginalType)
                                                      : req.get_header_value("Content-Type");
        // The log must show the headers as the client sent them: the helper header is dropped and
        // a swapped Content-Type gets its original value back.
        for (const auto& [k, v] : req.headers) {
            if (k == kOriginalType) continue;
            if (iequals(k, "Content-Type"))
                r.headers.emplace_back(k, r.contentType);
            else
                r.headers.emplace_back(k, v);
        }
        r.body = std::move(body);
        // Matching only the start lets a suffix such as "; charset=UTF-8" through. A body of
        // another type is kept only raw, with form and parts empty.
        if (r.contentType.rfind("application/x-www-form-urlencoded", 0) == 0)
            r.form = decodePairs(r.body);
        else if (const std::string boundary = multipartBoundary(r.contentType); !boundary.empty())
            r.parts = decodeMultipart(r.body, boundary);
        // Comes before the logging so a logged request already carries its verdict. The logging in
        // turn comes before the answer, so waitForRequests() also sees requests whose answers are
        // still delayed or held.
        checkSignature(r);
        {
            platform::MutexLock lock(mutex_);
            log_.push_back(r);
        }
        changed_.notifyAll();
        Answer answer = answerFor(r);
        // A wait on the condition variable instead of a sleep lets stop() cut the delay short, and
        // the mutex is free meanwhile. Other notifications only re-test stopping_ and the wait
        // goes on.
        if (answer.delayMs > 0) {
            platform::MutexLock lock(mutex_);
            changed_.waitFor(mutex_, std::chrono::milliseconds(answer.delayMs),
                             [this]() REQUIRES(mutex_) { return stopping_; });
        }
        // Follows the delay, so an answer with both shows up in held() only once its delay is
        // over.
        if (answer.hold) hold(r.path);
        res.status = answer.status;
        for (const auto& [k, v] : answer.headers) res.set_header(k, v);
        // The announced length is at least 2 and half of it at most is sent. A body of 10 bytes: 5
        // go out at offset 0, then the call at offset 5 returns false and the connection breaks. A
        // body of 1 byte announces 2 and sends 1; an empty one sends none. The bytes are shared
        // because the provider runs after this handler has returned.
        if (answer.abort) {
            auto bytes = std::make_shared<std::string>(std::move(answer.body));
            const size_t length = std::max<size_t>(bytes->size(), 2);
            res.set_content_provider(
                length, answer.contentType,
                [bytes, length](size_t offset, size_t, httplib::DataSink& sink) {
                    // Half of the answer, then the connection breaks.
                    const size_t half = std::min(bytes->size(), length / 2);
                    if (offset < half) {
                        sink.write(bytes->data() + offset, half - offset);
                        return true;
                    }
                    return false;
                });
        } else {
            res.set_content(answer.body, answer.contentType);
        }
    };
    server.Get(".*", [handle](const httplib::Request& req, httplib::Response& res) {
        handle(req, res, req.body);
    });
    // With a ContentReader the body arrives in pieces, so they are appended; returning true asks
    // for the next one.
    server.Post(".*", [handle](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
        std::string body;
        reader([&body](const char* data, size_t size) {
            body.append(data, size);
            return true;
        });
        handle(req, res, std::move(body));
    });
}

// Handlers are installed before the port is bound, and the port is stored before the thread
// accepts, so the first request already finds both. A second start() without a stop() between
// gives false, as does a port that can't be bound.
bool WebStandin::start(uint16_t port) {
    if (!listeners_.empty()) return false;
    auto l = std::make_unique<Listener>();
    install(l->server, &l->port);
    const int bound = port == 0 ? l->server.bind_to_any_port("127.0.0.1")
                                : (l->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return false;
    l->port = uint16_t(bound);
    port_ = l->port;
    Listener* raw = l.get();
    l->thread = std::thread([raw] { raw->server.listen_after_bind(); });
    waitRunning(l->server);
    listeners_.push_back(std::move(l));
    {
        // An earlier stop() leaves the flag set, and with it every delay and hold would end at
        // once after a restart.
        platform::MutexLock lock(mutex_);
        stopping_ = false;
    }
    return true;
}

// The new listener feeds the same log and scripts; port() and base() keep naming the first one,
// and LoggedRequest::port tells which listener took a request.
bool WebStandin::addListener(uint16_t port) {
    if (listeners_.empty()) return false;
    auto l = std::make_unique<Listener>();
    install(l->server, &l->port);
    const int bound = port == 0 ? l->server.bind_to_any_port("127.0.0.1")
                                : (l->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return false;
    l->port = uint16_t(bound);
    Listener* raw = l.get();
    l->thread = std::thread([raw] { raw->server.listen_after_bind(); });
    waitRunning(l->server);
    listeners_.push_back(std::move(l));
    return true;
}

// The order matters. The flag and the notification come first so that waiting handlers return: a
// server finishes its running handlers before its listen call ends, so one still held would block
// the join. The listeners are destroyed last because their threads use them until joined.
void WebStandin::stop() {
    {
        platform::MutexLock lock(mutex_);
        stopping_ = true;
    }
    changed_.notifyAll();
    for (auto& l : listeners_) l->server.stop();
    for (auto& l : listeners_)
        if (l->thread.joinable()) l->thread.join();
    listeners_.clear();
    port_ = 0;
}

// Entry 0 is the listener made by start(), so the extra ones begin at 1.
std::vector<uint16_t> WebStandin::extraPorts() const {
    std::vector<uint16_t> ports;
    for (size_t i = 1; i < listeners_.size(); ++i) ports.push_back(listeners_[i]->port);
    return ports;
}

std::string WebStandin::base() const {
    return base(port_);
}

std::string WebStandin::base(uint16_t port) const {
    return "http://127.0.0.1:" + std::to_string(port);
}

void WebStandin::script(const std::string& path, Answer answer) {
    script(path, std::vector<Answer>{std::move(answer)});
}

// Replaces what the path had and starts again at the first answer. An empty list removes the
// script, which also keeps a rule answerFor() relies on: a stored script has at least one answer.
void WebStandin::script(const std::string& path, std::vector<Answer> answers) {
    platform::MutexLock lock(mutex_);
    if (answers.empty())
        scripts_.erase(path);
    else
        scripts_[path] = Script{std::move(answers), 0};
}

void WebStandin::respond(const std::string& path, Responder responder) {
    platform::MutexLock lock(mutex_);
    responders_[path] = std::move(responder);
}

void WebStandin::clearScripts() {
    platform::MutexLock lock(mutex_);
    scripts_.clear();
    responders_.clear();
}

// A script goes before a responder, and a path with neither gets a 404.
Answer WebStandin::answerFor(const LoggedRequest& request) {
    Responder responder;
    {
        platform::MutexLock lock(mutex_);
        auto it = scripts_.find(request.path);
        if (it != scripts_.end()) {
            Script& s = it->second;
            // With answers A and B, next runs 0, 1, 2 and gives A, B, B: it stops at the size, and
            // the index is held to the last entry.
            Answer a = s.answers[std::min(s.next, s.answers.size() - 1)];
            if (s.next < s.answers.size()) ++s.next;
            return a;
        }
        auto r = responders_.find(request.path);
        if (r != responders_.end()) responder = r->second;
    }
    // Called on a copy and without the lock, so a responder may use this object's own methods, and
    // a slow one doesn't hold up other requests.
    if (responder) return responder(request);
    Answer missing;
    missing.status = 404;
    missing.body = "no such path";
    return missing;
}

// Waits until a counter differs from the value noted on entry, so a release() made before the
// request got here doesn't let it go.
void WebStandin::hold(const std::string& path) {
    platform::MutexLock lock(mutex_);
    const uint64_t pathMark = releases_[path];
    const uint64_t allMark = releaseAll_;
    held_.insert(path);
    // Wakes waitHeld(), which counts the entries of held_.
    changed_.notifyAll();
    changed_.wait(mutex_, [&]() REQUIRES(mutex_) {
        return stopping_ || releases_[path] != pathMark || releaseAll_ != allMark;
    });
    // Erasing by iterator removes one entry; erasing by the path would drop every request held on
    // it.
    held_.erase(held_.find(path));
    changed_.notifyAll();
}

// An empty path counts the held requests of all paths.
size_t WebStandin::held(const std::string& path) const {
    platform::MutexLock lock(mutex_);
    return path.empty() ? held_.size() : held_.count(path);
}

bool WebStandin::waitHeld(size_t count, int64_t timeoutMs) const {
    platform::MutexLock lock(mutex_);
    return changed_.waitFor(mutex_, std::chrono::milliseconds(timeoutMs),
                            [&]() REQUIRES(mutex_) { return held_.size() >= count; });
}

// Raising a counter lets go all requests held at this moment, on one path or, with an empty path,
// on all of them. If they noted 3 they now see 4, while a request held later notes 4 and waits.
void WebStandin::release(const std::string& path) {
    {
        platform::MutexLock lock(mutex_);
        if (path.empty())
            ++releaseAll_;
        else
            ++releases_[path];
    }
    changed_.notifyAll();
}

void WebStandin::setSigningKeys(SigningKeys keys) {
    platform::MutexLock lock(mutex_);
    keys_ = std::move(keys);
}

// Paths without a rule leave signatureOk unset. The keys are copied so the hashing runs without
// the lock.
void WebStandin::checkSignature(LoggedRequest& r) const {
    SigningKeys keys;
    {
        platform::MutexLock lock(mutex_);
        keys = keys_;
    }
    if (r.path == "/extend.php") {
        // The query up to the signature, then the key.
        std::string text;
        std::string given;
        // Joins the decoded pairs again in their order, leaving out "m" wherever it stands:
        // "?a=1&b=2&m=H" gives "a=1&b=2", and the key follows with no separator. An escape is
        // hashed as the byte it stands for.
        for (const auto& [k, v] : r.params) {
            if (k == "m") {
                given = v;
                continue;
            }
            if (!text.empty()) text += "&";
            text += k + "=" + v;
        }
        r.signatureText = text + "<statistics key>";
        r.signatureOk = !keys.statistics.empty() && md5Hex(text + keys.statistics) == given;
        return;
    }
    for (const auto& rule : signatureRules()) {
        if (r.path != rule.path) continue;
        // The two texts grow side by side: text holds the real keys and is only hashed, shown has
        // a mark such as "<pay key>" in their place and goes into the log.
        std::string text, shown;
        for (const auto& part : rule.parts) {
            if (part.rfind("key:", 0) == 0) {
                const std::string key = keyNamed(keys, part.substr(4));
                text += key;
                shown += "<" + part.substr(4) + " key>";
            } else {
                // A missing field counts as empty, so the signature can still match.
                const std::string v = r.value(part).value_or("");
                text += v;
                shown += v;
            }
        }
        r.signatureText = shown;
        const auto given = r.value(rule.field);
        // A request without the signature field gets false, not unset. The digest compares
        // exactly, in lower case.
        r.signatureOk = given && *given == md5Hex(text);
        return;
    }
}

// Hands out a copy, so the caller can read it while handlers go on logging.
std::vector<LoggedRequest> WebStandin::requests() const {
    platform::MutexLock lock(mutex_);
    return log_;
}

std::vector<LoggedRequest> WebStandin::requests(const std::string& path) const {
    platform::MutexLock lock(mutex_);
    std::vector<LoggedRequest> out;
    for (const auto& r : log_)
        if (r.path == path) out.push_back(r);
    return out;
}

size_t WebStandin::requestCount(const std::string& path) const {
    platform::MutexLock lock(mutex_);
    if (path.empty()) return log_.size();
    size_t n = 0;
    for (const auto& r : log_) n += r.path == path;
    return n;
}

// Counts the whole log since the last clearLog(), not just new arrivals: with 2 logged, waiting
// for 3 needs one more. False means the time ran out.
bool WebStandin::waitForRequests(size_t count, int64_t timeoutMs) const {
    platform::MutexLock lock(mutex_);
    return changed_.waitFor(mutex_, std::chrono::milliseconds(timeoutMs),
                            [&]() REQUIRES(mutex_) { return log_.size() >= count; });
}

void WebStandin::clearLog() {
    platform::MutexLock lock(mutex_);
    log_.clear();
}

}  // namespace ls::web

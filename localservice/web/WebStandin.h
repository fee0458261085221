// Stand-in for the service's web interfaces: one loopback HTTP server (on
// cpp-httplib) serving every path, with answers scripted per path, a log of
// every request as it arrived, and the request signatures checked with the
// keys it is given. It reads queries, forms and multipart bodies with its own
// readers (WebReaders.h), never with the client's code.
//
// The server answers on its own threads; every method may be called from any
// thread. A held answer keeps its request open until released (or stop()).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "localservice/web/WebReaders.h"
#include "platform/foundation/Mutex.h"

namespace httplib {
class Server;
}

namespace ls::web {

struct Answer {
    int status = 200;
    std::string body;  // exact bytes
    std::string contentType = "text/plain";
    Pairs headers;
    int64_t delayMs = 0;  // waits this long (real time) before answering
    bool hold = false;    // stays open until release()
    bool abort = false;   // sends part of the body, then breaks the connection
};

struct LoggedRequest {
    std::string method;
    std::string path;
    std::string rawQuery;     // the bytes after "?", escapes as sent
    Pairs params;             // the query, decoded
    Pairs form;               // an urlencoded body, decoded
    std::vector<Part> parts;  // a multipart body
    Pairs headers;
    std::string body;  // raw
    std::string contentType;
    uint16_t port = 0;        // the listener that took it
    uint16_t clientPort = 0;  // the client's end of the connection it came on
    // Set for the paths that carry a signature: whether it matched.
    std::optional<bool> signatureOk;
    std::string signatureText;  // what was hashed (keys masked)

    // The first value of a query parameter or, failing that, a form field.
    std::optional<std::string> value(const std::string& key) const;
    std::optional<std::string> header(const std::string& name) const;
};

// The signing keys of the hosts (the test keys of config/web.json).
struct SigningKeys {
    std::string recharge, statistics, passport, qq, tolviSalt, login, pay, game;
};

class WebStandin {
  public:
    using Responder = std::function<Answer(const LoggedRequest&)>;

    WebStandin();
    ~WebStandin();
    WebStandin(const WebStandin&) = delete;
    WebStandin& operator=(const WebStandin&) = delete;

    // Listens on 127.0.0.1:port (0: any free port). False when it cannot.
    bool start(uint16_t port = 0);
    // One more loopback listener serving the same paths (fixed-port roles).
    bool addListener(uint16_t port);
    void stop();
    uint16_t port() const { return port_; }
    std::vector<uint16_t> extraPorts() const;
    // "http://127.0.0.1:<port>"
    std::string base() const;
    std::string base(uint16_t port) const;

    // Scripted answers of a path: each request takes the front answer; the
    // last one stays for every later request.
    void script(const std::string& path, Answer answer);
    void script(const std::string& path, std::vector<Answer> answers);
    // Answers computed from the request, used when no script is set.
    void respond(const std::string& path, Responder responder);
    void clearScripts();

    // Held requests: how many are open now, and letting them go.
    size_t held(const std::string& path = {}) const;
    bool waitHeld(size_t count, int64_t timeoutMs = 5000) const;
    void release(const std::string& path = {});

    void setSigningKeys(SigningKeys keys);

    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requests(const std::string& path) const;
    size_t requestCount(const std::string& path = {}) const;
    bool waitForRequests(size_t count, int64_t timeoutMs = 5000) const;
    void clearLog();

  private:
    struct Listener;
    struct Script {
        std::vector<Answer> answers;
        size_t next = 0;
    };
    void install(httplib::Server& server, uint16_t* portOut);
    Answer answerFor(const LoggedRequest& request);
    void checkSignature(LoggedRequest& request) const;
    void hold(const std::string& path);

    mutable platform::Mutex mutex_;
    mutable platform::CondVar changed_;
    std::map<std::string, Script> scripts_ GUARDED_BY(mutex_);
    std::map<std::string, Responder> responders_ GUARDED_BY(mutex_);
    std::vector<LoggedRequest> log_ GUARDED_BY(mutex_);
    std::multiset<std::string> held_ GUARDED_BY(mutex_);
    std::map<std::string, uint64_t> releases_ GUARDED_BY(mutex_);
    uint64_t releaseAll_ GUARDED_BY(mutex_) = 0;
    bool stopping_ GUARDED_BY(mutex_) = false;
    SigningKeys keys_ GUARDED_BY(mutex_);
    std::vector<std::unique_ptr<Listener>> listeners_;
    uint16_t port_ = 0;
};

}  // namespace ls::web

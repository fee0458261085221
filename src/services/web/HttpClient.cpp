/*
 * Runs HTTP requests through libcurl in two ways that share the settings, the size limit and the
 * cookie jar. start hands a transfer to one worker thread, which drives it on a multi handle and
 * passes the result through deliver to the request's executor; sendSync does the exchange on the
 * calling thread with a pooled easy handle. Other threads leave the worker's easy handles alone:
 * they fill toAdd or toRemove under the mutex and wake the worker. An answer, a time-out and a
 * cancel can race for the same request, and its finished flag settles which one counts.
 */
#include "services/web/HttpClient.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "services/web/UrlText.h"

namespace services::web {

namespace {

// The worker's wait for sockets while transfers run (libcurl's own timers
// shorten it), and with none: every add, cancel, time-out and stop wakes it
// (curl_multi_wakeup), so an idle client wakes only this seldom.
constexpr int kBusyPollMs = 1000;
constexpr int kIdlePollMs = 60000;

// The once_flag makes libcurl's process-wide set-up run a single time, even when several clients
// are made at once on different threads.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Where one transfer's answer goes, with the client's limit on its body.
// Outside the unnamed namespace: a member of HttpClient::Core holds one.
struct HttpClientAnswerSink {
    // Not owned. The response and the sink itself must stay in place until the easy handle is
    // cleaned up or reset, since libcurl holds a pointer to the sink.
    HttpResponse* response = nullptr;
    size_t limit = 0;
    bool head = false;      // a HEAD answer announces a length it never sends
    bool tooLarge = false;  // the body (announced or received) passed the limit
};
using AnswerSink = HttpClientAnswerSink;

namespace {

// Returning less than the piece's size makes libcurl stop the transfer at
// once (CURLE_WRITE_ERROR), so nothing past the limit is ever kept.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<AnswerSink*>(user);
    const size_t n = size * count;
    std::string& body = sink->response->body;
    // The right side is the room left under the limit, with min keeping the subtraction from
    // wrapping. With a limit of 100 and 90 bytes held, a piece of 10 is taken and a piece of 11
    // stops the transfer. Comparing n with the room also avoids an overflow in body.size() + n.
    if (n > sink->limit - std::min(sink->limit, body.size())) {
        sink->tooLarge = true;
        return 0;
    }
    body.append(data, n);
    return n;
}

// Called for one header line at a time. Lines that are neither a status line nor a header, such as
// the blank line at the end, are accepted and ignored: returning another count than the line's
// size would end the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<AnswerSink*>(user);
    HttpResponse* response = sink->response;
    const std::string_view line(data, size * count);
    std::string name, value;
    if (line.rfind("HTTP/", 0) == 0) {
        response->headers.clear();  // a new answer (after 100 Continue or a redirect)
    } else if (parseHeaderLine(line, &name, &value)) {
        if (!sink->head && strcasecmp(name.c_str(), "content-length") == 0) {
            // An announced body past the limit is refused before it comes.
            const auto announced = contentLengthValue(value);
            if (announced && *announced > sink->limit) {
                sink->tooLarge = true;
                return 0;
            }
        }
        response->headers.emplace_back(std::move(name), std::move(value));
    }
    return size * count;
}

// Sorts libcurl's codes into the few kinds callers tell apart. CURLE_WRITE_ERROR from an oversized
// answer would fall to Other, which is why finishResponse tests tooLarge before it calls this.
HttpErrorCode mapError(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return HttpErrorCode::None;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpErrorCode::BadUrl;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpErrorCode::Connect;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpErrorCode::TimedOut;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
            return HttpErrorCode::Aborted;
        default:
            return HttpErrorCode::Other;
    }
}

// Settings of one easy handle; the handle writes into *sink's response.
curl_slist* configure(CURL* easy, const HttpRequest& request, const CookieJar& jar,
                      AnswerSink* sink, char* errorBuffer) {
    // Set before the transfer runs because onHeader reads it to decide whether an announced length
    // counts against the limit.
    sink->head = request.method == "HEAD";
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Keeps libcurl from using signals for its time-outs, which would not be sound in a process
    // with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, sink);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, sink);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size has to be set before COPYPOSTFIELDS: libcurl then copies that many bytes, so a
        // body with a zero byte in it is not cut short.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
        // Another method, such as PUT, is sent as a POST with only its verb replaced, so it
        // carries the body in the same way.
        if (request.method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // The request's own cookie wins even when it is an empty string: then no Cookie header is set
    // and the jar is not asked.
    std::string cookie;
    if (request.cookie)
        cookie = *request.cookie;
    else if (request.useCookieJar)
        cookie = jar.headerFor(request.url);
    if (!cookie.empty()) curl_easy_setopt(easy, CURLOPT_COOKIE, cookie.c_str());
    // An empty Expect header stops libcurl from adding "Expect: 100-continue" and waiting for a
    // go-ahead before it sends a larger body.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // libcurl keeps the pointer and does not copy the list, so the caller gets it back and may
    // free it only when the handle is done with it.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    return headers;
}

// Fills in the outcome of an ended transfer and must run while the easy handle still exists, as
// the status is read from it. An HTTP error status is not a failure here: a 404 leaves error at
// None and status at 404, while a failed transfer has status 0.
void finishResponse(CURL* easy, CURLcode code, const char* errorBuffer, const AnswerSink& sink,
                    const HttpRequest& request) {
    HttpResponse* response = sink.response;
    if (sink.tooLarge) {
        response->error = HttpErrorCode::TooLarge;
        response->errorText = "answer larger than " + std::to_string(sink.limit) + " bytes";
        response->status = 0;
        response->body = std::string();  // dropped, and its memory given back
        RC_LOGW("HttpClient: %s %s: %s; the transfer was stopped", request.method.c_str(),
                redactUrl(request.url).c_str(), response->errorText.c_str());
        return;
    }
    response->error = mapError(code);
    if (code != CURLE_OK) {
        response->errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        response->status = 0;
    } else {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response->status);
    }
}

void keepCookies(CookieJar& jar, const HttpRequest& request, const HttpResponse& response) {
    if (!request.useCookieJar) return;
    // The length test is needed since strncasecmp looks at ten characters only and would also
    // accept a longer name that starts the same way. Cookies are stored in the order of the
    // headers.
    for (const auto& [name, value] : response.headers)
        if (name.size() == 10 && strncasecmp(name.c_str(), "set-cookie", 10) == 0)
            jar.store(request.url, value);
}

}  // namespace

struct HttpClient::Core {
    // One started request, shared by the transfers map, the worker and the posted completion. Once
    // the worker has set up the easy handle, libcurl holds raw pointers to sink and errorBuffer,
    // so the worker's own reference must last until release.
    struct Transfer {
        RequestId id = 0;
        HttpRequest request;
        Completion done;
        Executor executor;
        std::atomic<bool> finished{false};   // the one completion has been claimed
        std::atomic<bool> cancelled{false};  // the caller withdrew
        std::atomic<platform::RunLoop::TimerId> timer{0};
        // Worker thread only.
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        HttpResponse response;
        AnswerSink sink;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };
    using TransferPtr = std::shared_ptr<Transfer>;

    Core(platform::RunLoop& l, std::shared_ptr<CookieJar> j, size_t limit)
        : loop(l), jar(std::move(j)), maxAnswerBytes(limit) {
        globalInit();
        multi = curl_multi_init();
        // A few connections per host, reused; more requests wait their turn
        // (as a browser does) rather than flooding a server's listen queue.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        // Started in the constructor's body, when every member already exists, since run uses the
        // mutex, the queues and multi at once.
        worker = std::thread([this] { run(); });
    }

    // The worker must be joined before multi is cleaned up, because it uses multi until it leaves
    // run and releases its handles there. Requests still in the map are dropped without their
    // completion being called; only their timers are cancelled.
    ~Core() {
        {
            platform::MutexLock lock(mutex);
            stop = true;
        }
        curl_multi_wakeup(multi);
        worker.join();
        std::map<RequestId, TransferPtr> left;
        {
            platform::MutexLock lock(mutex);
            left.swap(transfers);
        }
        for (auto& [id, t] : left)
            if (auto timer = t->timer.load()) loop.cancelTimer(timer);
        curl_multi_cleanup(multi);
        platform::MutexLock lock(idleMutex);
        for (CURL* easy : idle) curl_easy_cleanup(easy);
        idle.clear();
    }

    // Called by the worker with an answer and by timedOut with an error. The first call to set
    // finished wins and a later one returns here, so a completion is not posted twice.
    void deliver(const TransferPtr& t, HttpResponse response) {
        if (t->finished.exchange(true)) return;
        if (auto timer = t->timer.exchange(0)) loop.cancelTimer(timer);
        {
            platform::MutexLock lock(mutex);
            transfers.erase(t->id);
        }
        Executor exec = t->executor;
        exec([t, response = std::move(response)]() mutable {
            // Read when the task runs, not when it is posted: a cancel may still find the request
            // in the map after finished was claimed above.
            if (t->cancelled.load()) return;
            // Moved out of the transfer so that the callback and what it captured are destroyed
            // here, on the executor's side, and not by whichever thread drops the transfer last.
            Completion done = std::move(t->done);
            if (done) done(std::move(response));
        });
    }

    void timedOut(RequestId id) {
        TransferPtr t;
        {
            platform::MutexLock lock(mutex);
            auto it = transfers.find(id);
            if (it == transfers.end()) return;
            t = it->second;
            // The worker owns the easy handle, so the transfer is only marked for removal. The id
            // is queued in the same lock as the lookup.
            toRemove.push_back(id);
        }
        curl_multi_wakeup(multi);
        // This timer has just fired, so deliver has nothing left to cancel.
        t->timer.store(0);
        // A response of its own is built because the worker may still be writing into t->response.
        HttpResponse response;
        response.error = HttpErrorCode::TimedOut;
        response.errorText = "no answer within " + std::to_string(t->request.timeoutMs) + " ms";
        RC_LOGI("HttpClient: %s %s timed out", t->request.method.c_str(),
                redactUrl(t->request.url).c_str());
        deliver(t, std::move(response));
    }

    // The worker's loop: take over the queued work, let libcurl move the transfers, hand out those
    // that ended, then sleep until a socket, a timer or a wakeup. active belongs to this thread
    // alone and needs no lock; its references keep the transfers alive while libcurl points into
    // them.
    void run() {
        std::map<RequestId, TransferPtr> active;
        for (;;) {
            std::deque<TransferPtr> adds;
            std::vector<RequestId> removes;
            {
                platform::MutexLock lock(mutex);
                if (stop) break;
                adds.swap(toAdd);
                removes.swap(toRemove);
            }
            // Adds go before removes, so a request started and timed out between two rounds is set
            // up and released again in the same round. One that is already finished gets no
            // handle, and its later remove finds nothing.
            for (auto& t : adds) {
                if (t->finished.load()) continue;
                t->easy = curl_easy_init();
                t->sink.response = &t->response;
                t->sink.limit = maxAnswerBytes;
                t->headers = configure(t->easy, t->request, *jar, &t->sink, t->errorBuffer);
                curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t.get());
                curl_multi_add_handle(multi, t->easy);
                active[t->id] = t;
            }
            for (RequestId id : removes) {
                auto it = active.find(id);
                if (it == active.end()) continue;
                release(*it->second);
                active.erase(it);
            }
            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                if (!raw) continue;
                auto it = active.find(raw->id);
                if (it == active.end()) continue;
                TransferPtr t = it->second;
                active.erase(it);
                // The result and the status have to be read before release: removing the handle
                // from multi makes msg invalid, and cleaning it up ends access to the status.
                finishResponse(t->easy, msg->data.result, t->errorBuffer, t->sink, t->request);
                release(*t);
                // Cookies are stored before the completion is posted, so a request sent from the
                // completion already carries them.
                keepCookies(*jar, t->request, t->response);
                deliver(t, std::move(t->response));
            }
            curl_multi_poll(multi, nullptr, 0, active.empty() ? kIdlePollMs : kBusyPollMs, nullptr);
        }
        // Handles still running at the stop are taken out of multi here, before the destructor
        // cleans multi up.
        for (auto& [id, t] : active) release(*t);
    }

    // An easy handle for a blocking exchange: one that an earlier exchange
    // gave back, with the connections it keeps open, or a new one.
    CURL* takeEasy() {
        {
            platform::MutexLock lock(idleMutex);
            if (!idle.empty()) {
                // The handle given back last is taken first, as its connections are the likeliest
                // to be still open.
                CURL* easy = idle.back();
                idle.pop_back();
                return easy;
            }
        }
        return curl_easy_init();
    }

    // Kept for the next blocking exchange, up to kIdleEasyHandles of them.
    // Its settings go now (they point into the finished exchange); its
    // connections stay.
    void giveBack(CURL* easy) {
        if (!easy) return;  // none could be made
        // Must happen before the handle enters the pool and before the exchange's sink, error
        // buffer and header list go away.
        curl_easy_reset(easy);
        {
            platform::MutexLock lock(idleMutex);
            if (idle.size() < kIdleEasyHandles) {
                idle.push_back(easy);
                return;
            }
        }
        curl_easy_cleanup(easy);
    }

    // Worker thread only. The handle leaves multi before it is cleaned up, and the header list is
    // freed last because the handle points at it. Clearing easy makes a second call do nothing.
    void release(Transfer& t) {
        if (!t.easy) return;
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headers);
        t.easy = nullptr;
        t.headers = nullptr;
    }

    platform::RunLoop& loop;
    std::shared_ptr<CookieJar> jar;
    const size_t maxAnswerBytes;
    // Driven by the worker alone; other threads only call curl_multi_wakeup on it, which libcurl
    // allows from any thread.
    CURLM* multi = nullptr;
    mutable platform::Mutex mutex;
    // Requests not yet answered, timed out or cancelled. Whoever takes an entry out ends the
    // request for callers, though the worker may hold its transfer a little longer.
    std::map<RequestId, TransferPtr> transfers GUARDED_BY(mutex);
    std::deque<TransferPtr> toAdd GUARDED_BY(mutex);
    std::vector<RequestId> toRemove GUARDED_BY(mutex);
    bool stop GUARDED_BY(mutex) = false;
    std::atomic<RequestId> nextId{1};
    std::thread worker;
    // Easy handles of finished blocking exchanges. Each is used by one thread
    // at a time, so its connections are too (libcurl shares none between
    // threads): the picture workers' requests to one server reuse them.
    static constexpr size_t kIdleEasyHandles = 8;
    platform::Mutex idleMutex;
    std::vector<CURL*> idle GUARDED_BY(idleMutex);
};

// A null jar is replaced by a new private one, so jar_ is never null. core_ is built from the
// other three members, which must therefore be declared before it in the class.
HttpClient::HttpClient(platform::RunLoop& loop, std::shared_ptr<CookieJar> jar,
                       size_t maxAnswerBytes)
    : loop_(loop),
      jar_(jar ? std::move(jar) : std::make_shared<CookieJar>()),
      maxAnswerBytes_(maxAnswerBytes),
      core_(std::make_shared<Core>(loop_, jar_, maxAnswerBytes)) {}

HttpClient::~HttpClient() = default;

// The executor keeps a reference to the loop, so the loop must outlive every request that uses it.
HttpClient::Executor HttpClient::onLoop(platform::RunLoop& loop) {
    return [&loop](Task task) { loop.post(std::move(task)); };
}

namespace {

// A URL that is not an absolute http or https address is never handed to
// libcurl (which would look a bare name up as a host): its answer is BadUrl.
bool refusedUrl(const HttpRequest& request, HttpResponse* response) {
    if (isAbsoluteHttpUrl(request.url)) return false;
    RC_LOGW("HttpClient: %s %s refused: not an absolute http or https address",
            request.method.c_str(), redactUrl(request.url).c_str());
    response->error = HttpErrorCode::BadUrl;
    response->errorText = "not an absolute http or https address";
    return true;
}

}  // namespace

// Returns before the answer is known; the completion arrives through the executor, by default on
// the client's loop. A refused URL takes the same route and gets an id too, but it never enters
// the map, so cancel returns false for it and its completion still comes.
HttpClient::RequestId HttpClient::start(HttpRequest request, Completion done, Executor executor) {
    if (HttpResponse refused; refusedUrl(request, &refused)) {
        const RequestId id = core_->nextId.fetch_add(1);
        Executor run = executor ? std::move(executor) : onLoop(loop_);
        run([done = std::move(done), refused = std::move(refused)]() mutable {
            if (done) done(std::move(refused));
        });
        return id;
    }
    auto t = std::make_shared<Core::Transfer>();
    t->id = core_->nextId.fetch_add(1);
    t->request = std::move(request);
    t->done = std::move(done);
    t->executor = executor ? std::move(executor) : onLoop(loop_);
    const RequestId id = t->id;
    RC_LOGD("HttpClient: %s %s", t->request.method.c_str(), redactUrl(t->request.url).c_str());
    {
        // Both entries are made under one lock, so the worker cannot be told to remove an id
        // before its add is in the queue.
        platform::MutexLock lock(core_->mutex);
        core_->transfers[id] = t;
        core_->toAdd.push_back(t);
    }
    // The time runs from here, so it includes any wait for a free connection to the host. Zero or
    // less arms no timer.
    if (t->request.timeoutMs > 0) {
        // The timer holds the core weakly, so a pending time-out does not keep a destroyed
        // client's worker running.
        std::weak_ptr<Core> weak = core_;
        t->timer.store(loop_.addTimer(t->request.timeoutMs, [weak, id] {
            if (auto core = weak.lock()) core->timedOut(id);
        }));
        // The answer may have come before the timer was armed.
        if (t->finished.load())
            if (auto timer = t->timer.exchange(0)) loop_.cancelTimer(timer);
    }
    // Without this an idle worker would notice the new request only when its poll ends, up to
    // 60000 ms later.
    curl_multi_wakeup(core_->multi);
    return id;
}

// True when the request was still open and is now withdrawn. False means that it is unknown or
// already claimed its end, in which case its completion has run or may still run.
bool HttpClient::cancel(RequestId id) {
    Core::TransferPtr t;
    {
        platform::MutexLock lock(core_->mutex);
        auto it = core_->transfers.find(id);
        if (it != core_->transfers.end()) {
            t = it->second;
            core_->transfers.erase(it);
            core_->toRemove.push_back(id);
        }
    }
    if (!t) return false;
    t->cancelled.store(true);
    // Also makes the worker skip a transfer it has not set up yet, and makes a later deliver
    // return at once.
    t->finished.store(true);
    if (auto timer = t->timer.exchange(0)) loop_.cancelTimer(timer);
    curl_multi_wakeup(core_->multi);
    return true;
}

// Counts the open requests of start; blocking exchanges and refused URLs are not in the map.
size_t HttpClient::running() const {
    platform::MutexLock lock(core_->mutex);
    return core_->transfers.size();
}

// Blocks the calling thread for the whole exchange and does not involve the worker, so cancel
// cannot reach it. The time limit is libcurl's own here, and zero or less sets none.
HttpResponse HttpClient::sendSync(const HttpRequest& request) {
    HttpResponse response;
    if (refusedUrl(request, &response)) return response;
    globalInit();
    AnswerSink sink;
    sink.response = &response;
    sink.limit = maxAnswerBytes_;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* easy = core_->takeEasy();
    curl_slist* headers = configure(easy, request, *jar_, &sink, errorBuffer);
    if (request.timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    RC_LOGD("HttpClient: %s %s (blocking)", request.method.c_str(), redactUrl(request.url).c_str());
    const CURLcode code = curl_easy_perform(easy);
    finishResponse(easy, code, errorBuffer, sink, request);
    // The handle goes back only after finishResponse has read the status from it, since another
    // thread may take it at once. The header list is freed after the reset has dropped the
    // handle's pointer to it.
    core_->giveBack(easy);
    curl_slist_free_all(headers);
    keepCookies(*jar_, request, response);
    return response;
}

}  // namespace services::web

// The HTTP client of the managers, on libcurl: one worker thread drives every
// transfer through one multi handle (connections are reused); completions are
// handed to the caller's executor (by default posted to the run loop given at
// construction). Time-outs are timers of that run loop, so a manual clock
// drives them: when one fires the transfer is dropped and the caller hears a
// TimedOut error. No Accept-Encoding is sent, so answers come uncompressed.
// Every answer is read through one limit on its body, applied while it
// arrives: a body announced or grown past it stops the transfer at once, and
// the caller hears a TooLarge error (nothing of the body is kept).
//
// start(), cancel() and sendSync() may be called from any thread. A completion
// runs at most once; after cancel() has returned on the executor's thread, the
// completion of that request never runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "services/web/CookieJar.h"
#include "services/web/HttpTypes.h"
#include "services/web/WebSettingKeys.h"

namespace platform {
class RunLoop;
}

namespace services::web {

class HttpClient {
  public:
    using Completion = std::function<void(HttpResponse)>;
    using Task = std::function<void()>;
    using Executor = std::function<void(Task)>;
    using RequestId = uint64_t;

    explicit HttpClient(platform::RunLoop& loop,
                        std::shared_ptr<CookieJar> jar = std::make_shared<CookieJar>(),
                        size_t maxAnswerBytes = size_t(keys::kMaxAnswerBytesDefault));
    // Stops the worker; transfers still running are dropped without a call.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the exchange; the completion runs through executor (the run
    // loop when empty). Returns the id that cancel() takes (never 0).
    RequestId start(HttpRequest request, Completion done, Executor executor = {});
    // True when the request was still known. Its completion will not run.
    bool cancel(RequestId id);
    // The blocking form, on the calling thread; its time-out is real time.
    // Its connections are kept for the next blocking exchanges, as the
    // worker's are.
    HttpResponse sendSync(const HttpRequest& request);

    const std::shared_ptr<CookieJar>& cookieJar() const { return jar_; }
    platform::RunLoop& loop() const { return loop_; }
    size_t maxAnswerBytes() const { return maxAnswerBytes_; }
    // Requests started and not yet completed, timed out or cancelled.
    size_t running() const;

    // An executor that posts to a run loop.
    static Executor onLoop(platform::RunLoop& loop);

  private:
    struct Core;
    platform::RunLoop& loop_;
    std::shared_ptr<CookieJar> jar_;
    size_t maxAnswerBytes_;
    std::shared_ptr<Core> core_;
};

}  // namespace services::web

/*
 * Takes picture addresses to download and decides for each whether it is queued now, dropped as a
 * duplicate, or put off until its back-off has passed. Both forms of addDownImageWithImageUrl end
 * in addOperationAtdownImageQueue, which makes that choice under addLock_. A put-off address
 * becomes a timer on the main loop that comes back through the same entry, with its URL in
 * retrying_ meanwhile. The environment is shared with the operations made here, so the cache and
 * the retry records outlast a single download.
 */
#include "services/pictures/LRDownImageQueue.h"

#include "model/items/LRBaseItem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/UrlText.h"

namespace services::pictures {

LRDownImageQueue::LRDownImageQueue(DownImageEnvironment env,
                                   platform::OperationQueue::Execution execution)
    : env_(completed(std::move(env))), queue_("downImageQueue", kMaxConcurrent, execution) {}

LRDownImageQueue::~LRDownImageQueue() {
    // The retry timers hold a bare this, so they must be gone before the members are.
    if (env_->mainLoop) env_->mainLoop->cancelAllPerforms(this);
    queue_.cancelAllOperations();
}

std::shared_ptr<const DownImageEnvironment> LRDownImageQueue::completed(DownImageEnvironment env) {
    const PictureSettings defaults;
    // A caller may leave cache and retry empty; filled here, they can be dereferenced elsewhere
    // without a null test, as cache() and retry() do.
    if (!env.cache) env.cache = std::make_shared<PictureCache>(defaults.cacheBytes);
    if (!env.retry)
        env.retry = std::make_shared<PictureRetry>(defaults.retryFirstMs, defaults.retryLongestMs);
    return std::make_shared<const DownImageEnvironment>(std::move(env));
}

DownImageEnvironment LRDownImageQueue::environmentOf(services::web::LRWebClientManager& hub,
                                                     LRUitily& utility,
                                                     std::function<void(int64_t)> addFlowNumPic,
                                                     int64_t timeoutMs,
                                                     const PictureSettings& settings) {
    DownImageEnvironment env;
    env.maxPixels = settings.maxPixels;
    env.cache = std::make_shared<PictureCache>(settings.cacheBytes);
    env.retry = std::make_shared<PictureRetry>(settings.retryFirstMs, settings.retryLongestMs);
    services::web::HttpClient* client = &hub.httpClient();
    // Blocks the thread that runs the download until the answer or the time-out. Only the bare
    // client pointer is captured, so the hub must outlive the environment's use.
    env.fetch = [client, timeoutMs](const std::string& url) -> std::optional<std::string> {
        services::web::HttpRequest request;
        request.url = services::web::escapeUrlKeepingEscapes(url);
        request.timeoutMs = timeoutMs;
        services::web::HttpResponse response = client->sendSync(request);
        if (!response.ok()) return std::nullopt;
        return std::move(response.body);
    };
    env.addFlowNumPic = std::move(addFlowNumPic);
    env.utility = &utility;
    env.center = &hub.notificationCenter();
    env.mainLoop = &hub.mainLoop();
    return env;
}

void LRDownImageQueue::addDownImageWithImageUrl(const std::string& url, int32_t saveType) {
    addDownImageWithImageUrl(url, saveType, nullptr);
}

void LRDownImageQueue::addDownImageWithImageUrl(const std::string& url, int32_t saveType,
                                                std::shared_ptr<LRBaseItem> objectItem) {
    if (url.empty()) return;
    if (!services::web::isAbsoluteHttpUrl(url)) {
        RC_LOGW(
            "LRDownImageQueue: picture address %s refused: not an absolute http or https "
            "address",
            services::web::redactUrl(url).c_str());
        return;
    }
    auto operation = LRDownImageOperation::initWithImageUrl(env_, url, saveType);
    operation->objectItem = std::move(objectItem);
    addOperationAtdownImageQueue(operation);
}

bool LRDownImageQueue::addOperationAtdownImageQueue(
    const std::shared_ptr<LRDownImageOperation>& operation) {
    if (!operation) return false;
    platform::MutexLock lock(addLock_);
    for (const auto& other : queue_.operations()) {
        auto download = std::dynamic_pointer_cast<LRDownImageOperation>(other);
        if (download && download->imageUrl == operation->imageUrl) return false;
    }
    if (env_->mainLoop) {
        // A failure at 10000 ms with a wait of 5000 makes a request at 12000 wait 3000 ms. This
        // operation is then dropped and the timer makes a new one. Without a main loop there is no
        // clock, so the back-off is not consulted.
        const int64_t wait =
            env_->retry->waitMs(operation->imageUrl, env_->mainLoop->clock().nowMs());
        if (wait > 0) {
            retryLater(operation, wait);
            return false;
        }
    }
    queue_.addOperation(operation);
    return true;
}

void LRDownImageQueue::retryLater(const std::shared_ptr<LRDownImageOperation>& operation,
                                  int64_t waitMs) {
    // One timer per URL: the retry uses the saveType and item of the first request, and later
    // requests add nothing.
    if (!retrying_.insert(operation->imageUrl).second) return;
    const std::string url = operation->imageUrl;
    const int32_t saveType = operation->saveType;
    std::shared_ptr<LRBaseItem> item = operation->objectItem;
    env_->mainLoop->performAfter(this, "retry " + url, waitMs, [this, url, saveType, item] {
        {
            // The URL leaves retrying_ first, or a retry that had to wait again would be refused;
            // the lock is let go because the add below takes it itself.
            platform::MutexLock lock(addLock_);
            retrying_.erase(url);
        }
        addDownImageWithImageUrl(url, saveType, item);
    });
}

void LRDownImageQueue::cancelAll() {
    if (env_->mainLoop) env_->mainLoop->cancelAllPerforms(this);
    {
        platform::MutexLock lock(addLock_);
        // A URL left here would have no timer to remove it, and its retries would be refused from
        // then on.
        retrying_.clear();
    }
    queue_.cancelAllOperations();
}

}  // namespace services::pictures

namespace services::pictures {

void installPictureHooks(services::web::LRWebClientCollaborators& hooks, LRDownImageQueue& queue) {
    hooks.cancelPictureDownloads = [&queue] { queue.cancelAll(); };
}

}  // namespace services::pictures

// The hub's picture queue (downImageQueue): picture downloads, at most two at
// a time. A URL already waiting or running is not queued again, so every view
// that asks for it while it is on its way hears the one notification. A URL
// whose last download failed is not fetched again while its back-off lasts:
// a request in that time is answered by one retry when the wait is over
// (a timer of the main loop), however often the picture is shown meanwhile.
//
// Threads: addDownImage* and cancelAll may be called from any thread (the
// duplicate test and the add happen under one lock); downloads run on the
// queue's threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/OperationQueue.h"
#include "services/pictures/LRDownImageOperation.h"

namespace services::web {
class LRWebClientManager;
}

namespace services::pictures {

class LRDownImageQueue {
  public:
    static constexpr int kMaxConcurrent = 2;

    explicit LRDownImageQueue(DownImageEnvironment env,
                              platform::OperationQueue::Execution execution =
                                  platform::OperationQueue::Execution::Threads);
    ~LRDownImageQueue();
    LRDownImageQueue(const LRDownImageQueue&) = delete;
    LRDownImageQueue& operator=(const LRDownImageQueue&) = delete;

    // The environment of the process: downloads through the hub's client
    // (time-out timeoutMs), the utility singleton, the main loop, and the
    // traffic counter given.
    static DownImageEnvironment environmentOf(services::web::LRWebClientManager& hub,
                                              LRUitily& utility,
                                              std::function<void(int64_t)> addFlowNumPic,
                                              int64_t timeoutMs = 10000,
                                              const PictureSettings& settings = {});

    // An empty URL is ignored.
    void addDownImageWithImageUrl(const std::string& url, int32_t saveType);
    void addDownImageWithImageUrl(const std::string& url, int32_t saveType,
                                  std::shared_ptr<LRBaseItem> objectItem);
    // Queues it unless an operation of the queue has the same URL; false when
    // it was dropped.
    bool addOperationAtdownImageQueue(const std::shared_ptr<LRDownImageOperation>& operation);
    // Cancels every queued download and waiting retry (the hub's
    // clearData); one that runs finishes.
    void cancelAll();

    platform::OperationQueue& queue() { return queue_; }
    // The decoded pictures every view shares, and the pixel limit.
    PictureCache& cache() const { return *env_->cache; }
    int64_t maxPixels() const { return env_->maxPixels; }
    const PictureRetry& retry() const { return *env_->retry; }

  private:
    static std::shared_ptr<const DownImageEnvironment> completed(DownImageEnvironment env);
    void retryLater(const std::shared_ptr<LRDownImageOperation>& operation, int64_t waitMs)
        REQUIRES(addLock_);

    std::shared_ptr<const DownImageEnvironment> env_;
    platform::Mutex addLock_;
    platform::OperationQueue queue_;
    // URLs with a retry waiting on the main loop.
    std::unordered_set<std::string> retrying_ GUARDED_BY(addLock_);
};

}  // namespace services::pictures

namespace services::web {
struct LRWebClientCollaborators;
}

namespace services::pictures {

// The hub's clearData hook: cancels the queue's downloads.
void installPictureHooks(services::web::LRWebClientCollaborators& hooks, LRDownImageQueue& queue);

}  // namespace services::pictures

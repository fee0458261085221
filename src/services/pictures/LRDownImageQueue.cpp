#include "services/pictures/LRDownImageQueue.h"

#include "model/items/LRBaseItem.h"
#include "platform/foundation/Log.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/UrlText.h"

namespace services::pictures {

LRDownImageQueue::LRDownImageQueue(DownImageEnvironment env,
                                   platform::OperationQueue::Execution execution)
    : env_(std::make_shared<const DownImageEnvironment>(std::move(env))),
      queue_("downImageQueue", kMaxConcurrent, execution) {}

LRDownImageQueue::~LRDownImageQueue() {
    queue_.cancelAllOperations();
}

DownImageEnvironment LRDownImageQueue::environmentOf(services::web::LRWebClientManager& hub,
                                                     LRUitily& utility,
                                                     std::function<void(int64_t)> addFlowNumPic,
                                                     int64_t timeoutMs) {
    DownImageEnvironment env;
    services::web::HttpClient* client = &hub.httpClient();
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
    queue_.addOperation(operation);
    return true;
}

void LRDownImageQueue::cancelAll() {
    queue_.cancelAllOperations();
}

}  // namespace services::pictures

namespace services::pictures {

void installPictureHooks(services::web::LRWebClientCollaborators& hooks, LRDownImageQueue& queue) {
    hooks.cancelPictureDownloads = [&queue] { queue.cancelAll(); };
}

}  // namespace services::pictures

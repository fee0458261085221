/*
 * Hands the preview's HTTP requests to a shared client together with an executor that puts each
 * answer on the queue of its kind. The queues live in a shared block which the executors hold
 * weakly, so an answer may arrive after the object is gone. The default hooks use one such object
 * for the whole process.
 */
#include "services/media/LRLivePreviewRequests.h"

#include "platform/foundation/OperationQueue.h"

namespace services::media {

struct LRLivePreviewRequests::Queues {
    platform::OperationQueue address{"preview address answers", 1};
    platform::OperationQueue hallInfo{"preview hall-info answers", 1};
    std::atomic<bool> open{true};
};

LRLivePreviewRequests::LRLivePreviewRequests(web::HttpClient& http)
    : http_(http), queues_(std::make_shared<Queues>()) {}

LRLivePreviewRequests::~LRLivePreviewRequests() {
    // Cleared before the cancels, so an executor that sees it adds nothing behind them; the waits
    // then let running answers finish.
    queues_->open = false;
    queues_->address.cancelAllOperations();
    queues_->hallInfo.cancelAllOperations();
    queues_->address.waitUntilAllOperationsAreFinished();
    queues_->hallInfo.waitUntilAllOperationsAreFinished();
}

void LRLivePreviewRequests::get(PreviewQuery kind, web::HttpRequest request,
                                std::function<void(web::HttpResponse)> done) {
    // Executors must not capture this: the client may call one after the destructor.
    std::weak_ptr<Queues> weak = queues_;
    auto executor = [weak, kind](web::HttpClient::Task task) {
        auto q = weak.lock();
        if (!q || !q->open) return;
        auto& queue = kind == PreviewQuery::Address ? q->address : q->hallInfo;
        queue.addOperation(std::move(task));
    };
    http_.start(std::move(request), std::move(done), executor);
}

std::function<void(PreviewQuery, web::HttpRequest, std::function<void(web::HttpResponse)>)>
LRLivePreviewRequests::hook() {
    // The hook holds a bare this, so the object must outlive it.
    return [this](PreviewQuery kind, web::HttpRequest request,
                  std::function<void(web::HttpResponse)> done) {
        get(kind, std::move(request), std::move(done));
    };
}

}  // namespace services::media

#include "model/utility/LRUitily.h"
#include "platform/foundation/DeviceInfo.h"
#include "services/web/LRWebClientManager.h"

namespace services::media {

void installDefaultPreviewHooks(MediaBridgeHooks& hooks) {
    auto& hub = web::LRWebClientManager::defaultWebClient();
    hooks.examineNetWorkStatus = [] { return LRUitily::defaultUitily().examineNetWorkStatus(); };
    hooks.deviceIdentifier = [] {
        return platform::DeviceInfo::shared().uniqueGlobalDeviceIdentifier();
    };
    hooks.addressBase = hub.hosts().base(web::WebRole::Address);
    hooks.hallInfoBase = hub.hosts().base(web::WebRole::MobileHallInfo);
    // Never freed, because the hook points to it; later calls reuse the same object.
    static LRLivePreviewRequests* requests = new LRLivePreviewRequests(hub.httpClient());
    hooks.previewGet = requests->hook();
}

}  // namespace services::media

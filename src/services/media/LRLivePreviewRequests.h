// The preview's direct HTTP requests: each kind (media-server address,
// hall information) has an operation queue of its own, whose thread runs
// that kind's answers. The transfers go through an HttpClient, whose
// time-outs are timers of its run loop.
//
// Threads: get() from any thread; answers on the kind's queue thread.
#pragma once

#include <functional>
#include <memory>

#include "services/media/LRMediaWebclientManger.h"
#include "services/web/HttpClient.h"

namespace services::media {

class LRLivePreviewRequests {
  public:
    explicit LRLivePreviewRequests(web::HttpClient& http);
    // Waits for the answers that run; answers still to come are dropped.
    ~LRLivePreviewRequests();
    LRLivePreviewRequests(const LRLivePreviewRequests&) = delete;
    LRLivePreviewRequests& operator=(const LRLivePreviewRequests&) = delete;

    void get(PreviewQuery kind, web::HttpRequest request,
             std::function<void(web::HttpResponse)> done);
    // A hook for MediaBridgeHooks::previewGet over this object.
    std::function<void(PreviewQuery, web::HttpRequest, std::function<void(web::HttpResponse)>)>
    hook();

  private:
    struct Queues;
    web::HttpClient& http_;
    std::shared_ptr<Queues> queues_;
};

}  // namespace services::media

namespace services::media {

// The preview's hooks over the hub (hosts, HTTP client), the utility
// singleton's reachability and the device identifier.
void installDefaultPreviewHooks(MediaBridgeHooks& hooks);

}  // namespace services::media

// A request of the hub: what the caller asked for and, once finished, what
// came back. Made by the hub on the caller's thread; after its start only the
// main loop reads or changes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "services/web/HttpClient.h"
#include "services/web/UrlText.h"

namespace services::web {

class LRWebClientHTTPDelegate;

struct LRWebRequest {
    uint64_t id = 0;
    std::string callerUrl;  // the URL text as the caller passed it
    std::string url;        // as sent (escaped unless the caller had escaped it)
    std::string method;
    std::optional<FormValues> form;  // none for a GET
    std::optional<std::string> cookie;
    std::weak_ptr<LRWebClientHTTPDelegate> observer;
    HttpClient::RequestId transfer = 0;
    std::atomic<bool> cancelled{false};  // withdrawn: never reported
    // The observer's registrations for this request (answer and failure),
    // withdrawn once it is reported or withdrawn.
    std::vector<uint64_t> registrations;
    HttpResponse response;  // once finished or failed

    long responseStatusCode() const { return response.status; }
    const std::string& responseData() const { return response.body; }
};

// A failure as its notification carries it.
struct LRWebError {
    HttpErrorCode code = HttpErrorCode::Other;
    std::string text;
    std::shared_ptr<LRWebRequest> request;
};

// What the hub hands to receiveData() and receiveErro(): the notification's
// name, and its object (the finished request, or the failure).
// The notification centre carries the same: its object is a
// std::shared_ptr<LRWebRequest> or a std::shared_ptr<LRWebError>.
struct LRWebNotification {
    std::string name;
    std::shared_ptr<LRWebRequest> request;  // receiveData
    std::shared_ptr<LRWebError> error;      // receiveErro

    static LRWebNotification from(const platform::Notification& n);
};

}  // namespace services::web

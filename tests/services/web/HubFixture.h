// A hub on a manual-clock loop against a web stand-in on loopback, with an
// observer that records what it hears.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "localservice/web/WebStandin.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "services/web/LRWebClientManager.h"

namespace webtest {

using namespace services::web;

struct Heard {
    bool error = false;
    std::string name;
    long status = 0;
    std::string body;
    HttpErrorCode code = HttpErrorCode::None;
};

class Recorder : public LRWebClientHTTPDelegate {
  public:
    void receiveData(const LRWebNotification& n) override {
        heard.push_back({false, n.name, n.request->responseStatusCode(), n.request->responseData(),
                         HttpErrorCode::None});
    }
    void receiveErro(const LRWebNotification& n) override {
        heard.push_back({true, n.name, 0, {}, n.error->code});
    }
    std::vector<Heard> heard;  // main loop only
};

class HubFixture : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(standin.start());
        LRWebClientConfig config;
        config.hosts = WebHosts::allOn(standin.base());
        config.requestTimeoutMs = 10000;
        config.analyticsKey = "00112233445566778899aabb";
        LRWebClientCollaborators c;
        c.networkUsable = [this] { return network.load(); };
        hub = std::make_unique<LRWebClientManager>(loop, config, defaults, c, nullptr, &center);
        recorder = std::make_shared<Recorder>();
        hub->setHttpDelegate(recorder);
    }
    void TearDown() override {
        standin.release();
        hub.reset();
        standin.stop();
    }

    std::string url(const std::string& path) const { return standin.base() + path; }
    // Runs the loop until the recorder heard n things (real time, bounded).
    bool hear(size_t n) {
        return loop.runUntil([&] { return recorder->heard.size() >= n; });
    }
    // A request that must come back proves everything sent before it has
    // been served (the stand-in serves one connection at a time per request).
    void script(const std::string& path, ls::web::Answer a) { standin.script(path, std::move(a)); }
    static ls::web::Answer held() {
        ls::web::Answer a;
        a.hold = true;
        a.body = "held";
        return a;
    }

    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    platform::NotificationCenter center;
    ls::web::WebStandin standin;
    std::shared_ptr<MemoryWebDefaults> defaults = std::make_shared<MemoryWebDefaults>();
    std::atomic<bool> network{true};
    std::unique_ptr<LRWebClientManager> hub;
    std::shared_ptr<Recorder> recorder;
};

}  // namespace webtest

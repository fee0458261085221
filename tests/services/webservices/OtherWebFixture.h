// The other web services against the web stand-in: a hub on a manual-clock
// loop, the manager with the test key, a logged-in user, and a delegate that
// writes down every callback in order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "localservice/web/OtherWebServices.h"
#include "localservice/web/WebStandin.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "services/web/LRWebClientManager.h"
#include "services/webservices/LROtherWebClientManager.h"
#include "tests/support/ScratchDir.h"

namespace othertest {

using namespace services::webservices;

// RC_SOURCE_DIR must expand to a string literal, because it is joined to the path at compile time.
inline std::string keyPath() {
    return RC_SOURCE_DIR "/resources/pubkeynew.cer";
}

// One callback: its name and a few words of what it carried.
struct Call {
    std::string method;
    // What a and b hold depends on the callback: code and message for the error and claim methods,
    // the answer's text in a for the three egg methods, the list's size in a for OnTopList.
    std::optional<std::string> a;
    std::optional<std::string> b;
    // Set by the callbacks that hand over JSON; for the others it stays null.
    nlohmann::json value;
};

// Keeps two kinds of record. calls grows by one entry per callback and holds the history, while
// the typed members hold only what the latest callback of their kind brought. A test that makes
// several calls must therefore check a list before the next callback replaces it.
class Recorder : public LROtherWebClientDelegate {
  public:
    std::vector<Call> calls;  // main loop only
    std::shared_ptr<TopList> topList;
    std::optional<PayCheckRecord> payCheck;
    PhotoList photos;
    // Shared by the rank, visitors and follow callbacks, so the latest of the three wins. photos
    // is shared in the same way by the photo and scroll callbacks.
    PhotoUserList users;
    DynamicsList dynamics;
    MessageList messages;
    CommentPage page;
    std::optional<std::string> titleDuringRank;
    // Optional hook. When it is set, OnGetSpaceUserRank calls it and keeps the result in
    // titleDuringRank; when it is empty, nothing is called.
    std::function<std::optional<std::string>()> title;

    void add(std::string m, std::optional<std::string> a = {}, std::optional<std::string> b = {},
             nlohmann::json v = {}) {
        calls.push_back({std::move(m), std::move(a), std::move(b), std::move(v)});
    }
    void OnTopList(const std::shared_ptr<TopList>& l) override {
        topList = l;
        // A null list gives nullopt and an empty one "0", so a test can tell a failed request from
        // an empty ranking.
        add("OnTopList", l ? std::optional<std::string>(std::to_string(l->size())) : std::nullopt);
    }
    void OnUserEggState(const std::optional<std::string>& t) override { add("OnUserEggState", t); }
    void OnBeginEggCheck(const std::optional<std::string>& t) override {
        add("OnBeginEggCheck", t);
    }
    void OnEndEggCheck(const std::optional<std::string>& t) override { add("OnEndEggCheck", t); }
    void OnSelectPayCheck(const std::optional<PayCheckRecord>& r) override {
        // May be empty. That the callback came is seen in calls, and whether it brought a record
        // is seen here.
        payCheck = r;
        add("OnSelectPayCheck");
    }
    void OnGetPayCheck(const std::optional<std::string>& c,
                       const std::optional<std::string>& m) override {
        add("OnGetPayCheck", c, m);
    }
    void OnGetSpaceUserRank(const PhotoUserList& u) override {
        users = u;
        // Asked inside the callback, so it shows the state the delegate sees at that moment and
        // not what is set afterwards.
        if (title) titleDuringRank = title();
        add("OnGetSpaceUserRank");
    }
    void OnGetSpaceUserInfo(const nlohmann::json& a) override {
        add("OnGetSpaceUserInfo", {}, {}, a);
    }
    void OnGetSpaceUserPhoto(const PhotoList& p) override {
        photos = p;
        add("OnGetSpaceUserPhoto");
    }
    void OnGetSpaceUserMessageContent(const DynamicsList& d) override {
        dynamics = d;
        add("OnGetSpaceUserMessageContent");
    }
    void OnGetSpaceUserRection(const PhotoUserList& u) override {
        users = u;
        add("OnGetSpaceUserRection");
    }
    void OnGetSpaceUserGreateResults(const nlohmann::json& a) override {
        add("OnGetSpaceUserGreateResults", {}, {}, a);
    }
    void OnGetSpaceUserFollow(const PhotoUserList& u) override {
        users = u;
        add("OnGetSpaceUserFollow");
    }
    void OnGetSpaceUserMessage(const MessageList& m) override {
        messages = m;
        add("OnGetSpaceUserMessage");
    }
    void OnGetSpaceUserMessageGreate(const nlohmann::json& a) override {
        add("OnGetSpaceUserMessageGreate", {}, {}, a);
    }
    void OnGetSpacePhotoComments(const CommentPage& p) override {
        page = p;
        add("OnGetSpacePhotoComments");
    }
    void OnGetSpacePhotoCommentsGreate(const nlohmann::json& a) override {
        add("OnGetSpacePhotoCommentsGreate", {}, {}, a);
    }
    void OnGetSpacePhotoScorll(const PhotoList& p) override {
        photos = p;
        add("OnGetSpacePhotoScorll");
    }
    void OnGetUserFlowerInfo(const nlohmann::json& a) override {
        add("OnGetUserFlowerInfo", {}, {}, a);
    }
    void OnGetUserFlowerGrabTopRoseRank(const nlohmann::json& a) override {
        add("OnGetUserFlowerGrabTopRoseRank", {}, {}, a);
    }
    void OnGetUserFlowerGiveRose(const nlohmann::json& a) override {
        add("OnGetUserFlowerGiveRose", {}, {}, a);
    }
    void OnGetSpaceAllErrorCode(const std::optional<std::string>& c,
                                const std::optional<std::string>& m) override {
        add("OnGetSpaceAllErrorCode", c, m);
    }
};

class OtherWeb : public ::testing::Test {
  public:
    static constexpr const char* kPassword = "local-pass";

    void SetUp() override;
    void TearDown() override;

    // Joins the two as they are, so the path must begin with a slash.
    std::string url(const std::string& path) const { return standin.base() + path; }
    // Runs the loop until the delegate heard n callbacks and the hub is idle.
    bool hear(size_t n);
    // Runs the loop until the stand-in answered n requests and the hub is idle.
    bool served(size_t n);
    std::vector<std::string> methods() const;

    rctest::ScratchDir scratch;
    ls::web::WebStandin standin;
    // Declared before the loop, which is constructed from it. Members are destroyed in reverse
    // order, so the clock, the loop and the notification center also outlive the hub that was
    // given them.
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    platform::NotificationCenter center;
    std::unique_ptr<services::web::LRWebClientManager> hub;
    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<LROtherWebClientManager> manager;
    std::shared_ptr<Recorder> recorder;
};

}  // namespace othertest

// The application delegate's services as a recorder: one line per call, in
// order, and the answers a test sets. The hub's delegate is a recorder too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/LRAppServices.h"
#include "services/web/LRWebClientDelegate.h"

namespace shelltest {

// Keeps its own list, apart from the one in RecordingAppServices: take() does not empty it, and
// the order between calls to the two recorders is not kept.
class RecordingScreen : public services::web::LRWebClientDelegate {
  public:
    void OnApplicationDidEnterBackground() override { lines.push_back("DidEnterBackground"); }
    void OnApplicationWillResignActive() override { lines.push_back("WillResignActive"); }
    void OnApplicationWillEnterForeground() override { lines.push_back("WillEnterForeground"); }
    std::vector<std::string> lines;
};

// Calls that tell the services something leave a line; the plain getters, such as sharingAppKey,
// getDeviceToken and hubDelegate, leave none, so expected lists must not count them.
class RecordingAppServices : public LRAppServices {
  public:
    void registerSharingAppKey(const std::string& key) override { add("sharing key " + key); }
    void registerWeChat(const std::string& id, const std::string& page) override {
        add("wechat " + id + " " + page);
    }
    void sendInstallPing(const std::string& url) override { add("ping " + url); }
    // The four URL handlers write their line before they answer and share one answer, so a refused
    // URL is recorded too. With answer set to false, a test sees each handler its caller goes on
    // to try.
    bool qqHandleOpenURL(const std::string& url) override {
        add("qq " + url);
        return answer;
    }
    bool weChatHandleOpenURL(const std::string& url) override {
        add("wechat url " + url);
        return answer;
    }
    bool facebookHandleOpenURL(const std::string& url, const std::string& source) override {
        add("facebook " + url + " from " + source);
        return answer;
    }
    bool microblogHandleOpenURL(const std::string& url) override {
        add("microblog " + url);
        return answer;
    }
    void microblogDidBecomeActive() override { add("microblog active"); }
    std::string sharingAppKey() override { return "0123456789abcdef01234567"; }
    std::string trackingAppKey() override { return "0123456789abcdef0123456789abcdef"; }
    std::string installationIdentifier() override { return "02:00:00:00:00:01"; }
    std::optional<std::string> fatherChannelID() override { return father; }
    std::optional<std::string> sonChannelID() override { return son; }
    void setLimitGiftShow(bool on) override {
        add(std::string("limitGiftShow ") + (on ? "YES" : "NO"));
    }
    void didFinishLaunching() override { add("hub didFinishLaunching"); }
    // Returns only what the test put in token; saveDeviceToken records its argument but does not
    // change this answer.
    std::optional<std::string> getDeviceToken() override { return token; }
    void saveDeviceToken(const std::string& t) override { add("saveDeviceToken " + t); }
    void receiveRemoteNotification(const nlohmann::json& payload) override {
        // dump() writes compact JSON on one line with the keys sorted, so {"b":1,"a":2} is
        // recorded as remote {"a":2,"b":1}.
        add("remote " + payload.dump());
    }
    std::shared_ptr<services::web::LRWebClientDelegate> hubDelegate() override { return screen; }
    void setIsEnterBackground(bool on) override {
        add(std::string("isEnterBackground ") + (on ? "YES" : "NO"));
    }
    void applicationWillTerminate() override { add("hub applicationWillTerminate"); }
    void openPlayer() override { add("openPlayer"); }
    void closePlayer() override { add("closePlayer"); }
    void mediaDidEnterBackground() override { add("media background"); }
    void mediaWillEnterForeground() override { add("media foreground"); }
    void restoreTransactionObserver() override { add("restoreTransactionObserver"); }

    // Hands over the lines so far and leaves the list empty, so each call covers one step of a
    // test: after openPlayer() the first take() gives {"openPlayer"} and a second gives {}.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    void add(std::string line) { lines.push_back(std::move(line)); }

    std::vector<std::string> lines;
    bool answer = true;
    std::optional<std::string> token;
    // The two channel IDs start out different, father set and son absent, so a test must set son
    // to cover the case where both are present.
    std::optional<std::string> father = std::string("77");
    std::optional<std::string> son;
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
};

}  // namespace shelltest

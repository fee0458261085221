// The account bridge on a home of the test's own (defaults, credential
// store, Documents), a manual-clock main loop, a hub, and either the fake
// kernel or a kernel the test hands in. The delegate, the hub's delegate and
// the collaborator hooks record what they hear as lines.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/current/LRCurrentUserItem.h"
#include "services/account/LROMGProcess.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/web/LRWebClientManager.h"
#include "tests/model/current/CurrentUserFixture.h"
#include "tests/services/account/FakeOMGKernel.h"
#include "tests/support/Wait.h"

namespace accounttest {

// Kernel callbacks are fed GB text, so a UTF-8 literal goes through here before its pointer is
// handed to one.
inline std::string GB(const std::string& utf8) {
    return platform::utf8ToGb(utf8);
}

// A callback becomes one line: its name, then its arguments separated by blanks. An empty text at
// the end leaves the blank before it, so an expected line such as "OnLoginWithType 102 0 " must
// keep that last blank.
class Heard : public LROMGWebClientDelegate {
  public:
    void OnLoginWithType(int32_t type, int64_t userId, const std::string& reason) override {
        Add("OnLoginWithType " + std::to_string(type) + " " + std::to_string(userId) + " " +
            reason);
    }
    void OnUserInfo(int64_t userId) override { Add("OnUserInfo " + std::to_string(userId)); }
    void OnUserInfoFail(int64_t userId) override {
        Add("OnUserInfoFail " + std::to_string(userId));
    }
    void OnOMGUserBalance() override { Add("OnOMGUserBalance"); }
    void OnOMGUserValueOfUserLevel(int64_t userId) override {
        Add("OnOMGUserValueOfUserLevel " + std::to_string(userId));
    }
    void OnStoreRoom(int64_t roomId, int32_t type, bool isSuc) override {
        Add("OnStoreRoom " + std::to_string(roomId) + " " + std::to_string(type) + " " +
            (isSuc ? "YES" : "NO"));
    }
    void OnUserSequeezeLogOut(int64_t userId) override {
        Add("OnUserSequeezeLogOut " + std::to_string(userId));
    }
    void OnChgUserInfo(bool saved, const std::string& reason, int32_t type) override {
        Add(std::string("OnChgUserInfo ") + (saved ? "YES " : "NO ") + reason + " " +
            std::to_string(type));
    }
    std::vector<std::string> lines;  // main loop only
    // Swapping empties the record, so the next take returns just what was heard in between.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

  private:
    // Private, so a subclass with further callbacks appends to lines itself.
    void Add(std::string line) { lines.push_back(std::move(line)); }
};

class HubHeard : public services::web::LRWebClientDelegate {
  public:
    void OnStoreRoomListRefresh() override { ++refreshes; }
    int refreshes = 0;
};

class BridgeFixture : public ::testing::Test {
  public:
    // A fixture that needs its own hosts, delegate or environment overrides this without calling
    // it, because Make reads those members once.
    void SetUp() override { Make(&fake); }

    // Makes the bridge on that kernel.
    void Make(IOMGKernel* kernel) {
        // A copy: changing hubConfig after Make does not reach this hub.
        services::web::LRWebClientConfig config = hubConfig;
        services::web::LRWebClientCollaborators hubHooks;
        // Read on each call, so a test can switch the network off and on without making the bridge
        // again.
        hubHooks.networkUsable = [this] { return network.load(); };
        hub = std::make_unique<services::web::LRWebClientManager>(
            home.loop, config, std::make_shared<services::web::PlatformWebDefaults>(home.defaults),
            hubHooks, nullptr, &home.centre);
        hub->setDelegate(hubHeard);

        LROMGEnvironment env;
        // The loop, hub, utility and notification centre go in as plain pointers, so all of them
        // must outlive the bridge.
        env.mainLoop = &home.loop;
        env.hub = hub.get();
        env.utility = home.utility.get();
        env.notifications = &home.centre;
        env.userServices = home.services();
        // Hands back the same kernel however often it is called; the object belongs to the fixture
        // or to the test that called Make.
        env.createKernel = [kernel] { return kernel; };
        env.receiver = receiver;
        env.networkUsable = [this] { return network.load(); };
        env.deviceIdentifier = [this] { return home.deviceIdentifier; };
        // A text is banned when it contains "BAD" anywhere, so "BADnick" is refused. A missing
        // text is not banned.
        env.hasBannedWord = [](const std::optional<std::string>& t) {
            return t && t->find("BAD") != std::string::npos;
        };
        // Marked conversions, so a test sees which one a text went through.
        env.displayText = [](std::string_view t) { return "d:" + std::string(t); };
        env.roomNameText = [](std::string_view t) { return "r:" + std::string(t); };
        env.simplifiedText = [](std::string_view t) { return "s:" + std::string(t); };
        // Giving back the fallback lets tests compare messages with the texts written in the
        // bridge, whatever language table is installed.
        env.localized = [](const std::string&, const std::string& fallback) { return fallback; };
        auto& h = env.hooks;
        h.createRoomObject = [this] { Hook("createRoomObject"); };
        // Answers from roomLive, which starts out false; a test sets it to pretend that a room is
        // connected.
        h.isSuc = [this] { return roomLive; };
        // The number is dropped from the line, so a test sees that the hook ran but not with which
        // value.
        h.reConnectionRoom1 = [this](double) { Hook("reConnectionRoom1"); };
        h.LogOutRoom = [this] { Hook("LogOutRoom"); };
        h.roomLogOut = [this] { Hook("roomLogOut"); };
        h.ConnectMps = [this] { Hook("ConnectMps"); };
        h.modifyUserInfoWithType = [this](int type, const std::string& value) {
            Hook("modifyUserInfoWithType " + std::to_string(type) + " " + value);
        };
        h.setUserInfo = [this] { Hook("setUserInfo"); };
        h.sendPromotion = [this](bool) { Hook("sendPromotion"); };
        h.restoreTransactionObserver = [this] { Hook("restoreTransactionObserver"); };
        h.submitPushDeviceToken = [this] { Hook("submitPushDeviceToken"); };
        h.karvotolviLogOut = [this] { Hook("karvotolviLogOut"); };
        // Runs after the defaults are filled in and before the bridge is made, so a test can
        // replace any of them.
        if (tweakEnvironment) tweakEnvironment(env);
        bridge = std::make_shared<LROMGWebClientManager>(env);
        bridge->setDelegate(heard);
    }
    void TearDown() override {
        // The bridge goes first because it was given a plain pointer to the hub.
        bridge.reset();
        hub.reset();
    }

    void Hook(const std::string& line) { hooks.push_back(line); }
    std::vector<std::string> takeHooks() {
        std::vector<std::string> out;
        out.swap(hooks);
        return out;
    }

    // A reply from the fake's net thread, then the main loop until idle.
    void Reply(FakeOMGKernel::Reply reply) {
        // Read before deliver: the net thread may announce the reply at once, and a count taken
        // later could already include it, leaving the wait with nothing to see.
        const size_t before = fake.announced();
        fake.deliver(std::move(reply));
        // A failed wait leaves this helper alone and skips the loop run; the calling test goes on
        // with the failure recorded.
        ASSERT_TRUE(rctest::waitUntil([&] { return fake.announced() > before; }));
        home.loop.runUntilIdle();
    }
    void LoginReply(int result, int64_t userId, const std::string& reason = "", uint8_t isNew = 0) {
        // Converted here and captured by value, so the pointer from c_str stays valid when the
        // fake runs the reply on its own thread.
        const std::string gb = GB(reason);
        Reply([=](IOBaseProcess& p) { p.OnLoginRet(result, userId, gb.c_str(), isNew); });
    }
    // Logs alice in as user 10001 and settles everything the login starts.
    void LoggedIn(int64_t userId = 10001) {
        ASSERT_EQ(bridge->loginWithUserName(std::string("alice"), std::string("pw-alice-1")),
                  LROMGWebClientManager::kStarted);
        // Result 1 is a successful login.
        LoginReply(1, userId);
        // The login starts further requests after a delay. Moving the clock past it here keeps
        // them from firing in the middle of a test.
        home.loop.advance(LROMGWebClientManager::kFollowUpMs);
        home.loop.runUntilIdle();
    }
    std::shared_ptr<LRCurrentUserItem> user() const { return hub->currentUserItem(); }

    // Declared first and so destroyed last, after the objects that use its loop, clock and
    // notification centre.
    rctest::CurrentUserHome home;
    // What the hub and the bridge are made with (set before Make).
    services::web::LRWebClientConfig hubConfig;
    std::function<void(LROMGEnvironment&)> tweakEnvironment;
    // Atomic, so the hooks may read it from another thread while the test changes it.
    std::atomic<bool> network{true};
    bool roomLive = false;
    std::vector<std::string> hooks;
    // Shared and replaceable: a subclass can put its own delegate here before Make installs it.
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    std::shared_ptr<HubHeard> hubHeard = std::make_shared<HubHeard>();
    std::shared_ptr<LRUserItem> roomUser = std::make_shared<LRUserItem>();
    std::shared_ptr<OPOMGProcess> receiver = std::make_shared<OPOMGProcess>();
    FakeOMGKernel fake;
    std::unique_ptr<services::web::LRWebClientManager> hub;
    std::shared_ptr<LROMGWebClientManager> bridge;
};

}  // namespace accounttest

// The room bridge over the fake kernel, a home of the test's own (manual
// clock, main loop, notification centre) and a logged-in user, with a
// delegate and a hub stand-in that record what they are told.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/StringsTable.h"
#include "platform/foundation/TextCodec.h"
#include "services/room/LRRoomWebClientManager.h"
#include "tests/model/current/CurrentUserFixture.h"
#include "tests/services/room/FakeRoomKernel.h"
#include "tests/services/room/RecordingRoomDelegate.h"

namespace rctest {

// Tests drive an entry through startEntry(), then let the kernel answer with loginSucceeds(),
// loginFails() or connectionLost(). The lambdas handed to the bridge capture this, so no copy of
// the bridge pointer may be used after the fixture is gone.
class BridgeFixture : public ::testing::Test {
  protected:
    static constexpr int64_t kRoomId = 0x1'0000'0007;  // the kernel gets the low 32 bits: 7

    BridgeFixture() {
        user = std::make_shared<LRCurrentUserItem>(home.services());
        user->ID.set(1234567);
        user->setName(std::string("bob"));
        user->password.set(std::string("pw"));
        delegate = std::make_shared<RecordingRoomDelegate>(home.loop);
        bridge = std::make_shared<services::room::LRRoomWebClientManager>(services());
        home.centre.addObserver(this, "RoomLostReConnection",
                                [this](const platform::Notification&) { ++lostNotices; });
        home.centre.addObserver(this, "userNumChange",
                                [this](const platform::Notification&) { ++userNumChanges; });
    }
    // The order matters: waitIdle() lets delivered callbacks finish while the bridge still exists,
    // and stop() joins the kernel's thread before any member is destroyed. Otherwise a late
    // callback could reach a dead bridge.
    ~BridgeFixture() override {
        home.centre.removeObserver(this);
        kernel.waitIdle();
        kernel.stop();
    }

    // The lambdas read the fixture's members when called, not when built, so a test may change
    // hubAccepts, network or user between steps.
    services::room::LRRoomBridgeServices services() {
        services::room::LRRoomBridgeServices s;
        s.mainLoop = &home.loop;
        s.center = &home.centre;
        s.strings = &strings;
        s.currentUserItem = [this] { return user; };
        // Hands out the address of a member: the fixture keeps ownership, and each call gives the
        // same kernel. kernelsMade counts the requests.
        s.createKernel = [this]() -> ISdkKernel* {
            ++kernelsMade;
            return &kernel;
        };
        s.requestRoomAddress = [this](int64_t id) {
            addressRequests.push_back(id);
            return hubAccepts;
        };
        s.networkUsable = [this] { return network.load(); };
        s.deviceIdentifier = [] { return std::string("02:00:00:00:00:01"); };
        // Hooks called on the kernel's thread get the suffix " net", so "setIsEnterRoom 1 net" and
        // "setIsEnterRoom 1" tell a test which thread made the call.
        s.setIsEnterRoom = [this](bool on) {
            hooks.push_back(std::string("setIsEnterRoom ") + (on ? "1" : "0") +
                            (kernel.onNetThread() ? " net" : ""));
        };
        s.openAvsMedia = [this] {
            hooks.push_back(std::string("openAvsMedia") + (kernel.onNetThread() ? " net" : ""));
        };
        s.requestGiftList = [this] { hooks.push_back("requestGiftList"); };
        s.analyticsEvent = [this](const std::string& e, const std::string& label) {
            hooks.push_back(e + " " + label);
        };
        s.pushHost = "push.example";
        return s;
    }

    // Bound, with the screen as delegate, asking for the address of the room.
    void startEntry(bool locked = false) {
        bridge->createRoomObject();
        auto room = std::make_shared<LRRoomItem>();
        room->ID.set(kRoomId);
        room->name.set(std::string("lobby"));
        // A failed assertion leaves only this helper, before the delegate is set and the address
        // stored; the calling test runs on.
        ASSERT_TRUE(bridge->loginRoom(room));
        bridge->setDelegate(delegate);
        hubAnswers(locked);
    }
    // The hub stores the address and goes on with the entry.
    void hubAnswers(bool locked = false) {
        user->setCurrentRoomValuesWithDic(
            {{"ip", "127.0.0.1"}, {"port", 4100}, {"lock", locked}, {"roomName", "lobby"}});
        // Clearing here drops what was recorded during binding, so logins() and other counts start
        // with this enterRoom().
        kernel.clearCalls();
        bridge->enterRoom();
    }
    void onNet(FakeRoomKernel::Callback c) {
        kernel.deliver(std::move(c));
        // The wait comes before the loop is drained: whatever the callback posts to the main loop
        // is then already queued, and its effects are visible when onNet() returns.
        ASSERT_TRUE(kernel.waitIdle());
        home.loop.runUntilIdle();
    }
    void loginSucceeds() {
        onNet([](const FakeRoomKernel::Parts& p) {
            p.base->OnLoginSucc(77, 3, 9, "topic", "welcome", "secret");
        });
    }
    // The reason as the kernel passes it: GB 18030 (null stays null).
    void loginFails(int code, const char* reason) {
        // A std::string cannot hold null, so a flag carries that case. The lambda owns its copy of
        // the text, which keeps c_str() valid on the kernel's thread.
        const bool none = reason == nullptr;
        const std::string gb = none ? std::string() : platform::utf8ToGb(reason);
        onNet([code, none, gb](const FakeRoomKernel::Parts& p) {
            p.base->OnLoginFailed(code, none ? nullptr : gb.c_str());
        });
    }
    void connectionLost() {
        onNet([](const FakeRoomKernel::Parts& p) { p.base->OnConnetAborted(); });
    }
    size_t logins() const { return kernel.count("LoginRoom "); }

    // Members are destroyed in reverse order, so the bridge goes before the kernel, strings and
    // home whose addresses it was given.
    CurrentUserHome home;
    platform::StringsTable strings;
    FakeRoomKernel kernel;
    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<RecordingRoomDelegate> delegate;
    std::shared_ptr<services::room::LRRoomWebClientManager> bridge;
    std::vector<int64_t> addressRequests;
    // Has no lock although hooks may append from the kernel's thread; read it after onNet() or
    // waitIdle().
    std::vector<std::string> hooks;
    bool hubAccepts = true;
    std::atomic<bool> network{true};
    int kernelsMade = 0;
    int lostNotices = 0;
    int userNumChanges = 0;
};

}  // namespace rctest

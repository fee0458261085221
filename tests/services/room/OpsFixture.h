// The room bridge inside a room: BridgeFixture with the item environment of
// the test's home (its user, its loop and clock), a chat queue played by
// hand, a keyword filter that forbids "badword", recorders of the media
// bridge, account bridge and hub hooks, and a screen that records the whole
// protocol. The room has the logged-in user (1234567, "bob") and two others.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/ItemEnvironment.h"
#include "platform/foundation/NotificationCenter.h"
#include "services/web/LRWebClientDelegate.h"
#include "services/web/LRWebRequest.h"
#include "tests/services/room/BridgeFixture.h"
#include "tests/services/room/HomeItemEnvironment.h"
#include "tests/services/room/RecordingOpsDelegate.h"

namespace rctest {

inline constexpr int64_t kMe = 1234567;
inline constexpr int64_t kAmy = 901;
inline constexpr int64_t kBoss = 900;

// What a table case changes before it runs.
using Change = std::function<void(LRCurrentUserItem& me, LRCurrentRoomItem& room)>;

class OpsFixture : public BridgeFixture {
  protected:
    void apply(const Change& setup) { setup(*user, *room); }

    OpsFixture() {
        model::setItemEnvironment(std::make_shared<HomeItemEnvironment>(home, user));
        bridge = std::make_shared<services::room::LRRoomWebClientManager>(opsServices());
        screen = std::make_shared<RecordingOpsDelegate>(home.loop);
        home.centre.addObserver(this, "BalanceChange",
                                [this](const platform::Notification&) { ++balanceChanges; });
        home.centre.addObserver(this, "FlowerNotifcation", [this](const platform::Notification& n) {
            flowerNotices.push_back(std::any_cast<std::string>(n.object));
        });
        home.centre.addObserver(this, "UserInfoChanged",
                                [this](const platform::Notification&) { ++userInfoChanges; });
    }
    ~OpsFixture() override {
        bridge->LogOutRoom();  // the room lets go of its users (me among them)
        home.centre.removeObserver(this);
        model::setItemEnvironment(nullptr);
    }

    void SetUp() override {
        startEntry();
        loginSucceeds();
        bridge->setDelegate(screen);
        room = user->currentRoomItem.get();
        ASSERT_NE(room, nullptr);
        addUser(kAmy, "amy");
        addUser(kBoss, "boss", 6);
        room->addUserItem(user);
        kernel.clearCalls();
    }

    services::room::LRRoomBridgeServices opsServices() {
        auto s = services();
        s.chatQueueExecution = platform::OperationQueue::Execution::Manual;
        s.checkIllegalWord = [](const std::optional<std::string>& t) {
            return t && t->find("badword") != std::string::npos;
        };
        s.limitGiftShow = [this] { return limitGift; };
        s.openAvsMic = [this](int i) { media.push_back("open " + std::to_string(i)); };
        s.closeAvsMic = [this](int i) { media.push_back("close " + std::to_string(i)); };
        s.setMediaAvsList = [this](LRCurrentRoomItem::AVSList l) {
            media.push_back("servers " + std::to_string(l.size()));
        };
        s.createAvsMeaia = [this] { media.push_back("createAvsMeaia"); };
        s.onOMGUserBalance = [this] { media.push_back("OnOMGUserBalance"); };
        s.httpGet = [this](const std::string& url,
                           const std::weak_ptr<services::web::LRWebClientHTTPDelegate>& o) {
            gets.push_back(url);
            observer = o;
        };
        s.removeRequest = [this](const std::shared_ptr<services::web::LRWebRequest>&) {
            ++removed;
        };
        s.giftHost = "http://gift.test";
        return s;
    }

    std::shared_ptr<LRUserItem> addUser(int64_t id, const std::string& name, int power = 0) {
        auto u = std::make_shared<LRUserItem>();
        u->setUserID(id, name, 1, power, 0, 0, 0);
        room->addUserItem(u);
        return u;
    }
    // Runs fn as a kernel callback on the network thread, then drains the loop.
    void net(std::function<void()> fn) {
        onNet([fn = std::move(fn)](const FakeRoomKernel::Parts&) { fn(); });
    }
    // Runs what the chat queue holds, then drains the loop.
    void runQueue() {
        bridge->dataProcessQueue()->runAll();
        home.loop.runUntilIdle();
    }
    std::vector<std::string> publicList() const {
        std::vector<std::string> out;
        for (const auto& m : room->publicMessageList()) out.push_back(describe(*m));
        return out;
    }
    std::vector<std::string> privateLines(int64_t partner) const {
        std::vector<std::string> out;
        auto u = room->UserItemAtPrivateMessageList(partner);
        if (!u || !u->privateMessageList()) return out;
        for (const auto& line : u->privateMessageList()->lines())
            if (auto m = std::dynamic_pointer_cast<LRBaseMessageItem>(line))
                out.push_back(describe(*m));
        return out;
    }

    std::shared_ptr<LRCurrentRoomItem> room;
    std::shared_ptr<RecordingOpsDelegate> screen;
    std::vector<std::string> media;
    std::vector<std::string> gets;
    std::weak_ptr<services::web::LRWebClientHTTPDelegate> observer;
    int removed = 0;
    bool limitGift = false;
    int balanceChanges = 0;
    int userInfoChanges = 0;
    std::vector<std::string> flowerNotices;
};

}  // namespace rctest

// The room bridge's operations end to end: the real room kernel over loopback
// TCP against the small room of the room-server stand-in, and the push
// client against the push stand-in. Chat both ways, a flower, a gift with its
// notice and the new balance, and push messages, each at a recording screen
// on the main loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "RoomKernel/CKernel.h"
#include "localservice/push/PushServer.h"
#include "localservice/room/RoomServer.h"
#include "localservice/room/SmallRoom.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringsTable.h"
#include "platform/foundation/TextCodec.h"
#include "services/room/LRRoomWebClientManager.h"
#include "tests/services/room/HomeItemEnvironment.h"
#include "tests/services/room/RecordingOpsDelegate.h"
#include "tests/support/Wait.h"

namespace rctest {
namespace {

namespace room = ls::room;

constexpr int64_t kMe = 1234567;
constexpr int64_t kAlice = 777;

class BridgeOpsE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        server = std::make_unique<room::RoomServer>(
            platform::Settings::instance().getString("/crypto/sharedKey"));
        room::SmallRoomConfig config;
        config.giftSentResult = 1;
        config.giftRefusedResult = 15;
        config.userStateBits = 0x3800;  // public and private chat, flowers
        smallRoom = std::make_unique<room::SmallRoom>(*server, config);
        smallRoom->addResident(kAlice, platform::utf8ToGb("alice"), 2);
        room::RoomScript script = server->script();
        script.answer.roomState = 3;  // flowers and public chat allowed
        server->setScript(script);
        push.setObserver([this](const std::string& e) { pushLog.add(e); });
        // In CI as elsewhere the stand-ins must be there: a failed start fails.
        ASSERT_TRUE(server->start(0)) << "the room stand-in did not start";
        ASSERT_TRUE(push.start(0)) << "the push stand-in did not start";

        user = std::make_shared<LRCurrentUserItem>(home.services());
        user->ID.set(kMe);
        user->setName(std::string("bob"));
        user->password.set(std::string("pw"));
        model::setItemEnvironment(std::make_shared<HomeItemEnvironment>(home, user));
        screen = std::make_shared<RecordingOpsDelegate>(home.loop);
        services::room::LRRoomBridgeServices s;
        s.mainLoop = &home.loop;
        s.center = &home.centre;
        s.strings = &strings;
        s.currentUserItem = [this] { return user; };
        s.createKernel = [this]() -> ISdkKernel* { return kernel.get(); };
        s.requestRoomAddress = [](int64_t) { return true; };
        s.deviceIdentifier = [] { return std::string("02:00:00:00:00:01"); };
        s.checkIllegalWord = [](const std::optional<std::string>& t) {
            return t && t->find("badword") != std::string::npos;
        };
        s.limitGiftShow = [] { return false; };
        s.pushHost = "127.0.0.1";
        s.pushPort = push.port();
        bridge = std::make_shared<services::room::LRRoomWebClientManager>(s);
        home.centre.addObserver(this, "BalanceChange",
                                [this](const platform::Notification&) { ++balanceChanges; });
        home.centre.addObserver(this, "FlowerNotifcation", [this](const platform::Notification& n) {
            flowerNotices.push_back(std::any_cast<std::string>(n.object));
        });
    }
    void TearDown() override {
        bridge->LogOutRoom();  // the room lets go of its users (me among them)
        home.centre.removeObserver(this);
        kernel->Stop();
        server->stop();
        push.stop();
        model::setItemEnvironment(nullptr);
    }

    void enter() {
        bridge->createRoomObject();
        auto hallRoom = std::make_shared<LRRoomItem>();
        hallRoom->ID.set(7);
        hallRoom->name.set(std::string("lobby"));
        ASSERT_TRUE(bridge->loginRoom(hallRoom));
        bridge->setDelegate(screen);
        user->setCurrentRoomValuesWithDic({{"ip", "127.0.0.1"},
                                           {"port", server->port()},
                                           {"lock", false},
                                           {"roomName", "lobby"}});
        bridge->enterRoom();
        ASSERT_TRUE(runUntil([&] { return count("OnLoginRoomSucc") == 1; }));
        ASSERT_TRUE(runUntil([&] {
            auto r = user->currentRoomItem.get();
            return r && r->isExistUserAtUserList(kAlice);
        }));
    }
    size_t count(const std::string& line) const {
        return static_cast<size_t>(std::count(screen->lines.begin(), screen->lines.end(), line));
    }
    bool runUntil(const std::function<bool()>& done) { return home.loop.runUntil(done, 10000); }

    CurrentUserHome home;
    platform::StringsTable strings;
    platform::ManualClock kernelClock;
    std::unique_ptr<CKernel> kernel = std::make_unique<CKernel>(kernelClock);
    std::unique_ptr<room::RoomServer> server;
    std::unique_ptr<room::SmallRoom> smallRoom;
    ls::PushServer push;
    EventLog pushLog;
    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<RecordingOpsDelegate> screen;
    std::shared_ptr<services::room::LRRoomWebClientManager> bridge;
    int balanceChanges = 0;
    std::vector<std::string> flowerNotices;
};

TEST_F(BridgeOpsE2E, ChatFlowerGiftAndPushReachTheScreen) {
    ASSERT_NO_FATAL_FAILURE(enter());

    // Chat out: the line is shown at once and sent; the room relays it to
    // the others only, so it is shown once.
    ASSERT_EQ(bridge->SendChat(0, 0, "hello all", false), 5);
    ASSERT_TRUE(runUntil([&] { return count("OnSendChatResult -1") == 1; }))
        << ::testing::PrintToString(screen->lines);
    EXPECT_TRUE(server->events().waitFor("chat 1234567 helloall"));
    ASSERT_TRUE(runUntil([&] { return count("OnPublicChatNotify 0 1234567>0 [helloall]") == 1; }));

    // Chat in: alice says something to me.
    smallRoom->say(kAlice, kMe, 2, platform::utf8ToGb("你好 bob"));
    ASSERT_TRUE(runUntil([&] {
        return count("OnPrivateChatNotify 2 777>1234567 [你好 bob]") == 1;
    })) << ::testing::PrintToString(screen->lines);

    // A flower: my own line, shown once.
    ASSERT_EQ(bridge->SendFlowerWithToID(kAlice, 2), 1);
    EXPECT_TRUE(server->events().waitFor("flower 1234567 777"));
    ASSERT_TRUE(runUntil([&] { return count("OnPublicChatNotify 6 1234567>777") == 1; }));

    // A gift: the answer, the new balance and the notice of the pack.
    const size_t balances = count("OnBalanceNotify");  // the room tells one on entering
    ASSERT_EQ(bridge->SendGift(kAlice, 12, "rose", 1), 1);
    EXPECT_TRUE(server->events().waitFor("gift-ex 1234567 12 1"));
    ASSERT_TRUE(runUntil([&] {
        return count("OnSendGiftResult 1") == 1 && count("OnBalanceNotify") == balances + 1 &&
               count("OnPublicChatNotify 8 1234567>777") == 1;
    })) << ::testing::PrintToString(screen->lines);
    EXPECT_EQ(count("OnPrivateChatNotify 1 1234567>777"), 1u);
    EXPECT_EQ(user->userBalance.get(), 990);
    EXPECT_EQ(smallRoom->balance(kMe), 990);
    EXPECT_GE(balanceChanges, 1);

    // Push messages: a flower message and a balance gain.
    bridge->ConnectMps();
    ASSERT_TRUE(pushLog.waitFor("login 1234567 33"));
    push.push(0, "<msg><msg_type>2</msg_type><msg_text>a rose for you</msg_text></msg>");
    ASSERT_TRUE(runUntil([&] { return flowerNotices.size() == 1; }));
    EXPECT_EQ(flowerNotices[0], "a rose for you");
    push.push(0,
              "<msg><msg_type>4</msg_type><src_id>1234567</src_id><gain_value>25</gain_value>"
              "</msg>");
    ASSERT_TRUE(runUntil([&] { return count("OnBalanceNotify") == balances + 2; }));
    EXPECT_EQ(user->userBalance.get(), 1015);

    // Many round trips later my own line and flower are still shown once.
    EXPECT_EQ(count("OnPublicChatNotify 0 1234567>0 [helloall]"), 1u);
    EXPECT_EQ(count("OnPublicChatNotify 6 1234567>777"), 1u);

    EXPECT_EQ(screen->offMain, 0);
    bridge->closeConnectMPS();
}

}  // namespace
}  // namespace rctest

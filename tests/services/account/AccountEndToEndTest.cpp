// The bridge on the real account kernel against the account stand-in on
// loopback: login, user info, favourites, a profile change, log-out, and the
// password kept only in the credential store.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "localservice/account/AccountServer.h"
#include "omgSDK/RoomKernel/COMGKernel.h"
#include "platform/foundation/Settings.h"
#include "tests/services/account/AccountBridgeFixture.h"

namespace accounttest {
namespace {

constexpr const char* kKey = "Tk7pQ2zM";
constexpr const char* kPassword = "pw-e2e-Qx71";

class AccountEndToEnd : public BridgeFixture {
  public:
    void SetUp() override {
        server = std::make_unique<ls::AccountServer>(kKey, "127.0.0.1");
        // The stand-in runs in this process: a server that cannot start
        // fails the test, in CI and outside it.
        ASSERT_TRUE(server->start(0)) << "the account stand-in cannot bind a loopback port";
        settings.set("/account/hosts",
                     nlohmann::json::array({"127.0.0.1", "127.0.0.1", "127.0.0.1"}));
        settings.set("/account/port", server->port());
        settings.set("/crypto/sharedKey", kKey);
        kernel = std::make_unique<COMGKernel>(home.clock, settings);
        Make(kernel.get());
    }
    void TearDown() override {
        BridgeFixture::TearDown();
        kernel.reset();
        server->stop();
    }
    bool Hear(const std::string& line) {
        return home.loop.runUntil(
            [&] {
                return std::find(heard->lines.begin(), heard->lines.end(), line) !=
                       heard->lines.end();
            },
            10000);
    }

    platform::Settings settings;
    std::unique_ptr<ls::AccountServer> server;
    std::unique_ptr<COMGKernel> kernel;
};

TEST_F(AccountEndToEnd, LoginUserInfoFavouritesLogOut) {
    ASSERT_EQ(bridge->loginWithUserName(std::string("alice"), std::string(kPassword)), 101);
    ASSERT_TRUE(Hear("OnLoginWithType 1 10001 "));
    auto seen = server->lastLogin();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->name, "alice");
    EXPECT_EQ(seen->version, "3.0.911.0");
    EXPECT_EQ(seen->productId, 19u);
    EXPECT_EQ(seen->digest.size(), 24u);  // hashed by the kernel, never sent in clear
    for (const auto& p : server->packets())
        EXPECT_EQ(std::string(p.datagram.begin(), p.datagram.end()).find(kPassword),
                  std::string::npos);
    ASSERT_TRUE(server->waitFor(401, 1));  // the status after the login

    // The follow-ups half a second later: favourites, user value, user info.
    home.loop.advance(LROMGWebClientManager::kFollowUpMs);
    ASSERT_TRUE(Hear("OnUserInfo 10001"));
    ASSERT_TRUE(home.loop.runUntil(
        [&] { return hubHeard->refreshes == 1 && user()->userBalance.get() == 1234; }, 10000));
    auto u = user();
    EXPECT_EQ(u->name(), "d:tester");
    EXPECT_EQ(u->storedPhoneNum(), 7);
    EXPECT_EQ(u->brithdayString(), "1990-5-17");
    EXPECT_EQ(u->vipLevel.get(), 3);
    EXPECT_EQ(u->peerLevel(), 4);
    EXPECT_TRUE(u->isSaveRoomWithRoomID(1001));
    EXPECT_TRUE(u->isSaveRoomWithRoomID(1002));

    // A favourite added and confirmed by the server for the room the user is in.
    auto room = std::make_shared<LRCurrentRoomItem>();
    room->ID.set(1003);
    u->currentRoomItem.set(room);
    EXPECT_EQ(bridge->switchSaveRoom(true, 1003, std::string("room three")), 1);
    ASSERT_TRUE(Hear("OnStoreRoom 1003 11 YES"));
    EXPECT_TRUE(u->isSaveRoomWithRoomID(1003));

    // A profile change, confirmed.
    EXPECT_EQ(bridge->changeUserInfoWithType(12, std::string("calm")), 1);
    ASSERT_TRUE(Hear("OnChgUserInfo YES 用户信息保存成功！ 12"));
    EXPECT_EQ(u->moodContent.get(), "calm");

    // Log-out: the status change goes out, then the kernel stops. The stop
    // sends what is still queued, so the change reaches the server even when
    // the kernel's thread had no pass in between.
    const size_t statusesBefore = server->count(401);
    bridge->logOut();
    EXPECT_FALSE(bridge->isLogin);
    EXPECT_FALSE(kernel->IsStarted());
    EXPECT_TRUE(server->waitFor(401, statusesBefore + 1));

    // The password is in the credential store and nowhere else in the home.
    home.defaults.synchronize();
    EXPECT_EQ(home.credentials.get("alice"), kPassword);
    for (const std::string& path : {home.defaultsPath(), home.documentsFile("more_accountList"),
                                    home.documentsFile(LROMGWebClientManager::kAccountPriousInfo)})
        EXPECT_EQ(home.fileText(path).find(kPassword), std::string::npos) << path;
    EXPECT_NE(
        home.fileText(home.documentsFile(LROMGWebClientManager::kAccountPriousInfo)).find("tester"),
        std::string::npos);
    // The credentials file holds it enciphered only.
    EXPECT_EQ(home.fileText(home.credentialsPath()).find(kPassword), std::string::npos);
}

TEST_F(AccountEndToEnd, SilentServerGivesTheTimeOutAt20s) {
    server->setReply(ls::AccountServer::Reply::Silent);
    ASSERT_EQ(bridge->loginWithUserName(std::string("alice"), std::string(kPassword)), 101);
    ASSERT_TRUE(server->waitFor(102, 1));
    home.loop.advance(LROMGWebClientManager::kLoginGuardMs);
    ASSERT_TRUE(Hear("OnLoginWithType 1000 0 连接服务器超时，请您稍后重新尝试！"));
    EXPECT_FALSE(kernel->IsStarted());
}

}  // namespace
}  // namespace accounttest

// The composition root on a home of the test's own, against stand-ins of the
// local service in this process on ports of their own (web, account, room
// with a small room, push), with the real account and room kernels and a
// fake media engine. The main loop runs on the headless app's manual clock;
// the network is real, so a test waits for answers with runUntil and moves
// the clock with advance.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "RoomKernel/CKernel.h"
#include "app/shell/LRAppComposition.h"
#include "localservice/account/AccountServer.h"
#include "localservice/push/PushServer.h"
#include "localservice/room/RoomServer.h"
#include "localservice/room/SmallRoom.h"
#include "localservice/web/HallService.h"
#include "localservice/web/SmallWebService.h"
#include "localservice/web/WebStandin.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/device/FakeReachability.h"
#include "model/items/LRRoomItem.h"
#include "model/utility/LRUitily.h"
#include "omgSDK/RoomKernel/COMGKernel.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FakeStore.h"
#include "platform/testkit/HeadlessApp.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/WebHosts.h"
#include "tests/services/media/FakeEngine.h"
#include "tests/support/ScratchDir.h"

namespace shelltest {

// What the screen in front hears of the hub.
class HubScreen : public services::web::LRWebClientDelegate {
  public:
    void OnRoomListRefresh(int64_t id) override {
        lines.push_back("OnRoomListRefresh " + std::to_string(id));
    }
    void OnUpdateRoomDynamicInfoView(int64_t id) override {
        lines.push_back("OnUpdateRoomDynamicInfoView " + std::to_string(id));
    }
    std::vector<std::string> lines;
};

class CompositionFixture : public ::testing::Test {
  public:
    static constexpr int64_t kLocalRoom = 10001;
    // How long a step may take before the test fails. Generous: on two cores
    // under ThreadSanitizer, with eight test programs beside it, the register
    // page's first captcha (the web stand-in's first Pango layout) took more
    // than 20 s; a step that comes returns at once.
    static constexpr int64_t kWaitMs = 60000;

    void SetUp() override {
        const std::string key = platform::Settings::instance().getString("/crypto/sharedKey");
        // In CI as elsewhere the stand-ins must be there: a failed start fails.
        ASSERT_TRUE(web.start(0)) << "the web stand-in did not start";
        ASSERT_TRUE(web.addListener(0));
        ASSERT_TRUE(web.addListener(0));
        account = std::make_unique<ls::AccountServer>(key);
        ASSERT_TRUE(account->start(0)) << "the account stand-in did not start";
        room = std::make_unique<ls::room::RoomServer>(key);
        ls::room::SmallRoomConfig roomConfig;
        tweakSmallRoom(roomConfig);
        smallRoom = std::make_unique<ls::room::SmallRoom>(*room, roomConfig);
        smallRoom->addResident(777, "alice", 2);
        ASSERT_TRUE(room->start(0)) << "the room stand-in did not start";
        ASSERT_TRUE(push.start(0)) << "the push stand-in did not start";
        ls::web::SmallServiceConfig service;
        service.roomPort = room->port();
        service.mediaPort = 9;  // the media engine is a fake: nothing is sent there
        service.pictureBase = web.base();
        service.artworkDir = RC_BINARY_DIR "/resources";
        service.localRoomId = kLocalRoom;
        ls::web::installSmallService(web, service);
        ls::web::installHallService(web, service);

        using services::web::WebRole;
        for (int r = 0; r < int(WebRole::Count); ++r)
            settings.set("/web/hosts/" + std::string(services::web::roleName(WebRole(r))),
                         web.base());
        const auto extra = web.extraPorts();
        settings.set("/web/hosts/mobileHallInfo", web.base(extra.at(0)));
        settings.set("/web/hosts/address", web.base(extra.at(1)));
        settings.set("/account/hosts",
                     nlohmann::json::array({"127.0.0.1", "127.0.0.1", "127.0.0.1"}));
        settings.set("/account/port", account->port());
        settings.set("/push/host", "127.0.0.1");
        settings.set("/push/port", push.port());
        web.setSigningKeys(signingKeys());
        tweakSettings();

        LRUitily::Environment env;
        env.defaults = &defaults;
        env.credentials = &credentials;
        env.folders = &folders;
        env.settings = &settings;
        env.clock = &app.clock();
        folders.create();
        utility = std::make_unique<LRUitily>(env);
        auto watch = std::make_unique<model::FakeReachability>();
        reachability = watch.get();
        utility->useReachability(std::move(watch), app.loop());

        accountKernel = std::make_unique<COMGKernel>(app.clock(), settings);
        mediatest::fakeEngine().reset();
        LRAppCompositionOptions o;
        o.loop = &app.loop();
        o.center = &app.notifications();
        o.settings = &settings;
        o.utility = utility.get();
        o.store = std::make_shared<platform::store::FakeStore>(app.loop());
        o.deviceIdentifier = [] { return std::string("02:00:00:00:00:01"); };
        o.createRoomKernel = [this]() -> ISdkKernel* { return roomKernel.get(); };
        o.createAccountKernel = [this]() -> IOMGKernel* { return accountKernel.get(); };
        o.engine = &mediatest::fakeEngineTable();
        o.releaseFreeMemory = [this] { memoryReleases.fetch_add(1); };
        composition = std::make_unique<LRAppComposition>(std::move(o));
        composition->hub().setDelegate(screen);
    }
    void TearDown() override {
        composition.reset();
        roomKernel->Stop();
        accountKernel.reset();
        web.release();
        push.stop();
        room->stop();
        account->stop();
        web.stop();
    }
    virtual void tweakSettings() {}
    // The web stand-in's signing keys, as the settings give them; a test
    // whose pages sign with more keys adds them.
    ls::web::SigningKeys signingKeys() const {
        ls::web::SigningKeys keys;
        keys.statistics = settings.getString("/web/keys/statistics");
        keys.passport = settings.getString("/web/keys/passport");
        keys.login = settings.getString("/web/keys/login");
        return keys;
    }
    // The small room's rules (rights, gift answers) before it is made.
    virtual void tweakSmallRoom(ls::room::SmallRoomConfig& config) {}

    services::web::LRWebClientManager& hub() { return composition->hub(); }
    LROMGWebClientManager& bridge() { return composition->account(); }
    bool runUntil(const std::function<bool()>& done, int64_t ms = kWaitMs) {
        return app.loop().runUntil(done, ms);
    }
    void setNetwork(bool usable) {
        const std::optional<uint32_t> flags =
            usable ? std::optional<uint32_t>(model::kReachabilityReachable) : std::nullopt;
        reachability->setFlags(flags);
        reachability->setAnyAddressFlags(flags);
    }
    // A registered user logged in, and the follow-ups half a second later.
    void logIn(const std::string& name = "alice", uint8_t isNew = 0) {
        account->setLoginAnswer(1, 10001, 77, "", isNew);
        ASSERT_EQ(bridge().loginWithUserName(name, std::string("pw-shell-1")),
                  LROMGWebClientManager::kStarted);
        ASSERT_TRUE(runUntil([&] {
            auto u = hub().currentUserItem();
            return bridge().isLogin && u && !u->isGuest.get();
        }));
        app.advance(0.5);
    }
    // The room login through the room bridge, as the router asks it.
    void enterLocalRoom() {
        auto item = std::make_shared<LRRoomItem>();
        item->initWithRoomID(kLocalRoom, std::string("local room"));
        ASSERT_TRUE(composition->room().loginRoom(item));
        ASSERT_TRUE(runUntil([&] { return composition->room().isSuc(); }));
    }
    size_t requestsOf(const std::string& path) { return web.requestCount(path); }

    testkit::HeadlessApp app;
    rctest::ScratchDir scratch;
    platform::AppFolders folders{scratch.file("home"), RC_SOURCE_DIR "/resources"};
    platform::UserDefaults defaults{scratch.file("home/defaults.json")};
    platform::CredentialStore credentials{scratch.file("home/credentials.json")};
    platform::Settings settings;
    std::unique_ptr<LRUitily> utility;
    model::FakeReachability* reachability = nullptr;
    ls::web::WebStandin web;
    std::unique_ptr<ls::AccountServer> account;
    std::unique_ptr<ls::room::RoomServer> room;
    std::unique_ptr<ls::room::SmallRoom> smallRoom;
    ls::PushServer push;
    platform::ManualClock roomClock;
    std::unique_ptr<CKernel> roomKernel = std::make_unique<CKernel>(roomClock);
    std::unique_ptr<COMGKernel> accountKernel;
    std::unique_ptr<LRAppComposition> composition;
    // The composition's releases of free memory (counted, not made).
    std::atomic<int> memoryReleases{0};
    std::shared_ptr<HubScreen> screen = std::make_shared<HubScreen>();
};

}  // namespace shelltest

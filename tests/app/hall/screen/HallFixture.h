// The hall on the headless test app as the application shows it (root of the
// main navigation stack in the window), with a router of its own over the
// stub screens, and recording environments in place of the managers: the
// base screens' (login state, network, user defaults, delegate roles) and the
// hall's (start-up work, lists, the media manager's preview).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/base/LRNavigationController.h"
#include "app/hall/screen/LRHallEnvironment.h"
#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/screen/LRHallVideoSink.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRStubScreens.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRShowVideoView.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRRoomItem.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/hall/screen/RecordingPreview.h"
#include "tests/app/router/RouterFixture.h"

namespace halltest {

using Log = std::vector<std::string>;

using routertest::FakeBaseEnvironment;

class FakeHallEnvironment : public RecordingPreview<LRHallEnvironment> {
  public:
    void takeMediaDelegate(
        const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& d) override {
        mediaDelegate = d;
    }
    void takeRoomDelegate(
        const std::shared_ptr<services::room::LRRoomWebClientDelegate>& d) override {
        roomDelegate = d;
    }
    void takeHubDelegate(const std::shared_ptr<services::web::LRWebClientDelegate>& d) override {
        calls.push_back("takeHubDelegate");
    }
    void detectionReachabilityChanged() override { calls.push_back("reachability"); }
    void moveIllegalWordRxw() override { calls.push_back("moveIllegalWordRxw"); }
    void getLumoraVersionIsCheckNetWork(bool check) override {
        calls.push_back(std::string("versionCheck ") + (check ? "YES" : "NO"));
    }
    void getIllegalWordRXW() override { calls.push_back("getIllegalWordRXW"); }
    bool isGuest() const override { return guest; }
    void getPopularityAnchorList() override { calls.push_back("getPopularityAnchorList"); }
    nlohmann::json popularityAntorList() const override { return anchors; }
    void getRecommentRoomList() override { calls.push_back("getRecommentRoomList"); }
    void getRoomTopCountList(int count) override {
        calls.push_back("getRoomTopCountList " + std::to_string(count));
    }
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override { return user; }
    int roomMicNum() const override { return micNum; }
    bool openAppStoreScoreURL() override {
        calls.push_back("openAppStoreScoreURL");
        return true;
    }
    bool openHomePage() override {
        calls.push_back("openHomePage");
        return true;
    }
    LRViewUitily& router() override { return *routerPtr; }
    void exitProcess(int status) override { exits.push_back(status); }

    std::vector<int> exits;
    bool guest = false;
    nlohmann::json anchors = nlohmann::json::array();
    std::shared_ptr<LRCurrentUserItem> user;
    int micNum = 4;
    std::shared_ptr<LRViewUitily> routerPtr;
    std::weak_ptr<services::media::LRMediaWebclientMangerDelegate> mediaDelegate;
    std::weak_ptr<services::room::LRRoomWebClientDelegate> roomDelegate;
};

// One anchor object as the hub hands it over ("upic" is a JSON text).
inline nlohmann::json anchor(int64_t hid, int mic, const std::string& nickname,
                             const std::string& picture = "") {
    nlohmann::json upic = {
        {"url", picture.empty() ? "http://pictures.test/" + nickname + ".png" : picture}};
    return {{"hid", hid}, {"mic", mic}, {"upic", upic.dump()}, {"nickname", nickname}};
}

inline std::shared_ptr<LRRoomItem> room(int64_t id, const std::string& name = "") {
    auto r = std::make_shared<LRRoomItem>();
    r->initWithRoomID(id, name.empty() ? "room " + std::to_string(id) : name);
    return r;
}

// The room the user sits in.
inline std::shared_ptr<LRCurrentRoomItem> currentRoom(int64_t id) {
    auto r = std::make_shared<LRCurrentRoomItem>();
    r->initWithRoomID(id, "room " + std::to_string(id));
    return r;
}

inline std::shared_ptr<services::web::RoomItemList> rooms(int64_t first, int n) {
    auto list = std::make_shared<services::web::RoomItemList>();
    for (int i = 0; i < n; ++i) list->push_back(room(first + i));
    return list;
}

class HallFixture : public ::testing::Test {
  public:
    void SetUp() override {
        ui::AlertView::resetStack();
        routerEnv = std::make_shared<routertest::FakeRouterEnvironment>();
        router = LRViewUitily::create(routerEnv, registry, app.notifications());
        registerStubScreens(registry, router);
        hallEnv = std::make_shared<FakeHallEnvironment>();
        hallEnv->routerPtr = router;
        hallEnv->user = std::make_shared<LRCurrentUserItem>(home.services());
        baseEnv = std::make_shared<FakeBaseEnvironment>(home.defaults);
        // A saved user: the start-up logs in without a page in front.
        home.defaults.setString("UDID", "alice");
    }
    void TearDown() override {
        if (hall) hall->videoSink()->setTile(nullptr);
        ui::AlertView::resetStack();
        // The router's environment names the hall and the window, and the
        // hall's environment the router: the cycle is broken here.
        routerEnv->hall.reset();
        routerEnv->win.reset();
    }

    // The hall as the application shows it; its start-up runs.
    void launch() {
        hall = std::make_shared<LRHallViewController>(hallEnv, baseEnv);
        nav = LRNavigationController::initWithRootViewController(hall);
        routerEnv->hall = hall;
        routerEnv->win = app.window();
        app.showController(nav);
        app.runUntilIdle();
    }
    // The hot-anchor answer as the hub sends it.
    void answerAnchors(const nlohmann::json& list) {
        hallEnv->anchors = list;
        hall->OnPopularityAnchorList(list);
        app.runUntilIdle();
    }
    // Three performers in two rooms, previewed from the first.
    void answerThreeAnchors() {
        answerAnchors(nlohmann::json::array(
            {anchor(10001, 1, "小白"), anchor(10002, 2, "alice"), anchor(10003, 3, "bob")}));
    }
    // The user's recommended rooms, as the hub's answer fills them.
    void recommend(const std::vector<int64_t>& ids) {
        nlohmann::json list = nlohmann::json::array();
        for (int64_t id : ids) list.push_back({{"id", id}, {"name", "推荐 " + std::to_string(id)}});
        hallEnv->user->setRecommentRoomListWithList(list);
    }
    std::shared_ptr<LRBaseViewController> presented() const { return routertest::frontOver(*hall); }
    std::optional<LRScreenId> presentedId() const {
        return routertest::frontIdOver(registry, *hall);
    }
    std::string tipText() const { return routertest::RouterFixture::tipText(hall); }
    ui::ViewPtr tip() const { return hall->view()->viewWithTag(LRBaseViewController::kTextTipTag); }

    testkit::HeadlessApp app;
    rctest::CurrentUserHome home;
    LRScreenRegistry registry;
    std::shared_ptr<routertest::FakeRouterEnvironment> routerEnv;
    std::shared_ptr<LRViewUitily> router;
    std::shared_ptr<FakeHallEnvironment> hallEnv;
    std::shared_ptr<FakeBaseEnvironment> baseEnv;
    std::shared_ptr<LRHallViewController> hall;
    std::shared_ptr<LRNavigationController> nav;
};

}  // namespace halltest

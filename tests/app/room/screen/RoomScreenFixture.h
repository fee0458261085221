// The room screen on the headless test app: the hall (a stub) as root of the
// main navigation stack, a router of the test's own with the room screen's
// factory in its registry, a recording environment in place of the room and
// media managers, and a current room "local room" (10001) with mics 1 to 3:
// Alice (id 10) on mic 1, Bob (id 20) on mic 2, mic 3 empty. The logged-in
// user is "me" (id 500).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/base/LRBaseEnvironment.h"
#include "app/base/LRNavigationController.h"
#include "app/room/screen/LRRoomScreenFactory.h"
#include "app/room/screen/LRRoomViewController.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRMicInfoItem.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "services/media/LRMediaWebclientMangerDelegate.h"
#include "tests/app/router/RouterFixture.h"
#include "tests/support/CallLog.h"

namespace roomtest {

using Calls = std::vector<std::string>;

inline constexpr int64_t kRoomId = 10001;
inline constexpr int64_t kMe = 500, kAlice = 10, kBob = 20;

class FakeRoomEnvironment : public LRRoomScreenEnvironment, public rctest::CallLog {
  public:
    void setRoomDelegate(
        const std::shared_ptr<services::room::LRRoomWebClientDelegate>& s) override {
        roomDelegate = s;
        calls.push_back(s ? "setRoomDelegate" : "setRoomDelegate null");
    }
    void setMediaDelegate(
        const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& s) override {
        mediaDelegate = s;
        calls.push_back(s ? "setMediaDelegate" : "setMediaDelegate null");
    }
    void LogOutRoom() override { calls.push_back("LogOutRoom"); }
    void openVideoMicOfIndex(int n) override {
        calls.push_back("openVideoMicOfIndex " + std::to_string(n));
    }
    void closeVideoMicOfIndex(int n) override {
        calls.push_back("closeVideoMicOfIndex " + std::to_string(n));
    }
    void openAudioMicOfIndex(int n) override {
        calls.push_back("openAudioMicOfIndex " + std::to_string(n));
    }
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override { return user; }
    LRUitily& utility() const override { return *utilityObject; }
    LRViewUitily& router() const override { return *routerObject; }

    std::weak_ptr<services::room::LRRoomWebClientDelegate> roomDelegate;
    std::weak_ptr<services::media::LRMediaWebclientMangerDelegate> mediaDelegate;
    std::shared_ptr<LRCurrentUserItem> user;
    LRUitily* utilityObject = nullptr;
    std::shared_ptr<LRViewUitily> routerObject;
};

// The base screens' roles and notices on the test app's centre.
class FakeBaseEnvironment : public LRBaseEnvironment {
  public:
    explicit FakeBaseEnvironment(platform::NotificationCenter& c, platform::UserDefaults& d)
        : centre(c), userDefaults(d) {}
    void takeDelegateRoles(const std::shared_ptr<LRBaseViewController>&) override { ++roleTakes; }
    bool isLogin() const override { return true; }
    std::optional<int64_t> currentUserId() const override { return kMe; }
    platform::UserDefaults& defaults() override { return userDefaults; }
    platform::NotificationCenter& notifications() override { return centre; }

    platform::NotificationCenter& centre;
    platform::UserDefaults& userDefaults;
    int roleTakes = 0;
};

// The screen with its text fields reachable, as the input bar and the user
// list page make them.
class TestRoomScreen : public LRRoomViewController {
  public:
    using LRRoomViewController::LRRoomViewController;
    // A field on the screen as the chat input field (or the search field).
    std::shared_ptr<ui::TextField> addChatField() {
        chatTextField_ = field({200, 720, 300, 30});
        return chatTextField_;
    }
    std::shared_ptr<ui::TextField> addSearchField() {
        searchTextField_ = field({662, 476, 250, 32.5});
        return searchTextField_;
    }

  private:
    std::shared_ptr<ui::TextField> field(const ui::Rect& frame) {
        auto f = std::make_shared<ui::TextField>(frame);
        view()->addSubview(f);
        return f;
    }
};

// The application's life-cycle events and leaving, as steps of the tables.
inline const auto resign = [](LRRoomViewController& s) { s.OnApplicationWillResignActive(); };
inline const auto background = [](LRRoomViewController& s) { s.OnApplicationDidEnterBackground(); };
inline const auto foreground = [](LRRoomViewController& s) {
    s.OnApplicationWillEnterForeground();
};
inline const auto disappear = [](LRRoomViewController& s) { s.viewWillDisappear(false); };

class RoomFixture : public routertest::RouterFixture {
  public:
    void SetUp() override {
        RouterFixture::SetUp();
        base = std::make_shared<FakeBaseEnvironment>(app.notifications(), env->home.defaults);
        roomEnv->utilityObject = env->home.utility.get();
        roomEnv->routerObject = router;
        makeRoom();
        registry.registerFactory(LRScreenId::Room, [this](const LRScreenRequest& q) {
            auto s = std::make_shared<TestRoomScreen>(roomEnv, base);
            s->setCurrentMicIndex(q.currentMicIndex);
            return s;
        });
        ui::Application::shared().setStatusBarHidden(false);
        // The tiles read the user's video switch from the process's defaults;
        // a first launch turns it on, and a fresh test home has had none.
        LRUitily::defaultUitily().setUserSwitchViedoIndex(1);
    }
    void TearDown() override {
        screen.reset();
        RouterFixture::TearDown();
    }

    // The current room: mics 1 to 3 (and the list's placeholder 0), Alice
    // on 1, Bob on 2, users Alice and Bob.
    void makeRoom() {
        roomEnv->user = std::make_shared<LRCurrentUserItem>(env->home.services());
        roomEnv->user->ID.set(kMe);
        roomEnv->user->setName(std::string("me"));
        room = std::make_shared<LRCurrentRoomItem>();
        room->initWithId(kRoomId);
        room->name.set(std::string("local room"));
        for (int i = 0; i <= 3; ++i) {
            auto mic = std::make_shared<LRMicInfoItem>();
            mic->initWithMicIndex(i, true, LRMicInfoItem::kAudioOpen | LRMicInfoItem::kVideoOpen, 0,
                                  0, 0);
            room->addMicInfoItem(mic);
        }
        alice = addUser(kAlice, "Alice", 1);
        bob = addUser(kBob, "Bob", 2);
        room->currentMicIndex.set(1);
        roomEnv->user->currentRoomItem.set(room);
    }
    std::shared_ptr<LRUserItem> addUser(int64_t id, const std::string& name, int mic) {
        auto u = std::make_shared<LRUserItem>();
        u->ID.set(id);
        u->setName(name);
        room->addUserItem(u);
        if (mic > 0) {
            u->micIndex.set(mic);
            room->addSpeakerItem(u);
        }
        return u;
    }

    // The room screen made as the router makes it and pushed over the hall
    // without animation: on screen (its appearance calls done), the clock
    // not moved.
    std::shared_ptr<TestRoomScreen> pushRoomScreen() {
        LRScreenRequest request;
        request.wantsFullScreenLayout = true;
        screen =
            std::dynamic_pointer_cast<TestRoomScreen>(registry.make(LRScreenId::Room, request));
        nav->pushViewController(screen, false);
        app.runUntilIdle();
        return screen;
    }
    ui::ViewPtr find(int tag) const { return screen->view()->viewWithTag(tag); }
    bool shown(int tag) const { return find(tag) != nullptr; }
    bool toolBarShown() const { return shown(LRRoomViewController::kToolViewTag); }
    // The background image's name of a button (normal state).
    static std::string imageName(const ui::ViewPtr& v) {
        auto b = std::dynamic_pointer_cast<ui::Button>(v);
        if (!b) return "(no button)";
        auto img = b->backgroundImageForState(ui::ControlStateNormal);
        return img ? img->name() : "(none)";
    }
    std::string pageButtonImage(int page) const {
        return imageName(find(LRRoomViewController::kSwitchColumnTag)
                             ->viewWithTag(LRRoomViewController::kPageButtonTag + page));
    }
    // The pages on screen, by tag.
    std::vector<int> pagesShown() const {
        std::vector<int> out;
        for (int tag :
             {LRRoomViewController::kPublicChatPageTag, LRRoomViewController::kPrivateChatPageTag,
              LRRoomViewController::kUserListPageTag, LRRoomViewController::kOtherAppsPageTag})
            if (shown(tag)) out.push_back(tag);
        return out;
    }
    // A point of the background that no region covers.
    static constexpr ui::Point kBackground{50, 600};

    std::shared_ptr<FakeRoomEnvironment> roomEnv = std::make_shared<FakeRoomEnvironment>();
    std::shared_ptr<FakeBaseEnvironment> base;
    std::shared_ptr<LRCurrentRoomItem> room;
    std::shared_ptr<LRUserItem> alice, bob;
    std::shared_ptr<TestRoomScreen> screen;
};

}  // namespace roomtest

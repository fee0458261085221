// A router of its own on the headless test app: a registry filled with the
// stub screens, the hall as root of the main navigation stack in the window,
// and a recording environment in place of the managers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/LRBaseEnvironment.h"
#include "app/base/LRBaseViewController.h"
#include "app/base/LRNavigationController.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRStubScreens.h"
#include "app/router/LRViewUitily.h"
#include "model/items/LRRoomItem.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/model/current/CurrentUserFixture.h"

namespace routertest {

class FakeRouterEnvironment : public LRRouterEnvironment {
  public:
    std::shared_ptr<ui::ViewController> hallViewController() override { return hall; }
    std::shared_ptr<ui::Window> window() override { return win; }
    bool isLogin() override { return loggedIn; }
    bool loginRoom(const std::shared_ptr<LRRoomItem>& room) override {
        calls.push_back("loginRoom " + std::to_string(room->ID.get()) + " " +
                        room->name.get().value_or(""));
        return roomLoginStarts;
    }
    void setCurrentRoomMicIndex(int micIndex) override {
        calls.push_back("setCurrentRoomMicIndex " + std::to_string(micIndex));
    }
    void setRoomDelegate(const std::shared_ptr<ui::ViewController>& screen) override {
        roomDelegate = screen;
        calls.push_back(std::string("setRoomDelegate ") + (screen ? screen->className() : "null"));
    }
    int loginWithSaveUser() override {
        calls.push_back("loginWithSaveUser");
        return saveUserResult;
    }
    bool isEnterBackground() override { return background; }
    void logOutLumora() override { calls.push_back("logOutLumora"); }
    const model::ItemHosts& pictureHosts() override { return hosts; }
    void exitProcess(int status) override { exits.push_back(status); }
    LRUitily& utility() override { return *home.utility; }

    std::shared_ptr<ui::ViewController> hall;
    std::shared_ptr<ui::Window> win;
    bool loggedIn = true;
    bool roomLoginStarts = true;
    int saveUserResult = 101;
    bool background = false;
    model::ItemHosts hosts;
    std::vector<std::string> calls;
    std::vector<int> exits;
    std::weak_ptr<ui::ViewController> roomDelegate;
    rctest::CurrentUserHome home;
};

// The base screens' environment: the login state, the network kind, user
// defaults of the test's home, a notification center of its own, and the
// screen in front as the hub's delegate.
class FakeBaseEnvironment : public LRBaseEnvironment {
  public:
    explicit FakeBaseEnvironment(platform::UserDefaults& defaults) : defaults_(defaults) {}
    void takeDelegateRoles(const std::shared_ptr<LRBaseViewController>& s) override {
        hubDelegate = std::dynamic_pointer_cast<services::web::LRWebClientDelegate>(s);
    }
    bool isLogin() const override { return login; }
    bool getUserIsLogOut() const override { return loggedOutByHand; }
    int examineNetWorkStatus() const override { return network; }
    platform::UserDefaults& defaults() override { return defaults_; }
    platform::NotificationCenter& notifications() override { return center; }

    bool login = true;
    bool loggedOutByHand = false;
    int network = 1;
    std::weak_ptr<services::web::LRWebClientDelegate> hubDelegate;
    platform::NotificationCenter center;

  private:
    platform::UserDefaults& defaults_;
};

class RouterFixture : public ::testing::Test {
  public:
    void SetUp() override {
        env = std::make_shared<FakeRouterEnvironment>();
        env->hosts.pictureHost = "http://faces.test";
        env->hosts.uploadPictureHost = "http://photos.test";
        router = LRViewUitily::create(env, registry, app.notifications());
        registerStubScreens(registry, router);
        hall = registry.make(LRScreenId::Hall);
        nav = LRNavigationController::initWithRootViewController(hall);
        app.showController(nav);
        env->hall = hall;
        env->win = app.window();
        app.runUntilIdle();
    }

    // Enters the room screen as the hall does when the room login succeeded.
    std::shared_ptr<LRBaseViewController> enterRoomScreen() {
        router->enterRoomHomeView();
        app.advance(1.0);
        return router->mainRoomViewController();
    }
    std::vector<ui::AlertViewPtr> alerts() const { return ui::AlertView::visibleStack(); }
    // Taps a button of the alert on top, then lets the loop tell its delegate.
    void tapAlertButton(int index) {
        auto shown = alerts();
        ASSERT_FALSE(shown.empty());
        shown.back()->dismissWithClickedButtonIndex(index, false);
        app.advance(1.0);
    }
    static std::string labelText(const ui::ViewPtr& v) {
        auto* l = dynamic_cast<ui::Label*>(v.get());
        return l ? l->text() : std::string("(no label)");
    }
    // The text of the transient text tip (tag 3005) on a screen, or "".
    static std::string tipText(const std::shared_ptr<LRBaseViewController>& screen);
    static std::string pictureTipText(const std::shared_ptr<LRBaseViewController>& screen);

    testkit::HeadlessApp app;
    LRScreenRegistry registry;
    std::shared_ptr<FakeRouterEnvironment> env;
    std::shared_ptr<LRViewUitily> router;
    std::shared_ptr<LRBaseViewController> hall;
    std::shared_ptr<LRNavigationController> nav;
};

// Every label below a view, depth first.
inline void collectLabels(const ui::ViewPtr& v, std::vector<std::string>& out) {
    if (!v) return;
    if (auto* l = dynamic_cast<ui::Label*>(v.get())) out.push_back(l->text());
    for (const auto& s : v->subviews()) collectLabels(s, out);
}

// The screen on top of what a screen presents: the top of a presented
// navigation stack, or the presented screen itself.
inline std::shared_ptr<LRBaseViewController> frontOver(ui::ViewController& screen) {
    auto p = screen.presentedViewController();
    if (auto n = std::dynamic_pointer_cast<ui::NavigationController>(p))
        return std::dynamic_pointer_cast<LRBaseViewController>(n->topViewController());
    return std::dynamic_pointer_cast<LRBaseViewController>(p);
}
// Which screen of the registry that is.
inline std::optional<LRScreenId> frontIdOver(const LRScreenRegistry& registry,
                                             ui::ViewController& screen) {
    auto f = frontOver(screen);
    return f ? registry.screenIdOf(f.get()) : std::nullopt;
}

inline std::string RouterFixture::tipText(const std::shared_ptr<LRBaseViewController>& screen) {
    auto tip = screen->view()->viewWithTag(LRBaseViewController::kTextTipTag);
    if (!tip) return "";
    std::vector<std::string> texts;
    collectLabels(tip, texts);
    return texts.empty() ? "" : texts.front();
}

inline std::string RouterFixture::pictureTipText(
    const std::shared_ptr<LRBaseViewController>& screen) {
    auto tip = screen->view()->viewWithTag(LRBaseViewController::kPictureTipTag);
    if (!tip) return "";
    std::vector<std::string> texts;
    collectLabels(tip, texts);
    return texts.empty() ? "" : texts.front();
}

}  // namespace routertest

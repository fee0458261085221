// A page group of the hall over the composition root's managers, against the
// stand-ins of the composition fixture: a router of the test's own over the
// shell's router environment with the test's hall and window, the stub
// screens, and the shell's environment of the base screens. A fixture makes
// its page group's environment and registers its screens between
// openRouter() and showHall(), and detaches that environment before this
// TearDown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/base/LRNavigationController.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRStubScreens.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRShellEnvironments.h"
#include "tests/app/router/PagesOverTheHall.h"
#include "tests/app/shell/CompositionFixture.h"

namespace shelltest {

// The router's environment over the composition, with the test's hall and
// window in place of the application delegate's.
class TestRouterEnvironment : public LRShellRouterEnvironment {
  public:
    using LRShellRouterEnvironment::LRShellRouterEnvironment;
    std::shared_ptr<ui::ViewController> hallViewController() override { return hall; }
    std::shared_ptr<ui::Window> window() override { return win; }
    std::shared_ptr<ui::ViewController> hall;
    std::shared_ptr<ui::Window> win;
};

class HallPagesBase : public CompositionFixture {
  public:
    static constexpr int64_t kUser = 10001;  // the account stand-in's login answer

    // Pictures go to that folder of the build tree.
    explicit HallPagesBase(std::string pictureFolder) : pictureFolder_(std::move(pictureFolder)) {}

    // The router, its stub screens and the base screens' environment.
    void openRouter() {
        routerEnv =
            std::make_shared<TestRouterEnvironment>(*composition, std::weak_ptr<LRAppDelegate>());
        router = LRViewUitily::create(routerEnv, registry, app.notifications());
        registerStubScreens(registry, router);
        baseEnv = std::make_shared<LRShellBaseEnvironment>(*composition, router);
    }
    // The hall as root of the main navigation stack in the window.
    void showHall() {
        hall = registry.make(LRScreenId::Hall);
        nav = LRNavigationController::initWithRootViewController(hall);
        routerEnv->hall = hall;
        routerEnv->win = app.window();
        app.showController(nav);
        app.runUntilIdle();
    }
    void TearDown() override {
        if (baseEnv) baseEnv->detach();
        // The router's environment names the hall and the window: the cycle
        // is broken here.
        if (routerEnv) {
            routerEnv->hall.reset();
            routerEnv->win.reset();
        }
        CompositionFixture::TearDown();
    }
    void writePicture(const std::string& name) {
        const auto dir = std::filesystem::path(RC_BINARY_DIR) / pictureFolder_;
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(app.renderPng((dir / name).string()));
    }

    LRScreenRegistry registry;
    std::shared_ptr<TestRouterEnvironment> routerEnv;
    std::shared_ptr<LRViewUitily> router;
    std::shared_ptr<LRShellBaseEnvironment> baseEnv;
    std::shared_ptr<LRBaseViewController> hall;
    std::shared_ptr<LRNavigationController> nav;

  private:
    std::string pictureFolder_;
};

// With the pages opened over its hall.
class HallPagesFixture : public routertest::PagesOverTheHall<HallPagesBase> {
  public:
    using PagesOverTheHall::PagesOverTheHall;
};

}  // namespace shelltest

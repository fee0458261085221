// The whole application over the composition fixture: the application shell
// on the composition, with a registry of the test's own, and the hall it
// shows once it is launched and the user logged in.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRApplicationShell.h"
#include "platform/ui/Application.h"
#include "tests/app/shell/CompositionFixture.h"

namespace shelltest {

class ShellFixture : public CompositionFixture {
  protected:
    LRApplicationShellOptions shellOptions() {
        LRApplicationShellOptions o;
        o.delegate = LRAppDelegateConfig::fromSettings(settings);
        o.registry = &registry;
        return o;
    }

    LRScreenRegistry registry;
};

// The shell launched, a registered user logged in, and the hall of the
// shell's router.
class HallOverTheShell : public ShellFixture {
  protected:
    void SetUp() override {
        CompositionFixture::SetUp();
        shell = std::make_unique<LRApplicationShell>(*composition, shellOptions());
        ASSERT_TRUE(shell->launch(ui::Application::shared()));
        app.runUntilIdle();
        logIn();
        hall = std::dynamic_pointer_cast<LRHallViewController>(
            shell->router().mainHallViewController());
        ASSERT_TRUE(hall);
    }
    void TearDown() override {
        if (shell) shell->terminate(app.lifecycle());
        shell.reset();
        hall.reset();
        CompositionFixture::TearDown();
    }

    std::unique_ptr<LRApplicationShell> shell;
    std::shared_ptr<LRHallViewController> hall;
};

}  // namespace shelltest

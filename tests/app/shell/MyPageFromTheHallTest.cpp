// The my page over the whole application against the stand-ins: opened by
// the hall's my button, showing the logged-in user, and closed by its own
// close button.
#include <cstdlib>

#include "app/hall/my/LRMyViewController.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRApplicationShell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/app/shell/ShellFixture.h"

namespace shelltest {
namespace {

class MyPageFromTheHall : public HallOverTheShell {};

TEST_F(MyPageFromTheHall, TheMyButtonOpensThePageAndItsCloseButtonTakesItAway) {
    // A fresh home opened the login home over the hall: it goes first.
    if (hall->presentedViewController()) hall->dismissViewController(false);
    app.runUntilIdle();
    hall->myAction();
    app.runUntilIdle();
    auto page = std::dynamic_pointer_cast<LRMyViewController>(hall->myViewController());
    ASSERT_TRUE(page);
    app.advance(1);
    EXPECT_EQ(page->view()->bounds().size, (ui::Size{628, 630}));
    EXPECT_EQ(page->idLabel()->text(), "10001");
    if (const char* out = std::getenv("RC_MY_PAGE_PNG_DIR"))
        ui::Application::shared().keyWindow()->renderPng(std::string(out) + "/my-over-hall.png");
    page->removeMyView();
    app.advance(1);
    EXPECT_FALSE(hall->myViewController());
}

}  // namespace
}  // namespace shelltest

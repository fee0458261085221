// The three notifications the router follows: the room connection lost, the
// account logged in elsewhere, the application too long in the background.
#include "tests/app/router/RouterFixture.h"

namespace routertest {
namespace {

// Posts the router's notifications by name and checks what they do to the screens, the alerts and
// the calls recorded by the environment. Most cases enter the room screen first, since what the
// router does depends on the screen in front or on the background flag. The forced log outs end
// with the hall on top and the login screen presented over it.
class Notifications : public RouterFixture {
  protected:
    // The post must go through the app's own center, the one the router was created with. Running
    // the loop until idle lets the effects settle before the checks.
    void post(const char* name) {
        app.notifications().post(name);
        app.runUntilIdle();
    }
    // The login screen presented modally over the hall, and its back flag.
    std::shared_ptr<LRStubScreen> loginOverHall() {
        auto modal =
            std::dynamic_pointer_cast<ui::NavigationController>(hall->presentedViewController());
        // With nothing presented the cast gives null as well, so this covers both a missing and a
        // different presented screen.
        if (!modal) return nullptr;
        auto login = std::dynamic_pointer_cast<LRStubScreen>(modal->topViewController());
        // One stub class stands in for many screens, so the type alone does not tell the login;
        // the id does.
        if (!login || login->screenId() != LRScreenId::Login) return nullptr;
        return login;
    }
};

TEST_F(Notifications, LostRoomConnectionTipsOnTheRoomScreenOnly) {
    post(LRViewUitily::kRoomLostReConnection);
    EXPECT_EQ(tipText(hall), "");
    auto room = enterRoomScreen();
    ASSERT_TRUE(room);
    post(LRViewUitily::kRoomLostReConnection);
    EXPECT_EQ(tipText(room), "与房间失去连接，稍后重连！");
}

TEST_F(Notifications, LoggedInElsewhereBackToTheHallWithTheLoginAndTheAlert) {
    auto room = enterRoomScreen();
    ASSERT_TRUE(room);
    // Hidden beforehand, so that the later check shows the handler brought the bar back.
    ui::Application::shared().setStatusBarHidden(true);
    post(LRViewUitily::kUserSequeezeLogOut);
    EXPECT_EQ(nav->topViewController(), hall);
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
    auto login = loginOverHall();
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->request().showBackButton);
    EXPECT_EQ(login->parentBaseViewController(), hall);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().front()->message(), "您的帐号在另一个地点登录，您被迫下线!");
}

TEST_F(Notifications, BackgroundLogOutOnlyWhileInTheBackground) {
    auto room = enterRoomScreen();
    ASSERT_TRUE(room);
    // Entering the room records calls of its own, such as setting the room delegate, which would
    // spoil the check for none.
    env->calls.clear();
    post(LRViewUitily::kBackgroundNoAudioLogOutTime);
    EXPECT_TRUE(env->calls.empty());
    EXPECT_EQ(router->mainRoomViewController(), room);

    env->background = true;
    post(LRViewUitily::kBackgroundNoAudioLogOutTime);
    EXPECT_EQ(env->calls, std::vector<std::string>{"logOutLumora"});
    EXPECT_EQ(nav->topViewController(), hall);
    auto login = loginOverHall();
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->request().showBackButton);
}

TEST_F(Notifications, AGoneRouterHearsNothing) {
    // Only this second router goes away. The fixture's own is still registered on the same center
    // and hears the post.
    auto other = LRViewUitily::create(env, registry, app.notifications());
    other.reset();
    post(LRViewUitily::kRoomLostReConnection);  // no crash: the registration went with it
    SUCCEED();
}

}  // namespace
}  // namespace routertest

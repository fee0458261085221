// The end of the application: an exit asked from inside a callback only
// records the status; the termination steps and the shutdown follow after
// the loop, in order and once. The signals of the entry point, and the
// process's own composition published through the class accessors.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppDelegate.h"
#include "app/shell/LRApplicationShell.h"
#include "app/shell/LRStopSignals.h"
#include "app/widgets/LRImageView.h"
#include "app/widgets/LRShowVideoViewEnvironment.h"
#include "localservice/web/PhotoWall.h"
#include "model/items/LRMicInfoItem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "services/microblog/KarvoTolvi.h"
#include "services/purchase/LRInAppPurchaseManager.h"
#include "services/webservices/LROtherWebClientManager.h"
#include "tests/app/shell/ShellFixture.h"

namespace shelltest {
namespace {

class ExitPath : public ShellFixture {};

TEST_F(ExitPath, TheGuestTimeOutsQuitEndsTheApplicationInOrder) {
    LRApplicationShell shell(*composition, shellOptions());
    int stops = 0;
    shell.onExitRequest([&](int) { ++stops; });
    ui::Application::shared().setRegistrar(
        std::make_shared<ui::ScriptedRemoteNotificationRegistrar>());
    ASSERT_TRUE(shell.launch(ui::Application::shared()));
    logIn();
    enterLocalRoom();
    ui::Application::shared().setApplicationIconBadgeNumber(4);

    shell.router().guestLoginOutTimeAlertViewPart();
    auto shown = ui::AlertView::visibleStack();
    ASSERT_EQ(shown.size(), 1u);
    shown.back()->dismissWithClickedButtonIndex(0, false);  // "退出"
    app.runUntilIdle();
    // Asked, not done: the callback returned and the process goes on.
    EXPECT_TRUE(shell.exitRequested());
    EXPECT_EQ(shell.exitStatus(), 0);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(bridge().isLogin);
    EXPECT_TRUE(composition->room().isSuc());

    EXPECT_EQ(shell.terminate(app.lifecycle()), 0);
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 0);
    EXPECT_FALSE(bridge().isLogin);
    EXPECT_FALSE(hub().currentUserItem());
    EXPECT_FALSE(composition->room().isSuc());
    // Once only.
    shell.requestExit(3);
    EXPECT_EQ(shell.terminate(app.lifecycle()), 0);
    EXPECT_EQ(stops, 1);
}

TEST_F(ExitPath, TheMicroBlogSignInSheetShowsOnTheApplicationsWindow) {
    LRApplicationShell shell(*composition, shellOptions());
    ASSERT_TRUE(shell.launch(ui::Application::shared()));
    auto window = shell.delegate()->window();
    const size_t before = window->subviews().size();
    // No single-sign-on application here: the sheet with the open platform's page.
    composition->microblog()->logIn();
    app.runUntilIdle();
    ASSERT_GT(window->subviews().size(), before);
    bool panel = false;
    std::function<void(const ui::ViewPtr&)> look = [&](const ui::ViewPtr& v) {
        panel = panel || std::string(v->className()) == "KarvoTolviAuthorizeView";
        for (const auto& s : v->subviews()) look(s);
    };
    look(window);
    EXPECT_TRUE(panel);
    shell.terminate(app.lifecycle());
}

TEST_F(ExitPath, TheShellsRouterAndScreensStandOnTheComposition) {
    LRApplicationShell shell(*composition, shellOptions());
    ASSERT_TRUE(shell.launch(ui::Application::shared()));
    auto hall = shell.router().mainHallViewController();
    ASSERT_TRUE(hall);
    EXPECT_EQ(hall, shell.delegate()->viewController());
    app.runUntilIdle();
    // A fresh home: the hall shows the login home, which is then in front,
    // the hub's and the account manager's delegate.
    auto presented =
        std::dynamic_pointer_cast<ui::NavigationController>(hall->presentedViewController());
    ASSERT_TRUE(presented);
    auto front = presented->topViewController();
    EXPECT_EQ(hub().delegate(),
              std::dynamic_pointer_cast<services::web::LRWebClientDelegate>(front));
    EXPECT_EQ(bridge().delegate(), std::dynamic_pointer_cast<LROMGWebClientDelegate>(front));
    // The router's automatic login goes through the account manager.
    EXPECT_TRUE(shell.router().loginWithSaveUser());
    ASSERT_TRUE(runUntil([&] { return bridge().isLogin; }));
    // And its room entry through the room manager; the hall stub follows
    // the login and pushes the room screen.
    EXPECT_TRUE(shell.router().loginRoomWithRoomItem(kLocalRoom, "local room", hall, 1));
    ASSERT_TRUE(runUntil([&] { return shell.router().mainRoomViewController() != nullptr; }));
    EXPECT_EQ(composition->room().delegate(),
              std::dynamic_pointer_cast<services::room::LRRoomWebClientDelegate>(
                  shell.router().mainRoomViewController()));
    EXPECT_EQ(hub().currentUserItem()->currentRoomItem.get()->currentMicIndex.get(), 1u);
    shell.terminate(app.lifecycle());
}

TEST_F(ExitPath, TheShellsImageViewsFetchThroughTheCompositionsPictureQueue) {
    ls::web::installPhotoWall(web);
    const std::string path = "/photo/wall_3.png";
    {
        LRApplicationShell shell(*composition, shellOptions());
        auto view = std::make_shared<LRImageView>(ui::Rect{0, 0, 100, 100});
        view->setImageViewWithPath(web.base() + path, 2);
        ASSERT_TRUE(runUntil([&] { return view->image() != nullptr; }));
        EXPECT_EQ(view->image()->pixelHeight(), ls::web::wallPhotos()[2].height);
        EXPECT_TRUE(composition->utility().PathAtTemporary("wall_3.png"));
        // A second view finds the stored copy.
        auto again = std::make_shared<LRImageView>(ui::Rect{0, 0, 100, 100});
        again->setImageViewWithPath(web.base() + path, 2);
        EXPECT_NE(again->image(), nullptr);
        EXPECT_EQ(web.requestCount(path), 1u);
    }
    // Without the shell the views find nothing and fetch nothing.
    EXPECT_EQ(dynamic_cast<LRQueuePictureSource*>(LRPictureSource::shared().get()), nullptr);
}

TEST_F(ExitPath, VideoTilesAskTheHubAndTheUtilityWhileTheShellStands) {
    {
        LRApplicationShell shell(*composition, shellOptions());
        auto env = LRShowVideoViewEnvironment::shared();
        hub().isEnterBackground = true;
        EXPECT_TRUE(env->isEnterBackground());
        hub().isEnterBackground = false;
        EXPECT_FALSE(env->isEnterBackground());
        utility->setUserSwitchViedoIndex(0);
        EXPECT_FALSE(env->getUserSwitchViedoIndex());
        utility->setUserSwitchViedoIndex(1);
        EXPECT_TRUE(env->getUserSwitchViedoIndex());
        // A mic that is not the room's answers with its own speaker.
        LRMicInfoItem mic;
        mic.initWithMicIndex(2, true, 0, 0, 0, 0);
        EXPECT_EQ(env->speakerOfMic(mic), mic.speakerUserItem);
    }
    // The shell gone, the tiles fall back to the defaults.
    hub().isEnterBackground = true;
    EXPECT_FALSE(LRShowVideoViewEnvironment::shared()->isEnterBackground());
}

// Each runs in a child of its own (a death test): signals are per process.
[[noreturn]] void ignoredSignalsChild() {
    IgnoreProcessSignals();
    const int expected[] = {SIGINT,  SIGHUP,  SIGQUIT,   SIGTTOU, SIGTTIN,
                            SIGTERM, SIGCHLD, SIGVTALRM, SIGPIPE};
    for (int s : expected) {
        struct sigaction now = {};
        sigaction(s, nullptr, &now);
        if (now.sa_handler != SIG_IGN) std::_Exit(10 + s);
    }
    raise(SIGINT);
    raise(SIGTERM);
    raise(SIGPIPE);
    std::_Exit(0);
}

[[noreturn]] void stopSignalChild() {
    LRStopSignals::block();
    platform::RunLoop loop;
    int heard = 0;
    {
        LRStopSignals stops(loop, [&](int s) { heard = s; });
        ::kill(::getpid(), SIGTERM);
        loop.runUntil([&] { return heard != 0; }, 10000);
    }
    // SIGPIPE no longer ends the process.
    raise(SIGPIPE);
    std::_Exit(heard == SIGTERM ? 0 : 1);
}

// The main loop stays busy (it never runs): the stop signal still ends the
// process, after the grace or at the second signal.
[[noreturn]] void busyLoopChild(int graceMs, int signals) {
    LRStopSignals::block();
    platform::RunLoop loop;
    LRStopSignals stops(
        loop, [](int) { std::_Exit(1); }, graceMs);
    for (int i = 0; i < signals; ++i) ::kill(::getpid(), i == 0 ? SIGTERM : SIGINT);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
    }
    std::_Exit(0);
}

[[noreturn]] void exitWithoutHandlerChild() {
    ui::Application::shared().setExitHandler({});
    ui::Application::shared().exitProcess(3);
    std::_Exit(99);  // not reached
}

// The children are started afresh rather than forked: earlier tests of this
// program leave threads running (the web engine's among them), and a child
// forked from a process with threads may not start its own (ThreadSanitizer
// refuses it).
class ProcessSignals : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProcessSignals, TheEntryPointsListIsIgnored) {
    EXPECT_EXIT(ignoredSignalsChild(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessSignals, AStopSignalEndsThroughTheLoop) {
    EXPECT_EXIT(stopSignalChild(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessSignals, AStopSignalEndsABusyApplicationAfterTheGrace) {
    EXPECT_EXIT(busyLoopChild(200, 1), ::testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST_F(ProcessSignals, ASecondStopSignalEndsABusyApplicationAtOnce) {
    // Whichever of the two the waiter takes first gives the status.
    const auto endedByAStopSignal = [](int status) {
        return WIFEXITED(status) &&
               (WEXITSTATUS(status) == 128 + SIGTERM || WEXITSTATUS(status) == 128 + SIGINT);
    };
    EXPECT_EXIT(busyLoopChild(60000, 2), endedByAStopSignal, "");
}

TEST(ExitProcess, WithoutAHandlerTheProcessEndsAtOnceWithItsStatus) {
    EXPECT_EXIT(exitWithoutHandlerChild(), ::testing::ExitedWithCode(3), "");
}

TEST(ProcessComposition, ItsManagersAreTheProcesss) {
    // The process's composition is never freed: neither is what it stands on.
    static auto* scratch = new rctest::ScratchDir();
    static auto* settings = new platform::Settings();
    static auto* folders =
        new platform::AppFolders(scratch->file("home"), RC_SOURCE_DIR "/resources");
    folders->create();
    static auto* defaults = new platform::UserDefaults(scratch->file("home/defaults.json"));
    static auto* credentials =
        new platform::CredentialStore(scratch->file("home/credentials.json"));
    LRUitily::Environment env;
    env.defaults = defaults;
    env.credentials = credentials;
    env.folders = folders;
    env.settings = settings;
    env.clock = &platform::steadyClock();
    static auto* utility = new LRUitily(env);
    LRAppCompositionOptions o;
    o.settings = settings;
    o.utility = utility;
    o.engine = &mediatest::fakeEngineTable();
    LRAppComposition& c = LRAppComposition::makeProcessComposition(o);
    EXPECT_EQ(&LRAppComposition::makeProcessComposition({}), &c);
    EXPECT_EQ(LRAppComposition::processComposition(), &c);
    EXPECT_EQ(&services::web::LRWebClientManager::defaultWebClient(), &c.hub());
    EXPECT_EQ(&services::room::LRRoomWebClientManager::defaultWebClient(), &c.room());
    EXPECT_EQ(services::media::LRMediaWebclientManger::defaultWebClient(), c.media());
    EXPECT_EQ(LROMGWebClientManager::defaultWebClient().get(), &c.account());
    EXPECT_EQ(&services::purchase::LRInAppPurchaseManager::defaultManager(), &c.purchase());
    EXPECT_EQ(services::webservices::LROtherWebClientManager::defaultWebClient().get(),
              &c.otherWeb());
    // Once the process had its own, another is refused.
    EXPECT_FALSE(services::web::LRWebClientManager::setDefaultWebClient(nullptr));
    EXPECT_FALSE(services::room::LRRoomWebClientManager::setDefaultWebClient(nullptr));
}

}  // namespace
}  // namespace shelltest

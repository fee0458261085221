// The application delegate over recording services: the launch sequence in
// order, URL dispatch, life-cycle forwarding, push registration and the
// token, the player reopened after an audio interruption, and the
// operations the launch does not use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "app/base/LRNavigationController.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRStubScreens.h"
#include "app/shell/LRAppDelegate.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tests/app/shell/RecordingAppServices.h"
#include "tests/support/ScratchDir.h"

namespace shelltest {
namespace {

// The URL rows below spell this id out after "tencent"; changing it here means changing them too,
// or they would no longer count as QQ links.
constexpr const char* kQQId = "100000019";

// Runs the delegate against services that write down every call as a line of text. take() hands
// over the lines so far and empties the record, so tests call it after launch() to look at later
// events alone.
class Delegate : public ::testing::Test {
  protected:
    void SetUp() override {
        // The launch gets its hall screen from this registry, so the stubs must be there before
        // launch() runs.
        registerStubScreens(registry, {});
        LRAppDelegateConfig config;
        config.qqAppId = kQQId;
        config.weChatAppId = "wx0123456789abcdef";
        config.downloadPage = "http://download.test/app";
        config.trackingHost = "http://track.test";
        // Two Chinese characters and a space, so that the ping's percent-encoding is tested: they
        // become %E5%AE%A2, %E5%8E%85 and %20 in the expected address.
        config.deviceName = "客厅 iPad";
        delegate = std::make_shared<LRAppDelegate>(recorded, config, registry);
        registrar = std::make_shared<ui::ScriptedRemoteNotificationRegistrar>();
        // Bracketed and spaced as a token's description is; the hub must be given the bare digits,
        // 1a2b3c4d5e6f708192a3b4c5.
        registrar->setToken("<1a2b3c4d 5e6f7081 92a3b4c5>");
        ui::Application::shared().setRegistrar(registrar);
        // The flag is static and so shared by all tests of the process. It is cleared before and
        // after each one, or an interruption in one test would make the next close and reopen the
        // player.
        LRAppDelegate::setAudioSessionWasInterrupted(false);
    }
    void TearDown() override { LRAppDelegate::setAudioSessionWasInterrupted(false); }
    // Runs the launch and then the work it left on the loop, so that the record is complete when
    // the test reads it. The ASSERT ends this helper alone, not the test that called it.
    void launch() {
        ASSERT_TRUE(ui::Application::shared().run(delegate));
        app.runUntilIdle();
    }

    // Members are destroyed in reverse order: the delegate goes before the services, the registry
    // and the app it was working with.
    testkit::HeadlessApp app;
    LRScreenRegistry registry;
    std::shared_ptr<RecordingAppServices> recorded = std::make_shared<RecordingAppServices>();
    std::shared_ptr<LRAppDelegate> delegate;
    std::shared_ptr<ui::ScriptedRemoteNotificationRegistrar> registrar;
};

TEST_F(Delegate, LaunchSequenceInOrder) {
    // The badge and the hidden status bar are set up wrong on purpose; the checks for 0 and a
    // visible bar below prove that the launch resets them.
    ui::Application::shared().setApplicationIconBadgeNumber(7);
    ui::Application::shared().setStatusBarHidden(true);
    launch();
    // Comparing the whole record fixes the order and also rules out any further call.
    EXPECT_EQ(recorded->take(),
              (std::vector<std::string>{
                  "sharing key 0123456789abcdef01234567",
                  "wechat wx0123456789abcdef http://download.test/app",
                  "limitGiftShow NO",
                  "ping http://track.test/ping/0123456789abcdef0123456789abcdef/"
                  "?devicename=%E5%AE%A2%E5%8E%85%20iPad&mac=02:00:00:00:00:01",
                  "hub didFinishLaunching",
                  "openPlayer",
                  // No token stored: push registration, whose token the hub keeps.
                  "saveDeviceToken 1a2b3c4d5e6f708192a3b4c5",
              }));
    // The hall as root of the app's navigation controller, in a key window.
    auto window = delegate->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(ui::Application::shared().keyWindow(), window);
    EXPECT_EQ(window->bounds(), ui::Screen::bounds());
    auto nav = std::dynamic_pointer_cast<LRNavigationController>(window->rootViewController());
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->backImageString(), std::nullopt);
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), delegate->viewController());
    EXPECT_EQ(registry.screenIdOf(delegate->viewController().get()), LRScreenId::Hall);
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 0);
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
    // A single request, asking for badge and alert together.
    EXPECT_EQ(registrar->requests(), std::vector<unsigned>{ui::RemoteNotificationTypeBadge |
                                                           ui::RemoteNotificationTypeAlert});
    EXPECT_EQ(delegate->supportedInterfaceOrientationsForWindow(window.get()), 24u);
}

TEST_F(Delegate, ATokenAlreadyStoredAsksForNoRegistration) {
    // Must be set before the launch, which decides by the stored token whether to register.
    recorded->token = "abcdef";
    launch();
    EXPECT_TRUE(registrar->requests().empty());
    // A failed registration changes nothing either.
    delegate->didFailToRegisterForRemoteNotifications(ui::Application::shared(), "no service");
    // Covers the launch and the failure reported by hand: neither may store a token over the one
    // already there.
    for (const auto& line : recorded->take())
        EXPECT_EQ(line.find("saveDeviceToken"), std::string::npos);
}

// Angle brackets and spaces go wherever they stand, so "<<a b>>" gives "ab"; a text without them
// comes back unchanged.
TEST_F(Delegate, DeviceTokenText) {
    EXPECT_EQ(LRAppDelegate::formatDeviceToken("<12ab 34cd ef56>"), "12ab34cdef56");
    EXPECT_EQ(LRAppDelegate::formatDeviceToken("12ab34cd"), "12ab34cd");
    EXPECT_EQ(LRAppDelegate::formatDeviceToken("<<a b>>"), "ab");
    EXPECT_EQ(LRAppDelegate::formatDeviceToken(""), "");
}

TEST_F(Delegate, RemoteNotificationsGoToTheHub) {
    platform::ValueDict aps{{"type", platform::Value(1)}, {"alert", platform::Value("新版本")}};
    platform::ValueDict payload{{"aps", platform::Value(aps)}};
    // Called directly, without a launch, so the record holds this one line and nothing needs to be
    // dropped first.
    delegate->didReceiveRemoteNotification(ui::Application::shared(), payload);
    const auto lines = recorded->take();
    ASSERT_EQ(lines.size(), 1u);
    // The line is the word "remote " and the payload as JSON. Parsing what follows the prefix
    // keeps the check free of the order in which keys are written.
    const auto json = nlohmann::json::parse(lines.front().substr(std::string("remote ").size()));
    EXPECT_EQ(json["aps"]["type"], 1);
    EXPECT_EQ(json["aps"]["alert"], "新版本");
}

// ---- URL dispatch ----

struct UrlCase {
    const char* name;
    bool withSource;  // openURL (four targets) or handleOpenURL (two)
    const char* url;
    // For WeChat the recorded line goes on with "url", which the test adds when it builds the
    // expected text.
    const char* handler;  // the recorded line's first word
};

// The order of the checks shows in the rows: the QQ id wins anywhere in the text, even in a wx or
// fb link, while "wx" inside a link does not make it WeChat's. What nobody claims goes to the
// micro blog. The handleOpenURL rows know QQ and the micro blog alone, so wx and fb links end at
// the latter.
const UrlCase kUrlCases[] = {
    {"QQ", true, "tencent100000019://qzapp/mqzone/0?generalpastboard=1", "qq"},
    {"QQAnywhereBeatsWeChat", true, "wx0123456789abcdef://x?from=tencent100000019", "qq"},
    {"QQAnywhereBeatsFacebook", true, "fb1234://authorize#tencent100000019", "qq"},
    {"WeChat", true, "wx0123456789abcdef://oauth?code=1", "wechat"},
    {"Facebook", true, "fb1234567890://authorize#access_token=x", "facebook"},
    {"MicroBlog", true, "karvotolvisso://login?code=abc", "microblog"},
    {"AnotherQQIdIsNotQQ", true, "tencent999999999://x", "microblog"},
    {"WxInsideIsNotWeChat", true, "http://example.test/wx", "microblog"},
    {"NoTextGoesToQQ", true, "", "qq"},
    {"HandleQQ", false, "tencent100000019://x", "qq"},
    {"HandleWeChatGoesToTheMicroBlog", false, "wx0123456789abcdef://oauth", "microblog"},
    {"HandleFacebookGoesToTheMicroBlog", false, "fb1234://authorize", "microblog"},
    {"HandleNoTextGoesToQQ", false, "", "qq"},
};

class UrlDispatch : public Delegate, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UrlDispatch, ToTheClientThatOwnsIt) {
    const UrlCase& c = GetParam();
    auto& application = ui::Application::shared();
    // The application passes URLs to the delegate it was run with, so the launch comes first and
    // its lines are then dropped.
    application.run(delegate);
    recorded->take();
    // Each link is sent twice, with the client answering yes and then no, to show that the
    // client's own answer is returned and not a fixed one.
    for (bool answer : {true, false}) {
        recorded->answer = answer;
        const bool got = c.withSource ? application.openURLFromApplication(c.url, "com.tencent.mqq")
                                      : application.handleOpenURL(c.url);
        EXPECT_EQ(got, answer);
        const auto lines = recorded->take();
        ASSERT_EQ(lines.size(), 1u);
        // The launch also records a line starting with "wechat", for the registration; the extra
        // word "url" tells a link from it.
        const std::string expected =
            std::string(c.handler) + (std::string(c.handler) == "wechat" ? " url " : " ") + c.url;
        // The beginning alone is compared, since a line may go on after the link. The Facebook
        // line does, with the calling application, and is compared whole below.
        EXPECT_EQ(lines.front().substr(0, expected.size()), expected);
        if (std::string(c.handler) == "facebook") {
            EXPECT_EQ(lines.front(), expected + " from com.tencent.mqq");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlDispatch, ::testing::ValuesIn(kUrlCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- life cycle ----

enum Event { Background, Foreground, Resign, Active };

// A script of events with what must come of it: how often the screen in front hears each notice,
// and the exact calls the managers get, in order.
struct LifecycleCase {
    const char* name;
    std::vector<Event> events;
    // Becoming active alone already counts as one foreground, as AMereResignation shows with no
    // background at all. A return from the background counts two, one for entering the foreground
    // and one for the activation, so two round trips give 4.
    int resigns, backgrounds, foregrounds;
    std::vector<std::string> managerCalls;
};

// The transaction observer and the micro blog belong to the activation, so they appear in the mere
// resignation too; the hub's and the media's lines need a real trip to the background. Going there
// includes a resignation, hence resigns is 1 in rows without a Resign event.
const LifecycleCase kLifecycleCases[] = {
    {"BackgroundAndBack",
     {Background, Foreground},
     1,
     1,
     2,
     {"isEnterBackground YES", "media background", "isEnterBackground NO", "media foreground",
      "restoreTransactionObserver", "microblog active"}},
    {"AMereResignation",
     {Resign, Active},
     1,
     0,
     1,
     {"restoreTransactionObserver", "microblog active"}},
    {"InTheBackground", {Background}, 1, 1, 0, {"isEnterBackground YES", "media background"}},
    {"TwiceThere",
     {Background, Foreground, Background, Foreground},
     2,
     2,
     4,
     {"isEnterBackground YES", "media background", "isEnterBackground NO", "media foreground",
      "restoreTransactionObserver", "microblog active", "isEnterBackground YES", "media background",
      "isEnterBackground NO", "media foreground", "restoreTransactionObserver",
      "microblog active"}},
};

class Lifecycle : public Delegate, public ::testing::WithParamInterface<LifecycleCase> {};

TEST_P(Lifecycle, CallbackCounts) {
    const LifecycleCase& c = GetParam();
    launch();
    // Drops the managers' lines of the launch; the screen's own lines are kept separately and are
    // not cleared by this test.
    recorded->take();
    for (Event e : c.events) {
        switch (e) {
            case Background:
                // This takes the whole way to the background, resignation included, whereas the
                // Resign and Active events below drive a single step each.
                app.enterBackground();
                break;
            case Foreground:
                app.enterForeground();
                break;
            case Resign:
                app.lifecycle().resignActive();
                break;
            case Active:
                app.lifecycle().becomeActive();
                break;
        }
        // Each event's work is finished before the next begins, so the recorded order follows the
        // script.
        app.runUntilIdle();
    }
    // Nothing was cleared here after the launch, so the launch would show in the counts; the row
    // InTheBackground, which expects no foreground, holds because it adds none.
    const auto& heard = recorded->screen->lines;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "WillResignActive"), c.resigns);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "DidEnterBackground"), c.backgrounds);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "WillEnterForeground"), c.foregrounds);
    EXPECT_EQ(recorded->take(), c.managerCalls);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lifecycle, ::testing::ValuesIn(kLifecycleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Delegate, ThePlayerReopensHalfASecondAfterAnInterruption) {
    launch();
    recorded->take();
    // An activation without an interruption leaves the player alone.
    app.lifecycle().resignActive();
    app.lifecycle().becomeActive();
    // Longer than the half second a reopening takes, so one started by mistake would be in the
    // record.
    app.advance(1.0);
    EXPECT_EQ(recorded->take(),
              (std::vector<std::string>{"restoreTransactionObserver", "microblog active"}));
    // Any interruption call, its end alike, marks the session.
    app.interruptAudio(false);
    EXPECT_TRUE(LRAppDelegate::audioSessionWasInterrupted());
    app.lifecycle().resignActive();
    app.lifecycle().becomeActive();
    // The activation uses the mark up, so a later activation without a new interruption does not
    // close the player again.
    EXPECT_FALSE(LRAppDelegate::audioSessionWasInterrupted());
    EXPECT_EQ(recorded->take(), (std::vector<std::string>{"restoreTransactionObserver",
                                                          "microblog active", "closePlayer"}));
    // The player was closed at once; the reopening waits. At 0.4 s nothing has happened, and the
    // further 0.1 s reaches the 0.5 s at which it opens.
    app.advance(0.4);
    EXPECT_TRUE(recorded->take().empty());
    app.advance(0.1);
    EXPECT_EQ(recorded->take(), std::vector<std::string>{"openPlayer"});
}

TEST_F(Delegate, TerminationClearsTheBadgeAndEndsTheHubsSession) {
    launch();
    recorded->take();
    // Set after the launch, which clears the badge itself, so the 0 below is the termination's
    // doing.
    ui::Application::shared().setApplicationIconBadgeNumber(3);
    app.lifecycle().terminate();
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 0);
    EXPECT_EQ(recorded->take(), std::vector<std::string>{"hub applicationWillTerminate"});
}

TEST_F(Delegate, ChannelIdJoinsBothWithAnEmptyTextForAMissingOne) {
    // The recorder starts with father "77" and no son. The comma is written in each case, so the
    // place of a missing half can still be seen: "77," against ",8".
    EXPECT_EQ(delegate->channelId(), "77,");
    recorded->son = "8";
    EXPECT_EQ(delegate->channelId(), "77,8");
    recorded->father.reset();
    EXPECT_EQ(delegate->channelId(), ",8");
}

TEST_F(Delegate, FirstTipViewPagesAndItsCloseButton) {
    launch();
    delegate->showFirstTipView();
    auto hall = delegate->viewController();
    auto tip = std::dynamic_pointer_cast<ui::ScrollView>(hall->view()->viewWithTag(30001));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->frame(), (ui::Rect{0, 0, 320, 768}));
    // Four pages of 320 side by side make the content 1280 wide, while the frame shows one page at
    // a time.
    EXPECT_EQ(tip->contentSize(), (ui::Size{1280, 768}));
    std::vector<ui::Rect> pages;
    std::shared_ptr<ui::Button> close;
    int page = 0;
    // The tip holds its pictures and the button as siblings. Counting pictures in subview order
    // gives the page number, which the artwork's name must end with.
    for (const auto& v : tip->subviews()) {
        if (auto* picture = dynamic_cast<ui::ImageView*>(v.get())) {
            pages.push_back(picture->frame());
            // The pictures are there when the artwork was drawn for this build.
            ++page;
            if (picture->image()) {
                EXPECT_EQ(picture->image()->name(), "IM_first_tip" + std::to_string(page));
            }
        }
        if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) close = b;
    }
    EXPECT_EQ(pages,
              (std::vector<ui::Rect>{
                  {0, 0, 320, 768}, {320, 0, 320, 768}, {640, 0, 320, 768}, {960, 0, 320, 768}}));
    ASSERT_TRUE(close);
    // The button starts at 3 x 320 = 960 and is as large as a page, so it covers the whole last
    // page and no other.
    EXPECT_EQ(close->frame(), (ui::Rect{960, 0, 320, 768}));
    close->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The test still holds the tip itself, so this checks that it left the hall's view, not that
    // it was destroyed.
    EXPECT_FALSE(hall->view()->viewWithTag(30001));
}

TEST_F(Delegate, TheLogGoesToAFileOfTheLocalTime) {
    rctest::ScratchDir scratch;
    // Empties the stream first, so that text written earlier cannot end up in the new file.
    std::fflush(stderr);
    // The redirection changes descriptor 2 for the whole process; this copy is the way back to the
    // old destination.
    const int saved = ::dup(2);
    ASSERT_GE(saved, 0);
    const std::string path = delegate->redirectNSLogToDocumentFolder(scratch.path());
    std::fprintf(stderr, "a line for the file\n");
    // The line must leave the stream while descriptor 2 still points at the file, before the copy
    // is put back.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Checked after the old descriptor is back, so a failure that ends the test here is still
    // reported in the usual place.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind(".log"), path.size() - 4);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("a line for the file"), std::string::npos);
    // A folder that is not there leaves the log where it was.
    EXPECT_EQ(delegate->redirectNSLogToDocumentFolder(scratch.path() + "/missing/folder"), "");
    // Writing no characters returns 0 and an error returns a negative number, so this asks whether
    // the stream can still be written to.
    EXPECT_GE(std::fprintf(stderr, "%s", ""), 0);
}

}  // namespace
}  // namespace shelltest

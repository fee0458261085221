// The screens' wiring over the whole application against the stand-ins:
// the recharge popover gives the managers' roles back to the screen under it
// (the hall, the my page, the room); the backpack page enters a room through
// the room screen; a face a peer sends that the client lacks is downloaded
// through the composition's picture queue and drawn in the chat; the gift
// catalogue's pictures are served at absolute addresses.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/hall/web/MYWebViewController.h"
#include "app/room/richtext/TQPictureQueueEnvironment.h"
#include "app/room/screen/LRRoomViewController.h"
#include "app/shell/LRApplicationShell.h"
#include "app/shell/LRShellItemEnvironment.h"
#include "model/items/ItemEnvironment.h"
#include "platform/foundation/TextCodec.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/web/ScriptedWebView.h"
#include "platform/web/WebEngineModule.h"
#include "services/web/HttpClient.h"
#include "services/web/UrlText.h"
#include "tests/app/shell/ShellFixture.h"

namespace shelltest {
namespace {

constexpr int64_t kResidentAlice = 777;
constexpr int kBackpackTag = 32;
const std::string kSnapshots = RC_BINARY_DIR "/tests/app/shell/wiring";

// A browser engine whose web views are scripted ones, kept for the test.
class ScriptedPages : public platform::web::WebViewMaker {
  public:
    explicit ScriptedPages(platform::RunLoop& loop) : loop_(loop) {}
    std::shared_ptr<platform::WebView> makeWebView(const ui::Rect& frame) override {
        auto view = std::make_shared<platform::web::ScriptedWebView>(loop_, frame);
        made.push_back(view);
        return view;
    }
    std::vector<std::shared_ptr<platform::web::ScriptedWebView>> made;

  private:
    platform::RunLoop& loop_;
};

// A 24 x 24 red picture, as PNG bytes.
std::string redPicture() {
    auto picture = gfx::Image::create(24, 24);
    cairo_t* cr = cairo_create(picture->surface());
    cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(picture->surface());
    auto bytes = picture->pngBytes();
    return std::string(bytes.begin(), bytes.end());
}

// The items' hosts from the test's settings (the process's name ports of
// the stand-in's own).
class TestHosts : public LRShellItemEnvironment {
  public:
    TestHosts(services::web::LRWebClientManager& hub, platform::RunLoop& loop,
              const platform::Settings& settings)
        : LRShellItemEnvironment(hub, loop), hosts_(model::ItemHosts::fromSettings(settings)) {}
    const model::ItemHosts& hosts() override { return hosts_; }

  private:
    model::ItemHosts hosts_;
};

class ScreensWiring : public HallOverTheShell {
  protected:
    void tweakSettings() override {
        settings.set("/modelItems/emotionsHost", web.base());
        web.respond("/rx/EmotionsImage/wave.gif", [](const ls::web::LoggedRequest&) {
            ls::web::Answer a;
            a.body = redPicture();
            a.contentType = "image/gif";
            return a;
        });
    }
    void SetUp() override {
        CompositionFixture::SetUp();
        auto o = shellOptions();
        o.webEngine = pages;
        shell = std::make_unique<LRApplicationShell>(*composition, o);
        ASSERT_TRUE(shell->launch(ui::Application::shared()));
        app.runUntilIdle();
        logIn();
        hall = std::dynamic_pointer_cast<LRHallViewController>(
            shell->router().mainHallViewController());
        ASSERT_TRUE(hall);
        // The login home goes with its dismissal.
        app.advance(1.0);
    }
    void TearDown() override {
        app.advance(1.0);
        if (items && model::itemEnvironment() == items) model::setItemEnvironment(nullptr);
        HallOverTheShell::TearDown();
    }
    // Whether the screen holds the hub's and the account manager's roles.
    bool holdsTheRoles(const std::shared_ptr<LRBaseViewController>& screen) {
        auto* asHub = static_cast<services::web::LRWebClientDelegate*>(screen.get());
        auto* asAccount = static_cast<LROMGWebClientDelegate*>(screen.get());
        return hub().delegate().get() == asHub && bridge().delegate().get() == asAccount;
    }
    // The room screen, entered from the hall through the router.
    std::shared_ptr<LRRoomViewController> enterRoom() {
        shell->router().loginRoomWithRoomItem(kLocalRoom, "local room", hall, 0);
        EXPECT_TRUE(runUntil([&] { return shell->router().mainRoomViewController() != nullptr; }));
        app.advance(1.0);
        return std::dynamic_pointer_cast<LRRoomViewController>(
            shell->router().mainRoomViewController());
    }
    // The recharge popover from the view (null: over the room), then tapped
    // away once its page has taken the roles.
    void rechargeAndTapAway(const std::shared_ptr<ui::View>& anchor) {
        shell->router().enterRechargeView(anchor);
        app.advance(0.5);
        auto popover = shell->router().recharegPopoverController();
        ASSERT_TRUE(popover);
        ASSERT_TRUE(popover->isPopoverVisible());
        auto nav =
            std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
        ASSERT_TRUE(nav);
        auto page = std::dynamic_pointer_cast<LRBaseViewController>(nav->topViewController());
        ASSERT_TRUE(page);
        ASSERT_TRUE(holdsTheRoles(page)) << "the recharge page takes the roles while shown";
        popover->tappedOutside();
        app.runUntilIdle();
    }
    std::shared_ptr<ScriptedPages> pages = std::make_shared<ScriptedPages>(app.loop());
    std::shared_ptr<TestHosts> items;
};

TEST_F(ScreensWiring, AfterTheRechargePopoverTheHallTakesItsRolesBack) {
    auto anchor = std::make_shared<ui::View>(ui::Rect{900, 300, 80, 40});
    hall->view()->addSubview(anchor);
    rechargeAndTapAway(anchor);
    EXPECT_TRUE(holdsTheRoles(hall));
}

TEST_F(ScreensWiring, AfterTheRechargePopoverTheMyPageTakesItsRolesBack) {
    // The hall's preview takes the hub when its delayed start runs, whatever
    // covers the hall; the page opens once that start is behind it.
    auto previewing = [&] { return composition->media()->currentRoomID.load() > 0; };
    for (int i = 0; i < 100 && !previewing(); ++i) {
        runUntil(previewing, 100);
        app.advance(0.1);
    }
    ASSERT_TRUE(previewing());
    hall->myAction();
    app.advance(1.0);
    auto my = hall->myViewController();
    ASSERT_TRUE(my);
    ASSERT_TRUE(holdsTheRoles(my));
    // The wallet's recharge button stands for any view of the page.
    auto sender = std::make_shared<ui::View>(ui::Rect{20, 20, 80, 40});
    my->view()->addSubview(sender);
    rechargeAndTapAway(sender);
    EXPECT_TRUE(holdsTheRoles(my));
}

TEST_F(ScreensWiring, AfterTheRechargePopoverTheRoomTakesItsRolesBack) {
    auto room = enterRoom();
    ASSERT_TRUE(room);
    rechargeAndTapAway(nullptr);
    EXPECT_TRUE(holdsTheRoles(room));
    EXPECT_EQ(composition->room().delegate().get(),
              static_cast<services::room::LRRoomWebClientDelegate*>(room.get()));
}

// A room link of the backpack page (over the room screen): the room screen
// enters the room, closes the popover and stays the only room screen.
TEST_F(ScreensWiring, TheBackpackPageEntersARoomThroughTheRoomScreen) {
    auto room = enterRoom();
    ASSERT_TRUE(room);
    auto backpack = std::make_shared<ui::Button>(ui::Rect{900, 600, 60, 40});
    backpack->setTag(kBackpackTag);
    room->view()->addSubview(backpack);
    room->showBreakEggViewController(*backpack);
    app.advance(0.5);
    auto popover = room->popoverControllerRoom();
    ASSERT_TRUE(popover);
    auto nav =
        std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
    ASSERT_TRUE(nav);
    auto page = std::dynamic_pointer_cast<MYWebViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    auto web = std::dynamic_pointer_cast<platform::web::ScriptedWebView>(page->webView());
    ASSERT_TRUE(web) << "the page's view comes from the shell's engine";
    web->navigate("enterChatRoom://" + std::to_string(kLocalRoom) + ",local%20room");
    ASSERT_TRUE(runUntil([&] { return !room->popoverControllerRoom(); }));
    ASSERT_TRUE(runUntil([&] { return composition->room().isSuc(); }));
    app.advance(1.0);
    auto main = shell->router().mainNavigationController();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->viewControllers().size(), 2u) << "the hall and one room screen";
    EXPECT_EQ(shell->router().mainRoomViewController(), room);
    EXPECT_FALSE(room->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
}

// Alice's line with a face this client does not bundle: the picture comes
// through the composition's queue into the Documents folder and the chat
// draws it.
TEST_F(ScreensWiring, AFaceAPeerSendsIsDownloadedAndDrawnInTheChat) {
    ASSERT_TRUE(
        std::dynamic_pointer_cast<TQPictureQueueEnvironment>(TQTextStyleEnvironment::shared()))
        << "the shell installs the label's download service";
    items = std::make_shared<TestHosts>(hub(), app.loop(), settings);
    model::setItemEnvironment(items);
    auto room = enterRoom();
    ASSERT_TRUE(room);
    room->switchWithIndex(LRRoomViewController::kPublicChatPage);
    app.runUntilIdle();
    smallRoom->say(kResidentAlice, 0, 0, platform::utf8ToGb("hi\x02"),
                   platform::utf8ToGb("ff:,B,0,0|2:wave.gif"));
    // The row asks for its picture when it is drawn.
    auto downloaded = [&] { return utility->PathAtDocument("wave.gif").has_value(); };
    auto window = shell->delegate()->window();
    ASSERT_TRUE(window);
    for (int pass = 0; pass < 120 && !downloaded(); ++pass) {
        window->renderImage();
        runUntil(downloaded, 500);
    }
    std::filesystem::create_directories(kSnapshots);
    if (!downloaded()) window->renderPng(kSnapshots + "/room-chat-face-missing.png");
    ASSERT_TRUE(downloaded()) << [&] {
        std::string seen;
        for (const auto& r : web.requests()) seen += r.path + " ";
        auto table = room->publicChatListTableView();
        return "requests: " + seen +
               "rows: " + std::to_string(table ? table->numberOfRowsInSection(0) : -1);
    }();
    EXPECT_GE(requestsOf("/rx/EmotionsImage/wave.gif"), 1u);
    app.advance(1.0);
    app.runUntilIdle();
    std::filesystem::create_directories(kSnapshots);
    EXPECT_TRUE(window->renderPng(kSnapshots + "/room-chat-downloaded-face.png"));
}

// The gift catalogue names absolute picture addresses, and each is a
// picture of the stand-in's (drawn from assets/manifest.tsv at build time).
TEST_F(ScreensWiring, TheGiftCataloguesPicturesAreServed) {
    if (!std::filesystem::exists(RC_BINARY_DIR "/resources/Standin_gift_12.png"))
        GTEST_SKIP() << "no generated artwork in this build";
    services::web::HttpRequest list;
    list.url = web.base() + "/interface/getgiftlist.php";
    list.timeoutMs = kWaitMs;
    auto answer = hub().httpClient().sendSync(list);
    ASSERT_TRUE(answer.ok());
    const auto catalogue = nlohmann::json::parse(platform::gbToUtf8(answer.body), nullptr, false);
    ASSERT_TRUE(catalogue.is_array());
    int gifts = 0;
    for (const auto& category : catalogue) {
        for (const auto& gift : category.at("gift_item")) {
            const std::string url = gift.at("gift_image").get<std::string>() +
                                    std::to_string(gift.at("gift_id").get<int>()) + "_a_t.png";
            SCOPED_TRACE(url);
            EXPECT_TRUE(services::web::isAbsoluteHttpUrl(url));
            services::web::HttpRequest r;
            r.url = url;
            r.timeoutMs = kWaitMs;
            auto picture = hub().httpClient().sendSync(r);
            ASSERT_EQ(picture.status, 200);
            auto image = gfx::Image::fromData(
                std::vector<uint8_t>(picture.body.begin(), picture.body.end()));
            ASSERT_TRUE(image);
            EXPECT_EQ(image->pixelWidth(), 60);
            ++gifts;
        }
    }
    EXPECT_EQ(gifts, 3);
}

}  // namespace
}  // namespace shelltest

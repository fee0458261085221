// The break-egg game and its rules page on the headless test app beside the
// hall, with a router of its own over the stub screens and a recording
// environment in place of the managers: the test sees each request the page
// sends and answers it with the text the service would send. The page is
// opened as the room screen opens it: in a navigation stack in a popover it
// is told about.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/hall/game/LRAppInfoWebViewController.h"
#include "app/hall/game/LRBreakEggViewController.h"
#include "app/hall/game/LRGameEnvironment.h"
#include "app/hall/game/LRGameRegistration.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/ui/AlertView.h"
#include "platform/web/ScriptedWebView.h"
#include "tests/app/hall/game/BreakEggStates.h"
#include "tests/app/hall/screen/HallFixture.h"
#include "tests/app/router/PagesOverTheHall.h"
#include "tests/support/CallLog.h"

namespace gametest {

using halltest::Log;

// Runs the break-egg page with no service behind it: the fake environment writes each request down
// as a line of text, and the test plays the service by handing the page a JSON answer. Delegates
// are held weakly, so the fake does not keep a page alive. The fixture registers the game's
// screens over the hall, opens the page in a popover and offers short text readings of what it
// shows. A test normally opens the page, answers its first state request, lets the loop run and
// then reads the result.
class FakeGameEnvironment : public LRGameEnvironment, public rctest::CallLog {
  public:
    explicit FakeGameEnvironment(platform::RunLoop& loop) : loop_(loop) {}

    void takeGameDelegate(
        const std::shared_ptr<services::webservices::LROtherWebClientDelegate>& d) override {
        gameDelegate = d;
    }
    // The role is cleared only if the caller still holds it, so a late release from an old page
    // cannot take it from a newer one. The release is recorded either way.
    void releaseGameDelegate(const services::webservices::LROtherWebClientDelegate* d) override {
        if (gameDelegate.lock().get() == d) gameDelegate.reset();
        released.push_back("game");
    }
    void getUserEggState(const std::string& u, const std::string& r) override {
        calls.push_back("state " + u + " " + r);
    }
    void beginEggCheck(const std::string& u, const std::string& r) override {
        calls.push_back("strike " + u + " " + r);
    }
    void endEggCheck(const std::string& u, const std::string& r) override {
        calls.push_back("cashIn " + u + " " + r);
    }
    void takeAccountDelegate(const std::shared_ptr<LROMGWebClientDelegate>& d) override {
        accountDelegate = d;
    }
    // Records the release only; the weak pointer to the account delegate is left as it was.
    void releaseAccountDelegate(const LROMGWebClientDelegate*) override {
        released.push_back("account");
    }
    void releaseHubDelegate(const services::web::LRWebClientDelegate*) override {
        released.push_back("hub");
    }
    void GetUserValue() override { calls.push_back("GetUserValue"); }
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override { return user; }
    // Keeps the latest web view so that a test can reach the one the page was given.
    std::shared_ptr<platform::WebView> makeWebView(const ui::Rect& frame) override {
        web = std::make_shared<platform::web::ScriptedWebView>(loop_, frame);
        return web;
    }
    std::string rulesPageURL() const override { return "http://site.test/1/2013/0529/665.html"; }
    // Valid only between SetUp and TearDown, since the pointer behind it is set in the one and
    // dropped in the other.
    LRViewUitily& router() override { return *routerPtr; }

    Log released;
    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<LRViewUitily> routerPtr;
    std::weak_ptr<services::webservices::LROtherWebClientDelegate> gameDelegate;
    std::weak_ptr<LROMGWebClientDelegate> accountDelegate;
    std::shared_ptr<platform::web::ScriptedWebView> web;

  private:
    platform::RunLoop& loop_;
};

class GameFixture : public routertest::PagesOverTheHall<halltest::HallFixture> {
  public:
    static constexpr int64_t kUser = 10001;
    static constexpr int64_t kRoom = 20002;

    // The hall comes first, because its user and router are borrowed here. The user is the same
    // object the hall has, so a balance changed by the game is seen there too. Screens are
    // registered before launch.
    void SetUp() override {
        HallFixture::SetUp();
        game = std::make_shared<FakeGameEnvironment>(app.loop());
        game->routerPtr = router;
        game->user = hallEnv->user;
        game->user->ID.set(kUser);
        game->user->userBalance.set(5000);
        auto room = std::make_shared<LRCurrentRoomItem>();
        room->ID.set(kRoom);
        game->user->currentRoomItem.set(room);
        registerGameScreens(registry, game, baseEnv);
        launch();
    }
    // The popover may be null if the test opened no page. It is dismissed and the loop emptied
    // while the page still exists; then the page, its popover and the router are let go before the
    // hall itself is taken down.
    void TearDown() override {
        if (popover) popover->dismissPopoverAnimated(false);
        app.runUntilIdle();
        page.reset();
        popover.reset();
        popoverNav.reset();
        game->routerPtr.reset();
        HallFixture::TearDown();
    }

    // The page in its popover, as the room screen shows it.
    void open() {
        page = openInRoomPopover<LRBreakEggViewController>(LRScreenId::BreakEgg, {0, 300, 50, 50},
                                                           ui::Size{320, 460});
        // A failed ASSERT returns from this helper but not from the test that called it.
        ASSERT_TRUE(page);
        app.runUntilIdle();
    }
    // Numbers travel as strings, so stateAnswer(3, 50) carries eggid "3", paycash "50", maxegg
    // "10" and stat "1". The price is fixed at "10".
    static std::string stateAnswer(int eggid, int paycash, int maxegg = 10, int stat = 1) {
        return nlohmann::json{{"result", "success"},
                              {"stat", std::to_string(stat)},
                              {"eggid", std::to_string(eggid)},
                              {"paycash", std::to_string(paycash)},
                              {"price", "10"},
                              {"maxegg", std::to_string(maxegg)}}
            .dump();
    }
    // Differs from the state answer in having no maxegg.
    static std::string strikeAnswer(int stat, int eggid, int paycash) {
        return nlohmann::json{{"result", "success"},
                              {"stat", std::to_string(stat)},
                              {"eggid", std::to_string(eggid)},
                              {"paycash", std::to_string(paycash)},
                              {"price", "10"}}
            .dump();
    }
    // The page opened and its first state answered.
    void openAt(int grade, int paycash, int maxegg = 10, int stat = 1) {
        open();
        // The page must have asked exactly once by now, so the answer below belongs to a real
        // request.
        ASSERT_EQ(game->count("state"), 1u);
        page->OnUserEggState(stateAnswer(grade, paycash, maxegg, stat));
        app.runUntilIdle();
    }
    // Which state view is shown.
    std::string shown() const { return shownState(*page); }
    std::string eggPicture() const {
        const auto& image = page->eggBackgroundImageView()->image();
        return image ? image->name() : "(none)";
    }
    // Reads as the picture's name and the play state, or "none" when nothing plays. A missing
    // picture shows as "?".
    std::string animation() const {
        const auto& gif = page->gifImageView();
        if (!gif->isPlaying()) return "none";
        return (gif->image() ? gif->image()->name() : "?") + " " + std::to_string(gif->gifState());
    }
    // The button of the shown state view (or the page) whose picture is
    // that, tapped where a person would.
    bool tapButton(const std::string& picture) {
        // The base class must be named, since this one-argument version hides the inherited one.
        return PagesOverTheHall::tapButton(page->view(), picture);
    }
    std::string tip() const { return routertest::RouterFixture::tipText(page); }
    // Messages come in the order of the visible stack, and an empty list means no alert is up.
    std::vector<std::string> alertMessages() const {
        std::vector<std::string> out;
        for (const auto& a : ui::AlertView::visibleStack()) out.push_back(a->message());
        return out;
    }

    std::shared_ptr<FakeGameEnvironment> game;
    std::shared_ptr<LRBreakEggViewController> page;
};

}  // namespace gametest

// The side pages on the headless test app beside the hall as the application
// shows it, with a router of its own over the stub screens and a recording
// environment in place of the managers; the sharing clients are scripted
// doubles the tests answer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hall/side/LRFeedBackViewController.h"
#include "app/hall/side/LRLumoraAboutViewController.h"
#include "app/hall/side/LRRecommentAppListViewController.h"
#include "app/hall/side/LRRoomSalaryViewController.h"
#include "app/hall/side/LRShareViewController.h"
#include "app/hall/side/LRSidePagesEnvironment.h"
#include "app/hall/side/LRSidePagesRegistration.h"
#include "model/items/LRRecommentAppItem.h"
#include "platform/ui/PopoverController.h"
#include "tests/app/hall/screen/HallFixture.h"
#include "tests/app/router/PagesOverTheHall.h"
#include "tests/support/CallLog.h"

namespace sidetest {

using halltest::Log;

// Stands in for Twitter without ever answering by itself: a login or a post is recorded and its
// done closure kept, and the test calls that closure when it wants the answer to arrive. This lets
// a test look at the page while a request is still open. A later request replaces the closure of
// an earlier one.
class FakeTwitter : public LRShareTwitterClient {
  public:
    void setTokenDelegate(std::weak_ptr<LRShareTokenDelegate> d) override { keeper = d; }
    void showLogin(const std::shared_ptr<ui::ViewController>&,
                   std::function<void(bool)> done) override {
        ++logins;
        loginDone = std::move(done);
    }
    // Keeps whether there was a picture, not its bytes. A missing reply id becomes "", so the
    // record cannot tell it from an empty one.
    void post(const std::string& text, const std::optional<std::string>& png,
              const std::optional<std::string>& replyTo, std::function<void(bool)> done) override {
        posts.push_back({text, png.has_value(), replyTo.value_or("")});
        postDone = std::move(done);
    }
    struct Post {
        std::string text;
        bool picture;
        std::string replyTo;
    };
    // Weak, so the double does not keep the page alive; a test locks it to store a token as the
    // client would.
    std::weak_ptr<LRShareTokenDelegate> keeper;
    int logins = 0;
    // Empty until showLogin() has run; calling it earlier throws std::bad_function_call. The same
    // goes for postDone before a post.
    std::function<void(bool)> loginDone;
    std::vector<Post> posts;
    std::function<void(bool)> postDone;
};

// Scripts the three ways to share. The flags dialog and sheet say whether a route is available,
// and as on the Twitter double the closures wait for the test to call them.
class FakeFacebook : public LRShareFacebookClient {
  public:
    void openActiveSession(const std::vector<std::string>& permissions, bool,
                           std::function<void(int, int)> done) override {
        // Just the first permission is logged, and an empty list adds nothing after the name.
        calls.push_back("openActiveSession " + (permissions.empty() ? "" : permissions[0]));
        sessionDone = std::move(done);
    }
    bool isSessionOpen() const override { return open; }
    bool presentShareDialog(const std::string& link, const std::string& name,
                            const std::optional<std::string>& caption,
                            const std::string& description,
                            std::function<void(bool, std::string)> done) override {
        // Logged before the refusal below, so an attempt that was turned down still shows in the
        // order of calls. A caption would add " caption" to the entry.
        calls.push_back("dialog " + name + " " + description + (caption ? " caption" : ""));
        // A refusal drops done without calling it; the false alone tells the page to go on to the
        // next route.
        if (!dialog) return false;
        dialogDone = std::move(done);
        return true;
    }
    bool presentShareSheet(const std::shared_ptr<ui::ViewController>&, const std::string& text,
                           const gfx::ImagePtr& image, const std::string& url,
                           std::function<void(int)> done) override {
        calls.push_back("sheet " + text + (image ? " picture" : ""));
        if (!sheet) return false;
        sheetDone = std::move(done);
        return true;
    }
    // Cannot refuse, unlike the dialog and the sheet: it returns nothing, so its outcome comes
    // through done.
    void startGraphRequest(const std::string& path, const std::string& message,
                           const std::optional<std::string>& png, const std::string& method,
                           std::function<void(bool)> done) override {
        calls.push_back("graph " + method + " " + path + " message=" + message +
                        (png ? " picture" : ""));
        graphDone = std::move(done);
    }
    Log calls;
    // By default the session is closed and both the dialog and the sheet refuse, so a test turns
    // on what it needs.
    bool open = false;
    bool dialog = false;
    bool sheet = false;
    std::function<void(int, int)> sessionDone;
    std::function<void(bool, std::string)> dialogDone;
    std::function<void(int)> sheetDone;
    std::function<void(bool)> graphDone;
};

// Facts such as the version, the token or the app list are plain fields a test sets, while
// requests only leave an entry in the log. Answers to the salary requests come from the test,
// through otherDelegate.
class FakeSideEnvironment : public LRSidePagesEnvironment, public rctest::CallLog {
  public:
    bool sendFeedBackContent(const std::string& text) override {
        calls.push_back("feedback " + text);
        // Set network to false to have sending fail; the text is logged in both cases.
        return network;
    }
    void storeAccessToken(const std::string& token) override { this->token = token; }
    std::optional<std::string> loadAccessToken() override { return token; }
    std::string currentVersion() const override { return version; }
    bool hasNewVersion() const override { return newVersion; }
    std::string updateContent() const override { return update; }
    AppList appList() const override { return apps; }
    // An empty list counts as none, so a page opened with empty apps asks the hub.
    bool hasAppList() const override { return !apps.empty(); }
    void getRecommentAppList() override { calls.push_back("getRecommentAppList"); }
    void sortRecommentAppList() override {
        // Ascending and stable: apps with the same index keep the order they came in. The items
        // are dereferenced, so the list must not hold null. Since appList() returns by value, a
        // list fetched earlier does not follow this sort.
        std::stable_sort(apps.begin(), apps.end(),
                         [](const auto& a, const auto& b) { return a->ascIndex < b->ascIndex; });
    }
    void takeOtherDelegate(
        const std::shared_ptr<services::webservices::LROtherWebClientDelegate>& d) override {
        otherDelegate = d;
    }
    void releaseOtherDelegate(const services::webservices::LROtherWebClientDelegate* d) override {
        // Clears the role just for its present holder. If page A is released after page B has
        // taken over, B stays the delegate and still gets its answers.
        if (otherDelegate.lock().get() == d) otherDelegate.reset();
    }
    void selectPayChecks(const std::string& user, const std::string& room) override {
        calls.push_back("selectPayChecks " + user + " " + room);
    }
    void getPayChecks(const std::string& user, const std::string& room) override {
        calls.push_back("getPayChecks " + user + " " + room);
    }
    // The same double every time, so a closure the page has handed over is the one the test finds
    // in side->twitter.
    std::shared_ptr<LRShareTwitterClient> twitterClient() override { return twitter; }
    std::shared_ptr<LRShareFacebookClient> facebookClient() override { return facebook; }
    std::string appLicationURL() const override { return "http://store.test/app"; }
    bool openApplicationURL(const std::string& url) override {
        calls.push_back("open " + url);
        return true;
    }
    void recordEvent(const std::string& name, const std::string& label) override {
        calls.push_back("event " + name + " " + label);
    }
    // Dereferences routerPtr, so it may be called just between its setting in SetUp and its reset
    // in TearDown.
    LRViewUitily& router() override { return *routerPtr; }

    bool network = true;
    // Without a value no account is bound, which makes the share page start a Twitter login.
    std::optional<std::string> token;
    std::string version = "3.0.911.0";
    bool newVersion = false;
    std::string update = "新版本：更流畅的视频";
    AppList apps;
    std::weak_ptr<services::webservices::LROtherWebClientDelegate> otherDelegate;
    std::shared_ptr<FakeTwitter> twitter = std::make_shared<FakeTwitter>();
    std::shared_ptr<FakeFacebook> facebook = std::make_shared<FakeFacebook>();
    std::shared_ptr<LRViewUitily> routerPtr;
};

// The introduction is built from the name and the download address from the id, so a test can work
// out both. The index asc is separate from the id, which lets a test hand over apps out of order.
inline std::shared_ptr<LRRecommentAppItem> appItem(int64_t id, int64_t asc, const std::string& name,
                                                   const std::string& pic = "") {
    auto a = std::make_shared<LRRecommentAppItem>();
    a->ID = id;
    a->ascIndex = asc;
    a->name = name;
    a->introducion = "介绍 " + name;
    a->picUrl = pic;
    a->downUrl = "http://apps.test/" + std::to_string(id);
    return a;
}

class SidePagesFixture : public routertest::PagesOverTheHall<halltest::HallFixture> {
  public:
    SidePagesFixture() { popoverFit = routertest::PopoverFit::Flexible; }

    // The base SetUp comes first because router, registry and baseEnv are used right after it. The
    // screens are registered before launch(), so the hall can open them from its first moment.
    void SetUp() override {
        HallFixture::SetUp();
        side = std::make_shared<FakeSideEnvironment>();
        side->routerPtr = router;
        registerSidePageScreens(registry, side, baseEnv);
        launch();
    }
    void TearDown() override {
        closePopover();
        // Dismissed without animation, and the loop then runs dry, so the pages are taken down
        // while the environment can still give them a router.
        if (hall && hall->presentedViewController()) hall->dismissViewController(false);
        app.runUntilIdle();
        // The environment shares ownership of the router and lives as long as the fixture; without
        // this reset the router would outlive the base TearDown.
        side->routerPtr.reset();
        HallFixture::TearDown();
    }
    // The page of that id as the hall presents its form sheets.
    template <class Page>
    std::shared_ptr<Page> openFormSheet(LRScreenId id, const LRScreenRequest& request = {}) {
        // A page that is not of the type asked for gives null, which is passed on for the caller
        // to assert.
        auto page = presentFormSheet<Page>(id, request);
        if (page) app.runUntilIdle();
        return page;
    }
    // Runs the loop after the tap, so what the button set off is done when this returns.
    void tapView(const ui::View& v) {
        tapMiddle(v);
        app.runUntilIdle();
    }
    // The tests read the newest alert with back(), after checking that the stack is not empty.
    static std::vector<std::shared_ptr<ui::AlertView>> alerts() {
        return ui::AlertView::visibleStack();
    }

    std::shared_ptr<FakeSideEnvironment> side;
};

}  // namespace sidetest

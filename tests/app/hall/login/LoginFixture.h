// The login pages on the headless test app over the router fixture (a stub
// hall at the root of the main navigation stack in the window, the stub
// screens), with the pages' own factories registered over their stubs and
// recording environments in place of the managers: the base screens'
// (network, user defaults, delegate roles) and the login pages' (the media
// preview, the hub's anchors and user item, the account's logins and
// registration, the Twitter client, the captcha, the room's leave).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/LRNavigationController.h"
#include "app/hall/login/LRLogInViewController.h"
#include "app/hall/login/LRLoginEnvironment.h"
#include "app/hall/login/LRLoginHomeViewController.h"
#include "app/hall/login/LRLoginRegistration.h"
#include "app/hall/login/LRRegisterViewController.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/hall/screen/RecordingPreview.h"
#include "tests/app/router/RouterFixture.h"

namespace logintest {

using Log = std::vector<std::string>;

// The base screens' environment; the login pages' starts logged out.
using FakeBase = routertest::FakeBaseEnvironment;

// Each override appends its name and arguments to calls as one space-separated string, in the
// order the page made them, and the tests compare those strings whole. Adding, renaming or
// reordering an entry therefore changes expected lists. Nothing answers by itself: results come
// from the public fields below, or from a test calling the page's callbacks.
class FakeLogin : public halltest::RecordingPreview<LRLoginEnvironment> {
  public:
    // Not recorded in calls, unlike the release. The delegate is held weakly, so the fake does not
    // keep a page alive.
    void takeMediaDelegate(
        const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& d) override {
        media = d;
    }
    void releaseMediaDelegate() override {
        media.reset();
        calls.push_back("releaseMediaDelegate");
    }
    // Only records the request. The test delivers the list itself through OnPopularityAnchorList.
    void getPopularityAnchorList() override { calls.push_back("getPopularityAnchorList"); }
    nlohmann::json popularityAntorList() const override { return anchors; }
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override { return user; }
    void clearCurrentUserItem() override {
        calls.push_back("clearCurrentUserItem");
        user.reset();
    }
    // Builds the item over services, so the fixture fills that field before a page can ask for
    // one.
    void setEmptyCurrentUserItem() override {
        calls.push_back("setEmptyCurrentUserItem");
        user = std::make_shared<LRCurrentUserItem>(services);
    }
    // The return value only says whether the request was taken. The outcome of a login reaches the
    // page when a test calls OnLoginWithType.
    int32_t loginWithUserName(const std::string& name, const std::string& password) override {
        calls.push_back("login " + name + " " + password);
        return loginAnswer;
    }
    void qqLogin() override { calls.push_back("qqLogin"); }
    void karvotolviLogin() override { calls.push_back("karvotolviLogin"); }
    void fbLogin() override { calls.push_back("fbLogin"); }
    // The three parts are joined by single spaces, so an empty verifier leaves a trailing space:
    // key 12-ab and secret zz are recorded as "twitter 12-ab zz ".
    int32_t logInWithTwitterAccessToken(const std::string& key, const std::string& secret,
                                        const std::string& verifier) override {
        calls.push_back("twitter " + key + " " + secret + " " + verifier);
        return twitterAnswer;
    }
    std::optional<std::string> loadAccessToken() override { return accessToken; }
    // Records the call but leaves accessToken as it is. A test can thus set the token before the
    // page starts its Twitter step, which removes the old one first, and the page still loads it
    // afterwards.
    void removeAccessToken() override { calls.push_back("removeAccessToken"); }
    int32_t userRegisterWithName(const std::string& name, const std::string& password,
                                 const std::string& nick, const std::string& vcode,
                                 const std::optional<platform::HttpCookie>& cookie) override {
        // The cookie is written as name=value, or as no-cookie when none was passed, so a test can
        // tell a missing cookie from an empty one.
        calls.push_back("register " + name + " " + password + " " + nick + " " + vcode + " " +
                        (cookie ? cookie->name + "=" + cookie->value : "no-cookie"));
        return registerAnswer;
    }
    bool hasTwitterClient() const override { return twitterClient; }
    void showTwitterAuthorization(const std::shared_ptr<LRBaseViewController>&,
                                  std::function<void(bool)> done) override {
        calls.push_back("showTwitterAuthorization");
        // Keeps the latest callback only; the test ends the authorisation by calling twitterDone
        // with true or false.
        twitterDone = std::move(done);
    }
    void verifyTwitterCredentials() override { calls.push_back("verifyTwitterCredentials"); }
    void fetchCaptcha(std::function<void(LRCaptchaAnswer)> done) override {
        // Fetches queue up rather than replace each other, so a test can have several out at once
        // and answer them in order.
        calls.push_back("fetchCaptcha");
        captchaDone.push_back(std::move(done));
    }
    std::string termsURL() const override { return "http://passport.test/tk.php"; }
    void LogOutRoom() override { calls.push_back("LogOutRoom"); }
    // Dereferences routerPtr, which must be set before a page asks for the router.
    LRViewUitily& router() override { return *routerPtr; }

    // Answers the oldest captcha fetch still out.
    void answerCaptcha(LRCaptchaAnswer answer) {
        ASSERT_FALSE(captchaDone.empty());
        // Taken out of the queue before it runs, because the callback may fetch again and push
        // onto the same vector.
        auto done = std::move(captchaDone.front());
        captchaDone.erase(captchaDone.begin());
        done(std::move(answer));
    }

    // Explicitly an array: a default json value is null, not an empty list.
    nlohmann::json anchors = nlohmann::json::array();
    std::shared_ptr<LRCurrentUserItem> user;
    LRCurrentUserServices services;
    int32_t loginAnswer = kStarted;
    int32_t twitterAnswer = kStarted;
    bool twitterClient = true;
    int32_t registerAnswer = 1;
    std::optional<std::string> accessToken;
    std::function<void(bool)> twitterDone;
    std::vector<std::function<void(LRCaptchaAnswer)>> captchaDone;
    std::weak_ptr<services::media::LRMediaWebclientMangerDelegate> media;
    std::shared_ptr<LRViewUitily> routerPtr;
};

// One anchor object as the hub hands it over.
inline nlohmann::json anchor(int64_t hid, int mic, const std::string& nickname) {
    return {{"hid", hid}, {"mic", mic}, {"nickname", nickname}};
}

// Rooms count up from firstRoom while the mics cycle through 1, 2 and 3. With the default first
// room, index 2 is room 10003 on mic 3 and index 3 is room 10004 on mic 1 again.
inline nlohmann::json anchors(int n, int64_t firstRoom = 10001) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
        list.push_back(anchor(firstRoom + i, 1 + i % 3, "主播" + std::to_string(i + 1)));
    return list;
}

class LoginFixture : public routertest::RouterFixture {
  public:
    void SetUp() override {
        // The alert stack is static and not owned by the fixture, so it is emptied on both sides
        // of a test to keep alerts from leaking into the next one.
        ui::AlertView::resetStack();
        RouterFixture::SetUp();
        login = std::make_shared<FakeLogin>();
        // The router and the services go in before the screens are registered, so a page made from
        // the registry finds both ready.
        login->routerPtr = router;
        login->services = home.services();
        base = std::make_shared<FakeBase>(home.defaults);
        base->login = false;
        // Comes after the base SetUp, so the real login factories replace the stubs for the same
        // screen ids.
        registerLoginScreens(registry, login, base);
    }
    void TearDown() override {
        ui::AlertView::resetStack();
        // The hall and the window are let go while login, base and home still exist; those members
        // end later, with the fixture object.
        env->hall.reset();
        env->win.reset();
    }

    // The screen on top of what the hall presents.
    std::shared_ptr<LRBaseViewController> front() const { return routertest::frontOver(*hall); }
    std::optional<LRScreenId> frontId() const { return routertest::frontIdOver(registry, *hall); }
    // The login home presented over the hall as the hall presents it.
    std::shared_ptr<LRLoginHomeViewController> presentLoginHome() {
        // The cast gives a page only because the real factory is registered; a stub screen under
        // this id would give null here.
        auto page = std::dynamic_pointer_cast<LRLoginHomeViewController>(
            registry.make(LRScreenId::LoginHome));
        page->setParentBaseViewController(hall);
        // The page is the root of its own navigation stack, onto which it later pushes the login
        // and register pages.
        auto stack = LRNavigationController::initWithRootViewController(page);
        stack->setNavigationBarHidden(true, false);
        stack->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        hall->presentViewController(stack, false);
        // Lets the presentation finish. The fake's anchor list is normally still empty here, so
        // this second opens no preview.
        app.advance(1.0);
        return page;
    }
    template <typename Page>
    std::shared_ptr<Page> frontAs() const {
        // Null when the front screen is of another type, so callers check the result or frontId
        // first.
        return std::dynamic_pointer_cast<Page>(front());
    }
    // A tap at the middle of a view, in the window's points.
    void tapView(const ui::ViewPtr& v) {
        // A failed ASSERT leaves only this helper; the test goes on with the failure recorded and
        // no tap made.
        ASSERT_TRUE(v);
        const ui::Rect b = v->bounds();
        app.tap(v->convertPointToView({b.midX(), b.midY()}, nullptr));
        app.runUntilIdle();
    }
    // Gives an empty string both for no tip and for a tip box without text; hasTip tells the two
    // apart.
    std::string tip(const std::shared_ptr<LRBaseViewController>& page) const {
        return routertest::RouterFixture::tipText(page);
    }
    std::string pictureTip(const std::shared_ptr<LRBaseViewController>& page) const {
        return routertest::RouterFixture::pictureTipText(page);
    }
    static bool hasTip(const std::shared_ptr<LRBaseViewController>& page) {
        return page->view()->viewWithTag(LRBaseViewController::kTextTipTag) != nullptr;
    }
    static bool hasLoadView(const std::shared_ptr<LRBaseViewController>& page) {
        return page->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag) != nullptr;
    }

    // Declared before login and base so that it is destroyed after them, since base is built over
    // its defaults.
    rctest::CurrentUserHome home;
    std::shared_ptr<FakeLogin> login;
    std::shared_ptr<FakeBase> base;
};

}  // namespace logintest

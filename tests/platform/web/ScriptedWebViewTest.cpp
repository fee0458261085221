// The scripted web view that screen tests use in place of the engine: it
// plays navigations through the delegate as the engine's view does.
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/web/ScriptedWebView.h"
#include "tests/platform/web/Recorder.h"

namespace {

using platform::WebNavigationType;
using platform::web::MemoryCookieStore;
using platform::web::ScriptedWebView;

// Checks the scripted web view and its in-memory cookie store without an engine or a network. The
// Recorder set as delegate decides on navigations, supplies the script bridge and logs callbacks
// as strings, so a test can compare a whole sequence at once. Navigations and bridge calls show
// their results without the loop running, while script results and cookie callbacks need
// runUntilIdle first. The cookie matching rules are checked apart from any view, through a table
// of cookies and URLs.
class ScriptedWebViewTest : public ::testing::Test {
  protected:
    void SetUp() override { web->setDelegate(recorder); }
    // Members are built in declaration order: the loop refers to the clock and the view is given
    // the loop, so these three must stay in this order.
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    std::shared_ptr<ScriptedWebView> web =
        std::make_shared<ScriptedWebView>(loop, ui::Rect{0, 0, 320, 423});
    std::shared_ptr<webtest::Recorder> recorder = std::make_shared<webtest::Recorder>();
};

TEST_F(ScriptedWebViewTest, NavigationsAskWithTheirTypeAndANewerOneCancels) {
    web->loadRequest("http://h/a");
    // Set after the first load, so only the link is refused. The load of /a stays pending and is
    // not disturbed: no "start" or "fail" follows the link's question.
    recorder->refuse = {WebNavigationType::LinkClicked};
    EXPECT_FALSE(web->navigate("enterChatRoom://1,x", WebNavigationType::LinkClicked));
    EXPECT_TRUE(web->navigate("http://h/b", WebNavigationType::FormSubmitted));
    web->finish();
    // The older load fails with -999 after the newer one has been allowed and before it starts, so
    // the single "finish" belongs to /b.
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"should:other:http://h/a", "start",
                                        "should:link:enterChatRoom://1,x", "should:form:http://h/b",
                                        "fail:-999", "start", "finish"}));
    EXPECT_EQ(web->currentURL(), "http://h/b");
    EXPECT_FALSE(web->isLoading());
}

TEST_F(ScriptedWebViewTest, BridgeBelongsToOneDocument) {
    recorder->bridge = platform::ScriptBridge{"external", {{"GetUserInfo", "1,p"}}};
    recorder->answers["GetUserInfo"] = "later";
    web->loadRequest("http://h/a");
    // Two separate replies: "1,p" is the bridge's fixed text, returned by the call itself, while
    // "later" is the delegate's answer and is read through lastAnswer.
    EXPECT_EQ(web->callBridge("GetUserInfo", {"x"}, true), "1,p");
    EXPECT_EQ(web->lastAnswer(), "later");
    EXPECT_EQ(recorder->events.back(), "call:GetUserInfo(x)");
    EXPECT_EQ(web->callBridge("GetRoomID"), std::nullopt);
    // Taken away before the navigation, so the new document is given no bridge and the method that
    // worked on /a is gone.
    recorder->bridge.reset();
    web->navigate("http://h/b");
    EXPECT_EQ(web->callBridge("GetUserInfo"), std::nullopt);
}

TEST_F(ScriptedWebViewTest, ScriptsAnswerOnTheLoopNotBefore) {
    web->answerScript("document.title", "标题");
    std::optional<std::string> got;
    // Kept apart from got, because an empty result would look the same as a callback that has not
    // run.
    bool done = false;
    web->evaluateScript("document.title", [&](std::optional<std::string> r) {
        got = r;
        done = true;
    });
    EXPECT_FALSE(done);
    loop.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(got, "标题");
}

struct CookieCase {
    platform::HttpCookie cookie;
    std::string url;
    bool sent;
};

class CookieMatch : public ::testing::TestWithParam<CookieCase> {};

TEST_P(CookieMatch, HostPathAndScheme) {
    EXPECT_EQ(MemoryCookieStore::matches(GetParam().cookie, GetParam().url), GetParam().sent);
}

platform::HttpCookie cookie(std::string domain, std::string path, bool secure = false) {
    platform::HttpCookie c;
    c.name = "n";
    c.value = "v";
    c.domain = std::move(domain);
    c.path = std::move(path);
    c.secure = secure;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cookies, CookieMatch,
    ::testing::Values(CookieCase{cookie("127.0.0.1", "/"), "http://127.0.0.1:8080/tk.php", true},
                      CookieCase{cookie("h.com", "/"), "http://x.h.com/", false},
                      CookieCase{cookie(".h.com", "/"), "http://x.h.com/", true},
                      CookieCase{cookie(".h.com", "/"), "http://h.com/", true},
                      CookieCase{cookie(".h.com", "/"), "http://evilh.com/", false},
                      CookieCase{cookie("h.com", "/a"), "http://h.com/a/b", true},
                      CookieCase{cookie("h.com", "/a"), "http://h.com/ab", false},
                      CookieCase{cookie("h.com", "/", true), "http://h.com/", false},
                      CookieCase{cookie("h.com", "/", true), "https://h.com/", true}));

TEST_F(ScriptedWebViewTest, CookieStoreGivesTheLastAndDeletesByURL) {
    auto& store = web->cookies();
    store.add(cookie("h", "/"));
    auto second = cookie("h", "/a");
    second.name = "second";
    store.add(second);
    std::optional<std::string> last;
    store.lastCookie([&](std::optional<platform::HttpCookie> c) { last = c ? c->name : "none"; });
    std::optional<bool> deleted;
    // The URL's path is "/", which the cookie for "/a" does not match, so only the first cookie is
    // deleted and "second" remains.
    store.deleteCookiesForURL("http://h/", [&](bool ok) { deleted = ok; });
    loop.runUntilIdle();
    EXPECT_EQ(last, "second");
    EXPECT_EQ(deleted, true);
    ASSERT_EQ(store.cookies().size(), 1u);
    EXPECT_EQ(store.cookies()[0].name, "second");
}

}  // namespace

// The web view on the browser engine, end to end against the web stand-in's
// pages on loopback: the script bridge both ways, interception by navigation
// type, a newer load cancelling an older one, cookies, frames and input.
// These need the engine (its web process renders in software), not a display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "localservice/web/WebPages.h"
#include "localservice/web/WebStandin.h"
#include "platform/foundation/RunLoop.h"
#include "platform/web/engine/EngineCookieStore.h"
#include "platform/web/engine/EngineWebView.h"
#include "platform/web/engine/WebEngine.h"
#include "tests/platform/web/EngineWait.h"
#include "tests/platform/web/Recorder.h"

namespace {

using platform::WebNavigationType;
using platform::web::EngineWebView;
using platform::web::WebEngine;
using webtest::Recorder;

// One stand-in and one engine for the whole suite: the engine's processes
// start once, and the stand-in's kept-alive connections close once.
class EngineWebViewTest : public ::testing::Test {
  protected:
    // The loop comes first so that it is built before the engine created on it and destroyed after
    // it.
    struct Shared {
        platform::RunLoop loop;
        ls::web::WebStandin standin;
        std::shared_ptr<WebEngine> engine;
    };
    static Shared* shared;

    static void SetUpTestSuite() {
        shared = new Shared;
        if (!shared->standin.start(0)) return;
        ls::web::WebPages::install(shared->standin);
        platform::web::WebEngineOptions options;
        options.allowedHosts = {"127.0.0.1"};
        shared->engine = WebEngine::create(shared->loop, options);
    }
    static void TearDownTestSuite() {
        shared->engine.reset();
        shared->standin.release();
        shared->standin.stop();
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(standin.port(), 0);
        ASSERT_TRUE(shared->engine) << "the browser engine does not start here";
        standin.clearScripts();
        ls::web::WebPages::install(standin);
        web = EngineWebView::create(shared->engine, {0, 0, 1024, 704});
        web->setDelegate(recorder);
    }
    void TearDown() override {
        web.reset();
        standin.release();
        // Cookies stay in the engine: each test starts without them.
        bool cleared = false;
        shared->engine->cookies().deleteCookiesForURL(url("/"), [&](bool) { cleared = true; });
        waitFor([&] { return cleared; });
    }

    std::string url(const std::string& path) const { return standin.base() + path; }
    bool waitFor(const std::function<bool()>& done) { return webtest::waitFor(loop, done); }
    // Compares the recorder's counts with those from before the load, so earlier loads in the same
    // test do not end the wait. A failure ends it early and gives false. The failure of an older
    // load cancelled by this one would do so too, so tests that overlap loads call loadRequest and
    // wait for themselves.
    bool loadAndWait(const std::string& address) {
        const int finishes = recorder->finishes;
        const size_t failures = recorder->failures.size();
        web->loadRequest(address);
        return waitFor([&] {
                   return recorder->finishes > finishes || recorder->failures.size() > failures;
               }) &&
               recorder->finishes > finishes;
    }
    std::string eval(const std::string& script) { return webtest::evaluate(loop, *web, script); }
    // Waits until a script's result is `expected`, each try after the
    // engine's next turn.
    bool evalBecomes(const std::string& script, const std::string& expected) {
        return waitFor([&] { return eval(script) == expected; });
    }

    // Bound when the fixture is constructed, which is why shared has to be set in SetUpTestSuite,
    // before the first test object exists.
    platform::RunLoop& loop = shared->loop;
    ls::web::WebStandin& standin = shared->standin;
    std::shared_ptr<EngineWebView> web;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

EngineWebViewTest::Shared* EngineWebViewTest::shared = nullptr;

TEST_F(EngineWebViewTest, PageCallsTheBridgeAndShowsTheAnswer) {
    // Set before the load, because the bridge is given to a document as it is loaded. The page
    // shows the part of the fixed text before the comma: "1234,6f0a" becomes 用户 1234.
    recorder->bridge = platform::ScriptBridge{"external", {{"GetUserInfo", "1234,6f0a"}}};
    recorder->answers["GetUserInfo"] = "客户端说：你好";
    ASSERT_TRUE(loadAndWait(url("/event/1.html")));
    ASSERT_TRUE(waitFor([&] { return !recorder->calls.empty(); }));
    EXPECT_EQ(recorder->calls[0].method, "GetUserInfo");
    // The page's callback is reported through expectsAnswer and is not counted as an argument.
    EXPECT_TRUE(recorder->calls[0].arguments.empty());
    EXPECT_TRUE(recorder->calls[0].expectsAnswer);
    // The fixed text came back at once; the answer reached the callback.
    EXPECT_TRUE(evalBecomes("document.getElementById('account').textContent", "用户 1234"));
    EXPECT_TRUE(evalBecomes("document.getElementById('answer').textContent", "客户端说：你好"));
}

TEST_F(EngineWebViewTest, BridgeCallCarriesItsArgumentsAsText) {
    recorder->bridge = platform::ScriptBridge{"external", {{"GetRoomID", "10001"}}};
    ASSERT_TRUE(loadAndWait(url("/event/2.html")));
    // Four values go in and three arguments arrive, since the trailing function is the callback.
    // The number 7 arrives as "7", and the quote inside the second string must survive the
    // passage.
    EXPECT_EQ(eval("window.external.GetRoomID(7, 'a\"b', '房间', function () {})"), "10001");
    // The fixed text returns inside the page at once, but the call reaches the delegate as a
    // message, so it is waited for.
    ASSERT_TRUE(waitFor([&] { return !recorder->calls.empty(); }));
    ASSERT_EQ(recorder->calls[0].arguments.size(), 3u);
    EXPECT_EQ(recorder->calls[0].arguments[0], "7");
    EXPECT_EQ(recorder->calls[0].arguments[1], "a\"b");
    EXPECT_EQ(recorder->calls[0].arguments[2], "房间");
    // A method the app did not give does not exist in the page.
    EXPECT_EQ(eval("typeof (window.external || {}).GetUserInfo"), "undefined");
}

TEST_F(EngineWebViewTest, TheBridgeIsGivenToOneDocumentOnly) {
    recorder->bridge = platform::ScriptBridge{"external", {{"GetUserInfo", ","}}};
    ASSERT_TRUE(loadAndWait(url("/event/3.html")));
    EXPECT_EQ(eval("window.external.GetUserInfo()"), ",");
    // Taken after the call above, whose message arrives before its eval answers, so that call is
    // already in the count.
    const size_t calls = recorder->calls.size();
    recorder->bridge.reset();
    ASSERT_TRUE(loadAndWait(url("/event/7.html")));
    EXPECT_EQ(eval("typeof (window.external || {}).GetUserInfo"), "undefined");
    // Posting to the handler by hand does not reach the app either.
    eval(
        "window.webkit.messageHandlers.rcScriptBridge.postMessage("
        "{id: 1, method: 'GetUserInfo', args: [], callback: false}); 'posted'");
    EXPECT_EQ(eval("'after'"), "after");  // the message, if any, came before this answer
    // Holds whether the script failed because the handler is missing or its message was dropped:
    // its result is ignored and only the count matters.
    EXPECT_EQ(recorder->calls.size(), calls);
}

// A server redirect leads to another document: it starts without the bridge
// the load was given, unless the delegate gives it again for the new address.
TEST_F(EngineWebViewTest, ARedirectedDocumentStartsWithoutTheBridge) {
    // The first pass leaves the redirected document without the method, and the second has the
    // delegate give the bridge again, so the method's type is "function".
    for (const bool again : {false, true}) {
        ls::web::Answer hop;
        hop.status = 302;
        hop.body = "moved";
        hop.headers.emplace_back("Location", url("/event/7.html"));
        standin.script("/hop", hop);
        recorder->bridge = platform::ScriptBridge{"external", {{"GetUserInfo", "1234,6f0a"}}};
        recorder->bridgeOnRedirect = again;
        // Events add up over both passes; without this the second would count two redirects
        // instead of one.
        recorder->events.clear();
        ASSERT_TRUE(loadAndWait(url("/hop")));
        EXPECT_EQ(recorder->count("redirect:" + url("/event/7.html")), 1u);
        EXPECT_EQ(eval("typeof (window.external || {}).GetUserInfo"),
                  again ? "function" : "undefined");
    }
}

TEST_F(EngineWebViewTest, AClickedLinkKeepsItsSchemesCase) {
    ASSERT_TRUE(loadAndWait(url("/event/1.html")));
    // Three spellings are refused so that the link is stopped whichever one arrives, and the
    // recorded event then tells which it was.
    recorder->refusePrefixes = {"ENTERCHATROOM://", "enterChatRoom://", "enterchatroom://"};
    recorder->events.clear();
    eval(
        "var a = document.createElement('a'); a.id = 'upper';"
        "a.href = 'ENTERCHATROOM://10002,upper'; a.textContent = 'x';"
        "document.body.appendChild(a); a.click(); 'clicked'");
    ASSERT_TRUE(waitFor([&] { return !recorder->events.empty(); }));
    EXPECT_EQ(recorder->events[0], "should:link:ENTERCHATROOM://10002,upper");
}

TEST_F(EngineWebViewTest, RefusedLinkIsNeverFetched) {
    ASSERT_TRUE(loadAndWait(url("/event/1.html")));
    // Set once the first page is in. It refuses by type, so the later loadRequest, which is asked
    // as "other", still goes through.
    recorder->refuse = {WebNavigationType::LinkClicked};
    recorder->events.clear();
    eval("document.getElementById('rules').click()");
    ASSERT_TRUE(waitFor([&] { return !recorder->events.empty(); }));
    EXPECT_EQ(recorder->events[0], "should:link:" + url(ls::web::WebPages::kRulesPath));
    // A load after it ends; the refused one left no trace.
    ASSERT_TRUE(loadAndWait(url("/event/2.html")));
    EXPECT_EQ(standin.requestCount(ls::web::WebPages::kRulesPath), 0u);
    // The exact list shows that a refused link gives neither a "start" nor a "fail".
    EXPECT_EQ(recorder->events, (std::vector<std::string>{
                                    "should:link:" + url(ls::web::WebPages::kRulesPath),
                                    "should:other:" + url("/event/2.html"), "start", "finish"}));
}

TEST_F(EngineWebViewTest, AppSchemeLinkIsAskedAndRefused) {
    ASSERT_TRUE(loadAndWait(url("/event/1.html")));
    recorder->refusePrefixes = {"enterChatRoom://", "enter://"};
    recorder->events.clear();
    eval("document.getElementById('enter-room').click()");
    ASSERT_TRUE(waitFor([&] { return !recorder->events.empty(); }));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // what follows the comma is left open.
    EXPECT_EQ(recorder->events[0].rfind("should:link:enterChatRoom://10001,", 0), 0u)
        << recorder->events[0];
    ASSERT_TRUE(loadAndWait(url("/event/2.html")));
    // Refusing the app's link must not be reported as a failed load, even once another load has
    // completed.
    EXPECT_EQ(recorder->failures.size(), 0u);
}

TEST_F(EngineWebViewTest, FormSubmissionIsAskedAsAForm) {
    ASSERT_TRUE(loadAndWait(url("/event/1.html")));
    recorder->events.clear();
    // The first page has already finished once, so the submission is recognised by the count
    // rising above this value.
    const int finishes = recorder->finishes;
    eval("document.getElementById('submit').click()");
    ASSERT_TRUE(waitFor([&] { return recorder->finishes > finishes; }));
    ASSERT_FALSE(recorder->events.empty());
    // Compares only the beginning, so the address may go on after the join path.
    EXPECT_EQ(recorder->events[0].rfind("should:form:" + url(ls::web::WebPages::kJoinPath), 0), 0u)
        << recorder->events[0];
    EXPECT_TRUE(evalBecomes("document.getElementById('joined').textContent",
                            "小明，您已报名成功，祝您玩得开心！"));
}

TEST_F(EngineWebViewTest, NewerLoadCancelsTheOlderWithTheCancelledCode) {
    ls::web::Answer slow;
    slow.hold = true;
    slow.contentType = "text/html";
    slow.body = "<p>slow</p>";
    standin.script("/event/slow.html", slow);
    web->loadRequest(url("/event/slow.html"));
    ASSERT_TRUE(waitFor([&] { return standin.held("/event/slow.html") == 1; }));
    web->loadRequest(url("/event/2.html"));
    // Waits for the finish alone, as loadAndWait would also stop at the older load's cancellation
    // and return false.
    ASSERT_TRUE(waitFor([&] { return recorder->finishes == 1; }));
    ASSERT_EQ(recorder->failures.size(), 1u);
    EXPECT_EQ(recorder->failures[0].code, platform::WebError::kCancelled);
    EXPECT_EQ(recorder->count("finish"), 1u);
    EXPECT_EQ(web->currentURL(), url("/event/2.html"));
}

TEST_F(EngineWebViewTest, StoppedLoadReportsNothing) {
    ls::web::Answer slow;
    slow.hold = true;
    standin.script("/event/slow.html", slow);
    web->loadRequest(url("/event/slow.html"));
    ASSERT_TRUE(waitFor([&] { return standin.held("/event/slow.html") == 1; }));
    // The stop has to hit a load already reported as started, which is the case where a failure
    // might be expected.
    ASSERT_TRUE(waitFor([&] { return recorder->starts == 1; }));
    web->stopLoading();
    ASSERT_TRUE(waitFor([&] { return !web->isLoading(); }));
    // A second complete load gives a late report from the stopped one time to appear, and a
    // failure would show in the checks below.
    ASSERT_TRUE(loadAndWait(url("/event/2.html")));
    EXPECT_TRUE(recorder->failures.empty());
    EXPECT_EQ(recorder->count("finish"), 1u);
}

TEST_F(EngineWebViewTest, CookieSetByTheServerIsReadThroughTheStore) {
    ASSERT_TRUE(loadAndWait(url(ls::web::WebPages::kTermsPath)));
    auto* store = web->cookieStore();
    ASSERT_NE(store, nullptr);
    // The optional tells "not answered yet" from an answer with an empty list.
    std::optional<std::vector<platform::HttpCookie>> cookies;
    store->cookiesForURL(url("/"), [&](std::vector<platform::HttpCookie> c) { cookies = c; });
    ASSERT_TRUE(waitFor([&] { return cookies.has_value(); }));
    ASSERT_EQ(cookies->size(), 1u);
    EXPECT_EQ((*cookies)[0].name, ls::web::WebPages::kSessionCookie);
    EXPECT_EQ((*cookies)[0].value.rfind("s", 0), 0u);
    // Scripts in the page cannot read an HttpOnly cookie through document.cookie, so this one is
    // visible through the store but not by eval.
    EXPECT_TRUE((*cookies)[0].httpOnly);

    // The outer optional says that the callback ran, the inner one whether there was a cookie at
    // all.
    std::optional<std::optional<platform::HttpCookie>> last;
    store->lastCookie([&](std::optional<platform::HttpCookie> c) { last = c; });
    ASSERT_TRUE(waitFor([&] { return last.has_value(); }));
    ASSERT_TRUE(last->has_value());
    EXPECT_EQ((*last)->value, (*cookies)[0].value);

    std::optional<bool> deleted;
    store->deleteCookiesForURL(url("/"), [&](bool ok) { deleted = ok; });
    ASSERT_TRUE(waitFor([&] { return deleted.has_value(); }));
    EXPECT_TRUE(*deleted);
    // Emptied so that the wait below ends on the new answer and not on the list read before the
    // deletion.
    cookies.reset();
    store->cookiesForURL(url("/"), [&](std::vector<platform::HttpCookie> c) { cookies = c; });
    ASSERT_TRUE(waitFor([&] { return cookies.has_value(); }));
    EXPECT_TRUE(cookies->empty());
}

TEST_F(EngineWebViewTest, HostsOutsideTheAllowedOnesAreNotReached) {
    web->loadRequest("http://example.com/");
    ASSERT_TRUE(waitFor([&] { return !recorder->failures.empty(); }));
    EXPECT_NE(recorder->failures[0].code, platform::WebError::kCancelled);
    EXPECT_EQ(recorder->finishes, 0);
}

TEST_F(EngineWebViewTest, FramesFollowTheViewsSize) {
    web->loadHTMLString("<body style='margin:0;background:rgb(10,200,30)'></body>", url("/"));
    // A finished load may come before its picture, so the wait also needs a frame with the page's
    // colour: red 10 of 255 is about 0.04, well under 0.2, where a white frame would give 1.
    ASSERT_TRUE(waitFor([&] {
        auto f = web->lastFrame();
        return recorder->finishes == 1 && f && f->pixel(500, 300).r < 0.2;
    }));
    EXPECT_EQ(web->lastFrame()->pixelWidth(), 1024);
    EXPECT_EQ(web->lastFrame()->pixelHeight(), 704);
    const auto c = web->lastFrame()->pixel(10, 10);
    // Channels run from 0 to 1 and are scaled to 255 here; the tolerance of 2 leaves room for
    // rounding.
    EXPECT_NEAR(c.r * 255, 10, 2);
    EXPECT_NEAR(c.g * 255, 200, 2);
    EXPECT_NEAR(c.b * 255, 30, 2);
    // The keyboard comes up: the page gets the smaller size.
    web->setFrame({0, 0, 320, 200});
    // A frame of the old size may still be the last one just after the change, so the test waits
    // for the new size before asking the page.
    ASSERT_TRUE(waitFor([&] {
        auto f = web->lastFrame();
        return f && f->pixelWidth() == 320 && f->pixelHeight() == 200;
    }));
    EXPECT_TRUE(evalBecomes("window.innerWidth + 'x' + window.innerHeight", "320x200"));
}

TEST_F(EngineWebViewTest, WheelScrollsThePage) {
    web->loadHTMLString("<body style='margin:0'><div style='height:5000px'>长页面</div></body>",
                        url("/"));
    ASSERT_TRUE(waitFor([&] { return recorder->finishes == 1 && web->framesReceived() > 0; }));
    // Each try sends another wheel step before reading the position, so the test does not depend
    // on the first event being taken up by the page.
    ASSERT_TRUE(waitFor([&] {
        web->scrollWheel({200, 200}, 0, 120);
        return eval("window.scrollY > 0 ? 'down' : 'top'") == "down";
    }));
}

TEST_F(EngineWebViewTest, TouchesAndTypedTextReachThePage) {
    web->loadHTMLString(
        "<body style='margin:0'><input id='f' style='position:absolute;left:0;top:0;"
        "width:300px;height:40px'></body>",
        url("/"));
    ASSERT_TRUE(waitFor([&] { return recorder->finishes == 1 && web->framesReceived() > 0; }));
    // A tap in the field focuses it; typed text goes in as keys.
    ASSERT_TRUE(waitFor([&] {
        // Every try makes a new touch and a whole tap, began and ended. The point (50, 20) lies
        // inside the field, which covers 300 by 40 from the page's corner.
        auto touch = std::make_shared<ui::Touch>();
        touch->windowLocation = {50, 20};
        web->touchesBegan({touch}, nullptr);
        web->touchesEnded({touch}, nullptr);
        return eval("document.activeElement.id") == "f";
    }));
    // The deletion must take 好 as one character although it is three bytes in UTF-8: "ab好" becomes
    // "ab", and "c" makes it "abc".
    web->insertText("ab好");
    web->deleteBackward();
    web->insertText("c");
    EXPECT_TRUE(evalBecomes("document.getElementById('f').value", "abc"));
}

}  // namespace

// The libcurl client against the stand-in: what goes on the wire, cookies,
// the blocking form, completions on another executor.
#include <gtest/gtest.h>

#include <atomic>

#include "localservice/web/WebStandin.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "services/web/HttpClient.h"
#include "tests/support/Wait.h"

namespace {

using namespace services::web;

class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(standin.start()); }
    void TearDown() override {
        standin.release();
        client.reset();
        standin.stop();
    }
    HttpResponse get(HttpRequest r) {
        std::optional<HttpResponse> out;
        client->start(std::move(r), [&](HttpResponse resp) { out = std::move(resp); });
        EXPECT_TRUE(loop.runUntil([&] { return out.has_value(); }));
        return out.value_or(HttpResponse{});
    }

    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    ls::web::WebStandin standin;
    std::unique_ptr<HttpClient> client = std::make_unique<HttpClient>(loop);
};

TEST_F(HttpClientTest, SendsNoAcceptEncodingAndReadsStatusHeadersAndBody) {
    ls::web::Answer a{201, std::string("a\0b", 3)};
    a.headers = {{"X-Note", "yes"}};
    standin.script("/h", a);
    HttpRequest r;
    r.url = standin.base() + "/h";
    const auto resp = get(r);
    ASSERT_TRUE(resp.ok()) << resp.errorText;
    EXPECT_EQ(resp.status, 201);
    EXPECT_EQ(resp.body, std::string("a\0b", 3));
    EXPECT_EQ(resp.header("x-note"), "yes");
    const auto seen = standin.requests("/h").at(0);
    EXPECT_FALSE(seen.header("Accept-Encoding").has_value());
    EXPECT_FALSE(seen.header("Expect").has_value());
}

TEST_F(HttpClientTest, CookiesOfAnswersGoBackAndTheRequestsOwnCookieReplacesThem) {
    ls::web::Answer set{200, "set"};
    set.headers = {{"Set-Cookie", "sid=42; Path=/"}};
    standin.script("/login", set);
    standin.script("/next", ls::web::Answer{200, "next"});
    HttpRequest r;
    r.url = standin.base() + "/login";
    get(r);
    r.url = standin.base() + "/next";
    get(r);
    EXPECT_EQ(standin.requests("/next").at(0).header("Cookie"), "sid=42");
    r.cookie = "captcha=7";
    get(r);
    EXPECT_EQ(standin.requests("/next").at(1).header("Cookie"), "captcha=7");
    client->cookieJar()->removeCookiesFor(standin.base() + "/anything");
    r.cookie.reset();
    get(r);
    EXPECT_FALSE(standin.requests("/next").at(2).header("Cookie").has_value());
}

TEST_F(HttpClientTest, BlockingFormWithARealTimeOut) {
    standin.script("/sync", ls::web::Answer{200, "sync"});
    HttpRequest r;
    r.method = "POST";
    r.url = standin.base() + "/sync";
    r.body = "a=1";
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    const auto resp = client->sendSync(r);
    EXPECT_EQ(resp.body, "sync");
    EXPECT_EQ(standin.requests("/sync").at(0).form.at(0).second, "1");
    ls::web::Answer slow = {200, "late"};
    slow.hold = true;
    standin.script("/held", slow);
    r.url = standin.base() + "/held";
    r.timeoutMs = 200;
    EXPECT_EQ(client->sendSync(r).error, HttpErrorCode::TimedOut);
}

TEST_F(HttpClientTest, CompletionsRunOnTheCallersExecutor) {
    standin.script("/q", ls::web::Answer{200, "q"});
    std::atomic<int> ran{0};
    std::atomic<bool> onWorker{false};
    HttpRequest r;
    r.url = standin.base() + "/q";
    // An executor that runs the completion where it is handed over (the
    // client's worker): a caller's own queue would take it from there.
    client->start(
        r, [&](HttpResponse resp) { ran += resp.body == "q"; },
        [&](HttpClient::Task t) {
            onWorker = !loop.isLoopThread();
            t();
        });
    ASSERT_TRUE(rctest::waitUntil([&] { return ran.load() == 1; }));
    EXPECT_TRUE(onWorker.load());
    EXPECT_EQ(client->running(), 0u);
}

TEST_F(HttpClientTest, ManyAtOnce) {
    standin.script("/m", ls::web::Answer{200, "m"});
    int done = 0;
    for (int i = 0; i < 50; ++i) {
        HttpRequest r;
        r.url = standin.base() + "/m?i=" + std::to_string(i);
        client->start(r, [&](HttpResponse resp) { done += resp.ok() && resp.body == "m"; });
    }
    ASSERT_TRUE(loop.runUntil([&] { return done == 50; }));
}

TEST_F(HttpClientTest, ABadUrlIsAnError) {
    HttpRequest r;
    r.url = "ftp://127.0.0.1/x";
    EXPECT_EQ(get(r).error, HttpErrorCode::BadUrl);
}

}  // namespace

// The libcurl client against the stand-in: what goes on the wire, cookies,
// the blocking form, completions on another executor.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "localservice/web/WebStandin.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "services/web/HttpClient.h"
#include "services/web/LRWebClientManager.h"
#include "tests/services/web/HostileHttpPeer.h"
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

// Blocking exchanges one after the other, from one thread or from two in
// turn, go over the connection the first one opened; one the server closed
// is replaced, and the answer still comes.
TEST_F(HttpClientTest, BlockingExchangesReuseTheirConnection) {
    standin.script("/pic", ls::web::Answer{200, "png"});
    ls::web::Answer closing{200, "last"};
    closing.headers = {{"Connection", "close"}};
    standin.script("/closing", closing);
    HttpRequest r;
    r.url = standin.base() + "/pic";
    auto clientPorts = [&](const std::string& path) {
        std::vector<uint16_t> ports;
        for (const auto& seen : standin.requests(path)) ports.push_back(seen.clientPort);
        return ports;
    };
    ASSERT_EQ(client->sendSync(r).body, "png");
    ASSERT_EQ(client->sendSync(r).body, "png");
    std::thread([&] { EXPECT_EQ(client->sendSync(r).body, "png"); }).join();
    const std::vector<uint16_t> ports = clientPorts("/pic");
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_NE(ports[0], 0);
    EXPECT_EQ(ports[1], ports[0]);
    EXPECT_EQ(ports[2], ports[0]);
    r.url = standin.base() + "/closing";
    ASSERT_EQ(client->sendSync(r).body, "last");
    r.url = standin.base() + "/pic";
    EXPECT_EQ(client->sendSync(r).body, "png");
    EXPECT_NE(clientPorts("/pic").at(3), ports[0]);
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

// Anything but an absolute http or https address is refused before libcurl
// sees it (which would take a bare name for a host and ask the resolver),
// by both the started and the blocking form.
class NotAnAddress : public HttpClientTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotAnAddress, IsRefusedAndNeverResolved) {
    HttpRequest r;
    r.url = GetParam();
    r.timeoutMs = 5000;
    EXPECT_EQ(get(r).error, HttpErrorCode::BadUrl) << r.url;
    EXPECT_EQ(client->sendSync(r).error, HttpErrorCode::BadUrl) << r.url;
    EXPECT_EQ(client->running(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, NotAnAddress,
                         ::testing::Values("notaurl", "12_a_t.png", "127.0.0.1:8080/x.png",
                                           "//127.0.0.1/x.png", "file:///etc/passwd",
                                           "gopher://127.0.0.1/", "http://", "http:///x.png",
                                           "https://?q", "http://127.0.0.1/a b.png", ""));

TEST_F(HttpClientTest, AnAbsoluteAddressInAnyCaseIsFetched) {
    standin.respond("/case", [](const ls::web::LoggedRequest&) {
        ls::web::Answer a;
        a.body = "ok";
        return a;
    });
    HttpRequest r;
    r.url = "HTTP" + standin.base().substr(4) + "/case";
    EXPECT_EQ(get(r).body, "ok");
}

// ---- the answer limit -------------------------------------------------------

using webtest::HostileHttpPeer;

// The process's peak resident memory, in KiB (VmHWM).
long peakResidentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

struct HostileAnswer {
    const char* name;
    HostileHttpPeer::Answer answer;
    size_t size;
    bool blocking;
};

class AnswerLimit : public HttpClientTest, public ::testing::WithParamInterface<HostileAnswer> {};

// What the kernel may hold between the peer and the client's reads (both
// sockets' buffers on loopback) on top of the limit itself.
constexpr size_t kSocketSlack = size_t(16) << 20;

// An answer past the limit (8 MiB by default) is stopped while it arrives and
// reported as a failure; the peer sees the connection go, long before the
// end of what it meant to send.
TEST_P(AnswerLimit, StopsTheTransferAndReportsAFailure) {
    const HostileAnswer& c = GetParam();
    HostileHttpPeer peer(c.answer, c.size);
    EXPECT_EQ(client->maxAnswerBytes(), size_t(8) << 20);
    HttpRequest r;
    r.url = peer.url();
    const long before = peakResidentKiB();
    HttpResponse resp;
    if (c.blocking) {
        resp = client->sendSync(r);
    } else {
        resp = get(r);
    }
    const long after = peakResidentKiB();
    EXPECT_EQ(resp.error, HttpErrorCode::TooLarge) << resp.errorText;
    EXPECT_EQ(resp.status, 0);
    EXPECT_TRUE(resp.body.empty());
    EXPECT_TRUE(rctest::waitUntil([&] { return peer.done(); }));
    EXPECT_TRUE(peer.clientWentAway());
    EXPECT_LT(peer.bodySent(), client->maxAnswerBytes() + kSocketSlack);
    RecordProperty("body_bytes_sent", std::to_string(peer.bodySent()));
    RecordProperty("peak_rss_kib_before", std::to_string(before));
    RecordProperty("peak_rss_kib_after", std::to_string(after));
    std::printf("%s: peer sent %zu body bytes; peak RSS %ld KiB before, %ld KiB after\n", c.name,
                peer.bodySent(), before, after);
}

constexpr size_t k50MB = 50u * 1000 * 1000;

INSTANTIATE_TEST_SUITE_P(
    Hostile, AnswerLimit,
    ::testing::Values(
        HostileAnswer{"EndlessChunked", HostileHttpPeer::Answer::EndlessChunked, 0, false},
        HostileAnswer{"EndlessChunkedBlocking", HostileHttpPeer::Answer::EndlessChunked, 0, true},
        HostileAnswer{"Announced50MB", HostileHttpPeer::Answer::Announced, k50MB, false},
        HostileAnswer{"Unannounced50MB", HostileHttpPeer::Answer::CloseDelimited, k50MB, false},
        HostileAnswer{"Unannounced50MBBlocking", HostileHttpPeer::Answer::CloseDelimited, k50MB,
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit is the client's setting: a body of exactly the limit is read,
// one byte more is not, announced or not.
TEST_F(HttpClientTest, ABodyOfTheLimitIsReadAndOneByteMoreIsNot) {
    constexpr size_t kLimit = 100000;
    HttpClient small(loop, std::make_shared<CookieJar>(), kLimit);
    for (auto answer :
         {HostileHttpPeer::Answer::Announced, HostileHttpPeer::Answer::CloseDelimited}) {
        for (size_t size : {kLimit, kLimit + 1}) {
            SCOPED_TRACE(std::to_string(size) + (answer == HostileHttpPeer::Answer::Announced
                                                     ? " announced"
                                                     : " unannounced"));
            HostileHttpPeer peer(answer, size);
            HttpRequest r;
            r.url = peer.url();
            std::optional<HttpResponse> out;
            small.start(r, [&](HttpResponse resp) { out = std::move(resp); });
            ASSERT_TRUE(loop.runUntil([&] { return out.has_value(); }));
            if (size == kLimit) {
                EXPECT_TRUE(out->ok()) << out->errorText;
                EXPECT_EQ(out->body.size(), kLimit);
            } else {
                EXPECT_EQ(out->error, HttpErrorCode::TooLarge);
                EXPECT_TRUE(out->body.empty());
            }
        }
    }
}

// The shipped config/ sets the limit the key declares, and the hub's client
// takes it from the settings.
TEST(WebAnswerLimitSetting, ShippedConfigAgreesWithTheKey) {
    const platform::Settings shipped;
    EXPECT_EQ(shipped.getInt(keys::kMaxAnswerBytes, -1), keys::kMaxAnswerBytesDefault);
    platform::Settings own{nlohmann::json::object()};
    own.set(keys::kMaxAnswerBytes, 4096);
    EXPECT_EQ(LRWebClientConfig::fromSettings(own).maxAnswerBytes, 4096);
}

// The head's lines as the client reads them.
TEST(HttpHeaderLines, NamesValuesAndTheAnnouncedLength) {
    std::string name, value;
    EXPECT_FALSE(parseHeaderLine("HTTP/1.1 200 OK\r\n", &name, &value));
    EXPECT_FALSE(parseHeaderLine("no colon here", &name, &value));
    ASSERT_TRUE(parseHeaderLine("Set-Cookie:   sid=42; Path=/\r\n", &name, &value));
    EXPECT_EQ(name, "Set-Cookie");
    EXPECT_EQ(value, "sid=42; Path=/");
    ASSERT_TRUE(parseHeaderLine("X-Empty:", &name, &value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(contentLengthValue(" 8388608"), 8388608u);
    EXPECT_EQ(contentLengthValue("12abc"), 12u);
    EXPECT_EQ(contentLengthValue("99999999999999999999999"), UINT64_MAX);
    EXPECT_FALSE(contentLengthValue("abc").has_value());
    EXPECT_FALSE(contentLengthValue("").has_value());
}

}  // namespace

// One micro-blog request against the web stand-in on loopback: what goes on
// the wire (query, multipart body, Content-Type) and where each answer goes.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Doubles.h"
#include "localservice/web/WebStandin.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "services/web/HttpClient.h"
#include "tests/support/Ports.h"

namespace blogtest {
namespace {

// Sends single requests to a local web server and checks both the bytes that arrive there and the
// callbacks that come back. A test scripts the answer for a path first, then connects a request,
// and turns the loop with settle() until the request has ended. RequestEvents records what the
// request's own delegate hears; the routing tests add a second recorder for the client that issued
// the request. Time comes from a manual clock, so the timeout is tested without waiting.
class RequestExchange : public ::testing::Test {
  public:
    void SetUp() override { ASSERT_TRUE(standin.start()); }

    // Returns the request already connected, so the answer for its path must have been scripted
    // before. The caller keeps the pointer to wait on the request or to disconnect it.
    std::shared_ptr<KarvoTolviRequest> start(const std::string& path, const std::string& method,
                                             KarvoTolviParams params) {
        auto r = KarvoTolviRequest::requestWithURL(standin.base() + path, method, std::move(params),
                                                   events);
        r->connect(http);
        return r;
    }
    // Waits for the end of the request, whether by an answer, an error or a timeout. It does not
    // tell which, so callers look at the recorded events afterwards.
    bool settle(KarvoTolviRequest& r) {
        return loop.runUntil([&] { return !r.isConnected(); });
    }

    // The client goes first, closing its kept-alive connections, so that
    // the stand-in stops at once.
    ls::web::WebStandin standin;
    platform::ManualClock clock;
    // The loop needs the clock and the HTTP client needs the loop, so these three must stay in
    // this order.
    platform::RunLoop loop{clock};
    services::web::HttpClient http{loop};
    std::shared_ptr<RequestEvents> events = std::make_shared<RequestEvents>();
};

TEST_F(RequestExchange, PostWithTextsSendsThemInTheQueryAndAsAnUnclosedMultipartBody) {
    standin.script("/2/x", ls::web::Answer{200, "{\"ok\":1}", "application/json"});
    auto r = start(
        "/2/x", "POST",
        {{"client_id", std::string("3172850046")}, {"redirect_uri", std::string("http://h/cb")}});
    ASSERT_TRUE(settle(*r));
    // Asserted, because the next line takes the first request without a check of its own.
    ASSERT_EQ(standin.requestCount("/2/x"), 1u);
    const auto sent = standin.requests("/2/x")[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.rawQuery, "client_id=3172850046&redirect_uri=http%3A%2F%2Fh%2Fcb");
    EXPECT_EQ(sent.body,
              "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
              "Content-Disposition: form-data; name=\"client_id\"\r\n"
              "\r\n"
              "3172850046\r\n"
              "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
              "Content-Disposition: form-data; name=\"redirect_uri\"\r\n"
              "\r\n"
              "http://h/cb\r\n"
              "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n");
    // No multipart type of our own: only uploads set one.
    EXPECT_EQ(sent.contentType.find("multipart/"), std::string::npos) << sent.contentType;
    // The delegate gets the raw body before the parsed result, and both after the response.
    EXPECT_EQ(events->seen, (std::vector<std::string>{"response", "raw", "result"}));
    EXPECT_EQ(events->result, nlohmann::json({{"ok", 1}}));
}

TEST_F(RequestExchange, PostWithBytesIsMultipartWithTheFixedBoundary) {
    standin.script("/2/up", ls::web::Answer{200, "{}", "application/json"});
    // The length 3 is needed because the bytes begin with a zero: built from the bare literal, the
    // string would end there and be empty.
    auto r = start(
        "/2/up", "POST",
        {{"status", std::string("hi")}, {"pic", KarvoTolviBytes{std::string("\x00\xFFz", 3)}}});
    ASSERT_TRUE(settle(*r));
    // at() throws if no request arrived, which gtest reports as a failure; plain indexing would be
    // undefined behaviour.
    const auto sent = standin.requests("/2/up").at(0);
    // One parameter of bytes is enough to set this type, which a request of texts alone goes
    // without.
    EXPECT_EQ(sent.contentType,
              "multipart/form-data; boundary=293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw");
    // Bytes stay out of the query; the text goes there and into the body as well.
    EXPECT_EQ(sent.rawQuery, "status=hi");
    ASSERT_EQ(sent.parts.size(), 2u);
    EXPECT_EQ(sent.parts[0].name, "status");
    EXPECT_EQ(sent.parts[0].body, "hi");
    EXPECT_EQ(sent.parts[1].name, "pic");
    // The caller gave neither a filename nor a type for the bytes, so the request fills in both.
    EXPECT_EQ(sent.parts[1].filename, "file");
    EXPECT_EQ(sent.parts[1].contentType, "content/unknown");
    EXPECT_EQ(sent.parts[1].body, std::string("\x00\xFFz", 3));
}

// An answer and who must hear of it. delegateHears holds what follows "response" and "raw", which
// the test adds itself; code 0 means that no error is expected and the description is not looked
// at.
struct AnswerCase {
    const char* name;
    int status;
    const char* body;
    bool issuedByClient;
    std::vector<std::string> delegateHears;
    std::vector<std::string> clientHears;
    int64_t code;
    const char* description;
};
// Lets gtest show a failing case by its name; it must stay in the namespace of AnswerCase to be
// found.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class AnswerRouting : public RequestExchange, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerRouting, GoesWhereItsCodeSays) {
    const auto& c = GetParam();
    standin.script("/2/a", ls::web::Answer{c.status, c.body, "application/json"});
    // The client has a recorder apart from the request's, so a call that reaches the wrong one of
    // the two shows up in both lists.
    auto clientEvents = std::make_shared<Events>();
    KarvoTolviEnvironment env;
    env.loop = &loop;
    env.http = &http;
    auto client =
        KarvoTolvi::initWithAppKey("1", "secret-of-test-0001", "http://h/cb", clientEvents, env);
    auto r = KarvoTolviRequest::requestWithURL(standin.base() + "/2/a", "GET", {}, events);
    // Without this link the request has no client to tell, and even a token error goes to its own
    // delegate.
    if (c.issuedByClient) r->setKarvotolvi(client);
    r->connect(http);
    ASSERT_TRUE(settle(*r));
    // These two come first whatever the answer holds, even when the body then proves not to be
    // JSON.
    std::vector<std::string> expected = {"response", "raw"};
    expected.insert(expected.end(), c.delegateHears.begin(), c.delegateHears.end());
    EXPECT_EQ(events->seen, expected);
    EXPECT_EQ(clientEvents->seen, c.clientHears);
    if (c.code != 0) {
        // The error is read from the side that was meant to hear it: the client's recorder if the
        // case expects a call there, otherwise the request's.
        const auto& error = c.clientHears.empty() ? events->error : clientEvents->error;
        EXPECT_EQ(error.domain, "KarvoTolviSDKErrorDomain");
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.localizedDescription, c.description);
    }
    EXPECT_EQ(r->karvotolvi(), nullptr);  // the issuing client let go
}

// With an issuing client, the codes 21314, 21327 and 21332 go to that client as an invalid token,
// while 21301 and 21330 stay with the request's delegate. A code sent as text, "21327", is routed
// like the number. An error_code of 0 counts as a result, and a body that is not JSON reports the
// HTTP status, here 200, as its code.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerRouting,
    ::testing::Values(
        AnswerCase{"Result", 200, "{\"id\":7}", true, {"result"}, {}, 0, ""},
        AnswerCase{"ArrayResult", 200, "[1,2]", false, {"result"}, {}, 0, ""},
        AnswerCase{"ZeroCode", 200, "{\"error_code\":0}", false, {"result"}, {}, 0, ""},
        AnswerCase{"NotJson", 200, "<html>", false, {"fail:200"}, {}, 200, "Data parse error"},
        AnswerCase{"ServiceError",
                   400,
                   "{\"error_code\":21301,\"error\":\"auth faild\"}",
                   true,
                   {"fail:21301"},
                   {},
                   21301,
                   "auth faild"},
        AnswerCase{"TextCode",
                   400,
                   "{\"error_code\":\"21327\",\"error\":\"expired_token\"}",
                   true,
                   {},
                   {"invalid:21327"},
                   21327,
                   "expired_token"},
        AnswerCase{"TokenCodeToClient",
                   400,
                   "{\"error_code\":21327,\"error\":\"expired_token\"}",
                   true,
                   {},
                   {"invalid:21327"},
                   21327,
                   "expired_token"},
        AnswerCase{"TokenCode21314",
                   400,
                   "{\"error_code\":21314,\"error\":\"t\"}",
                   true,
                   {},
                   {"invalid:21314"},
                   21314,
                   "t"},
        AnswerCase{"TokenCode21332",
                   400,
                   "{\"error_code\":21332,\"error\":\"t\"}",
                   true,
                   {},
                   {"invalid:21332"},
                   21332,
                   "t"},
        // No issuing client: the delegate hears of it rather than nobody.
        AnswerCase{"TokenCodeWithoutClient",
                   400,
                   "{\"error_code\":21327,\"error\":\"x\"}",
                   false,
                   {"fail:21327"},
                   {},
                   21327,
                   "x"},
        AnswerCase{"Cancel21330IsAnError",
                   400,
                   "{\"error_code\":21330,\"error\":\"d\"}",
                   true,
                   {"fail:21330"},
                   {},
                   21330,
                   "d"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestExchange, ConnectionFailureIsReportedWithThePlatformError) {
    rctest::ClosedPort closed;
    // Built by hand because start() would put the address of the running server before the path.
    auto r = KarvoTolviRequest::requestWithURL(
        "http://127.0.0.1:" + std::to_string(closed.port()) + "/2/x", "GET", {}, events);
    r->connect(http);
    ASSERT_TRUE(settle(*r));
    // No "response" or "raw" comes before the failure, as no answer was ever received.
    EXPECT_EQ(events->seen,
              (std::vector<std::string>{
                  "fail:" + std::to_string(int(services::web::HttpErrorCode::Connect))}));
    // The domain differs from the one for errors in an answer, so a caller can tell a failed
    // connection from a refusal by the service.
    EXPECT_EQ(events->error.domain, "HttpClientErrorDomain");
}

TEST_F(RequestExchange, DisconnectEndsItWithoutACallback) {
    ls::web::Answer held;
    held.hold = true;
    standin.script("/2/h", held);
    auto r = start("/2/h", "GET", {});
    // Makes sure the request has reached the server, so that disconnect() ends one already in
    // flight rather than one not yet sent.
    ASSERT_TRUE(standin.waitHeld(1));
    r->disconnect();
    standin.release();
    EXPECT_FALSE(r->isConnected());
    // The answer was let go above; draining the loop gives it the chance to be reported, so the
    // empty list means something.
    loop.runUntilIdle();
    EXPECT_TRUE(events->seen.empty());
}

TEST_F(RequestExchange, TimesOutAfter180SecondsOfTheLoopsClock) {
    ls::web::Answer held;
    held.hold = true;
    standin.script("/2/h", held);
    auto r = start("/2/h", "GET", {});
    ASSERT_TRUE(standin.waitHeld(1));
    // One millisecond short of 180 s: 179999 + 1 = 180000. The loop is drained here so that a
    // timeout coming too early would be seen.
    loop.advance(179999);
    loop.runUntilIdle();
    EXPECT_TRUE(events->seen.empty());
    loop.advance(1);
    ASSERT_TRUE(settle(*r));
    // The fixture has no TearDown() to let go of held answers, so the test does it itself before
    // the server is destroyed.
    standin.release();
    EXPECT_EQ(events->seen,
              (std::vector<std::string>{
                  "fail:" + std::to_string(int(services::web::HttpErrorCode::TimedOut))}));
}

}  // namespace
}  // namespace blogtest

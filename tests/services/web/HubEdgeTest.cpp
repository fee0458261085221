// The hub's edge cases against the web stand-in: duplicates, methods, names,
// statuses and failures.
#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/Log.h"
#include "tests/services/web/HubFixture.h"

namespace webtest {
namespace {

// A table row: the name becomes the test's name, and run receives the fixture, whose public
// members are all it can use.
struct EdgeCase {
    const char* name;
    std::function<void(HubFixture&)> run;
};

class HubEdge : public HubFixture, public ::testing::WithParamInterface<EdgeCase> {};

// Shorthands for the table.
void expectHeard(HubFixture& f, size_t n) {
    // A failed ASSERT returns from this helper only, and the case that called it goes on.
    ASSERT_TRUE(f.hear(n));
}

// Each row runs on a fixture of its own, so requests, scripts and heard answers do not carry over
// from one case to another.
const EdgeCase kCases[] = {
    {"HeldGetDuplicateIsDroppedAndLogged",
     [](HubFixture& f) {
         // The held answer keeps the first request running. Without it the request could finish
         // before the second call, which would then be no duplicate.
         f.script("/a", HubFixture::held());
         platform::LogCapture log;
         f.hub->API(f.url("/a"), std::nullopt);
         ASSERT_TRUE(f.standin.waitHeld(1));
         f.hub->API(f.url("/a"), std::nullopt);
         EXPECT_EQ(f.hub->requestCount(), 1u);
         EXPECT_TRUE(log.contains("是相同的请求"));
         f.standin.release();
         expectHeard(f, 1);
         EXPECT_EQ(f.recorder->heard[0].body, "held");
         EXPECT_EQ(f.hub->requestCount(), 0u);
         // Once the first finished, the same URL goes out again.
         f.script("/a", ls::web::Answer{200, "again"});
         f.hub->API(f.url("/a"), std::nullopt);
         expectHeard(f, 2);
         EXPECT_EQ(f.recorder->heard[1].body, "again");
         // The first request and the repeated one make two, so the dropped duplicate never reached
         // the server.
         EXPECT_EQ(f.standin.requestCount("/a"), 2u);
     }},
    {"PostsWithDifferentValuesBothGoOut",
     [](HubFixture& f) {
         f.script("/p", HubFixture::held());
         f.hub->API(f.url("/p"), FormValues{{"a", "1"}});
         f.hub->API(f.url("/p"), FormValues{{"a", "2"}});
         // The address alone does not make two posts equal: their values are compared as well.
         EXPECT_EQ(f.hub->requestCount(), 2u);
         ASSERT_TRUE(f.standin.waitHeld(2));
         f.standin.release();
         expectHeard(f, 2);
     }},
    {"PostsWithEqualValuesInOrderAreDuplicates",
     [](HubFixture& f) {
         f.script("/p", HubFixture::held());
         f.hub->API(f.url("/p"), FormValues{{"a", "1"}, {"b", "2"}});
         f.hub->API(f.url("/p"), FormValues{{"a", "1"}, {"b", "2"}});
         EXPECT_EQ(f.hub->requestCount(), 1u);
         // Pair by pair in order: another order is another request.
         f.hub->API(f.url("/p"), FormValues{{"b", "2"}, {"a", "1"}});
         EXPECT_EQ(f.hub->requestCount(), 2u);
     }},
    {"PostAndGetOfOneUrlAreDuplicates",
     [](HubFixture& f) {
         f.script("/p", HubFixture::held());
         f.hub->API(f.url("/p"), FormValues{{"a", "1"}});
         // A request without values matches a running one by address alone, even if that one is a
         // post. The second half tries the reverse order.
         f.hub->API(f.url("/p"), std::nullopt);
         EXPECT_EQ(f.hub->requestCount(), 1u);
         // Clears the running post, so that the get below starts from an empty list.
         f.hub->cancelAllRequests();
         f.hub->API(f.url("/p"), std::nullopt);
         f.hub->API(f.url("/p"), FormValues{{"a", "1"}});
         EXPECT_EQ(f.hub->requestCount(), 1u);
     }},
    {"EmptyDictionaryIsAPostWithoutValues",
     [](HubFixture& f) {
         f.script("/e", ls::web::Answer{200, "ok"});
         // Whether a dictionary is given decides the method, not whether it holds anything: an
         // empty one still makes a post, while nullopt makes a get.
         f.hub->API(f.url("/e"), FormValues{});
         expectHeard(f, 1);
         const auto r = f.standin.requests("/e").at(0);
         EXPECT_EQ(r.method, "POST");
         EXPECT_EQ(r.body, "");
         EXPECT_TRUE(r.form.empty());
     }},
    {"NilDictionaryIsAGet",
     [](HubFixture& f) {
         f.script("/g", ls::web::Answer{200, "ok"});
         f.hub->API(f.url("/g?x=1"), std::nullopt);
         expectHeard(f, 1);
         EXPECT_EQ(f.standin.requests("/g").at(0).method, "GET");
     }},
    {"FormValuesGoInKeyOrderUnchanged",
     [](HubFixture& f) {
         f.script("/f", ls::web::Answer{200, "ok"});
         // The keys z, a, m are deliberately out of alphabetical order, so a sorted form would
         // fail. The second value contains the characters that separate pairs.
         f.hub->API(f.url("/f"), FormValues{{"z", "1"}, {"a", "x y&=%"}, {"m", "中"}});
         expectHeard(f, 1);
         const auto r = f.standin.requests("/f").at(0);
         ASSERT_EQ(r.form.size(), 3u);
         EXPECT_EQ(r.form[0], (std::pair<std::string, std::string>{"z", "1"}));
         EXPECT_EQ(r.form[1].second, "x y&=%");
         EXPECT_EQ(r.form[2].second, "中");
         // A space becomes %20 and not a plus sign, the separators inside a value are escaped, and
         // 中 goes out as its three UTF-8 bytes.
         EXPECT_EQ(r.body, "z=1&a=x%20y%26%3D%25&m=%E4%B8%AD");
     }},
    {"NameSearchTextIsKeptAsGiven",
     [](HubFixture& f) {
         // The name is already escaped, and its bytes are not UTF-8. Escaping it again would turn
         // %C4 into %25C4, and decoding it would lose the text under which the answer is
         // announced.
         const std::string search =
             f.url("/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0&search_name=%C4%E3%BA%C3");
         f.script("/fcgi-bin/get_listinfo.fcgi", ls::web::Answer{200, "<root/>"});
         f.hub->NEWAPI(search, std::nullopt);
         expectHeard(f, 1);
         EXPECT_EQ(f.recorder->heard[0].name, search);
         EXPECT_EQ(f.standin.requests().at(0).rawQuery,
                   "p_id=19&ver=0.0.0.0&search_name=%C4%E3%BA%C3");
         // Its failure bears the same text.
         f.script("/fcgi-bin/get_listinfo.fcgi",
                  ls::web::Answer{200, "x", "text/plain", {}, 0, false, true});
         f.hub->NEWAPI(search, std::nullopt);
         expectHeard(f, 2);
         EXPECT_TRUE(f.recorder->heard[1].error);
         // A failure is announced under the request's own text with Error appended, so an observer
         // needs that exact text for both names.
         EXPECT_EQ(f.recorder->heard[1].name, search + "Error");
     }},
    {"NameSearchInPlainTextIsAnsweredUnderItsText",
     [](HubFixture& f) {
         // Escaped by the hub over UTF-8; the observer registered the text.
         const std::string search =
             f.url("/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0&search_name=夜猫子");
         f.script("/fcgi-bin/get_listinfo.fcgi", ls::web::Answer{200, "<root/>"});
         f.hub->API(search, std::nullopt);
         ASSERT_TRUE(f.hear(1));
         EXPECT_FALSE(f.recorder->heard[0].error);
         EXPECT_EQ(f.recorder->heard[0].name, search);
         // Each of the three characters takes three UTF-8 bytes, which makes nine escapes on the
         // wire, while the notification keeps the plain text.
         EXPECT_EQ(f.standin.requests().at(0).rawQuery,
                   "p_id=19&ver=0.0.0.0&search_name=%E5%A4%9C%E7%8C%AB%E5%AD%90");
         f.script("/fcgi-bin/get_listinfo.fcgi",
                  ls::web::Answer{200, "x", "text/plain", {}, 0, false, true});
         f.hub->API(search, std::nullopt);
         ASSERT_TRUE(f.hear(2));
         EXPECT_TRUE(f.recorder->heard[1].error);
         EXPECT_EQ(f.recorder->heard[1].name, search + "Error");
     }},
    {"EscapedUrlIsAnnouncedUnderTheCallersText",
     [](HubFixture& f) {
         // Mixes Chinese text, a space and a bare percent sign. The & and = between the parameters
         // must survive, while the final percent becomes %25.
         const std::string text = f.url("/s?name=中文 x&v=100%");
         f.script("/s", ls::web::Answer{200, "ok"});
         f.hub->API(text, std::nullopt);
         expectHeard(f, 1);
         EXPECT_EQ(f.recorder->heard[0].name, text);
         const auto r = f.standin.requests("/s").at(0);
         EXPECT_EQ(r.rawQuery, "name=%E4%B8%AD%E6%96%87%20x&v=100%25");
         EXPECT_EQ(r.value("name"), "中文 x");
     }},
    {"AnyStatusIsAResult",
     [](HubFixture& f) {
         f.script("/missing", ls::web::Answer{404, "not here"});
         f.script("/broken", ls::web::Answer{500, "oops"});
         f.hub->API(f.url("/missing"), std::nullopt);
         f.hub->API(f.url("/broken"), std::nullopt);
         expectHeard(f, 2);
         for (const auto& h : f.recorder->heard) EXPECT_FALSE(h.error);
         // The two answers may arrive in either order, so the statuses are compared as a set.
         std::set<long> statuses{f.recorder->heard[0].status, f.recorder->heard[1].status};
         EXPECT_EQ(statuses, (std::set<long>{404, 500}));
     }},
    {"AnAbortedAnswerIsAnError",
     [](HubFixture& f) {
         // The connection breaks off during the answer. Unlike the 404 and 500 above, this is a
         // failure even though the status is 200.
         ls::web::Answer a{200, std::string(4000, 'x')};
         a.abort = true;
         f.script("/cut", a);
         f.hub->API(f.url("/cut"), std::nullopt);
         expectHeard(f, 1);
         EXPECT_TRUE(f.recorder->heard[0].error);
         EXPECT_EQ(f.recorder->heard[0].code, HttpErrorCode::Aborted);
         EXPECT_EQ(f.recorder->heard[0].name, f.url("/cut") + "Error");
         // A failed request leaves the list too, otherwise the same address would count as a
         // duplicate from then on.
         EXPECT_EQ(f.hub->requestCount(), 0u);
     }},
    {"ConnectionRefusedIsAnError",
     [](HubFixture& f) {
         ls::web::WebStandin closed;
         ASSERT_TRUE(closed.start());
         const std::string gone = closed.base() + "/x";
         closed.stop();
         f.hub->API(gone, std::nullopt);
         expectHeard(f, 1);
         EXPECT_TRUE(f.recorder->heard[0].error);
         EXPECT_EQ(f.recorder->heard[0].code, HttpErrorCode::Connect);
         EXPECT_EQ(f.recorder->heard[0].name, gone + "Error");
     }},
    {"WithoutNetworkNothingGoesOutAndNothingIsHeard",
     [](HubFixture& f) {
         f.network = false;
         f.script("/n", ls::web::Answer{200, "ok"});
         f.hub->API(f.url("/n"), std::nullopt);
         f.hub->API(f.url("/n"), FormValues{{"a", "1"}});
         EXPECT_EQ(f.hub->requestCount(), 0u);
         // A minute passes, so a request that had been queued or set up for a retry would have
         // time to show itself.
         f.loop.advance(60000);
         // A later request proves the stand-in saw nothing before it.
         f.network = true;
         f.hub->API(f.url("/n?after"), std::nullopt);
         expectHeard(f, 1);
         EXPECT_EQ(f.recorder->heard.size(), 1u);
         // The count by path ignores the query, so the two refused calls would have been included
         // here.
         EXPECT_EQ(f.standin.requestCount("/n"), 1u);
         EXPECT_EQ(f.standin.requests("/n").at(0).rawQuery, "after");
     }},
    {"AnObserverRegisteredTwiceHearsTheFirstAnswerTwice",
     [](HubFixture& f) {
         // One registration per request: while both run, the answer that
         // comes first reaches both registrations; the other only its own.
         ls::web::Answer first{200, "first"};
         first.hold = true;
         f.script("/two", first);
         f.hub->API(f.url("/two"), FormValues{{"k", "1"}});
         // The first request must have picked up the held answer before the script for the path is
         // replaced, or it would be given the second one.
         ASSERT_TRUE(f.standin.waitHeld(1));
         f.script("/two", ls::web::Answer{200, "second"});
         f.hub->API(f.url("/two"), FormValues{{"k", "2"}});
         // Two notifications from a single answer: the second request's result reaches both
         // registrations made under this address.
         expectHeard(f, 2);
         EXPECT_EQ(f.recorder->heard[0].body, "second");
         EXPECT_EQ(f.recorder->heard[1].body, "second");
         f.standin.release();
         expectHeard(f, 3);
         EXPECT_EQ(f.recorder->heard[2].body, "first");
         f.loop.runUntilIdle();
         // The held answer finds only one registration left, which gives 2 + 1 = 3 notifications,
         // and afterwards no observer remains.
         EXPECT_EQ(f.recorder->heard.size(), 3u);
         EXPECT_EQ(f.center.observerCount(), 0u);
     }},
    {"OtherListenersOfTheUrlHearTheRequest",
     [](HubFixture& f) {
         f.script("/u", ls::web::Answer{200, "body"});
         std::string seen;
         // A listener that sent no request itself, registered under the same address. It writes to
         // a local variable, so it is removed before the case ends.
         f.center.addObserver(&f, f.url("/u"), [&](const platform::Notification& n) {
             seen = LRWebNotification::from(n).request->responseData();
         });
         f.hub->API(f.url("/u"), std::nullopt);
         expectHeard(f, 1);
         EXPECT_EQ(seen, "body");
         f.center.removeObserver(&f);
     }},
    {"AnAnswerPastTheLimitIsTheFailureNotification",
     [](HubFixture& f) {
         // Every answer, the hall's among them, goes through the client's
         // one limit: 8 MiB by default.
         const size_t limit = size_t(keys::kMaxAnswerBytesDefault);
         // The first body is 8388609 bytes, one more than the limit of 8388608, and the second is
         // exactly the limit. The limit itself is still allowed.
         f.script("/fcgi-bin/get_listinfo.fcgi", ls::web::Answer{200, std::string(limit + 1, ' ')});
         f.script("/xml/at.xml", ls::web::Answer{200, std::string(limit, ' ')});
         f.hub->API(f.url("/fcgi-bin/get_listinfo.fcgi?p_id=19"), std::nullopt);
         expectHeard(f, 1);
         EXPECT_TRUE(f.recorder->heard[0].error);
         EXPECT_EQ(f.recorder->heard[0].code, HttpErrorCode::TooLarge);
         EXPECT_EQ(f.recorder->heard[0].name,
                   f.url("/fcgi-bin/get_listinfo.fcgi?p_id=19") + "Error");
         f.hub->API(f.url("/xml/at.xml"), std::nullopt);
         expectHeard(f, 2);
         EXPECT_FALSE(f.recorder->heard[1].error);
         EXPECT_EQ(f.recorder->heard[1].body.size(), limit);
     }},
    {"EmptyingTheListEndsTheDuplicateTestButKeepsTheAnswer",
     [](HubFixture& f) {
         f.script("/l", HubFixture::held());
         f.hub->API(f.url("/l"), std::nullopt);
         ASSERT_TRUE(f.standin.waitHeld(1));
         // Unlike cancelAllRequests, this only forgets the requests. The first one keeps running
         // on the server, and the same address is no longer seen as a duplicate.
         f.hub->removeAllRequests();
         f.hub->API(f.url("/l"), std::nullopt);
         // Both requests are held at the same time, which shows that the second was really sent
         // and the first was not cancelled.
         ASSERT_TRUE(f.standin.waitHeld(2));
         f.standin.release();
         // The forgotten request still delivers its answer, so two are heard.
         expectHeard(f, 2);
     }},
};

TEST_P(HubEdge, Case) {
    GetParam().run(*this);
}

// Uses the row's name in the test name, so a single case can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Table, HubEdge, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace webtest

// The answer dispatch: coded JSON, plain JSON, failures and their order, the
// pay checks' last "wage", and the hub's list after an answer.
#include <gtest/gtest.h>

#include <ostream>

#include "localservice/web/SmallWebService.h"
#include "model/items/ItemText.h"
#include "tests/services/webservices/OtherWebFixture.h"

namespace othertest {
namespace {

// Turns test text into an answer. The text passes through toGb18030, so a test can write it as an
// ordinary string. ASCII bytes stay the same in GB18030. The calls in these tests all keep the
// default status 200, so a failed request is scripted with the abort flag and not with a status.
ls::web::Answer body(const std::string& text, int status = 200) {
    ls::web::Answer a;
    a.status = status;
    a.body = ls::web::toGb18030(text);
    return a;
}

// A coded page (the visitors) and a plain one (creating a space).
struct CodedCase {
    // Becomes the test's name through the lambda at the end of the instantiation, so it must be
    // unique and hold only letters, digits and underscores.
    const char* name;
    // Used twice: it is the page that gets the scripted answer, and it decides which manager
    // method the test calls.
    const char* path;
    std::string answer;
    std::vector<std::string> methods;
    // Compared only when the first callback is OnGetSpaceAllErrorCode, as is the message. There
    // nullopt means the callback must arrive without a value, while rows with another callback
    // leave both fields unused.
    std::optional<std::string> code;
    std::optional<std::string> message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CodedCase. With it a failing row is shown by its name and not as raw bytes.
void PrintTo(const CodedCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row gets a fresh fixture object, so a script or a recorded callback of one row can't reach
// the next.
class Coded : public OtherWeb, public ::testing::WithParamInterface<CodedCase> {};

TEST_P(Coded, SuccessOnlyForA00006) {
    const CodedCase& c = GetParam();
    standin.script(c.path, body(c.answer));
    // The visitors page is requested through getSpaceUserRecent, and any other path falls to
    // getSpaceUserCreate. A row for a third page needs its own branch here, or its script would
    // never be asked for.
    if (std::string(c.path) == "/m/Controller/space/visitors.php")
        manager->getSpaceUserRecent("776", 0, 10);
    else
        manager->getSpaceUserCreate("80001", "776");
    // Must hold before calls[0] is read below. Since hear also waits until no request is running,
    // the comparison of the whole method list can show a surplus callback as well as a wrong one.
    ASSERT_TRUE(hear(1));
    EXPECT_EQ(methods(), c.methods);
    const Call& call = recorder->calls[0];
    if (call.method == "OnGetSpaceAllErrorCode") {
        EXPECT_EQ(call.a, c.code);
        EXPECT_EQ(call.b, c.message);
    }
}

const std::string kVisitors =
    "{\"code\":\"A00006\",\"msg\":{\"visitors\":[{\"uid\":\"1\",\"nick\":\"n\",\"avatar\":\"a\","
    "\"isspace\":\"1\"}]}}";

// The same body shows the difference between the two kinds of page: code "A00010" on the visitors
// page gives the error method with that code, but on create.php it gives the ordinary result
// method. A code sent as the number 6 must arrive as the text "6", and a missing code or message
// as nullopt, not as an empty string.
INSTANTIATE_TEST_SUITE_P(Answers, Coded,
                         ::testing::Values(CodedCase{"Success",
                                                     "/m/Controller/space/visitors.php",
                                                     kVisitors,
                                                     {"OnGetSpaceUserRection"},
                                                     {},
                                                     {}},
                                           CodedCase{
                                               "OtherCode",
                                               "/m/Controller/space/visitors.php",
                                               "{\"code\":\"A00010\",\"msg\":\"no such space\"}",
                                               {"OnGetSpaceAllErrorCode"},
                                               "A00010",
                                               model::convertedText(std::string("no such space"))},
                                           CodedCase{"CodeAsNumber",
                                                     "/m/Controller/space/visitors.php",
                                                     "{\"code\":6,\"msg\":\"x\"}",
                                                     {"OnGetSpaceAllErrorCode"},
                                                     "6",
                                                     "x"},
                                           CodedCase{"NoCode",
                                                     "/m/Controller/space/visitors.php",
                                                     "{\"msg\":\"gone\"}",
                                                     {"OnGetSpaceAllErrorCode"},
                                                     std::nullopt,
                                                     "gone"},
                                           CodedCase{"NoMessage",
                                                     "/m/Controller/space/visitors.php",
                                                     "{\"code\":\"E1\"}",
                                                     {"OnGetSpaceAllErrorCode"},
                                                     "E1",
                                                     std::nullopt},
                                           CodedCase{"NotJson",
                                                     "/m/Controller/space/visitors.php",
                                                     "<html>502</html>",
                                                     {"OnGetSpaceAllErrorCode"},
                                                     std::nullopt,
                                                     std::nullopt},
                                           CodedCase{"PlainRowTakesAnyJson",
                                                     "/m/Controller/user/create.php",
                                                     "{\"code\":\"A00010\"}",
                                                     {"OnGetSpaceUserGreateResults"},
                                                     {},
                                                     {}},
                                           CodedCase{"PlainRowNotJson",
                                                     "/m/Controller/user/create.php",
                                                     "oops",
                                                     {"OnGetSpaceUserGreateResults"},
                                                     {},
                                                     {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The table above checks only which method is called for this page. Here the value matters: "oops"
// does not parse, yet the result method is still called and gets a JSON null.
TEST_F(OtherWeb, PlainRowHandsOverNullForNoJson) {
    standin.script("/m/Controller/user/create.php", body("oops"));
    manager->getSpaceUserCreate("80001", "776");
    ASSERT_TRUE(hear(1));
    EXPECT_TRUE(recorder->calls[0].value.is_null());
}

// A failed request: the game and list methods with nil first, then the
// error method with "-1" and the network text; the others only the error.
struct FailureCase {
    const char* name;
    const char* path;
    // Takes the manager as an argument because the rows are built without a fixture, so there is
    // no manager yet that they could capture.
    std::function<void(LROtherWebClientManager&)> call;
    // In the order expected. Its size is also the number of callbacks the test waits for, so
    // EggState waits for two and Space for one.
    std::vector<std::string> methods;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class Failures : public OtherWeb, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, OrderOfCallbacks) {
    ls::web::Answer broken = body("{\"result\":\"success\"}");
    // The body reads like a success, but with abort set none of it may show up: the callbacks
    // checked below carry nil, "-1" or the network text.
    broken.abort = true;
    standin.script(GetParam().path, broken);
    GetParam().call(*manager);
    ASSERT_TRUE(hear(GetParam().methods.size()));
    EXPECT_EQ(methods(), GetParam().methods);
    for (const auto& c : recorder->calls) {
        // For OnTopList the recorder writes the list's size into a, or nullopt for a null pointer.
        // The check therefore demands a null list after a failure; an empty list would be recorded
        // as "0" and fail.
        if (c.method != "OnGetSpaceAllErrorCode") {
            EXPECT_FALSE(c.a.has_value()) << c.method;  // nil
            continue;
        }
        EXPECT_EQ(c.a, "-1");
        EXPECT_EQ(c.b, "无法连接网络，请配置您的网络重新尝试！");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failed, Failures,
    ::testing::Values(FailureCase{"EggState",
                                  "/eggmobile/get_useregg.php",
                                  [](auto& m) { m.getUserEggState("123", "456"); },
                                  {"OnUserEggState", "OnGetSpaceAllErrorCode"}},
                      FailureCase{"BeginEgg",
                                  "/eggmobile/egg_check.php",
                                  [](auto& m) { m.beginEggCheck("123", "456"); },
                                  {"OnBeginEggCheck", "OnGetSpaceAllErrorCode"}},
                      FailureCase{"EndEgg",
                                  "/eggmobile/get_paycash.php",
                                  [](auto& m) { m.endEggCheck("123", "456"); },
                                  {"OnEndEggCheck", "OnGetSpaceAllErrorCode"}},
                      FailureCase{"TopList",
                                  "/ios/list/get_recharge_list.php",
                                  [](auto& m) { m.getListWithTypeId(0, 0); },
                                  {"OnTopList", "OnGetSpaceAllErrorCode"}},
                      FailureCase{"PayCheck",
                                  "/chat/paychecks_v_3_xml.php",
                                  [](auto& m) { m.selectPayChecks("80001", "10001"); },
                                  {"OnGetSpaceAllErrorCode"}},
                      FailureCase{"Space",
                                  "/m/Controller/user/show.php",
                                  [](auto& m) { m.getSpaceUserInfo("776"); },
                                  {"OnGetSpaceAllErrorCode"}},
                      FailureCase{"Rose",
                                  "/fcgi-bin/QueryRoseRankingList.fcgi",
                                  [](auto& m) { m.getUserFlowerInfo(80001); },
                                  {"OnGetSpaceAllErrorCode"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The pay checks: the last "wage" element counts.
struct WageCase {
    const char* name;
    // True calls selectPayChecks and checks fund; false calls getPayChecks and checks code and
    // message. The fields of the other kind are not read.
    bool query;
    std::string xml;
    // In a query row nullopt means that OnSelectPayCheck must still be called, but without a
    // record.
    std::optional<std::string> fund;  // query: total_room_fund of the record sent
    std::optional<std::string> code;  // claim
    std::optional<std::string> message;
};

void PrintTo(const WageCase& c, std::ostream* os) {
    *os << c.name;
}

class Wages : public OtherWeb, public ::testing::WithParamInterface<WageCase> {};

// Both calls ask for the same page, so one script set before the branch serves either kind of row.
TEST_P(Wages, LastWageWins) {
    const WageCase& c = GetParam();
    ls::web::Answer a;
    a.body = c.xml;
    a.contentType = "text/xml";
    standin.script("/chat/paychecks_v_3_xml.php", a);
    if (c.query)
        manager->selectPayChecks("80001", "10001");
    else
        manager->getPayChecks("80001", "10001");
    ASSERT_TRUE(hear(1));
    if (c.query) {
        ASSERT_EQ(methods(), std::vector<std::string>{"OnSelectPayCheck"});
        // Compares presence first, because the record is dereferenced below only when a fund is
        // expected. A row without a "wage" element passes with the callback made and the record
        // empty.
        ASSERT_EQ(recorder->payCheck.has_value(), c.fund.has_value());
        if (c.fund) {
            EXPECT_EQ(recorder->payCheck->at("total_room_fund"), *c.fund);
            // The element in the row gives just two attributes, total_room_fund and is_wage, yet
            // the record must hold eight entries.
            EXPECT_EQ(recorder->payCheck->size(), 8u);
        }
    } else {
        ASSERT_EQ(methods(), std::vector<std::string>{"OnGetPayCheck"});
        EXPECT_EQ(recorder->calls[0].a, c.code);
        EXPECT_EQ(recorder->calls[0].b, c.message);
    }
}

// With funds "1" and then "2" the record must say "2". The claim works alike: recode "0" with
// "wait" is followed by recode "1" with "done", and the second pair is reported. A JSON body
// counts as having no wage and does not lead to the error method.
INSTANTIATE_TEST_SUITE_P(
    PayChecks, Wages,
    ::testing::Values(
        WageCase{"TwoRecordsTheSecond",
                 true,
                 "<root><wage total_room_fund=\"1\" is_wage=\"0\"/><wage total_room_fund=\"2\" "
                 "is_wage=\"1\"/></root>",
                 "2",
                 {},
                 {}},
        WageCase{"NoWage", true, "<root><other/></root>", std::nullopt, {}, {}},
        WageCase{"NotXml", true, "{\"wage\":1}", std::nullopt, {}, {}},
        WageCase{"ClaimTwoTheSecond",
                 false,
                 "<root><wage recode=\"0\" msg=\"wait\"/><wage recode=\"1\" msg=\"done\"/></root>",
                 {},
                 "1",
                 "done"},
        WageCase{"ClaimNone", false, "<root/>", {}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing is scripted here, so the answers come from the services installed in SetUp.
TEST_F(OtherWeb, PayChecksFromTheStandin) {
    manager->selectPayChecks("80001", "10001");
    ASSERT_TRUE(hear(1));
    ASSERT_TRUE(recorder->payCheck);
    EXPECT_EQ(recorder->payCheck->at("can_receive_fund"), "300");
    manager->getPayChecks("80001", "10001");
    // The count includes the callback of the first call, which is why the claim's result is read
    // from calls[1].
    ASSERT_TRUE(hear(2));
    EXPECT_EQ(recorder->calls[1].a, "1");
    EXPECT_EQ(recorder->calls[1].b, "领取成功");
    auto got = standin.requests("/chat/paychecks_v_3_xml.php");
    ASSERT_EQ(got.size(), 2u);
    // The query and the claim name the same two values differently: user 80001 is "user" and then
    // "uid", hall 10001 is "hall" and then "hid". The claim also adds "recive=1". The raw text is
    // compared, so the order of the fields counts too.
    EXPECT_EQ(got[0].rawQuery, "hall=10001&user=80001");
    EXPECT_EQ(got[1].rawQuery, "hid=10001&uid=80001&recive=1");
}

// The requests go straight to the hub with the manager attached, since none of the manager's
// methods used in these tests asks for these paths. One lies beside the known game pages and one
// is wholly foreign.
TEST_F(OtherWeb, AnswersOutsideTheTableAreIgnored) {
    standin.script("/eggmobile/other.php", body("{}"));
    standin.script("/elsewhere", body("{}"));
    hub->request(url("/eggmobile/other.php"), std::nullopt, manager);
    hub->request(url("/elsewhere"), std::nullopt, manager);
    ASSERT_TRUE(served(2));
    loop.runUntilIdle();
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(OtherWeb, AnAnswerLeavesOtherRequestsInTheHubsList) {
    ls::web::Answer held = body("held");
    held.hold = true;
    standin.script("/held", held);
    hub->request(url("/held"), std::nullopt, {});
    ASSERT_TRUE(standin.waitHeld(1));
    manager->getSpaceUserInfo("776");
    // hear can't be used here: it also waits for no running request, and the held one keeps
    // running until it is released.
    ASSERT_TRUE(loop.runUntil([&] { return !recorder->calls.empty(); }, 5000));
    // The held request still counts for the duplicate check.
    EXPECT_EQ(hub->requestCount(), 1u);
    // The same URL and form as the held request, so the hub refuses it and returns 0.
    EXPECT_EQ(hub->request(url("/held"), std::nullopt, {}), 0u);
    standin.release();
}

TEST_F(OtherWeb, NoDelegateDropsAnswers) {
    // The recorder itself lives on in the fixture, so a callback that still reached it would show
    // in its list. The wait is again on served, as hear would wait for callbacks that must not
    // come.
    manager->setDelegate({});
    manager->getSpaceUserInfo("776");
    manager->getListWithTypeId(0, 0);
    ASSERT_TRUE(served(2));
    loop.runUntilIdle();
    EXPECT_TRUE(recorder->calls.empty());
}

}  // namespace
}  // namespace othertest

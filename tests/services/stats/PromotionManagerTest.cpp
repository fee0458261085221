// The statistics reporter: its two report texts as goldens, the online time
// collected over stays, the install acknowledgement, and the reports as the
// web stand-in receives them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <ostream>

#include "localservice/web/WebStandin.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "services/stats/LRPromotionManager.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/WebSettingKeys.h"
#include "tests/support/ScratchDir.h"

using namespace services::stats;

namespace {

// The reports carry this one value as both mac and ip.
constexpr const char* kDevice = "02:00:00:aa:bb:cc";

class Promotion : public ::testing::Test {
  protected:
    void SetUp() override {
        // The first-launch time is written in the device's zone.
        setenv("TZ", "UTC", 1);
        // Makes the C library read TZ again; otherwise a zone loaded earlier could shift the
        // expected 05:46:40.
        tzset();
        ASSERT_TRUE(standin.start());
        ls::web::SigningKeys keys;
        keys.statistics = services::web::keys::kStatisticsKeyDefault;
        standin.setSigningKeys(keys);
        services::web::LRWebClientConfig config;
        config.hosts = services::web::WebHosts::allOn(standin.base());
        services::web::LRWebClientCollaborators c;
        // Reads the flag at each call, so a test can cut the network after the hub has been built.
        c.networkUsable = [this] { return network; };
        hub = std::make_unique<services::web::LRWebClientManager>(loop, config, nullptr, c, nullptr,
                                                                  &center);
        defaults = std::make_unique<platform::UserDefaults>(scratch.file("defaults.json"));
        user = std::make_shared<LRCurrentUserItem>();
        user->ID.set(80001);
        user->isNew.set(true);
        hub->setCurrentUserItem(user);
        // Comes last because make() hands the manager raw pointers to the hub and the defaults.
        manager = make();
    }
    void TearDown() override {
        manager.reset();
        hub.reset();
        standin.stop();
    }
    // Each call builds a new manager over the same hub, clock and stored defaults, which lets a
    // test play a later launch of the app.
    std::shared_ptr<LRPromotionManager> make() {
        PromotionEnvironment env;
        env.hub = hub.get();
        env.defaults = defaults.get();
        env.clock = &clock;
        env.networkUsable = [this] { return network; };
        env.deviceIdentifier = [] { return std::string(kDevice); };
        env.channelIds = [] { return std::pair<std::string, std::string>{"1001", "2002"}; };
        env.statisticsKey = services::web::keys::kStatisticsKeyDefault;
        env.clientId = services::web::keys::kStatisticsClientIdDefault;
        env.syncTimeoutMs = 2000;
        return std::make_shared<LRPromotionManager>(env);
    }
    // One complete stay of the given length; only the manual clock moves.
    void stay(int64_t ms) {
        manager->start();
        clock.advance(ms);
        manager->stop();
    }
    bool served(const std::string& path, size_t n) {
        return loop.runUntil(
            [&] { return standin.requestCount(path) >= n && hub->requestCount() == 0; });
    }

    rctest::ScratchDir scratch;
    ls::web::WebStandin standin;
    platform::ManualClock clock;
    // Built from the clock, so it must stay declared after it.
    platform::RunLoop loop{clock};
    platform::NotificationCenter center;
    bool network = true;
    std::unique_ptr<services::web::LRWebClientManager> hub;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<LRPromotionManager> manager;
};

// The 150.4 seconds appear as 150 in the text. The signature m is added last and covers the
// parameters before it, not itself.
TEST_F(Promotion, OnlineTimeTextAndSignatureGolden) {
    // md5("userid=80001&mac=02:00:00:aa:bb:cc&ip=02:00:00:aa:bb:cc&ontime=150&product=19"
    //     "&qid1=1001&qid2=2002&version=3.0.911.0" + "st5Hq8Lw2Zr9Xc4Vb7Nm1"), by md5sum.
    EXPECT_EQ(manager->onlineTimeUrl(80001, 150.4),
              standin.base() +
                  "/extend.php?userid=80001&mac=02:00:00:aa:bb:cc&ip=02:00:00:aa:bb:cc"
                  "&ontime=150&product=19&qid1=1001&qid2=2002&version=3.0.911.0"
                  "&m=65925227395f86c93e601bef12da25fd");
}

TEST_F(Promotion, InstallTextGolden) {
    manager->setup();  // the manual clock's wall time: 1765000000 s
    EXPECT_EQ(manager->setupDateString(), "2025-12-06 05:46:40");
    // The query is one text of fields joined by "||" rather than name and value pairs. It still
    // contains a plain space here; the escaping happens when it is sent.
    EXPECT_EQ(manager->installUrl(),
              standin.base() +
                  "/interface/clientlog/e.gig?lumora||0||3.0.911.0||install||1001||2002||"
                  "02:00:00:aa:bb:cc||2025-12-06 05:46:40||1000000000000000019");
}

TEST(WholeSeconds, NearestWholeSecond) {
    struct Row {
        double seconds;
        const char* text;
    };
    // Rounds instead of cutting off: 150.6 gives 151 and 59.9999 gives 60. A full day prints as
    // plain digits.
    for (const Row& r : {Row{150.4, "150"}, Row{150.6, "151"}, Row{0.4, "0"}, Row{59.9999, "60"},
                         Row{86400, "86400"}})
        EXPECT_EQ(wholeSeconds(r.seconds), r.text) << r.seconds;
}

// Stays and what the report then sends.
struct StayCase {
    const char* name;
    bool isNew;
    std::vector<int64_t> staysMs;
    int64_t openStayMs;                 // a stay still running when the report is made
    std::optional<std::string> ontime;  // nothing sent when nullopt
};

// The test library finds this by argument type and prints the row's name in failures instead of
// its raw bytes.
void PrintTo(const StayCase& c, std::ostream* os) {
    *os << c.name;
}

// Promotion is a plain fixture, so the parameter is added through the separate interface.
class Stays : public Promotion, public ::testing::WithParamInterface<StayCase> {};

TEST_P(Stays, ReportSendsTheCollectedSeconds) {
    const StayCase& c = GetParam();
    user->isNew.set(c.isNew);
    for (int64_t ms : c.staysMs) stay(ms);
    // Leaves a stay open on purpose, so the report itself has to close it and count its time:
    // 10000 + 5000 ms gives 15.
    if (c.openStayMs > 0) {
        manager->start();
        clock.advance(c.openStayMs);
    }
    manager->sendPromotion(false);
    // Must hold for each row, including those that send nothing: a report ends the stay and
    // empties the collected time either way.
    EXPECT_FALSE(manager->isStaying());
    EXPECT_EQ(manager->validTime(), 0.0);
    if (!c.ontime) {
        // A later request proves nothing else went out before it.
        standin.script("/probe", ls::web::Answer{200, "ok"});
        hub->request(standin.base() + "/probe", std::nullopt, {});
        ASSERT_TRUE(served("/probe", 1));
        EXPECT_EQ(standin.requestCount("/extend.php"), 0u);
        return;
    }
    ASSERT_TRUE(served("/extend.php", 1));
    auto got = standin.requests("/extend.php");
    // The wait above accepts one or more requests; this makes sure that two stays were sent as a
    // single report. 100000 + 50400 ms is 150.4 s, sent as 150.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value("ontime"), c.ontime);
    EXPECT_EQ(got[0].value("userid"), "80001");
    EXPECT_EQ(got[0].value("mac"), kDevice);
    EXPECT_EQ(got[0].value("ip"), kDevice);
    EXPECT_EQ(got[0].signatureOk, true) << got[0].signatureText;
}

INSTANTIATE_TEST_SUITE_P(
    Report, Stays,
    ::testing::Values(StayCase{"TwoStaysTogether", true, {100000, 50400}, 0, "150"},
                      StayCase{"OpenStayIsClosedFirst", true, {10000}, 5000, "15"},
                      StayCase{"NotANewAccount", false, {100000}, 3000, std::nullopt},
                      StayCase{"NoStayAtAll", true, {}, 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Promotion, NoNetworkDropsTheCollectedTime) {
    stay(20000);
    // Cut only after the time was collected. Neither the blocking nor the ordinary report may send
    // anything, and the 20 seconds are discarded rather than kept for later.
    network = false;
    manager->sendPromotion(true);
    manager->sendPromotion(false);
    EXPECT_EQ(manager->validTime(), 0.0);
    EXPECT_EQ(standin.requestCount(), 0u);
}

// The install answer: only "1" forgets the first-launch date.
struct InstallAnswer {
    const char* body;
    bool forgotten;
};

void PrintTo(const InstallAnswer& c, std::ostream* os) {
    *os << c.body;
}

class InstallAnswers : public Promotion, public ::testing::WithParamInterface<InstallAnswer> {};

TEST_P(InstallAnswers, OnlyOneAcknowledges) {
    standin.script("/interface/clientlog/e.gig", ls::web::Answer{200, GetParam().body});
    manager->setup();
    manager->sendSetuptime();
    ASSERT_TRUE(served("/interface/clientlog/e.gig", 1));
    // Lets any work the answer has queued finish before the stored date is checked.
    loop.runUntilIdle();
    auto got = standin.requests("/interface/clientlog/e.gig");
    ASSERT_EQ(got.size(), 1u);
    // The query arrives escaped; decoded it is the text of the golden.
    EXPECT_EQ(got[0].rawQuery.find(' '), std::string::npos);
    // The text has no "&" or "=", so it arrives as the name of a single parameter.
    EXPECT_EQ(got[0].params.size(), 1u);
    EXPECT_EQ(got[0].params[0].first,
              "lumora||0||3.0.911.0||install||1001||2002||02:00:00:aa:bb:cc||2025-12-06 "
              "05:46:40||1000000000000000019");
    // A body of "1" removes the stored date, even with a line break after it. Other answers keep
    // it, so the report can be made again.
    EXPECT_EQ(defaults->contains(LRPromotionManager::kSetupDateKey), !GetParam().forgotten);
    // A later launch reads the stored date again.
    auto later = make();
    // No setup() is called on this manager, so the date can only come from the stored defaults.
    EXPECT_EQ(later->setupDate.has_value(), !GetParam().forgotten);
}

INSTANTIATE_TEST_SUITE_P(Install, InstallAnswers,
                         ::testing::Values(InstallAnswer{"1", true}, InstallAnswer{"0", false},
                                           InstallAnswer{"<html>busy</html>", false},
                                           InstallAnswer{"1\n", true}));

TEST_F(Promotion, NoInstallReportWithoutAFirstLaunchDate) {
    // Without setup() there is no date, and the hub must not even have a request waiting.
    manager->sendSetuptime();
    EXPECT_EQ(hub->requestCount(), 0u);
}

// The blocking report at exit: tried once more after an error, never more.
struct SyncCase {
    const char* name;
    // True breaks off the exchange without an answer; false lets it succeed.
    std::vector<bool> aborts;  // the stand-in's answers in turn
    size_t requests;
};

void PrintTo(const SyncCase& c, std::ostream* os) {
    *os << c.name;
}

class SyncReport : public Promotion, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(SyncReport, BoundedRetry) {
    std::vector<ls::web::Answer> answers;
    for (bool abort : GetParam().aborts) {
        ls::web::Answer a{200, "1"};
        a.abort = abort;
        answers.push_back(a);
    }
    // The answers are used up in order, one per request.
    standin.script("/extend.php", answers);
    stay(42000);
    manager->sendPromotion(true);  // returns when the exchange is over
    // No loop run is needed, because the call above blocks. The last row scripts four failures but
    // expects two requests, so the limit comes from the manager and not from the script running
    // out.
    EXPECT_EQ(standin.requestCount("/extend.php"), GetParam().requests);
    for (const auto& r : standin.requests("/extend.php")) {
        // A repeated attempt must carry the same 42 seconds and a valid signature, not an emptied
        // time.
        EXPECT_EQ(r.value("ontime"), "42");
        EXPECT_EQ(r.signatureOk, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Exit, SyncReport,
                         ::testing::Values(SyncCase{"FirstTryServes", {false}, 1},
                                           SyncCase{"SecondTryServes", {true, false}, 2},
                                           SyncCase{
                                               "HostKeepsFailing", {true, true, true, true}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

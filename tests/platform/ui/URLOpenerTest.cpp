// The desktop's URL opener: http and https addresses (and the store's links
// as its https pages) go to the browser launcher as one argument; every
// other scheme is refused and never reaches it. The launcher is a recorder:
// no browser starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/URLOpener.h"
#include "platform/ui/Application.h"

namespace {

struct Launches {
    std::vector<std::vector<std::string>> calls;
    bool starts = true;
    platform::DesktopURLOpener::Launcher launcher() {
        return [this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return starts;
        };
    }
};

struct OpenCase {
    const char* name;
    const char* url;
    const char* launched;  // nullptr: refused
};

class DesktopOpener : public ::testing::TestWithParam<OpenCase> {};

TEST_P(DesktopOpener, OpensOnlyBrowserAddresses) {
    const OpenCase& c = GetParam();
    Launches launches;
    platform::DesktopURLOpener opener(launches.launcher());
    EXPECT_EQ(opener.openURL(c.url), c.launched != nullptr);
    if (c.launched) {
        ASSERT_EQ(launches.calls.size(), 1u);
        EXPECT_EQ(launches.calls[0], (std::vector<std::string>{"xdg-open", c.launched}));
    } else {
        EXPECT_TRUE(launches.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesktopOpener,
    ::testing::Values(
        OpenCase{"Http", "http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        OpenCase{"HttpsAnyCase", "HTTPS://example.com/a?b=c", "HTTPS://example.com/a?b=c"},
        OpenCase{"StoreLink", "itms-apps://itunes.apple.com/app/id1?mt=8",
                 "https://itunes.apple.com/app/id1?mt=8"},
        OpenCase{"File", "file:///etc/passwd", nullptr},
        OpenCase{"OtherApplication", "karvotolvisso://login?x=1", nullptr},
        OpenCase{"Javascript", "javascript:alert(1)", nullptr},
        OpenCase{"Schemeless", "example.com/page", nullptr},
        OpenCase{"OptionLike", "--help", nullptr}, OpenCase{"NoHost", "http:///x", nullptr},
        OpenCase{"Blank", "http://a b/", nullptr}, OpenCase{"LineBreak", "http://a/\nb", nullptr},
        OpenCase{"Empty", "", nullptr}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

TEST(DesktopOpenerLaunch, ABrowserThatDoesNotStartIsNotOpened) {
    Launches launches;
    launches.starts = false;
    platform::DesktopURLOpener opener(launches.launcher());
    EXPECT_FALSE(opener.openURL("http://127.0.0.1/"));
    EXPECT_EQ(launches.calls.size(), 1u);
}

TEST(DesktopOpenerLaunch, TheApplicationOpensThroughIt) {
    Launches launches;
    auto& app = ui::Application::shared();
    app.reset();
    app.setURLOpener(std::make_shared<platform::DesktopURLOpener>(launches.launcher()));
    EXPECT_TRUE(app.openURL("https://127.0.0.1/rate"));
    EXPECT_FALSE(app.openURL("tel:123"));
    EXPECT_EQ(launches.calls.size(), 1u);
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"https://127.0.0.1/rate", "tel:123"}));
    app.reset();
}

// The real launcher on a program that exists and one that does not: the
// start is reported, and the middle process is reaped (no browser: "true").
TEST(DesktopOpenerLaunch, SpawnDetachedStartsAProgramOffPath) {
    EXPECT_TRUE(platform::DesktopURLOpener::spawnDetached({"true"}));
    EXPECT_FALSE(platform::DesktopURLOpener::spawnDetached({"no-such-program-rc-test"}));
    EXPECT_FALSE(platform::DesktopURLOpener::spawnDetached({}));
}

}  // namespace

// URL texts, cookies and host bases: pure functions, as tables.
#include <gtest/gtest.h>

#include "platform/foundation/Settings.h"
#include "services/web/CookieJar.h"
#include "services/web/UrlText.h"
#include "services/web/WebHosts.h"

namespace {

using namespace services::web;

// Each row is checked in both directions, so a new row must survive the round trip: escaped must
// turn back into exactly text.
struct EscapeCase {
    const char* text;
    const char* escaped;
};

class EscapeUrl : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeUrl, EscapesWhatMayNotStandInAUrlAndResolvesBack) {
    EXPECT_EQ(escapeUrl(GetParam().text), GetParam().escaped);
    EXPECT_EQ(unescapeUrl(GetParam().escaped), GetParam().text);
}

// Delimiters such as ":", "/", "?", "&" and "#" stay, since the input is a whole URL. A percent
// sign is escaped even before two hex digits: "%41" becomes "%2541", so escaping a text twice
// changes it again. A character outside ASCII gives one escape per UTF-8 byte, three for the one
// here.
INSTANTIATE_TEST_SUITE_P(Table, EscapeUrl,
                         ::testing::Values(EscapeCase{"http://h:1/p?a=1&b=2#f",
                                                      "http://h:1/p?a=1&b=2#f"},
                                           EscapeCase{"http://h/p?n=a b", "http://h/p?n=a%20b"},
                                           EscapeCase{"http://h/p?v=100%", "http://h/p?v=100%25"},
                                           EscapeCase{"http://h/p?v=%41", "http://h/p?v=%2541"},
                                           EscapeCase{"http://h/p?n=中", "http://h/p?n=%E4%B8%AD"},
                                           EscapeCase{"http://h/p?q=\"<>{}|\\^`",
                                                      "http://h/p?q=%22%3C%3E%7B%7D%7C%5C%5E%60"},
                                           EscapeCase{"http://h/p?e=lumora||0||3.0",
                                                      "http://h/p?e=lumora%7C%7C0%7C%7C3.0"},
                                           EscapeCase{"", ""}));

TEST(UnescapeUrl, LeavesBrokenEscapesAlone) {
    EXPECT_EQ(unescapeUrl("a%4"), "a%4");
    // "%zz" is kept as it stands and the scan goes on, so the valid "%41" after it still becomes
    // "A".
    EXPECT_EQ(unescapeUrl("a%zz%41"), "a%zzA");
    EXPECT_EQ(unescapeUrl("%"), "%");
}

TEST(FormBody, KeyOrderAndEscapes) {
    EXPECT_EQ(formBody({}), "");
    // Fields keep the order given, b before a, and are not sorted. Values are escaped more
    // strictly than in escapeUrl: a bare "&" or "=" would be read as a field boundary and a bare
    // "+" as a space.
    EXPECT_EQ(formBody({{"b", "2"}, {"a", "x y"}, {"c", "+&=/中"}}),
              "b=2&a=x%20y&c=%2B%26%3D%2F%E4%B8%AD");
}

struct RedactCase {
    const char* url;
    const char* shown;
};

class RedactUrl : public ::testing::TestWithParam<RedactCase> {};

TEST_P(RedactUrl, MasksSecretValues) {
    EXPECT_EQ(redactUrl(GetParam().url), GetParam().shown);
}

// The value is masked while the parameter's name stays readable. Prefixed names such as fb_token
// and the upper-case PW are caught too. An empty value stays empty, and a parameter without "=" is
// passed through.
INSTANTIATE_TEST_SUITE_P(
    Table, RedactUrl,
    ::testing::Values(
        RedactCase{"http://h/p", "http://h/p"},
        RedactCase{"http://h/p?user=bob&password=x1", "http://h/p?user=bob&password=***"},
        RedactCase{"http://h/p?access_token=t&uid=1", "http://h/p?access_token=***&uid=1"},
        RedactCase{"http://h/p?fb_token=a&karvo_token=b&cardpwd=c&PW=d",
                   "http://h/p?fb_token=***&karvo_token=***&cardpwd=***&PW=***"},
        RedactCase{"http://h/p?token=&x", "http://h/p?token=&x"}));

TEST(CookieJar, MatchesHostAndPathAndForgetsByUrl) {
    CookieJar jar;
    // The port plays no part in matching: the cookie stored from port 8080 is sent to the same
    // host without a port. Its Path=/2 also reaches wider than the folder it was set from.
    jar.store("http://a.example:8080/2/oauth2/authorize", "s=1; Path=/2");
    jar.store("http://a.example/x/y", "t=2");  // default path /x
    jar.store("http://www.b.example/", "u=3; Domain=b.example");
    jar.store("http://evil.test/", "v=4; Domain=b.example");  // not its domain: refused
    EXPECT_EQ(jar.headerFor("http://a.example/2/oauth2/access_token"), "s=1");
    EXPECT_EQ(jar.headerFor("http://a.example/x/z"), "t=2");
    // A path matches at a segment boundary, so "/x" covers "/x/z" but not "/xy".
    EXPECT_EQ(jar.headerFor("http://a.example/xy"), "");
    EXPECT_EQ(jar.headerFor("http://c.b.example/"), "u=3");
    EXPECT_EQ(jar.headerFor("http://b.example/"), "u=3");
    // The domain needs a dot before it: "c.b.example" matches, while "xb.example" merely ends in
    // the same letters.
    EXPECT_EQ(jar.headerFor("http://xb.example/"), "");
    EXPECT_EQ(jar.size(), 3u);
    // Max-Age=0 deletes the stored cookie with the same name, host and default path, taking the
    // count from 3 to 2.
    jar.store("http://a.example/x/y", "t=2; Max-Age=0");
    EXPECT_EQ(jar.size(), 2u);
    // Removal takes the cookies that match this URL, and "/2/anything" lies under Path=/2. The
    // cookie of b.example remains.
    jar.removeCookiesFor("http://a.example/2/anything");
    EXPECT_EQ(jar.headerFor("http://a.example/2/oauth2/access_token"), "");
    EXPECT_EQ(jar.size(), 1u);
}

TEST(WebHosts, DefaultsKeepTheFixedPortsOnLoopback) {
    WebHosts hosts;
    EXPECT_EQ(hosts.base(WebRole::List), "http://127.0.0.1:8080");
    EXPECT_EQ(hosts.base(WebRole::MobileHallInfo), "http://127.0.0.1:18010");
    EXPECT_EQ(hosts.base(WebRole::Address), "http://127.0.0.1:19807");
    // The shipped config agrees with the built-in defaults.
    platform::Settings settings;
    WebHosts configured(settings);
    // Walks the roles by number up to Count, so a role added before Count is compared as well.
    for (int r = 0; r < int(WebRole::Count); ++r)
        EXPECT_EQ(configured.base(WebRole(r)), hosts.base(WebRole(r))) << roleName(WebRole(r));
}

TEST(WebHosts, SettingsMoveARoleAndDispatchFollows) {
    platform::Settings settings(nlohmann::json::object());
    // The trailing slash is dropped, otherwise joining a path would give "//".
    settings.set("/web/hosts/address", "http://10.0.0.9:5555/");
    // A value that is not a base is ignored and the role keeps its default.
    settings.set("/web/hosts/list", "not a base");
    WebHosts hosts(settings);
    EXPECT_EQ(hosts.base(WebRole::Address), "http://10.0.0.9:5555");
    EXPECT_EQ(hosts.base(WebRole::List), "http://127.0.0.1:8080");
    const std::string u = hosts.url(WebRole::Address, "/fcgi_bin/get_multavs_crs_info.fcgi?id=5");
    EXPECT_EQ(u, "http://10.0.0.9:5555/fcgi_bin/get_multavs_crs_info.fcgi?id=5");
    // The query is left out of the comparison: u ends in "?id=5" and still matches the bare path.
    EXPECT_TRUE(hosts.matches(u, WebRole::Address, "/fcgi_bin/get_multavs_crs_info.fcgi"));
    EXPECT_FALSE(hosts.matches(u, WebRole::List, "/fcgi_bin/get_multavs_crs_info.fcgi"));
    // "55556" begins with "5555", so a plain prefix test on the base would accept this URL. The
    // port has to end where the base ends.
    EXPECT_FALSE(hosts.matches("http://10.0.0.9:55556/x", WebRole::Address, "/x"));
}

}  // namespace

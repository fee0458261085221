// Reading a page's addresses: which are the service's own sites, which are
// the pay server's result pages, and the app's own schemes, each a table of
// cases including look-alikes that a "begins with" or "contains" test would
// let through.
#include <gtest/gtest.h>

#include <string>

#include "app/hall/web/LRWebAddress.h"

namespace {

struct SiteCase {
    const char* url;
    const char* site;
    bool under;
};
class WebAddressSite : public ::testing::TestWithParam<SiteCase> {};

TEST_P(WebAddressSite, SameOriginAndPathPrefix) {
    const auto& c = GetParam();
    EXPECT_EQ(IsUnderSite(c.url, c.site), c.under) << c.url << " under " << c.site;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebAddressSite,
    ::testing::Values(
        SiteCase{"http://site.test:8080/event/1.html", "http://site.test:8080", true},
        SiteCase{"http://SITE.test:8080/", "http://site.test:8080", true},
        SiteCase{"http://site.test:8080", "http://site.test:8080", true},
        SiteCase{"http://site.test/a", "http://site.test:80", true},
        // Look-alike host, other port, other scheme, user info.
        SiteCase{"http://site.test.evil.example/", "http://site.test", false},
        SiteCase{"http://site.test:8081/", "http://site.test:8080", false},
        SiteCase{"https://site.test:8080/", "http://site.test:8080", false},
        SiteCase{"http://site.test:8080@evil.example/", "http://site.test:8080", false},
        // A path prefix ends at a "/".
        SiteCase{"http://site.test/shop/x", "http://site.test/shop", true},
        SiteCase{"http://site.test/shopping", "http://site.test/shop", false},
        SiteCase{"http://evil.example/?u=http://site.test/", "http://site.test", false},
        SiteCase{"enterChatRoom://1,a", "http://site.test", false},
        SiteCase{"not a url", "http://site.test", false}));

struct PayCase {
    const char* url;
    LRPayResult result;
};
class WebAddressPay : public ::testing::TestWithParam<PayCase> {};

TEST_P(WebAddressPay, OnlyThePayServersResultPage) {
    EXPECT_EQ(PayResultOf(GetParam().url, "http://pay.test:9090"), GetParam().result)
        << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebAddressPay,
    ::testing::Values(
        PayCase{"http://pay.test:9090/phonepay.php?result=succ", LRPayResult::Success},
        PayCase{"http://pay.test:9090/phonepay.php?order=7&result=succ", LRPayResult::Success},
        PayCase{"http://pay.test:9090/phonepay.php?result=fail", LRPayResult::Failure},
        PayCase{"http://pay.test:9090/phonepay.php?result=error", LRPayResult::Failure},
        PayCase{"http://pay.test:9090/phonepay.php?result=later", LRPayResult::None},
        PayCase{"http://pay.test:9090/phonepay.php", LRPayResult::None},
        // The text elsewhere: another host, another path, inside a query.
        PayCase{"http://evil.example/phonepay.php?result=succ", LRPayResult::None},
        PayCase{"http://pay.test:9090/x/phonepay.php?result=succ", LRPayResult::None},
        PayCase{"http://site.test/?next=http://pay.test:9090/phonepay.php?result=succ",
                LRPayResult::None}));

TEST(WebAddressRoom, IdAndNameAfterTheScheme) {
    auto link = RoomLinkOf("enterChatRoom://12345,Lobby");
    ASSERT_TRUE(link);
    ASSERT_TRUE(link->roomId);
    EXPECT_EQ(*link->roomId, 12345);
    EXPECT_EQ(link->roomName, "Lobby");
    // As the engine hands a clicked link over: the name escaped.
    link = RoomLinkOf("enterChatRoom://10001,%E6%BC%94%E7%A4%BA%E6%88%BF%E9%97%B4");
    ASSERT_TRUE(link && link->roomId);
    EXPECT_EQ(*link->roomId, 10001);
    EXPECT_EQ(link->roomName, "演示房间");
    // Leading digits only; a third field is not part of the name.
    link = RoomLinkOf("enterChatRoom://77abc,大厅,extra");
    ASSERT_TRUE(link && link->roomId);
    EXPECT_EQ(*link->roomId, 77);
    EXPECT_EQ(link->roomName, "大厅");
}

TEST(WebAddressRoom, FewerThanTwoFieldsOrAnotherSchemeIsNoRoom) {
    auto link = RoomLinkOf("enterChatRoom://12345");
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->roomId);
    EXPECT_FALSE(RoomLinkOf("http://site.test/?go=enterChatRoom://1,a"));
    EXPECT_FALSE(RoomLinkOf("enter://RechargeCenter"));
    // The scheme as written, case included.
    EXPECT_FALSE(RoomLinkOf("ENTERCHATROOM://10002,upper"));
    EXPECT_FALSE(RoomLinkOf("enterchatroom://10002,lower"));
}

TEST(WebAddressRecharge, OnlyTheRechargeAddress) {
    EXPECT_TRUE(IsRechargeLink("enter://RechargeCenter"));
    EXPECT_TRUE(IsRechargeLink("enter://RechargeCenter/"));
    EXPECT_FALSE(IsRechargeLink("enter://rechargecenter"));
    EXPECT_FALSE(IsRechargeLink("ENTER://RECHARGECENTER"));
    EXPECT_FALSE(IsRechargeLink("enter://RechargeCenterX"));
    EXPECT_FALSE(IsRechargeLink("http://site.test/enter://RechargeCenter"));
}

TEST(WebAddressLanguage, ParameterJoinsAnExistingQuery) {
    EXPECT_EQ(WithLanguageParameter("http://s/a", "zh_cn"), "http://s/a?LANG=zh_cn");
    EXPECT_EQ(WithLanguageParameter("http://s/a?x=1", "zh_tw"), "http://s/a?x=1&LANG=zh_tw");
    EXPECT_EQ(WithLanguageParameter("http://s/a#top", "zh_cn"), "http://s/a?LANG=zh_cn#top");
}

}  // namespace

/*
 * Feeds XML property lists to the reader as text and checks the values that come out, or that
 * nothing comes out. Good input is one dictionary holding each kind of value; bad input is a table
 * of cases, each of which must be refused with a single log line. The remaining tests cover
 * external entities and a file that does not exist.
 */
#include <gtest/gtest.h>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/ScratchDir.h"

using namespace platform;

namespace {

const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
    "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">";

// Wraps a body in the standard head and closing tag, so a case built with it is wrong only in its
// body.
std::string plist(const std::string& body) {
    return std::string(kHead) + body + "</plist>";
}

}  // namespace

TEST(PropertyList, ReadsEveryTypeKeepingKeyOrder) {
    auto v = readPropertyList(
        plist("<dict><key>zeta</key><string>z &amp; "
              "&lt;</string><key>alpha</key><integer>-9007199254740993"
              "</integer><key>real</key><real>2.5</real><key>yes</key><true/><key>no</key><false/>"
              "<key>when</key><date>2025-12-06T05:46:40Z</date><key>data</key><data>AAEC/w==</data>"
              "<key>list</key><array><string>a</string><integer>1</integer></array>"
              "<key>empty</key><string></string></dict>"));
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->dict());
    // Keys come back in document order: "zeta" stays ahead of "alpha", which a sorted map would
    // swap.
    EXPECT_EQ(v->dict()->keys(), (std::vector<std::string>{"zeta", "alpha", "real", "yes", "no",
                                                           "when", "data", "list", "empty"}));
    EXPECT_EQ(*v->get("zeta")->string(), "z & <");
    // This is one past 2 to the 53rd in size, which a double cannot hold; a reader that went
    // through double would return a number ending in 992.
    EXPECT_EQ(v->get("alpha")->toInt(), -9007199254740993);
    EXPECT_EQ(v->get("real")->toDouble(), 2.5);
    EXPECT_EQ(*v->get("yes"), Value(true));
    EXPECT_EQ(*v->get("no"), Value(false));
    // The trailing Z marks the time as UTC, and the result is in Unix seconds, whatever the
    // machine's time zone.
    EXPECT_EQ(v->get("when")->date()->seconds, 1765000000.0);
    EXPECT_EQ(*v->get("data")->data(), (Bytes{0, 1, 2, 255}));
    EXPECT_EQ(v->get("list")->array()->size(), 2u);
    // An empty element is a present, empty string, not a missing value.
    EXPECT_EQ(*v->get("empty")->string(), "");
}

struct BadPlist {
    const char* name;
    std::string text;
};

class PropertyListBad : public ::testing::TestWithParam<BadPlist> {};

TEST_P(PropertyListBad, IsRefusedWithOneLogLine) {
    LogCapture log;
    EXPECT_FALSE(readPropertyList(GetParam().text));
    // Exactly one line: a refusal must be neither silent nor reported again at each level of the
    // parse.
    EXPECT_EQ(log.count("PropertyList"), 1u);
}

// The truncated case is cut at 150 characters, which falls inside the opening plist tag, because
// the head alone is longer than that. The other cases are well-formed XML or no XML at all, so
// they fail for their content.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyListBad,
    ::testing::Values(BadPlist{"empty", ""}, BadPlist{"notXml", "{\"a\":1}"},
                      BadPlist{"truncated",
                               plist("<dict><key>a</key><string>b</string></dict>").substr(0, 150)},
                      BadPlist{"wrongRoot", "<?xml version=\"1.0\"?><html/>"},
                      BadPlist{"keyWithoutValue", plist("<dict><key>a</key></dict>")},
                      BadPlist{"valueWithoutKey", plist("<dict><string>a</string></dict>")},
                      BadPlist{"badInteger", plist("<integer>12abc</integer>")},
                      BadPlist{"unknownElement", plist("<set/>")},
                      BadPlist{"twoTopValues", plist("<true/><false/>")},
                      BadPlist{"badData", plist("<data>!!</data>")}),
    [](const auto& info) { return std::string(info.param.name); });

// An external entity is neither fetched nor expanded.
TEST(PropertyList, ExternalEntitiesAreNotExpanded) {
    rctest::ScratchDir dir;
    // The file must really exist, or an entity that was expanded would bring in nothing and the
    // test could not notice.
    ASSERT_TRUE(writeFileAtomically(dir.file("secret.txt"), "TOPSECRET"));
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file://" +
                       dir.file("secret.txt") + "\">]><plist><string>&x;</string></plist>";
    auto v = readPropertyList(text);
    // Refusing the whole text is as good as returning a string without the file's content, so both
    // outcomes pass.
    if (v && v->string()) {
        EXPECT_EQ(v->string()->find("TOPSECRET"), std::string::npos);
    }
}

TEST(PropertyList, FileAbsentIsSilent) {
    LogCapture log;
    EXPECT_FALSE(readPropertyListFile("/nonexistent/x.plist"));
    // A missing file is an ordinary case for callers and logs nothing, unlike a malformed one.
    EXPECT_EQ(log.lines().size(), 0u);
}

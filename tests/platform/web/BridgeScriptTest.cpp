// The bridge script and the string literals it is made of: nothing the app
// or a user wrote can end a literal or the script element around it.
#include <gtest/gtest.h>

#include "platform/app/WebView.h"
#include "platform/web/BridgeScript.h"

namespace {

using platform::javaScriptStringLiteral;

// The literal holds the whole expected output, surrounding quotes included, so an empty text still
// yields two quote characters.
struct LiteralCase {
    std::string text;
    std::string literal;
};

class StringLiteral : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(StringLiteral, EscapesWhatCouldEndIt) {
    EXPECT_EQ(javaScriptStringLiteral(GetParam().text), GetParam().literal);
}

// An HTML parser looks for the closing script tag and comment openers before any JavaScript is
// read, so <, > and & become \x escapes. U+2028 and U+2029 (bytes e2 80 a8 and a9) ended a line
// inside older JavaScript literals; other UTF-8 passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringLiteral,
    ::testing::Values(LiteralCase{"", "\"\""}, LiteralCase{"1234,abcd", "\"1234,abcd\""},
                      LiteralCase{"a\"b", "\"a\\\"b\""}, LiteralCase{"a'b", "\"a\\'b\""},
                      LiteralCase{"a\\", "\"a\\\\\""}, LiteralCase{"l1\nl2\r", "\"l1\\nl2\\r\""},
                      LiteralCase{"</script>", "\"\\x3c/script\\x3e\""},
                      LiteralCase{"<!--&", "\"\\x3c!--\\x26\""},
                      LiteralCase{std::string("\x01\x7f", 2), "\"\\x01\\x7f\""},
                      LiteralCase{"行\xe2\x80\xa8分\xe2\x80\xa9", "\"行\\u2028分\\u2029\""},
                      LiteralCase{"小明%22", "\"小明%22\""}));

TEST(BridgeScript, PutsEveryNameAndAnswerInAsALiteral) {
    // Pasted in raw, this answer would give define("GetUserInfo", "1",alert(1),""), and the alert
    // would run as an extra argument.
    platform::ScriptBridge bridge{"external", {{"GetUserInfo", "1\",alert(1),\""}, {"x'y", "z"}}};
    const std::string s = platform::web::bridgeScript(bridge);
    EXPECT_NE(s.find("define(\"GetUserInfo\", \"1\\\",alert(1),\\\"\");"), std::string::npos) << s;
    EXPECT_NE(s.find("define(\"x\\'y\", \"z\");"), std::string::npos);
    EXPECT_NE(s.find("window[\"external\"] = bridge;"), std::string::npos);
    EXPECT_NE(s.find("messageHandlers[\"rcScriptBridge\"]"), std::string::npos);
}

TEST(BridgeScript, AnswerScriptCallsTheHiddenCallbackFunction) {
    // The 7 goes in as a bare number and the answer as an escaped literal. The guard makes the
    // script do nothing in a page without the bridge object.
    EXPECT_EQ(platform::web::bridgeAnswerScript("external", 7, "好\""),
              "(function () { var b = window[\"external\"]; if (b && b[\"__rcAnswer\"]) "
              "b[\"__rcAnswer\"](7, \"好\\\"\"); })();");
}

}  // namespace

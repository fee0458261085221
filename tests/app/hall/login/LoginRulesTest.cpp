// The pages' rules as tables: the tip of each login result on the login
// home, the login page and the register page's login; the register page's
// result table; its form checks in their order; its typing limits; and the
// key and secret of a kept Twitter token answer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/hall/login/LRLoginRules.h"

namespace loginrules {

using login::LRLoginFailure;
using Show = LRLoginFailure::Show;

// Runs the login rules as plain functions, with no page, application or fixture: a table row goes
// in as the test parameter and the answer is compared with the rest of the row. The three login
// failure functions share one row type and one comparison, expectFailure, which makes their
// differences easy to read across the tables. Register results, form checks and typing limits each
// have their own row type, and the Twitter token is checked by direct calls. No state passes from
// one test to another, so rows can be added in any position.
struct FailureCase {
    int32_t code;
    Show show;
    const char* text;  // the shown text (the reason is "理由")
    // Whether the login page follows the tip. In these tables it is true just for the login home's
    // unlisted codes.
    bool thenLoginPage;
};

// Names the row in googletest's output; it is found through the namespace of FailureCase and must
// stay in it.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

// The fixed tips shared by the three failure tables. Rows with Show::Reason expect the passed
// reason instead.
constexpr const char* kFail = "用户登录失败，请您重新尝试！";
constexpr const char* kWrong = "您的用户名或密码输入错误，请重试！";
constexpr const char* kTimeOut = "登录超时，请您重新尝试！";

// The same reason is handed to every failure, including those that should ignore it. Code 2, for
// example, must still answer kWrong and not "理由", while code 5 must give "理由" back.
void expectFailure(const LRLoginFailure& f, const FailureCase& c) {
    EXPECT_EQ(f.show, c.show);
    EXPECT_EQ(f.tip("理由"), c.text);
    EXPECT_EQ(f.thenLoginPage, c.thenLoginPage);
}

class LoginHomeResults : public ::testing::TestWithParam<FailureCase> {};
TEST_P(LoginHomeResults, EachCodeShowsItsTip) {
    expectFailure(login::loginHomeFailure(GetParam().code), GetParam());
}
// Codes such as 105 and -1 show the same text as the unlisted 106 and 107; thenLoginPage is what
// tells the two groups apart, so a code moved between them changes that column alone.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginHomeResults,
    ::testing::Values(
        FailureCase{2, Show::Text, kWrong, false}, FailureCase{5, Show::Reason, "理由", false},
        FailureCase{-97, Show::Reason, "理由", false}, FailureCase{50, Show::Nothing, "", false},
        FailureCase{104, Show::Nothing, "", false}, FailureCase{105, Show::Text, kFail, false},
        FailureCase{-1, Show::Text, kFail, false}, FailureCase{-96, Show::Text, kFail, false},
        FailureCase{-98, Show::Text, kFail, false}, FailureCase{-99, Show::Text, kFail, false},
        FailureCase{1000, Show::Text, kTimeOut, false},
        // Unlisted codes: the tip, then the login page.
        FailureCase{106, Show::Text, kFail, true}, FailureCase{107, Show::Text, kFail, true},
        FailureCase{0, Show::Text, kFail, true}, FailureCase{3, Show::Text, kFail, true}));

class LoginPageResults : public ::testing::TestWithParam<FailureCase> {};
TEST_P(LoginPageResults, EachCodeShowsItsTip) {
    expectFailure(login::loginPageFailure(GetParam().code), GetParam());
}
// Codes 106 and 107 show the same tip as on the login home, but here no login page follows it.
INSTANTIATE_TEST_SUITE_P(Table, LoginPageResults,
                         ::testing::Values(FailureCase{2, Show::Text, kWrong, false},
                                           FailureCase{5, Show::Reason, "理由", false},
                                           FailureCase{-97, Show::Reason, "理由", false},
                                           FailureCase{50, Show::Nothing, "", false},
                                           FailureCase{104, Show::Nothing, "", false},
                                           FailureCase{1000, Show::Text, kTimeOut, false},
                                           FailureCase{105, Show::Text, kFail, false},
                                           FailureCase{106, Show::Text, kFail, false},
                                           FailureCase{107, Show::Text, kFail, false},
                                           FailureCase{-1, Show::Text, kFail, false},
                                           FailureCase{-99, Show::Text, kFail, false}));

class RegisterLoginResults : public ::testing::TestWithParam<FailureCase> {};
TEST_P(RegisterLoginResults, EachCodeShowsItsTip) {
    expectFailure(login::registerLoginFailure(GetParam().code), GetParam());
}
// Two codes differ from the other tables: 50 shows the general failure where the others show
// nothing, and -97 shows that fixed text where the others show the reason.
INSTANTIATE_TEST_SUITE_P(Table, RegisterLoginResults,
                         ::testing::Values(FailureCase{2, Show::Text, kWrong, false},
                                           FailureCase{5, Show::Reason, "理由", false},
                                           FailureCase{1000, Show::Text, kTimeOut, false},
                                           FailureCase{50, Show::Text, kFail, false},
                                           FailureCase{-97, Show::Text, kFail, false}));

struct RegisterCase {
    int64_t code;
    const char* text;  // "" for nothing shown
    // Whether a new captcha must be fetched; code 10 is the one row that asks for it.
    bool refetch;
};
void PrintTo(const RegisterCase& c, std::ostream* os) {
    *os << "code " << c.code;
}
class RegisterResults : public ::testing::TestWithParam<RegisterCase> {};
TEST_P(RegisterResults, EachCodeShowsItsTip) {
    const auto f = login::registerFailure(GetParam().code);
    // A missing text becomes an empty string, which is how the rows for codes 1 and 2 write that
    // nothing is shown.
    EXPECT_EQ(f.text ? f.text->text() : std::string(), GetParam().text);
    EXPECT_EQ(f.refetchCaptcha, GetParam().refetch);
}
constexpr const char* kRegisterFail = "注册失败，请您重新尝试！";
// Codes 3 to 7 and 10 have their own texts, while 0, negative numbers, 8, 9, 11 and even 10000
// fall back to the general one. The register page's tests use a larger number, 20001, as the
// result for a new account.
INSTANTIATE_TEST_SUITE_P(
    Table, RegisterResults,
    ::testing::Values(
        RegisterCase{1, "", false}, RegisterCase{2, "", false},
        RegisterCase{3, "用户名被占用！", false}, RegisterCase{4, "昵称为空！", false},
        RegisterCase{5, "密码为空！", false}, RegisterCase{6, "昵称中含有保留词语！", false},
        RegisterCase{7, "注册过于频繁！", false}, RegisterCase{8, kRegisterFail, false},
        RegisterCase{9, kRegisterFail, false}, RegisterCase{10, "验证码无效，请重新输入", true},
        RegisterCase{0, kRegisterFail, false}, RegisterCase{-3, kRegisterFail, false},
        RegisterCase{11, kRegisterFail, false}, RegisterCase{10000, kRegisterFail, false}));

// RegisterPageTest.cpp has a FormCase with other members; the two namespaces keep the types and
// their PrintTo functions apart.
struct FormCase {
    const char* what;
    login::LRRegisterForm form;
    const char* tip;  // "" when every check passes
};
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.what;
}
// The five tips stand in the order of the checks: terms, name, password, nickname, captcha.
constexpr const char* kUnread = "请确认阅读了Lumora用户服务条款后再注册！";
constexpr const char* kBadName = "用户名仅支持6-16字母或数字，以字母开头，请您重新输入！";
constexpr const char* kBadPassword = "密码输入不符合规则，请您重新输入！";
constexpr const char* kBadNick = "昵称仅支持1－20个字符，由汉字，字母，数字组成，请您重新输入！";
constexpr const char* kNoCaptcha = "请输入验证码";

// The read flag is the form's first value but the last parameter here, so that rows not concerned
// with the terms can leave it out and count as having read them.
login::LRRegisterForm form(const char* name, const char* password, const char* nick,
                           const char* vcode, bool read = true) {
    return {read, name, password, nick, vcode};
}

class FormChecks : public ::testing::TestWithParam<FormCase> {};
TEST_P(FormChecks, TheFirstFailingCheckSpeaks) {
    // No tip means that every check passed; it is compared as an empty string.
    const auto tip = login::registerFormCheck(GetParam().form);
    EXPECT_EQ(tip ? tip->text() : std::string(), GetParam().tip);
}
// Most rows break a single check; "all empty and unread" and "the name before the password" break
// several to pin the order. The length limits are held from both sides: five and seventeen
// characters fail for name and password, while the six of "a12345" and "123456" and a password of
// sixteen pass. For the captcha one character is enough, since this check looks for an empty text.
INSTANTIATE_TEST_SUITE_P(
    InOrder, FormChecks,
    ::testing::Values(
        FormCase{"all empty and unread: the terms first", form("", "", "", "", false), kUnread},
        FormCase{"unread with a good form", form("bob123", "secret1", "小明", "AB12", false),
                 kUnread},
        FormCase{"a name of five", form("bob12", "secret1", "小明", "AB12"), kBadName},
        FormCase{"a name starting with a digit", form("1bob23", "secret1", "小明", "AB12"),
                 kBadName},
        FormCase{"a name with an underscore", form("bob_123", "secret1", "小明", "AB12"), kBadName},
        FormCase{"a name of seventeen", form("abcdefghijklmnopq", "secret1", "小明", "AB12"),
                 kBadName},
        FormCase{"the name before the password", form("b", "", "", ""), kBadName},
        FormCase{"a password of five", form("a12345", "12345", "小明", "AB12"), kBadPassword},
        FormCase{"a password of seventeen", form("a12345", "12345678901234567", "小明", "AB12"),
                 kBadPassword},
        FormCase{"an empty nickname", form("a12345", "123456", "", "AB12"), kBadNick},
        FormCase{"a nickname with a space", form("a12345", "123456", "小 明", "AB12"), kBadNick},
        FormCase{"a nickname with punctuation", form("a12345", "123456", "小明!", "AB12"),
                 kBadNick},
        FormCase{"a nickname outside the ideographs", form("a12345", "123456", "小明㐀", "AB12"),
                 kBadNick},
        FormCase{"no captcha", form("a12345", "123456", "小明abc9", ""), kNoCaptcha},
        FormCase{"one letter and five digits pass", form("a12345", "123456", "小明", "x"), ""},
        FormCase{"sixteen-unit password passes", form("Zz9999", "1234567890123456", "z", "x"),
                 ""}));

// One edit of a field: the text before it, what is typed or pasted, and the field's limit in
// UTF-16 units.
struct TypingCase {
    const char* current;
    const char* replacement;
    size_t limit;
    bool accepted;
};
void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << "'" << c.current << "' + '" << c.replacement << "' limit " << c.limit;
}
class TypingLimits : public ::testing::TestWithParam<TypingCase> {};
// The expected rule adds the whole old text to the replacement, with no allowance for a selection
// about to be overwritten. With a limit of 16, 15 + 1 passes and 16 + 1 does not; ten characters
// plus a paste of seven make 17 and are refused.
TEST_P(TypingLimits, LengthsAreUtf16AndTheReplacedRangeCountsToo) {
    EXPECT_EQ(login::acceptsTyping(GetParam().current, GetParam().replacement, GetParam().limit),
              GetParam().accepted);
}
// The last two rows start from 19 units: "小" adds one and reaches 20, while "𠀀" is a surrogate
// pair, adds two and makes 21. Counting UTF-8 bytes would refuse even the first, as each of these
// common ideographs takes three.
INSTANTIATE_TEST_SUITE_P(
    Table, TypingLimits,
    ::testing::Values(TypingCase{"abcdefghijklmno", "p", 16, true},
                      TypingCase{"abcdefghijklmnop", "q", 16, false},
                      // A deletion always goes through, even over the limit.
                      TypingCase{"abcdefghijklmnopq", "", 16, true},
                      // A paste over a selection: the old length still counts.
                      TypingCase{"abcdefghij", "0123456", 16, false},
                      TypingCase{"小明小明小明小明小明小明小明小明小明", "小", 20, true},
                      TypingCase{"小明小明小明小明小明小明小明小明小明小明", "小", 20, false},
                      // A character beyond the basic plane is two units.
                      TypingCase{"小明小明小明小明小明小明小明小明小明小", "小", 20, true},
                      TypingCase{"小明小明小明小明小明小明小明小明小明小", "𠀀", 20, false}));

// The name oauth_token is also the beginning of oauth_token_secret, so the two must not be
// confused in the lookup. The other pairs in the answer are ignored.
TEST(TwitterToken, KeyAndSecretComeFromTheKeptAnswer) {
    auto t = login::twitterTokenParts(
        std::string("oauth_token=12-abc&oauth_token_secret=s3cr&user_id=12&screen_name=x"));
    EXPECT_EQ(t.key, "12-abc");
    EXPECT_EQ(t.secret, "s3cr");
    // A part that is missing comes back empty and does not spoil the one that is there; with no
    // kept answer both are empty.
    t = login::twitterTokenParts(std::string("oauth_token=12-abc"));
    EXPECT_EQ(t.key, "12-abc");
    EXPECT_EQ(t.secret, "");
    t = login::twitterTokenParts(std::nullopt);
    EXPECT_EQ(t.key, "");
    EXPECT_EQ(t.secret, "");
}

}  // namespace loginrules

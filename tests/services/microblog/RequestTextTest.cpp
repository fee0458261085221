// The texts the micro-blog requests make and read: parameter reading, URL
// serialisation, the multipart body (hand-written bytes) and the token codes.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/foundation/Log.h"
#include "services/microblog/KarvoTolviEncode.h"
#include "services/microblog/KarvoTolviRequest.h"

namespace {

using services::microblog::KarvoTolviBytes;
using services::microblog::KarvoTolviParams;
using services::microblog::KarvoTolviPicture;
using services::microblog::KarvoTolviRequest;

// Checks the pure text functions of the micro-blog requests: each test passes literal input to a
// static function of KarvoTolviRequest, or to one of the two URL encoders, and compares the whole
// result with a literal. Most checks are table driven. A case struct holds input and expected
// output, a PrintTo overload names the row in a failure, and one TEST_P body runs over the rows of
// its INSTANTIATE block, so a new case is normally just a new row. No state passes from one test
// to another.
struct ParamCase {
    const char* url;
    const char* name;
    // nullopt means the URL has no such parameter, or none that can be read; an empty string means
    // it is there with nothing after the "=". The comparison keeps the two apart, so "code=" and
    // "code" give different results.
    std::optional<std::string> value;
};
// googletest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const ParamCase& c, std::ostream* os) {
    *os << c.url;
}

class ParamReading : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParamReading, ReadsTheFirstOccurrenceOnly) {
    const auto& c = GetParam();
    EXPECT_EQ(KarvoTolviRequest::getParamValueFromUrl(c.url, c.name), c.value) << c.url;
}

// A name counts only at the start of the text or right after "?", "&" or "#". In
// "barcode=1&code=2" the first "code=" follows an "r", so the answer is nil, and ";" does not open
// a parameter either. The rows are named by index because URLs hold characters a googletest name
// may not contain.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamReading,
    ::testing::Values(
        // The first occurrence is inside another name: nil, the later one is not looked at.
        ParamCase{"http://h/cb?barcode=1&code=2", "code", std::nullopt},
        ParamCase{"http://h/cb#error_description=bad%20code&x=1", "error_description", "bad code"},
        ParamCase{"http://h/cb?code=abc", "code", "abc"},
        ParamCase{"http://h/cb?code=abc", "code=", "abc"},  // "=" not doubled
        ParamCase{"code=abc&x=1", "code", "abc"},           // at the very start
        ParamCase{"http://h/cb?a=1&code=", "code", ""},     // present, empty
        ParamCase{"http://h/cb?a=1&code", "code", std::nullopt},
        ParamCase{"http://h/cb?a=1", "code", std::nullopt},
        ParamCase{"http://h/cb?code=2&code=3", "code", "2"},
        ParamCase{"http://h/cb?uid=%E4%B8%AD%E6%96%87&x=1", "uid", "\xE4\xB8\xAD\xE6\x96\x87"},
        ParamCase{"http://h/cb?uid=%FF", "uid", std::nullopt},  // escapes that are not UTF-8
        ParamCase{"http://h/cb?a=%2", "a", "%2"},               // a broken escape stays
        ParamCase{"karvotolvisso.1://?sso_error_user_cancelled=1", "sso_error_user_cancelled", "1"},
        ParamCase{"http://h/cb;code=1", "code", std::nullopt}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct SerialiseCase {
    const char* base;
    // A list of pairs, not a sorted map: the expected URLs keep the order in which the pairs are
    // written here.
    KarvoTolviParams params;
    const char* method;
    const char* url;
};
void PrintTo(const SerialiseCase& c, std::ostream* os) {
    *os << c.url;
}

class Serialise : public ::testing::TestWithParam<SerialiseCase> {};

TEST_P(Serialise, JoinsEscapedPairs) {
    const auto& c = GetParam();
    EXPECT_EQ(KarvoTolviRequest::serializeURL(c.base, c.params, c.method), c.url);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Serialise,
    ::testing::Values(
        SerialiseCase{"http://h/2/x", {}, "GET", "http://h/2/x?"},
        SerialiseCase{"http://h/2/x?a=1", {{"b", std::string("2")}}, "GET", "http://h/2/x?a=1&b=2"},
        SerialiseCase{"karvotolvisso://login",
                      {{"client_id", std::string("3172850046")},
                       {"redirect_uri", std::string("http://h/cb")},
                       {"callback_uri", std::string("karvotolvisso.3172850046://")}},
                      "GET",
                      "karvotolvisso://login?client_id=3172850046&redirect_uri=http%3A%2F%2Fh%2Fcb"
                      "&callback_uri=karvotolvisso.3172850046%3A%2F%2F"},
        SerialiseCase{"http://h/x",
                      {{"s", std::string("!*'();:@&=+$,/?%#[] ")}},
                      "GET",
                      "http://h/x?s=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20"},
        SerialiseCase{"http://h/x",
                      {{"t", std::string("a-b_c.d~e\xE4\xB8\xAD\"<>")}},
                      "GET",
                      "http://h/x?t=a-b_c.d~e%E4%B8%AD%22%3C%3E"},
        // Uploads never stand in the URL.
        SerialiseCase{
            "http://h/x",
            {{"a", std::string("1")}, {"pic", KarvoTolviPicture{"png"}}, {"b", std::string("2")}},
            "POST",
            "http://h/x?a=1&b=2"}));

// The picture stands first in the list on purpose of the check: the "?" must go to the first pair
// that is really written, giving "?a=1" with no stray "&". This plain test does not clash with the
// fixture class of the same name, since the parameterised suite is registered as
// "Cases/Serialise".
TEST(Serialise, GetWithAPictureLeavesItOutAndSaysSo) {
    platform::LogCapture log;
    const KarvoTolviParams params = {{"pic", KarvoTolviPicture{"png"}}, {"a", std::string("1")}};
    EXPECT_EQ(KarvoTolviRequest::serializeURL("http://h/x", params, "GET"), "http://h/x?a=1");
    EXPECT_TRUE(log.contains("can not use GET to upload a file"));
    // Without this the line logged by the GET call would still be in the capture and the POST
    // check below would fail.
    log.clear();
    KarvoTolviRequest::serializeURL("http://h/x", params, "POST");
    EXPECT_FALSE(log.contains("can not use GET to upload a file"));
}

// Boundary B = 293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw.
struct BodyCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    KarvoTolviParams params;
    // The expected value of the out parameter: true in the rows that carry a picture or bytes,
    // false for texts alone and for no parameters.
    bool rawData;
    // A std::string and not a C string, because a body may contain zero bytes.
    std::string body;
};
void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class PostBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(PostBody, MatchesTheHandWrittenBytes) {
    const auto& c = GetParam();
    // Starts as the opposite of the expected value, so the check below passes only if postBody
    // writes the flag in both directions.
    bool raw = !c.rawData;
    EXPECT_EQ(KarvoTolviRequest::postBody(c.params, &raw), c.body);
    EXPECT_EQ(raw, c.rawData);
}

// In TwoByteValues the parameters come as a, t, b but the body has t, a, b: texts move to the
// front and uploads keep their own order. The boundary line that ends t also opens a, and b
// follows directly on the closing line of a. With no text, as in Picture, the opening line leads
// straight into the upload. The length in std::string("\x00\x01", 2) is needed, as the literal
// would otherwise end at its first zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostBody,
    ::testing::Values(
        // Texts only: opening line, one part per text each followed by the
        // boundary line; no closing line.
        BodyCase{"Texts",
                 {{"client_id", std::string("3172850046")}, {"code", std::string("a b")}},
                 false,
                 std::string("--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
                             "Content-Disposition: form-data; name=\"client_id\"\r\n"
                             "\r\n"
                             "3172850046\r\n"
                             "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
                             "Content-Disposition: form-data; name=\"code\"\r\n"
                             "\r\n"
                             "a b\r\n"
                             "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n")},
        BodyCase{"Nothing",
                 {},
                 false,
                 std::string("--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n")},
        // Uploads follow the texts, each closed by the closing line.
        BodyCase{"TwoByteValues",
                 {{"a", KarvoTolviBytes{std::string("\x00\x01", 2)}},
                  {"t", std::string("x")},
                  {"b", KarvoTolviBytes{"zz"}}},
                 true,
                 std::string("--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
                             "Content-Disposition: form-data; name=\"t\"\r\n"
                             "\r\n"
                             "x\r\n"
                             "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
                             "Content-Disposition: form-data; name=\"a\"; filename=\"file\"\r\n"
                             "Content-Type: content/unknown\r\n"
                             "Content-Transfer-Encoding: binary\r\n"
                             "\r\n") +
                     std::string("\x00\x01", 2) +
                     "\r\n"
                     "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw--\r\n"
                     "Content-Disposition: form-data; name=\"b\"; filename=\"file\"\r\n"
                     "Content-Type: content/unknown\r\n"
                     "Content-Transfer-Encoding: binary\r\n"
                     "\r\n"
                     "zz\r\n"
                     "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw--\r\n"},
        BodyCase{"Picture",
                 {{"pic", KarvoTolviPicture{"\x89PNG"}}},
                 true,
                 "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
                 "Content-Disposition: form-data; name=\"pic\"; filename=\"file\"\r\n"
                 "Content-Type: image/png\r\n"
                 "Content-Transfer-Encoding: binary\r\n"
                 "\r\n"
                 "\x89PNG\r\n"
                 "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw--\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CodeCase {
    int64_t code;
    // The expected answer of isTokenErrorCode for this code.
    bool token;
};
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.code;
}

class TokenCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(TokenCodes, AreTheInvalidTokenOnes) {
    EXPECT_EQ(KarvoTolviRequest::isTokenErrorCode(GetParam().code), GetParam().token)
        << GetParam().code;
}

// The rows test both edges of the run 21314 to 21317 with 21313 and 21318, then the single codes
// 21327 and 21332 with refused ones near them. Test names are built from the code, so a code may
// be listed only once.
INSTANTIATE_TEST_SUITE_P(Cases, TokenCodes,
                         ::testing::Values(CodeCase{21313, false}, CodeCase{21314, true},
                                           CodeCase{21315, true}, CodeCase{21316, true},
                                           CodeCase{21317, true}, CodeCase{21318, false},
                                           CodeCase{21326, false}, CodeCase{21327, true},
                                           CodeCase{21330, false}, CodeCase{21332, true},
                                           CodeCase{200, false}, CodeCase{0, false}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

// Here "%", "[" and "]" pass through unchanged, unlike in serializeURL, where they become %25, %5B
// and %5D. The two are therefore not interchangeable.
TEST(Encode, EscapesTheListedCharactersOverUtf8) {
    EXPECT_EQ(services::microblog::URLEncodedString("a-b_c.d~e%[]"), "a-b_c.d~e%[]");
    // Control characters are covered too: the newline becomes %0A and the tab %09, each with two
    // hex digits.
    EXPECT_EQ(services::microblog::URLEncodedString("=,!$&'()*+;@?\n\"<>#\t :/"),
              "%3D%2C%21%24%26%27%28%29%2A%2B%3B%40%3F%0A%22%3C%3E%23%09%20%3A%2F");
    EXPECT_EQ(services::microblog::URLEncodedString("\xEF\xBF\xBC\xE4\xB8\xAD"),
              "%EF%BF%BC%E4%B8%AD");
    // The input is UTF-8 in both functions; the named encoding applies to the output. The same
    // character is three bytes in UTF-8 but two in GB18030, hence two escapes.
    EXPECT_EQ(services::microblog::URLEncodedStringWithCFStringEncoding("\xE4\xB8\xAD", "GB18030"),
              "%D6%D0");
}

}  // namespace

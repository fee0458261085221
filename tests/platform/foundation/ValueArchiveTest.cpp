/*
 * Checks that a tree of values can be turned into archive text or an archive file and back, and
 * that damaged or foreign input gives no value. One sample tree feeds the round trips and is also
 * cut short to make broken archives. A small registered class stands for user objects, so decoding
 * also passes through the class registration and its factory. The last tests cover number
 * conversions of a single value and the Base64 coding of bytes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "tests/support/ScratchDir.h"

using namespace platform;

namespace {

// An archivable object with a number, an optional text and a link to another object of its own
// class, so that one sample covers absent fields and nesting.
class Point : public Archivable {
  public:
    int64_t x = 0;
    std::optional<std::string> label;
    std::shared_ptr<Point> next;
    std::string archiveClassName() const override { return "TestPoint"; }
    void encodeWithCoder(KeyedEncoder& c) const override {
        c.encodeInt64("x", x);
        c.encodeString("label", label);
        c.encodeObject("next", next);
    }
    // Returning null rejects the object. A missing x does that, and the factoryRejects case
    // depends on it; an absent label or next is accepted.
    static std::shared_ptr<Archivable> initWithCoder(const KeyedDecoder& d) {
        if (!d.contains("x")) return nullptr;
        auto p = std::make_shared<Point>();
        p->x = d.decodeInt64("x");
        p->label = d.decodeString("label");
        p->next = d.decodeObject<Point>("next");
        return p;
    }
};

// Ties the class name found in an archive to its factory before the tests run. The name must equal
// what archiveClassName returns, or archived points could not be decoded.
ArchiveClassRegistration reg("TestPoint", &Point::initWithCoder);

// Nine elements: null, bool, integer, fraction, text, bytes, date, dictionary and object. The
// round trip checks them by index, so a change of order here must be made there too.
Value sample() {
    auto inner = std::make_shared<Point>();
    inner->x = INT64_MIN;
    auto p = std::make_shared<Point>();
    // A double would round this to 9007199254740992, so the value shows whether integers stay
    // integers all the way.
    p->x = 9007199254740993;  // 2^53 + 1
    p->label = "点 A";
    p->next = inner;
    return Value(Value::Array{Value(), Value(true), Value(INT64_MAX), Value(-0.5), Value("文字"),
                              Value(Bytes{0, 1, 2, 255}), Value(Date{1765000000.25}),
                              Value(ValueDict{{"z", 1}, {"a", 2}, {"m", Value::Array{}}}),
                              Value(p)});
}

}  // namespace

TEST(KeyedArchive, RoundTripKeepsTypesOrderAnd64BitNumbers) {
    auto back = unarchiveFromString(archiveToString(sample()));
    ASSERT_TRUE(back);
    const auto& a = *back->array();
    ASSERT_EQ(a.size(), 9u);
    EXPECT_TRUE(a[0].isNull());
    EXPECT_EQ(a[1], Value(true));
    EXPECT_EQ(a[2].toInt(), INT64_MAX);
    EXPECT_EQ(a[3].toDouble(), -0.5);
    EXPECT_EQ(*a[4].string(), "文字");
    EXPECT_EQ(*a[5].data(), (Bytes{0, 1, 2, 255}));
    EXPECT_EQ(a[6].date()->seconds, 1765000000.25);
    // The dictionary keeps the order of insertion; sorted keys would read a, m, z.
    EXPECT_EQ(a[7].dict()->keys(), (std::vector<std::string>{"z", "a", "m"}));
    auto p = a[8].object<Point>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 9007199254740993);
    EXPECT_EQ(p->label, "点 A");
    ASSERT_TRUE(p->next);
    EXPECT_EQ(p->next->x, INT64_MIN);
    // The inner point never had a label, and it must come back absent, not as an empty text.
    EXPECT_FALSE(p->next->label);
}

TEST(KeyedArchive, FileRoundTripAndAbsentFile) {
    rctest::ScratchDir dir;
    EXPECT_FALSE(unarchiveFromFile(dir.file("none")));
    ASSERT_TRUE(archiveToFile(sample(), dir.file("a")));
    auto back = unarchiveFromFile(dir.file("a"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->array()->size(), 9u);
}

struct BadArchive {
    const char* name;
    std::string text;
};

class KeyedArchiveBad : public ::testing::TestWithParam<BadArchive> {};

// Each broken text must give no value and exactly one log line, so a failure deep inside the tree
// may not be reported again at each level above.
TEST_P(KeyedArchiveBad, ReadsAsNothingWithOneLogLine) {
    LogCapture log;
    EXPECT_FALSE(unarchiveFromString(GetParam().text));
    EXPECT_EQ(log.count("KeyedArchive"), 1u);
}

static std::string good() {
    return archiveToString(sample());
}

// Several cases are complete JSON with one thing wrong, so that each reaches its own check. An
// integer is expected as text under the i tag: 12x has a stray letter, and a bare 12 is a JSON
// number, so both are refused. The binary case passes its length, 10, explicitly: eight letters
// and digits plus two control bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedArchiveBad,
    ::testing::Values(
        BadArchive{"empty", ""}, BadArchive{"truncated", good().substr(0, good().size() / 2)},
        BadArchive{"cutLastByte", good().substr(0, good().size() - 1)},
        BadArchive{"foreign", R"({"hello":"world"})"},
        BadArchive{"binary", std::string("bplist00\x01\x02", 10)},
        BadArchive{"wrongVersion", R"({"archive":"rc-keyed","version":2,"root":{"n":null}})"},
        BadArchive{
            "unknownClass",
            R"({"archive":"rc-keyed","version":1,"root":{"o":{"class":"Nope","fields":[]}}})"},
        BadArchive{
            "factoryRejects",
            R"({"archive":"rc-keyed","version":1,"root":{"o":{"class":"TestPoint","fields":[]}}})"},
        BadArchive{"badInteger", R"({"archive":"rc-keyed","version":1,"root":{"i":"12x"}})"},
        BadArchive{"integerAsNumber", R"({"archive":"rc-keyed","version":1,"root":{"i":12}})"},
        BadArchive{"badTag", R"({"archive":"rc-keyed","version":1,"root":{"q":1}})"},
        BadArchive{"badBase64", R"({"archive":"rc-keyed","version":1,"root":{"x":"@@"}})"},
        BadArchive{"archiveNotText", R"({"archive":7,"version":1,"root":{"n":null}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyedArchive, DamagedFileReadsAsNothing) {
    rctest::ScratchDir dir;
    std::string text = archiveToString(sample());
    ASSERT_TRUE(writeFileAtomically(dir.file("cut"), text.substr(0, text.size() - 5)));
    LogCapture log;
    EXPECT_FALSE(unarchiveFromFile(dir.file("cut")));
    EXPECT_EQ(log.count("KeyedArchive"), 1u);
}

// The text is balanced, with 1000 openings matched by 1000 closings, so the JSON itself is
// complete. Refusing it keeps input from deciding how deep the decoding goes.
TEST(KeyedArchive, DeepNestingIsRefused) {
    std::string text = R"({"archive":"rc-keyed","version":1,"root":)";
    for (int i = 0; i < 1000; ++i) text += R"({"a":[)";
    text += R"({"n":null})";
    for (int i = 0; i < 1000; ++i) text += "]}";
    text += "}";
    EXPECT_FALSE(unarchiveFromString(text));
}

TEST(Value, NumbersConvertOthersFallBack) {
    // The fraction is dropped, not rounded to 4.
    EXPECT_EQ(Value(3.9).toInt(), 3);
    EXPECT_EQ(Value(true).toInt(), 1);
    EXPECT_TRUE(Value(int64_t(2)).toBool());
    // Text is not parsed as a number, even when it holds digits, so the fallback 7 is returned.
    EXPECT_EQ(Value("12").toInt(7), 7);
    EXPECT_FALSE(Value(5).toString());
}

TEST(Value, Base64) {
    // Lengths 0 to 6 pass twice through the possible remainders modulo 3, which decide the
    // padding: none, two signs or one.
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        Bytes b(s.begin(), s.end());
        auto back = base64Decode(base64Encode(b));
        ASSERT_TRUE(back) << s;
        EXPECT_EQ(*back, b);
    }
    // Four bytes make one full group, Zm9v, and one byte left over, which becomes Yg and two
    // padding signs.
    EXPECT_EQ(base64Encode(Bytes{'f', 'o', 'o', 'b'}), "Zm9vYg==");
    EXPECT_FALSE(base64Decode("Zm9v!"));
}

// The readers of the hall answers alone: element paths, the address text
// and the GB 18030 escapes.
#include <gtest/gtest.h>

#include "services/web/HallAnswers.h"

namespace {

using namespace services::web::hall;

std::string ids(const model::XmlElementList& l) {
    std::string s;
    for (auto& e : l) s += (s.empty() ? "" : ",") + e->attributeText("id");
    return s;
}

TEST(SelectPath, DescendantChainsInDocumentOrderEachOnce) {
    auto root = model::parseXmlDocument(
        "<root><a id=\"1\"><x><b id=\"2\"><b id=\"3\"/></b></x></a><b id=\"4\"/>"
        "<a id=\"5\"><a id=\"6\"><b id=\"7\"/></a></a></root>");
    ASSERT_TRUE(root);
    // Element 7 lies under both a 5 and a 6 but is listed once; 4 is left out because no a
    // encloses it.
    EXPECT_EQ(ids(selectPath(root, {"a", "b"})), "2,3,7");
    EXPECT_EQ(ids(selectPath(root, {"b"})), "2,3,4,7");
    EXPECT_EQ(ids(selectPath(root, {"a"})), "1,5,6");
    // Each name is looked for below the previous match, so a second b needs a b inside a b, which
    // only 3 is.
    EXPECT_EQ(ids(selectPath(root, {"a", "b", "b"})), "3");
    EXPECT_EQ(ids(selectPath(root, {"root"})), "");  // root has no id
    // The search includes the root itself, not just what lies below it.
    EXPECT_EQ(selectPath(root, {"root"}).size(), 1u);
    EXPECT_TRUE(selectPath(nullptr, {"a"}).empty());
}

struct AddressCase {
    const char* name;
    std::string text;
    std::optional<std::string> ip;
};
class AddressText : public ::testing::TestWithParam<AddressCase> {};
const AddressCase kAddress[] = {
    {"AsWritten", R"({"port":4100,"ip":"10.0.0.1","lock":0})", "\"10.0.0.1\""},
    {"Number", R"({"ip": 167772161 , "lock":1})", " 167772161 "},
    {"NoLock", R"({"ip":"10.0.0.1"})", std::nullopt},
    {"LockFirst", R"({"lock":1,"ip":"x"})", std::nullopt},
    {"NotObject", R"(["ip","lock"])", std::nullopt},
    {"Truncated", R"({"ip":"10.0.0.1","lock)", std::nullopt},
};
TEST_P(AddressText, RawIpBetweenKeyAndCommaBeforeLock) {
    const auto& c = GetParam();
    auto v = roomAddressOfText(c.text);
    // Once this holds, v and c.ip are both set or both empty, so checking v alone is enough below.
    ASSERT_EQ(v.has_value(), c.ip.has_value());
    if (v) {
        EXPECT_EQ((*v)["ip"], *c.ip);
    }
}
INSTANTIATE_TEST_SUITE_P(Texts, AddressText, ::testing::ValuesIn(kAddress),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RoomAddress, FirstOfEachListAndTheLockBit) {
    auto root = model::parseXmlDocument(
        "<root><addr_info name=\"房\"><addr>1.2.3.4</addr><port>4100</port><property>3</property>"
        "</addr_info><addr_info name=\"b\"><addr>5.6.7.8</addr></addr_info></root>");
    auto v = roomAddressOf(root);
    ASSERT_TRUE(v);
    // A property of 3 gives lock 1, a single bit and not the whole number. Values stay texts, and
    // the second addr_info is ignored.
    EXPECT_EQ(*v, nlohmann::json(
                      {{"ip", "1.2.3.4"}, {"port", "4100"}, {"lock", "1"}, {"roomName", "房"}}));
}

TEST(SearchName, EscapesEveryGb18030Byte) {
    // Each character is two bytes in GB 18030, 音 being D2 F4, so the UTF-8 input is converted
    // before it is escaped.
    EXPECT_EQ(gb18030QueryEscape("音乐"), "%D2%F4%C0%D6");
    EXPECT_EQ(gb18030QueryEscape("a b&c=d"), "a%20b%26c%3Dd");
    EXPECT_EQ(gb18030QueryEscape("A-z._~9"), "A-z._~9");
}

}  // namespace

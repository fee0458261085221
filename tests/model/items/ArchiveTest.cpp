// Archives of the archivable items round-trip field by field through the
// keyed archive text; what is not archived reads back at its initial value.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "model/items/LRGiftItem.h"
#include "model/items/LRRoomThemeItem.h"
#include "model/items/LRUserItem.h"
#include "platform/foundation/KeyedArchive.h"
#include "tests/model/items/FakeItemEnvironment.h"

namespace {

// Sends the item through the text form and back. A null result means the text could not be read,
// and callers assert on it before touching any field.
template <class T>
std::shared_ptr<T> roundTrip(std::shared_ptr<T> item) {
    const std::string text = platform::archiveToString(platform::Value(item));
    auto back = platform::unarchiveFromString(text);
    if (!back) return nullptr;
    return back->object<T>();
}

// Holding the check as a function lets items of unrelated types share one table.
struct ArchiveCase {
    std::string name;
    std::function<void()> check;
};

class ItemArchives : public ::testing::TestWithParam<ArchiveCase> {
  protected:
    // Set up anew for each case and kept until its check has finished.
    ScopedItemEnvironment scoped;
};

TEST_P(ItemArchives, RoundTrip) {
    GetParam().check();
}

// Builds a user, round-trips it and compares the fields. It returns void because a fatal assertion
// leaves the function with a plain return.
void userCase(int sex, int wantSex, model::OptionalText name) {
    auto u = std::make_shared<LRUserItem>();
    // The number is too large for 32 bits, so a narrowing anywhere on the way would show up.
    u->ID.set(9'000'000'000'123LL);
    u->setPhoneNum(32005);
    u->sexType.set(sex);
    u->setName(name);
    u->setBrithdayString("1999-12-31");
    u->province.set("广东");
    // A missing text and an empty one are different values; the city must come back without a
    // value and the mood as "".
    u->city.set(std::nullopt);
    u->moodContent.set("");
    u->power.set(4);  // not archived
    u->setState(0x1000);
    auto b = roundTrip(u);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->ID.get(), 9'000'000'000'123LL);
    EXPECT_EQ(b->storedPhoneNum(), 32005);
    EXPECT_EQ(b->sexType.get(), wantSex);
    EXPECT_EQ(b->name(), name);
    EXPECT_EQ(b->brithdayString(), "1999-12-31");
    // The test never sets the year itself: it has to follow from the birthday text, 1999 from
    // "1999-12-31".
    EXPECT_EQ(b->birthYear.get(), 1999);
    EXPECT_EQ(b->province.get(), "广东");
    EXPECT_EQ(b->city.get(), std::nullopt);
    EXPECT_EQ(b->moodContent.get(), "");
    EXPECT_EQ(b->power.get(), 0);
    // The state set above is not carried over, so the copy starts again at 0.
    EXPECT_EQ(b->state(), 0);
    EXPECT_TRUE(b->allowPrivateChat.get());
    EXPECT_EQ(b->loginSource.get(), 13);
}

// The lambdas run inside the test body, not while the table is built, so the item environment
// exists by the time they create items. In the two user cases a sex of 7 reads back as 1 and 0
// stays 0, and the name is tried both present and missing.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, ItemArchives,
    ::testing::Values(ArchiveCase{"UserFemale", [] { userCase(7, 1, std::string("Mei")); }},
                      ArchiveCase{"UserMaleNoName", [] { userCase(0, 0, std::nullopt); }},
                      ArchiveCase{"Gift",
                                  [] {
                                      auto g = std::make_shared<LRGiftItem>();
                                      g->initWithDic({{"gift_id", 100000172},
                                                      {"gift_price", 10},
                                                      {"gift_property", 4},
                                                      {"at_pic_md5", "abc"},
                                                      {"gift_name", "玫瑰"}});
                                      auto b = roundTrip(g);
                                      ASSERT_TRUE(b);
                                      EXPECT_EQ(b->ID.get(), 100000172);
                                      EXPECT_EQ(b->name.get(), "玫瑰");
                                      EXPECT_EQ(b->at_pic_md5.get(), "abc");
                                      // The dictionary gave a price of 10, but the copy holds 100,
                                      // the value a new gift starts with.
                                      EXPECT_FLOAT_EQ(b->price.get(), 100.0f);  // not archived
                                      EXPECT_EQ(b->giftType.get(), 1);
                                  }},
                      ArchiveCase{"Theme",
                                  [] {
                                      auto t = std::make_shared<LRRoomThemeItem>();
                                      // Both this number and the count of 5,000,000,000 below
                                      // exceed 32 bits, while the negative order checks that the
                                      // sign survives.
                                      t->nodeID = 1LL << 40;
                                      t->isHide = true;
                                      t->dispOrder = -3;
                                      t->nodeName = "节点";
                                      t->picUrl = "http://pic.test/x.png";
                                      t->onlinePeopleNum = 5'000'000'000LL;
                                      // One room is added so that the empty list in the copy
                                      // proves that rooms are left out of the archive.
                                      t->roomList.push_back(std::make_shared<LRRoomItem>());
                                      auto b = roundTrip(t);
                                      ASSERT_TRUE(b);
                                      EXPECT_EQ(b->nodeID, 1LL << 40);
                                      EXPECT_TRUE(b->isHide);
                                      EXPECT_EQ(b->dispOrder, -3);
                                      EXPECT_EQ(b->nodeName, "节点");
                                      EXPECT_EQ(b->picUrl, "http://pic.test/x.png");
                                      EXPECT_EQ(b->onlinePeopleNum, 5'000'000'000LL);
                                      EXPECT_TRUE(b->roomList.empty());
                                  }}),
    [](const auto& info) { return info.param.name; });

// A round trip would still pass if writer and reader changed a key together. Looking into the text
// pins the key names and the class name themselves; the quotes make each match a whole name.
TEST(ItemArchiveText, UserArchiveCarriesTheNamedKeys) {
    auto u = std::make_shared<LRUserItem>();
    u->ID.set(5);
    u->sexType.set(3);
    const std::string text = platform::archiveToString(platform::Value(u));
    for (const char* key : {"\"phoneNum\"", "\"ID\"", "\"sexType\""})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    EXPECT_NE(text.find("\"LRUserItem\""), std::string::npos);
}

}  // namespace

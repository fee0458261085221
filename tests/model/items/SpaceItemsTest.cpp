// The user-space items and the space answers of the fixtures.
#include <gtest/gtest.h>

#include "model/items/JsonValues.h"
#include "model/items/LRUserSpaceItems.h"
#include "tests/model/items/FakeItemEnvironment.h"

namespace {

// Checks the defaults, the reset and the JSON factories of the user-space items. The fixture test
// walks one answer from its "msg" member down to follows, visitors, photos and dynamics, and
// passes each element to the factory for its kind. Follow, visitor and praise entries become the
// same user type, though each has a factory of its own.
TEST(SpaceItems, Defaults) {
    LRPhtotDynamicsItem d;
    EXPECT_EQ(d.dinamic_type, 0);
    EXPECT_TRUE(d.dinamic_content.empty());
    EXPECT_TRUE(d.dinamic_entryContent.is_null());
    LRPhotoItem p;
    EXPECT_EQ(p.photo_id, "");
    EXPECT_FALSE(p.ispraised);
    EXPECT_EQ(p.loginSource.get(), 13);  // a user item underneath
}

TEST(SpaceItems, InitdataResetsAUsedItem) {
    LRPhotoUserItem u;
    u.initWithWithSpaceID("1", "n", "a", true);
    // The fields are moved away from their initial values first; otherwise the checks below would
    // pass even if initdata did nothing.
    u.rose_amount = "3";
    u.space_user_type = 2;
    u.isfollow = true;
    u.photoArray.push_back(std::make_shared<LRPhotoItem>());
    auto* before = &u.photoArray;
    u.initdata();
    EXPECT_EQ(u.space_uid, "");
    EXPECT_EQ(u.rose_amount, "");
    EXPECT_EQ(u.space_user_type, 0);
    EXPECT_FALSE(u.isspace);
    EXPECT_FALSE(u.isfollow);
    EXPECT_TRUE(u.photoArray.empty());
    EXPECT_EQ(before, &u.photoArray);
}

TEST(SpaceItems, SpaceAnswerFixture) {
    ScopedItemEnvironment scoped;
    auto doc = nlohmann::json::parse(readFixture("space.json"));
    const auto& msg = model::json::member(doc, "msg");
    auto follows = model::json::member(msg, "follows");
    ASSERT_EQ(follows.size(), 2u);
    auto f0 = LRPhotoUserItem::fromFollowJson(follows[0]);
    // Ids and counts are kept as texts in these items, so comparisons need "501", not 501.
    EXPECT_EQ(f0->space_uid, "501");
    EXPECT_EQ(f0->space_nick, "Anna");
    EXPECT_TRUE(f0->isspace);
    EXPECT_EQ(f0->space_rid, "1001");
    EXPECT_FALSE(LRPhotoUserItem::fromFollowJson(follows[1])->isspace);

    auto visitors = model::json::member(msg, "visitors");
    std::vector<bool> spaces;
    for (auto& v : visitors) spaces.push_back(LRPhotoUserItem::fromVisitorJson(v)->isspace);
    EXPECT_EQ(spaces, (std::vector<bool>{true, false, false}));  // "1", "0", missing

    auto photo = LRPhotoItem::fromPhotoJson(model::json::member(msg, "photos")[0]);
    EXPECT_EQ(photo->album_id, "9");
    EXPECT_EQ(photo->photo_id, "90");
    EXPECT_EQ(photo->photo_path, "http://space.example/p/90.jpg");
    EXPECT_EQ(photo->photo_time, "2026-12-01 10:00:00");

    auto dyn = model::json::member(msg, "dynamics");
    auto d0 = LRPhtotDynamicsItem::fromJson(dyn[0]);
    // The two kinds fill different members: this entry of type 2 carries a list of photos, while
    // the one of type 1 below leaves that list empty and puts its text into dinamic_entryContent.
    EXPECT_EQ(d0->dinamic_type, 2);
    ASSERT_EQ(d0->dinamic_content.size(), 2u);
    EXPECT_EQ(d0->dinamic_content[1]->photo_path, "http://space.example/p/92.jpg");
    EXPECT_TRUE(d0->ispraised);
    EXPECT_EQ(d0->dinamic_pnum, "4");
    auto d1 = LRPhtotDynamicsItem::fromJson(dyn[1]);
    EXPECT_EQ(d1->dinamic_type, 1);
    EXPECT_TRUE(d1->dinamic_content.empty());
    // The member is a JSON value, null by default, so it has to be compared or converted as JSON.
    EXPECT_EQ(d1->dinamic_entryContent, "changed the signature");

    // The praise answer is an array at its top level, without the "msg" wrapper of the space
    // answer.
    auto praise = nlohmann::json::parse(readFixture("praise.json"));
    auto p0 = LRPhotoUserItem::fromPraiseJson(praise[0]);
    EXPECT_EQ(p0->space_uid, "701");
    EXPECT_EQ(p0->space_acatar, "http://space.example/701.jpg");
    EXPECT_TRUE(p0->isspace);
    EXPECT_EQ(p0->rose_amount, "12");
    EXPECT_FALSE(LRPhotoUserItem::fromPraiseJson(praise[1])->isspace);
}

}  // namespace

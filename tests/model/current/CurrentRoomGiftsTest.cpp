// The gift catalogue, the stored gift pictures and the recommended rooms.
#include <gtest/gtest.h>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "tests/model/current/CurrentRoomTestEnvironment.h"

namespace {

// Four entries in the shapes the parser must accept: a list of gifts, no gifts, a single gift
// object in place of a list, and a string that is no category. The digests "aaa" and "bbb" are
// what the stored gifts are compared with further down.
const char* kCatalogue = R"([
  {"category_name":"Hot","category_id":1,"gift_item":[
     {"gift_id":11,"gift_name":"Rose","gift_price":10,"at_pic_md5":"aaa"},
     {"gift_id":12,"gift_name":"Car","gift_price":500,"at_pic_md5":"bbb"}]},
  {"category_name":"Empty","category_id":2},
  {"category_name":"One","category_id":3,"gift_item":{"gift_id":31,"gift_name":"Star"}},
  "not a category"
])";

class CurrentRoomGifts : public ::testing::Test, public RoomFixture {
  protected:
    ScratchUtility utility;

    // Sets only the id and the picture digest, the two values these tests vary in a stored gift.
    std::shared_ptr<LRGiftItem> storedGift(int64_t id, const std::string& md5) {
        auto g = std::make_shared<LRGiftItem>();
        g->ID.set(id);
        g->at_pic_md5.set(md5);
        return g;
    }
    // Gives the ids in stored order. A missing list, a value that is no array and an empty array
    // all come back as an empty vector, and elements that are no gift items are skipped.
    std::vector<int64_t> storedIds() {
        std::vector<int64_t> ids;
        auto stored = (*utility).localGiftList();
        if (stored && stored->array())
            for (auto& v : *stored->array())
                if (auto g = v.object<LRGiftItem>()) ids.push_back(g->ID.get());
        return ids;
    }
    void picture(int64_t id) {
        (*utility).saveFileAtDocmuent("png", std::to_string(id) + "_a_t.png");
    }
    // Must build the same name as picture() does, for example "12_a_t.png" for gift 12; otherwise
    // the checks for deleted files would pass without proving anything.
    bool hasPicture(int64_t id) {
        return (*utility).PathAtDocument(std::to_string(id) + "_a_t.png").has_value();
    }
};

TEST_F(CurrentRoomGifts, CatalogueByCategoryInOrder) {
    room->setSourceGiftListWithXMLData(nlohmann::json::parse(kCatalogue), *utility);
    EXPECT_TRUE(room->isSucGetGiftList.get());
    auto categories = room->sourceGiftList();
    ASSERT_TRUE(categories);
    // The string entry is skipped without ending the parse, so three of the four entries remain.
    ASSERT_EQ(categories->size(), 3u);
    EXPECT_EQ((*categories)[0]->giftList().size(), 2u);
    EXPECT_TRUE((*categories)[1]->giftList().empty());   // no "gift_item"
    EXPECT_EQ((*categories)[2]->giftList().size(), 1u);  // a lone gift object
    std::vector<int64_t> all;
    // The combined list joins the gifts of the categories in catalogue order: 11 and 12 from the
    // first, none from the second, 31 from the third.
    for (auto& g : room->combineGiftCategoryList()) all.push_back(g->ID.get());
    EXPECT_EQ(all, (std::vector<int64_t>{11, 12, 31}));
    ASSERT_TRUE(room->giftItemWithId(12));
    EXPECT_EQ(room->giftItemWithId(12)->name.get(), model::OptionalText("Car"));
    EXPECT_EQ(room->giftItemWithId(99), nullptr);
    // A new catalogue replaces the old one.
    room->setSourceGiftListWithXMLData(nlohmann::json::parse(R"([{"category_name":"X"}])"),
                                       *utility);
    EXPECT_EQ(room->sourceGiftList()->size(), 1u);
    EXPECT_TRUE(room->combineGiftCategoryList().empty());
}

// An object where a list is expected must leave the earlier catalogue in place, not empty it.
TEST_F(CurrentRoomGifts, AnAnswerThatIsNoListChangesNothing) {
    room->setSourceGiftListWithXMLData(nlohmann::json::parse(kCatalogue), *utility);
    platform::LogCapture log;
    room->setSourceGiftListWithXMLData(nlohmann::json::parse(R"({"a":1})"), *utility);
    EXPECT_EQ(room->sourceGiftList()->size(), 3u);
}

// A stored gift 12 before a catalogue arrives, and what is left of its entry and its picture file
// afterwards. The first field also serves as the name of the test case.
struct StoredCase {
    const char* what;
    std::string storedMd5;
    bool fileThere;
    bool keptEntry, keptFile;
};

class CurrentRoomStoredGifts : public CurrentRoomGifts,
                               public ::testing::WithParamInterface<StoredCase> {};

// Taking in a catalogue also tidies the stored gifts. An entry is judged only if the catalogue
// lists its id, so gift 77 keeps both its entry and its picture in every case.
TEST_P(CurrentRoomStoredGifts, PicturesWithAChangedDigestAreDropped) {
    const auto& c = GetParam();
    // Gift 12 as stored earlier; gift 77 is not in the catalogue.
    (*utility).recodeGiftListAtDocuments(platform::Value(platform::Value::Array{
        platform::Value(storedGift(77, "zzz")), platform::Value(storedGift(12, c.storedMd5))}));
    picture(77);
    if (c.fileThere) picture(12);
    room->setSourceGiftListWithXMLData(nlohmann::json::parse(kCatalogue), *utility);
    const std::vector<int64_t> expected =
        c.keptEntry ? std::vector<int64_t>{77, 12} : std::vector<int64_t>{77};
    EXPECT_EQ(storedIds(), expected);
    EXPECT_EQ(hasPicture(12), c.keptFile);
    EXPECT_TRUE(hasPicture(77));
}

// The catalogue has "bbb" for gift 12. An equal digest keeps entry and file. With "old" and the
// file present both go, leaving {77}. With "old" and no file there is nothing to delete, and the
// entry stays: {77, 12}.
INSTANTIATE_TEST_SUITE_P(Digests, CurrentRoomStoredGifts,
                         ::testing::Values(StoredCase{"SameDigest", "bbb", true, true, true},
                                           StoredCase{"ChangedDigest", "old", true, false, false},
                                           StoredCase{"ChangedDigestFileMissing", "old", false,
                                                      true, false}),
                         [](const auto& info) { return std::string(info.param.what); });

// The first catalogue removes entry 11 together with its file. The second finds no stored entry
// for 11 with an outdated digest, so the picture saved in between survives. If the entry outlived
// its file, the new picture would be deleted too.
TEST_F(CurrentRoomGifts, TheLastDroppedEntryEmptiesTheStoredList) {
    (*utility).recodeGiftListAtDocuments(
        platform::Value(platform::Value::Array{platform::Value(storedGift(11, "old"))}));
    picture(11);
    room->setSourceGiftListWithXMLData(nlohmann::json::parse(kCatalogue), *utility);
    EXPECT_TRUE(storedIds().empty());
    EXPECT_FALSE(hasPicture(11));
    // A fresh picture of the new digest is not deleted by the next catalogue.
    picture(11);
    room->setSourceGiftListWithXMLData(nlohmann::json::parse(kCatalogue), *utility);
    EXPECT_TRUE(hasPicture(11));
}

// Only rooms with a positive id are taken: 5 and 6 stay, 0 and -4 are dropped. Room 6 shows that
// the id alone is enough, as the other attributes may be absent.
TEST_F(CurrentRoomGifts, RecommendedRoomsFromTheMediaServerAnswer) {
    auto doc = model::parseXmlDocument(
        R"(<r><room id="5" name="Five" usercount="12" port="9000" ip="1.2.3.4" pic="p.png"/>)"
        R"(<room id="0" name="Zero"/><room id="-4" name="Neg"/><room id="6"/></r>)");
    ASSERT_TRUE(doc);
    auto elements = doc->elementsNamed("room");
    room->setMediaRecommentListWithList(&elements);
    auto rooms = room->meadiaRecommnetList();
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[0]->ID.get(), 5);
    EXPECT_EQ(rooms[0]->name.get(), model::OptionalText("Five"));
    EXPECT_EQ(rooms[0]->curUser.get(), 12);
    EXPECT_EQ(rooms[0]->port.get(), 9000);
    EXPECT_EQ(rooms[0]->ipString.get(), "1.2.3.4");
    EXPECT_EQ(rooms[0]->picURL.get(), model::OptionalText("p.png"));
    EXPECT_EQ(rooms[1]->ID.get(), 6);
    // Not a list: nothing happens; a new list replaces the old one.
    room->setMediaRecommentListWithList(nullptr);
    EXPECT_EQ(room->meadiaRecommnetList().size(), 2u);
    model::XmlElementList none;
    // An empty list is a valid answer and clears the rooms, unlike the null pointer above, which
    // leaves both in place.
    room->setMediaRecommentListWithList(&none);
    EXPECT_TRUE(room->meadiaRecommnetList().empty());
}

}  // namespace

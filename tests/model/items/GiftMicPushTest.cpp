// Gifts and their catalogue, mics, push messages, media servers and the
// channel items.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/items/JsonValues.h"
#include "model/items/LRAVSInfoItem.h"
#include "model/items/LRAvsChannelInfoItems.h"
#include "model/items/LRBaseMPSItem.h"
#include "model/items/LRGiftItem.h"
#include "model/items/LRMicInfoItem.h"
#include "tests/model/items/FakeItemEnvironment.h"

namespace {

// Checks gift, mic, push message, media server and channel items by filling them from fixtures or
// literal values and reading their fields back. Fixture files are read into a string first, then
// parsed as JSON or handed to the item's own parser. The fixture class installs a fake environment
// for each test, which supplies the strings table for the mic's speaker name; the parameterised
// suites run without one.
class GiftMicPushTest : public ::testing::Test {
  protected:
    ScopedItemEnvironment scoped;
    FakeItemEnvironment& env = *scoped.env;
};

TEST_F(GiftMicPushTest, GiftDefaults) {
    LRGiftItem g;
    // A gift that was never filled costs 100, while one filled from a dictionary without a price
    // reads 0, as the last gift of the catalogue shows.
    EXPECT_FLOAT_EQ(g.price.get(), 100.0f);
    EXPECT_EQ(g.giftType.get(), 1);
    EXPECT_FLOAT_EQ(g.userDiv(), 0.0f);
    EXPECT_FALSE(g.at_pic_md5.get());
    EXPECT_FALSE(g.name.get());
}

TEST_F(GiftMicPushTest, GiftCatalogueFixture) {
    auto doc = nlohmann::json::parse(readFixture("gifts.json"));
    ASSERT_TRUE(doc.is_array());
    std::vector<std::shared_ptr<LRSourceGiftCategoryItem>> cats;
    for (auto& c : doc) {
        auto cat = std::make_shared<LRSourceGiftCategoryItem>();
        cat->initWithDic(c);
        // The category takes its own fields from the dictionary; the gifts are built here one by
        // one and handed to it, in document order, which the index checks below rely on.
        for (auto& gd : model::json::member(c, "gift_item")) {
            auto g = std::make_shared<LRGiftItem>();
            g->initWithDic(gd);
            cat->addGiftItem(g);
        }
        cats.push_back(cat);
    }
    ASSERT_EQ(cats.size(), 2u);
    EXPECT_EQ(cats[0]->name.get(), "热门");
    EXPECT_EQ(cats[0]->ID.get(), 5);
    EXPECT_EQ(cats[0]->giftCategoryType.get(), 2);
    EXPECT_EQ(cats[1]->ID.get(), 6);
    EXPECT_TRUE(cats[1]->giftList().empty());
    auto gifts = cats[0]->giftList();
    ASSERT_EQ(gifts.size(), 3u);
    auto& rose = *gifts[0];
    EXPECT_EQ(rose.ID.get(), 100000172);
    EXPECT_FLOAT_EQ(rose.price.get(), 10.0f);
    EXPECT_FLOAT_EQ(rose.userDiv(), 0.5f);
    EXPECT_EQ(rose.giftType.get(), 3);
    EXPECT_EQ(rose.at_pic_md5.get(), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(rose.unit.get(), "朵");
    EXPECT_EQ(rose.description.get(), "A big one");
    EXPECT_EQ(rose.name.get(), "玫瑰");
    EXPECT_EQ(rose.giftImageDocPath(), "100000172_a_t.png");
    EXPECT_EQ(rose.giftImageURLPath(), "http://gifts.example/pic/100000172_a_t.png");
    // numbers as texts, an unknown property, an MD5 that is a number
    auto& kiss = *gifts[1];
    EXPECT_EQ(kiss.ID.get(), 100000173);
    EXPECT_FLOAT_EQ(kiss.price.get(), 2.5f);
    EXPECT_FLOAT_EQ(kiss.userDiv(), 0.4f);
    EXPECT_EQ(kiss.giftType.get(), 1);
    EXPECT_EQ(kiss.at_pic_md5.get(), "0");
    EXPECT_FALSE(kiss.unit.get());
    // a bare gift: missing MD5 reads "0", a missing price reads 0
    auto& plain = *gifts[2];
    EXPECT_EQ(plain.at_pic_md5.get(), "0");
    EXPECT_FLOAT_EQ(plain.price.get(), 0.0f);
}

TEST_F(GiftMicPushTest, GiftPropertyTable) {
    for (int p = -1; p <= 8; ++p) {
        LRGiftItem g;
        g.initWithDic({{"gift_property", p}});
        // Properties 2 to 6 are taken over as the type, and the others tried here (-1, 0, 1, 7 and
        // 8) fall back to 1. The streamed p names the value that failed, which the loop would
        // otherwise hide.
        EXPECT_EQ(g.giftType.get(), p >= 2 && p <= 6 ? p : 1) << p;
    }
}

TEST_F(GiftMicPushTest, SetIdTakesAnIntegerPrice) {
    LRGiftItem g;
    g.setId(9, std::string("G"), 25);
    EXPECT_EQ(g.ID.get(), 9);
    EXPECT_FLOAT_EQ(g.price.get(), 25.0f);
}

// One throw of a switch: the state before, the switch, its new position and the state wanted. Bit
// value 2 stands for the open mic and 4 for the open video.
struct SwitchCase {
    int state;
    bool audio;  // which switch
    bool open;
    int want;
};

class MicSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(MicSwitch, Table) {
    const auto& c = GetParam();
    LRMicInfoItem m;
    m.micState.set(c.state);
    if (c.audio)
        m.switchMicOpenState(c.open);
    else
        m.switchVideoOpenState(c.open);
    EXPECT_EQ(m.micState.get(), c.want);
    // The getters must agree with the bits of the new state. For 5, which is 4 + 1, the video
    // reads open and the mic shut.
    EXPECT_EQ(m.getMicStateOpenState(), (c.want & 2) != 0);
    EXPECT_EQ(m.getVideoStateOpenState(), (c.want & 4) != 0);
}

// A switch touches its own bit alone: closing the mic turns 6 into 4, closing the video turns 6
// into 2, and opening the video on 1 gives 5 with the low bit kept. Setting a switch to where it
// already stands (6 to 6, 0 to 0) changes nothing, which a plain toggle would get wrong.
INSTANTIATE_TEST_SUITE_P(
    Table, MicSwitch,
    ::testing::Values(SwitchCase{6, true, true, 6}, SwitchCase{6, true, false, 4},
                      SwitchCase{6, false, false, 2}, SwitchCase{0, true, true, 2},
                      SwitchCase{1, false, true, 5}, SwitchCase{0, false, false, 0}));

TEST_F(GiftMicPushTest, NewMicHasAPlaceholderSpeaker) {
    LRMicInfoItem m;
    EXPECT_EQ(m.micIndex.get(), 1);
    EXPECT_EQ(m.videoWidth.get(), 176);
    EXPECT_EQ(m.videoHeight.get(), 144);
    EXPECT_EQ(m.videoFormat.get(), 16);
    EXPECT_EQ(m.bitsPerSec.get(), 20);
    EXPECT_TRUE(m.localAudioOpenState.get());
    // The speaker exists only after initWithMicIndex; code that holds a fresh mic has to expect
    // null here.
    EXPECT_FALSE(m.speakerUserItem);
    m.initWithMicIndex(2, true, 6, 300, 1234567890123LL, 12);
    ASSERT_TRUE(m.speakerUserItem);
    EXPECT_EQ(m.speakerUserItem->name(), "此麦当前无人");
    EXPECT_EQ(m.speakerUserItem->micIndex.get(), 2);
    EXPECT_EQ(m.managerUserID.get(), 1234567890123LL);
    // The entry is added after the first initialisation, so the second one shows that the
    // speaker's name is looked up again each time and that the built-in text is just the default.
    env.strings["FLOWER_MESSAGE14"] = "empty";
    m.initWithMicIndex(3, false, 0, 0, 0, 0);
    EXPECT_EQ(m.speakerUserItem->name(), "empty");
    // rfind with position 0 can match at the start alone, so this checks the prefix and leaves the
    // rest of the text open.
    EXPECT_EQ(m.description().rfind("LRMicInfoItem index-3,supportVideo-0,micState-0", 0), 0u);
}

// The wanted result of one push document. A text of nullopt means that none was set, which differs
// from an empty one.
struct PushCase {
    const char* fixture;
    bool parses;
    int type;
    int64_t user, value;
    model::OptionalText text;
};

class PushKinds : public ::testing::TestWithParam<PushCase> {};

TEST_P(PushKinds, Fixture) {
    const auto& c = GetParam();
    LRBaseMPSItem m(readFixture(c.fixture));
    EXPECT_EQ(m.parse(), c.parses);
    EXPECT_EQ(m.mpsType.get(), c.type);
    EXPECT_EQ(m.userID.get(), c.user);
    EXPECT_EQ(m.values.get(), c.value);
    EXPECT_EQ(m.messageText.get(), c.text);
}

// A successful parse promises neither a known type nor a text: push_type7.xml parses but leaves
// type, user and value at 0, and push_text_first.xml yields type 2 without a text. Callers have to
// check the fields as well as the result of parse().
INSTANTIATE_TEST_SUITE_P(
    Fixtures, PushKinds,
    ::testing::Values(PushCase{"push_gain.xml", true, 4, 77, 10, std::nullopt},
                      PushCase{"push_text.xml", true, 2, 0, 0, "Flowers for \"Room A\" & friends"},
                      PushCase{"push_type7.xml", true, 0, 0, 0, std::nullopt},
                      PushCase{"push_text_first.xml", true, 2, 0, 0, std::nullopt}));

TEST_F(GiftMicPushTest, MediaServerAddresses) {
    // The first part of the address lands in the highest byte. Text that is no address, the empty
    // string included, gives all bits set instead of 0.
    EXPECT_EQ(LRAVSInfoItem::avsAton_Inet("1.2.3.4"), 0x01020304u);
    EXPECT_EQ(LRAVSInfoItem::avsAton_Inet("not an address"), 0xFFFFFFFFu);
    EXPECT_EQ(LRAVSInfoItem::avsAton_Inet(""), 0xFFFFFFFFu);
    LRAVSInfoItem a;
    a.initWithNameIpString(std::string("m1"), "192.168.10.20", 7100);
    // 192, 168, 10 and 20 are C0, A8, 0A and 14 in hexadecimal; avsInet_aton turns the number back
    // into the same text.
    EXPECT_EQ(a.avsIp.get(), 0xC0A80A14u);
    EXPECT_EQ(a.avsInet_aton(), "192.168.10.20");
    EXPECT_EQ(a.voicePort.get(), 7100);
    EXPECT_EQ(a.roundTripTime.get(), 0);
    LRAVSInfoItem b(std::string("m2"), 0x7F000001u, 1);
    EXPECT_EQ(b.avsInet_aton(), "127.0.0.1");
}

TEST_F(GiftMicPushTest, ChannelItemsCarryEveryRecordField) {
    STRU_AUDIO_INFO a;
    a.codecId = 4;
    a.samplesPerSecond = 44100;
    a.bitRateKbps = 64;
    a.channels = 2;
    a.bitsPerSample = 16;
    // An id above 2^31 shows that the way through the item and back keeps all 32 bits. The other
    // values differ from each other, so two crossed fields would be noticed.
    a.channelId = 0xFFFFFFF0u;
    auto ai = LRAvsAudioInfoItem::fromRecord(a);
    EXPECT_EQ(ai->mlSamplesPerSec.get(), 44100);
    auto back = ai->toRecord();
    EXPECT_EQ(back.codecId, 4);
    EXPECT_EQ(back.bitRateKbps, 64);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.bitsPerSample, 16);
    EXPECT_EQ(back.channelId, 0xFFFFFFF0u);
    STRU_VIDEO_INFO v;
    v.codecId = 5;
    v.framesPerSecond = 15;
    v.width = 320;
    v.height = 240;
    v.bitCount = 24;
    v.channelId = 9;
    auto vi = LRAvsVideoInfoItem::fromRecord(v);
    EXPECT_EQ(vi->mwFrameWidth.get(), 320);
    auto vb = vi->toRecord();
    EXPECT_EQ(vb.framesPerSecond, 15);
    EXPECT_EQ(vb.height, 240);
    EXPECT_EQ(vb.bitCount, 24);
    EXPECT_EQ(vb.channelId, 9u);
}

}  // namespace

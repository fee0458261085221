// The user item: state bits, loss grades, avatar addresses, the photo-number
// lookup, naming, the private conversation and the room's user order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "model/items/LRUserItem.h"
#include "tests/model/items/FakeItemEnvironment.h"

namespace {

// Covers a user item from its state word to its place in the user list. Much of what an item
// reports is derived: rights come from state bits, the picture address from a number, a missing
// name from the environment, and the grade from reported losses. The fixture installs a fake
// environment that supplies those lookups, the clock and the logged-in id. The conversation tests
// check that the message list is capped, shared between copies and usable from several threads.
class UserItemTest : public ::testing::Test {
  protected:
    ScopedItemEnvironment scoped;
    FakeItemEnvironment& env = *scoped.env;
};

// A state word and the rights it must decode to. Bit 3 marks a visitor unless bit 2 is set as
// well, bit 4 is the camera and bit 11 public chat.
struct StateCase {
    int state;
    bool limitSpeak, hermit, visitor, camera, publicChat, privateChat, flower;
};

class UserStateBits : public ::testing::TestWithParam<StateCase> {};

TEST_P(UserStateBits, Decode) {
    const auto& c = GetParam();
    LRUserItem u;
    // Decoding overwrites every right: a fresh item allows chat and flowers, yet state 0 turns all
    // three off.
    u.setState(c.state);
    EXPECT_EQ(u.state(), c.state);
    EXPECT_EQ(u.isLimitSpeak.get(), c.limitSpeak);
    EXPECT_EQ(u.isHermitState.get(), c.hermit);
    EXPECT_EQ(u.isVisitor.get(), c.visitor);
    EXPECT_EQ(u.hasCamera.get(), c.camera);
    EXPECT_EQ(u.allowPublicChat.get(), c.publicChat);
    EXPECT_EQ(u.allowPrivateChat.get(), c.privateChat);
    EXPECT_EQ(u.allowSendFlower.get(), c.flower);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UserStateBits,
    ::testing::Values(StateCase{0, false, false, false, false, false, false, false},
                      // bits 3, 11, 12, 13: a visitor who may chat and send flowers
                      StateCase{(1 << 3) | (1 << 11) | (1 << 12) | (1 << 13), false, false, true,
                                false, true, true, true},
                      // bits 2 and 3: not a visitor
                      StateCase{0x0C, false, false, false, false, false, false, false},
                      StateCase{0x04, false, false, false, false, false, false, false},
                      StateCase{0x01 | 0x02 | 0x10, true, true, false, true, false, false, false},
                      // the login-source byte does not touch the rights
                      StateCase{static_cast<int>(0x13000000u) | (1 << 11), false, false, false,
                                false, true, false, false}));

TEST_F(UserItemTest, InitialValues) {
    LRUserItem u;
    EXPECT_EQ(u.loginSource.get(), 13);
    EXPECT_FLOAT_EQ(u.avgLostRate.get(), -1.0f);
    EXPECT_TRUE(u.allowPrivateChat.get());
    EXPECT_TRUE(u.allowPublicChat.get());
    EXPECT_TRUE(u.allowSendFlower.get());
    EXPECT_FALSE(u.name().has_value());
    EXPECT_FALSE(u.privateMessageList());
    EXPECT_EQ(u.newMessageTime(), "");
}

TEST_F(UserItemTest, LossGradeAfterOneAndTwoReports) {
    LRUserItem u;
    auto a = std::make_shared<LRAvsAudioInfoItem>();
    // setNetworkState finds its stream by channel id, so the audio and video items need different
    // ids before any report arrives.
    a->mulChannelID.set(7);
    auto v = std::make_shared<LRAvsVideoInfoItem>();
    v->mulChannelID.set(8);
    u.audioInfoItem.set(a);
    u.videoInfoItem.set(v);
    EXPECT_FLOAT_EQ(u.avgNetworkLostRate(), 0.0f);
    u.setNetworkState(2.0f, 7);
    EXPECT_EQ(u.numLostRate.get(), 1);
    EXPECT_FLOAT_EQ(u.avgNetworkLostRate(), 0.0f);  // one report: no mean yet
    u.setNetworkState(10.0f, 8);
    EXPECT_EQ(u.numLostRate.get(), 2);
    // The mean of the two reports is (2 + 10) / 2 = 6, which falls in the band from 4 to below 10
    // and so gives grade 4.
    EXPECT_FLOAT_EQ(u.avgLostRate.get(), 6.0f);
    EXPECT_FLOAT_EQ(u.avgNetworkLostRate(), 4.0f);
    // an unknown channel still advances the counter: 2 -> 1, the mean stays
    u.setNetworkState(50.0f, 99);
    EXPECT_EQ(u.numLostRate.get(), 1);
    EXPECT_FLOAT_EQ(u.avgLostRate.get(), 6.0f);
    EXPECT_EQ(u.getAudioChannelID(), 7u);
    EXPECT_EQ(u.getVideoChannelID(), 8u);
}

class LossGrade : public ::testing::TestWithParam<std::pair<float, float>> {};

TEST_P(LossGrade, Table) {
    LRUserItem u;
    // Sets the mean directly, so the grade can be checked without sending reports.
    u.avgLostRate.set(GetParam().first);
    EXPECT_FLOAT_EQ(u.avgNetworkLostRate(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Table, LossGrade,
                         ::testing::Values(std::pair{-1.0f, 0.0f}, std::pair{0.0f, 5.0f},
                                           std::pair{3.9f, 5.0f}, std::pair{4.0f, 4.0f},
                                           std::pair{9.9f, 4.0f}, std::pair{10.0f, 3.0f},
                                           std::pair{14.0f, 2.0f}, std::pair{29.9f, 2.0f},
                                           std::pair{30.0f, 1.0f}));

TEST_F(UserItemTest, AvatarAddresses) {
    LRUserItem u;
    // An id that does not fit in 32 bits shows that file names are built from the full number.
    u.ID.set(123456789012LL);
    EXPECT_EQ(u.photoImageString(31999), "31999.png");
    EXPECT_EQ(u.photoImageURL(31999), "http://pic.test/rx/client/3.0/face/80/31999.png");
    // From 32000 on a picture belongs to one user, so its name includes the user id and it comes
    // from the upload host. Numbers below that name shared pictures on the picture host.
    EXPECT_EQ(u.photoImageString(32000), "123456789012_32000.png");
    EXPECT_EQ(u.photoImageURL(32000), "http://upload.test/upload/uploadimg/123456789012_32000.png");
    u.setPhoneNum(5);
    u.setPhotoUrl("http://ignored");
    // The address follows the photo number, and the one passed to setPhotoUrl has no effect on it.
    EXPECT_EQ(u.photoUrl(), "http://pic.test/rx/client/3.0/face/80/5.png");
}

TEST_F(UserItemTest, PhotoNumberMinusOneIsLookedUpOnce) {
    env.addUser(42, "Room Copy")->setPhoneNum(31);
    LRUserItem u;
    u.ID.set(42);
    u.setPhoneNum(LRUserItem::kUnknownPhoto);
    // The unknown number makes the item ask the environment, which answers from the room's copy of
    // user 42, a separate object with the same id.
    EXPECT_EQ(u.phoneNum(), 31);
    env.users[42]->setPhoneNum(99);
    // The first answer was stored, so the room copy's change to 99 is not seen and no second
    // lookup happens.
    EXPECT_EQ(u.phoneNum(), 31);
    EXPECT_EQ(env.photoLookups, 1);
}

TEST_F(UserItemTest, SetUserIdNamesAndLoginSource) {
    env.addUser(5, "Known");
    LRUserItem a;
    // The state packs two things: 19 in the top byte is the login source, and 8 is bit 3, the
    // visitor mark. With no name given, the name comes from the room's user 5.
    a.setUserID(5, std::nullopt, 3, 2, (19 << 24) | 8, 4, 0);
    EXPECT_EQ(a.name(), "Known");
    EXPECT_EQ(a.loginSource.get(), 19);
    EXPECT_EQ(a.loginSourceString(), "iPhone手机");
    EXPECT_TRUE(a.isVisitor.get());
    EXPECT_EQ(a.storedPhoneNum(), 3);
    LRUserItem b;
    b.setUserID(8888, std::nullopt, 0, 0, 0, 0, 11);
    // No name was given and the environment does not know the id, so the id itself serves as the
    // name.
    EXPECT_EQ(b.name(), "8888");
    EXPECT_EQ(b.loginSource.get(), 0);  // the state's top byte, not the argument
    EXPECT_EQ(b.loginSourceString(), "PC客户端");
    LRUserItem c;
    c.setUserID(9, std::string(), 0, 0, static_cast<int>(0xFF000000u), 0, 0);
    EXPECT_EQ(c.name(), "");             // an empty name is a name
    EXPECT_EQ(c.loginSource.get(), -1);  // arithmetic shift
    EXPECT_FALSE(c.loginSourceString());
}

TEST_F(UserItemTest, Texts) {
    LRUserItem u;
    u.ID.set(77);
    EXPECT_EQ(u.idString(), "77");
    EXPECT_EQ(u.rxAndIdString(), "RX-77");
    EXPECT_EQ(u.sexString(), "男");
    u.sexType.set(2);
    EXPECT_EQ(u.sexString(), "女");
    EXPECT_FALSE(u.showPower());
    u.power.set(3);
    EXPECT_EQ(u.showPower(), "Icon_user_power3");
    EXPECT_EQ(u.userLevelTitle(), "");
    u.vipLevel.set(4);
    EXPECT_EQ(u.userLevelTitle(), "4级Brivel");
    u.setPeerLevel(6);
    // A peer title takes precedence over the VIP title, although vipLevel is still 4.
    EXPECT_EQ(u.userLevelTitle(), "至尊王者");
    u.setPeerLevel(3);
    EXPECT_EQ(u.peerLevelTitle(), "紫金皇冠");
    u.setPeerLevel(7);
    // A level beyond the known titles gives an empty text.
    EXPECT_EQ(u.peerLevelTitle(), "");
    env.strings["USER_VIP_LEVE_TITLE1"] = "VIP %d %d %@";  // a hostile table entry
    u.setPeerLevel(0);
    // Only the first placeholder is replaced and the rest stays as plain text. Using the entry as
    // a printf format would read arguments that were never passed.
    EXPECT_EQ(u.userLevelTitle(), "VIP 4 %d %@");
    u.setName("Zed");
    EXPECT_EQ(
        u.description(),
        "userId-77 power-3 phoneNum-0 vipLevel-4loginSource-13 peerLevel-0 name-Zed,proType-0");
}

TEST_F(UserItemTest, AreaAgeAndBirthday) {
    LRUserItem u;
    u.province.set("0");
    // The province held the index "0". Asking for the area also replaces the stored value by the
    // name, as the next check shows, so this getter changes the item.
    EXPECT_EQ(u.areaString(), "北京 ");
    EXPECT_EQ(u.province.get(), "北京");
    EXPECT_EQ(u.ageString(), "");
    u.birthMonth.set(3);
    u.birthDay.set(9);
    u.birthYear.set(1990);
    // Month and day are written without leading zeros, while setBrithdayString accepts them.
    EXPECT_EQ(u.brithdayString(), "1990-3-9");
    u.setBrithdayString("1985-01-02");
    EXPECT_EQ(u.birthYear.get(), 1985);
    // the manual clock's wall time is in December 2025
    EXPECT_EQ(u.ageString(), "40岁");
}

// A minimal conversation line whose time text contains its id, so a test can tell from
// newMessageTime() which line the user item looked at.
class Line : public LRConversationLine {
  public:
    explicit Line(int id, bool read = false, std::optional<int> mark = std::nullopt)
        : id(id), read(read), mark(mark) {}
    int id;
    bool read;
    std::optional<int> mark;
    bool isRead() const override { return read; }
    void setIsRead(bool r) override { read = r; }
    std::string newMessageTime() const override { return "t" + std::to_string(id); }
    std::optional<int> giftPackMark() const override { return mark; }
};

TEST_F(UserItemTest, HundredAndFirstLineDropsTheOldest) {
    LRUserItem u;
    std::vector<std::shared_ptr<Line>> lines;
    for (int i = 0; i < 101; ++i) {
        lines.push_back(
            std::make_shared<Line>(i, false, i == 50 ? std::optional(9) : std::nullopt));
        u.addPrivateMessageItem(lines.back());
    }
    ASSERT_EQ(u.privateMessageList()->size(), 100u);
    EXPECT_TRUE(lines[0]->read);  // marked read before it went
    // The time comes from the front of the list, the oldest line still kept.
    EXPECT_EQ(u.newMessageTime(), "t1");
    EXPECT_EQ(u.unReadMessageNum(), 100);
    EXPECT_TRUE(u.containGiftPackMark(9));
    EXPECT_FALSE(u.containGiftPackMark(8));
    // The result is the number of lines that changed from unread to read, which is why a second
    // call returns 0.
    EXPECT_EQ(u.setAllPrivateMessageRead(), 100);
    EXPECT_FALSE(u.isExitUnReadMessage());
    EXPECT_EQ(u.setAllPrivateMessageRead(), 0);
}

TEST_F(UserItemTest, CopySharesTheConversation) {
    LRUserItem a;
    a.ID.set(3);
    a.setName("A");
    a.setState(1 << 4);
    a.setPhoneNum(32001);
    a.setBrithdayString("2000-1-1");
    a.addPrivateMessageItem(std::make_shared<Line>(1));
    a.micIndex.set(2);
    LRUserItem b;
    b.initWithUserItem(a);
    EXPECT_EQ(b.name(), "A");
    EXPECT_TRUE(b.hasCamera.get());
    EXPECT_EQ(b.storedPhotoUrl(), "http://upload.test/upload/uploadimg/3_32001.png");
    EXPECT_EQ(b.micIndex.get(), 0);  // not copied
    EXPECT_EQ(b.birthYear.get(), 2000);
    b.addPrivateMessageItem(std::make_shared<Line>(2));
    // The line was added through b but shows up in a, since the copy refers to the same list
    // instead of duplicating it.
    EXPECT_EQ(a.privateMessageList()->size(), 2u);
}

TEST_F(UserItemTest, ConversationFromManyThreadsIsOne) {
    LRUserItem u;
    std::vector<std::thread> threads;
    // Four threads add 50 lines each. A new user has no list yet, so the first additions also
    // compete to create it; two lists would lose lines.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&u, t] {
            for (int i = 0; i < 50; ++i)
                u.addPrivateMessageItem(std::make_shared<Line>(t * 100 + i));
        });
    for (auto& th : threads) th.join();
    // Of the 200 lines added 100 remain. Which ones depends on how the threads interleave, so just
    // the counts are checked.
    EXPECT_EQ(u.privateMessageList()->size(), 100u);
    EXPECT_EQ(u.unReadMessageNum(), 100);
}

// Builds a user with the fields that the ordering compares, given in the order visitor, peer
// level, seller, power and VIP level.
std::shared_ptr<LRUserItem> user(int64_t id, bool visitor, int peer, bool seller, int power,
                                 int vip) {
    auto u = std::make_shared<LRUserItem>();
    u->ID.set(id);
    u->isVisitor.set(visitor);
    u->setPeerLevel(peer);
    u->isSeller.set(seller);
    u->power.set(power);
    u->vipLevel.set(vip);
    return u;
}

TEST_F(UserItemTest, UserOrderPutsTheLoggedInVisitorFirst) {
    // Only the id is set, which is enough for the ordering to recognise the logged-in user in the
    // list.
    env.me = 500;
    std::vector<std::shared_ptr<LRUserItem>> list = {
        user(9, false, 0, false, 0, 0), user(500, true, 0, false, 0, 0),
        user(8, false, 0, false, 0, 1), user(7, false, 0, false, 2, 0),
        user(6, false, 0, true, 0, 0), user(5, false, 3, false, 0, 0), user(4, true, 6, true, 9, 9),
        user(3, false, 0, false, 0, 0),
        // ids whose low words are 2^31 apart: a 32-bit difference would wrap
        user(0x80000001LL, false, 0, false, 0, 0), user(2, false, 0, false, 0, 0)};
    LRUserItem::sortUsers(list);
    std::vector<int64_t> ids;
    for (auto& u : list) ids.push_back(u->ID.get());
    // After the logged-in user come those with a peer level (5), sellers (6), power (7) and VIP
    // level (8), then the plain users by rising id. Visitor 4 comes last even with peer level 6,
    // because being a visitor outweighs all other ranks.
    std::vector<int64_t> want = {500, 5, 6, 7, 8, 2, 3, 9, 0x80000001LL, 4};
    EXPECT_EQ(ids, want);
    EXPECT_EQ(list[1]->sortUserListSelector(*list[0]), model::Ordering::Descending);
    // An item compared with itself must be Same, even the logged-in user, who otherwise goes
    // first; a sort needs that consistency.
    EXPECT_EQ(list[0]->sortUserListSelector(*list[0]), model::Ordering::Same);
}

}  // namespace

// Chat lines, notices and control strings.
#include <gtest/gtest.h>

#include <any>

#include "model/messages/ControlString.h"
#include "model/messages/LRMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/model/items/FakeItemEnvironment.h"

namespace {

using model::ChatFaceList;

// "/co" is the start of "/cool" and stands before it in the list, so these codes also show that
// the longer match wins: "/cool!" must give cool.gif, not co.gif followed by "ol!".
const ChatFaceList kFaces = {{"smile", "/wx"}, {"co", "/co"}, {"cool", "/cool"}};

struct ScanCase {
    std::string content, text;
    model::OptionalText control;
};

class FaceScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(FaceScanTable, Golden) {
    auto r = model::scanChatFaces(GetParam().content, kFaces);
    EXPECT_EQ(r.text, GetParam().text);
    EXPECT_EQ(r.control, GetParam().control);
}

// A face code shrinks to one \x02, and the control string gives its position in the shortened
// text, counted in characters, not bytes. In "a/wx中文/cool!" the marks land at 1 and 4: a, mark, 中,
// 文, mark. Slashes that start no code stay in the text.
INSTANTIATE_TEST_SUITE_P(Goldens, FaceScanTable,
                         ::testing::Values(ScanCase{"hello", "hello", std::nullopt},
                                           ScanCase{"/wx", "\x02", "ff:,B,0,0|0:smile.gif"},
                                           ScanCase{"a/wx中文/cool!", "a\x02中文\x02!",
                                                    "ff:,B,0,0|1:smile.gif;4:cool.gif"},
                                           ScanCase{"a/b", "a/b", std::nullopt},
                                           ScanCase{"//wx/", "/\x02/", "ff:,B,0,0|1:smile.gif"}));

TEST(ControlString, ShiftPositions) {
    // The last argument picks the number base. True reads and writes hexadecimal, so A + 3 = D and
    // 1F + 3 = 22; false, below, means decimal, so 9 + 3 = 12.
    EXPECT_EQ(model::backwardControlImageLocation("ff:,B,0,0|A:x.gif;1F:y.gif", 3, true),
              "ff:,B,0,0|D:x.gif;22:y.gif");
    EXPECT_EQ(model::backwardControlImageLocation("ff:,B,0,0|10:x.gif;9:y.gif", 3, false),
              "ff:,B,0,0|13:x.gif;12:y.gif");
    // Positions are looked for only after the bar. Without a bar the 3 is a run length and must
    // not move.
    EXPECT_EQ(model::backwardControlImageLocation("3:,,,;", 3, true), "3:,,,;");
    EXPECT_EQ(model::backwardControlImageLocation("a|", 3, true), "a|");
    // A position past any line (here past 64 bits) is not moved, and the
    // runs after it still are.
    EXPECT_EQ(model::backwardControlImageLocation("ff:,B0|333333333333333333334:x;1:y", 3, true),
              "ff:,B0|333333333333333333334:x;4:y");
    EXPECT_EQ(model::backwardControlImageLocation("ff:,B0|-9223372036854775808:x", -1, false),
              "ff:,B0|-9223372036854775808:x");
}

TEST(ControlString, DeleteFacesAndCodeByCode) {
    EXPECT_EQ(model::deleteChatFaceString("x/cool/co/wx", kFaces), "x\x02\x02\x02");
    EXPECT_EQ(model::deleteChatFaceString("x", {}), std::nullopt);
    EXPECT_EQ(model::chatFaceStringControl("/wx", kFaces), "ff:,B,0,0|0:smile.gif");
    EXPECT_EQ(model::chatFaceStringControl("none", kFaces), std::nullopt);
}

TEST(ControlString, HostilePictureNamesAreRefused) {
    // Separators of either kind, a leading dot and the empty name yield no source at all.
    for (const char* bad : {"../x", "/etc/passwd", "a/b.gif", "..", ".hidden", "", "a\\b"})
        EXPECT_FALSE(model::pictureSource(bad, kFaces, "http://emo.test")) << bad;
    auto local = model::pictureSource("smile.gif", kFaces, "http://emo.test");
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->local);
    EXPECT_EQ(local->localName, "smile.png");
    auto remote = model::pictureSource("77 a.gif", kFaces, "http://emo.test");
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->downloadUrl, "http://emo.test/rx/EmotionsImage/77%20a.gif");
    // A run without a colon is skipped, so three parts give two runs, and 1F is read as
    // hexadecimal. Parsing keeps "../x" as it is: the refusal happens in pictureSource, so names
    // taken from here are still unchecked.
    auto runs = model::pictureRuns("ff:,B,0,0|1:smile.gif;x;1F:../x");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].position, 0x1Fu);
    EXPECT_EQ(runs[1].name, "../x");
}

class MessagesTest : public ::testing::Test {
  protected:
    ScopedItemEnvironment scoped;
    // Bound to the object owned by scoped, so it must be declared after it: members are
    // initialised in the order of their declaration.
    FakeItemEnvironment& env = *scoped.env;
};

TEST_F(MessagesTest, NamesOverrideInOrder) {
    env.me = 10;
    env.meItem = std::make_shared<LRUserItem>();
    env.meItem->ID.set(10);
    env.meItem->setName("Self");
    env.addUser(1, "Listed anonymous");
    env.addUser(20, "Bo");
    LRMessageItem a;
    // Id 1 has a fixed name that beats the listed one, and receiver 0 stands for everybody. This
    // line of type 0 also gets runs for both names put before its own control string.
    a.setMessageWithChatType(0, 1, 0, std::nullopt, "ctl", "hi");
    EXPECT_EQ(a.fromName.get(), "神秘人");
    EXPECT_EQ(a.toName.get(), "所有人");
    // "3:,,,;%x:..." with the two names' lengths (3 and 3)
    EXPECT_EQ(a.control.get(), "3:,,,;3:,,,;3:,,,;3:,,,;3:,,,;3:,,,;ctl");
    LRMessageItem mine;
    mine.setMessageWithChatType(0, 10, 20, std::nullopt, "", "yo");
    EXPECT_EQ(mine.fromName.get(), "我");
    EXPECT_EQ(mine.toName.get(), "Bo");
    // Three marks precede each name. The literal is split before "Bo" because B is a hex digit:
    // "\x02B" would be read as the single character 0x2B.
    EXPECT_EQ(mine.showHeadContent(),
              "\x02\x02\x02我 对 \x02\x02\x02"
              "Bo 说：");
    LRMessageItem noble;
    // Type 5 takes the name from meItem instead of saying 我, and its text is built without any
    // content.
    noble.setMessageWithChatType(5, 10, 0, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(noble.fromName.get(), "Self");
    EXPECT_EQ(noble.showMessageContent(), "贵族 \x02\x02\x02Self 来到本房间，帅呆了！");
    LRMessageItem unknown;
    unknown.setMessageWithChatType(2, 777, 20, std::nullopt, "c", "p");
    EXPECT_EQ(unknown.fromName.get(), "777");
    EXPECT_EQ(unknown.control.get(), "c");  // a new line is public
    LRMessageItem three;
    // Type 3 is not taken over: chatType stays 0 and content and control stay nil, yet the
    // sender's id and name are filled in.
    three.setMessageWithChatType(3, 20, 10, std::nullopt, "c", "t");
    EXPECT_EQ(three.chatType.get(), 0);
    EXPECT_FALSE(three.content.get());
    EXPECT_FALSE(three.control.get());
    EXPECT_EQ(three.fromID.get(), 20);
    EXPECT_EQ(three.fromName.get(), "Bo");
}

TEST_F(MessagesTest, RelativeTime) {
    LRMessageItem m;
    // The clock counts milliseconds. 59 s already shows as one minute and 299 s as five, so a
    // started minute counts in full; at 300 s the relative form gives way to the creation time.
    env.clockValue.advance(59'000);
    EXPECT_EQ(m.newMessageTime(), "1分钟前");
    env.clockValue.advance(240'000);
    EXPECT_EQ(m.newMessageTime(), "5分钟前");
    env.clockValue.advance(1'000);
    EXPECT_EQ(m.newMessageTime(), m.createTime.get());
}

TEST_F(MessagesTest, ReadingPostsOnce) {
    env.me = 10;
    int posts = 0;
    // The handler writes to the local posts, so the observer has to be removed before the test
    // returns.
    auto id = platform::NotificationCenter::defaultCenter().addObserver(
        this, model::kNewPrivateMessage, [&](const platform::Notification& n) {
            EXPECT_EQ(std::any_cast<int>(n.object), -1);
            ++posts;
        });
    LRMessageItem other;
    other.fromID.set(20);
    // Only the change from unread to read posts, so the second call adds nothing. The line from
    // user 10, who is env.me, adds nothing either.
    other.setIsRead(true);
    other.setIsRead(true);
    LRMessageItem mine;
    mine.fromID.set(10);
    mine.setIsRead(true);
    EXPECT_EQ(posts, 0);  // never inline
    env.loop.runUntilIdle();
    EXPECT_EQ(posts, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(id);
}

// The user's own outgoing line while nobody is logged in (the account is
// being replaced): still his own line, so it counts as read without a
// notice and names him as "我", not as the id 0.
TEST_F(MessagesTest, OwnLineWithNobodyLoggedInIsStillHisOwn) {
    env.me.reset();
    env.addUser(20, "Bo");
    int posts = 0;
    auto id = platform::NotificationCenter::defaultCenter().addObserver(
        this, model::kNewPrivateMessage, [&](const platform::Notification&) { ++posts; });
    LRMessageItem line;
    line.initWithContent(std::string("hi"), 20, 2);
    // Posts are delivered by the loop, so it has to run first; otherwise the count of 0 would
    // prove nothing.
    env.loop.runUntilIdle();
    EXPECT_EQ(posts, 0);
    EXPECT_TRUE(line.isRead());
    EXPECT_EQ(line.fromName.get(), "我");
    EXPECT_EQ(line.toName.get(), "Bo");
    platform::NotificationCenter::defaultCenter().removeObserver(id);
}

TEST_F(MessagesTest, NoticeKinds) {
    env.addUser(20, "Bo");
    env.addUser(30, "Manager");
    LRFlowerMessageItem f;
    f.initWithFromID(20, 0, 7);
    EXPECT_EQ(f.flowerPicLocationString(),
              "\x02\x02\x02"
              "Bo 说：\x02");
    // Offsets count characters: three marks take 0 to 2, "Bo" 3 and 4, the blank 5, 说 6 and the
    // colon 7, which leaves 8 for the picture.
    EXPECT_EQ(f.flowerPicLocation(), 8u);
    EXPECT_EQ(f.flowerPath(), "flower2.png");
    EXPECT_EQ(f.flowerPicUrl(), "http://emo.test/rx/EmotionsImage/7.gif");

    auto gift = std::make_shared<LRGiftItem>();
    gift->initWithDic(
        {{"gift_price", 10}, {"div", 0.5}, {"gift_name", "Rose"}, {"gift_property", 2}});
    LRGiftMessagetItem g;
    g.chatType.set(8);
    g.setFromId(20, std::nullopt, 30, std::nullopt, gift, 3, 2);
    // Price times div times count: 10 * 0.5 * 3 = 15.
    EXPECT_EQ(g.getJPoint(), 15);
    EXPECT_EQ(g.showMessageContent(),
              "\x02\x02\x02"
              "Bo 送给 \x02\x02\x02Manager 3个 Rose\x02");  // type 2: no count

    LRFireWorksMessageItem fw;
    fw.initWithUserID(20, std::nullopt, 100000172, 2, 50);
    EXPECT_EQ(fw.giftName.get(), "大烟花");
    EXPECT_EQ(fw.showMessageContent(), "发了 2 个 大烟花\x02,您获得了 50 J点");

    // A kind the client does not know keeps type 4 and no control, and is
    // shown as nothing (no small loudspeaker it is not).
    LRLoudSpeakMessageItem l8;
    l8.setFromId(20, "Bo", 0, 0, 0, false, false, 8, "c", "x");
    EXPECT_EQ(l8.loudSpeakType.get(), 4);
    EXPECT_FALSE(l8.control.get());
    EXPECT_EQ(l8.content.get(), "x");
    EXPECT_EQ(l8.showMessageContent(), std::nullopt);
    EXPECT_EQ(l8.typIconImageString(), "");
    EXPECT_EQ(l8.backwardControlLocation(), 0u);
    EXPECT_EQ(l8.imageSizeVale().width, 0);
    // A known kind given later shows again.
    l8.setFromId(20, "Bo", 0, 0, 0, false, false, 6, "c", "x");
    EXPECT_EQ(l8.showMessageContent(), "房间喇叭：x");
    LRLoudSpeakMessageItem l4;
    l4.setFromId(20, "Bo", 0, 0, 0, false, false, 4, "c", "x");
    // The run lengths follow the text: 3 marks, 6 for "Bo(20)", 3 for 发了个, 3 for 小喇叭 and 1 for the
    // colon. Their sum, 16, is where the content starts and what backwardControlLocation returns.
    EXPECT_EQ(l4.control.get(), "3:,,,;6:,,,0000FF;3:,,,;3:,,,0000FF;1:,,,;c");
    EXPECT_EQ(l4.showMessageContent(),
              "\x02\x02\x02"
              "Bo(20)发了个小喇叭：x");
    EXPECT_EQ(l4.backwardControlLocation(), 16u);
}

struct NoticeCase {
    int type;
    model::OptionalText text;
    bool fromShown;
    size_t fromIcon;
    bool toShown;
    size_t toIcon;
};

class NoticeTable : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeTable, Row) {
    ScopedItemEnvironment scoped;
    scoped.env->addUser(30, "Mgr");
    scoped.env->addUser(20, "Bo");
    const auto& c = GetParam();
    LRPublicNoticeMessageItem n;
    // Where the reason goes depends on the type: it is the message itself for 0, sits inside the
    // sentence for 14 and is left out for 10.
    n.initWithManagerID(30, 20, c.type, std::string("why"));
    EXPECT_EQ(n.showMessageContent(), c.text);
    EXPECT_EQ(n.hasFromUserShow(), c.fromShown);
    EXPECT_EQ(n.localFromUserIcon(), c.fromIcon);
    EXPECT_EQ(n.hasToUserShow(), c.toShown);
    EXPECT_EQ(n.localToUserIcon(), c.toIcon);
    // The range is derived from the icon offset by skipping three marks. It keeps the length of
    // "Bo" even in rows whose text does not name him: offset 0 gives location 3, length 2.
    EXPECT_EQ(n.localRangeToName().location, c.toIcon + 3);
    EXPECT_EQ(n.localRangeToName().length, 2u);
}

// One placeholder mark. As a literal of its own it keeps the B of "Bo" out of the hex escape.
#define P "\x02"
// Offsets can be counted off the text. For type 10: mark 0, 管理员 1 to 3, bracket 4, first icon 5 to
// 7, Mgr 8 to 10, then six characters, so the second icon starts at 17. Type 29 has an offset of 4
// but nobody to show, so the flag decides, not the offset.
INSTANTIATE_TEST_SUITE_P(
    AllRows, NoticeTable,
    ::testing::Values(
        NoticeCase{0, P "管理员[" P P P "Mgr]why！", true, 5, false, 0},
        NoticeCase{1, P "管理员[" P P P "Mgr]why！", true, 5, false, 0},
        NoticeCase{10, P "管理员[" P P P "Mgr]任命用户[" P P P "Bo]为临时管理员！", true, 5, true,
                   17},
        NoticeCase{11, P "管理员[" P P P "Mgr]取消了用户[" P P P "Bo]的临时管理员权力！", true, 5,
                   true, 18},
        NoticeCase{12, P "管理员[" P P P "Mgr]已经暂时禁止了用户[" P P P "Bo]的发言权！", true, 5,
                   true, 22},
        NoticeCase{13, P "用户[" P P P "Bo]的发言权已经恢复！", false, 0, true, 4},
        NoticeCase{14, P "用户[" P P P "Bo]离开了聊天室，原因：why，被踢出!", false, 0, true, 4},
        NoticeCase{15, P "用户[" P P P "Bo]离开了聊天室，原因：why，限时踢出", false, 0, true, 4},
        NoticeCase{16, P "用户[" P P P "Bo]离开了聊天室，原因：why，被永久踢出!", false, 0, true,
                   4},
        NoticeCase{17, P "管理员[" P P P "Mgr]将用户[" P P P "Bo]从黑名单移除了！", true, 5, true,
                   16},
        NoticeCase{29, P "用户[" P P P "Bo]离开了聊天室，原因：why，IP被封!", false, 0, false, 4},
        NoticeCase{30, P "用户[" P P P "Bo]离开了聊天室，原因：why!", false, 0, true, 4},
        NoticeCase{31, P "管理员[" P P P "Mgr]将用户[" P P P "Bo]从黑名单移除了！", true, 5, true,
                   16},
        NoticeCase{32, P "室主[" P P P "Mgr]任命用户[" P P P "Bo]为管理员！", true, 4, true, 16},
        NoticeCase{40, P "管理员[" P P P "Mgr]收回了[" P P P "Bo]的麦！", true, 5, true, 16},
        NoticeCase{41, P "管理员[" P P P "Mgr]把用户[" P P P "Bo]递上麦！", true, 5, true, 16},
        NoticeCase{100, P "[" P P P "Bo]被Brivel挤出房间！", false, 0, true, 1},
        NoticeCase{1000, P "why！", false, 0, false, 0},
        NoticeCase{1004, P "why！", false, 0, false, 0},
        NoticeCase{1001, P "管理员[" P P P "Mgr]修改了聊天室属性！", true, 5, false, 0},
        NoticeCase{1002, P "管理员[" P P P "Mgr]why！", true, 5, false, 0},
        NoticeCase{1003, P "管理员[" P P P "Mgr]why！", true, 5, false, 0},
        NoticeCase{2, std::nullopt, false, 0, true, 0}));
#undef P

}  // namespace

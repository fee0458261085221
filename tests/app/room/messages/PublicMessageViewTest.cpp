// The public message view: what each kind of line tells the label (badges,
// names, joining words, pictures and runs at their character positions),
// where a gift line stands, the time suffix, the fonts across updates, a nil
// update, and name taps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/room/messages/LRShowPublicMessageView.h"
#include "app/room/richtext/TQTextStyle.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "platform/testkit/HeadlessApp.h"
#include "tests/app/room/messages/MessageRowsFixture.h"

namespace public_view_test {

using namespace rowtest;

constexpr double kWidth = 715;

// Starts without an item, so the tests decide on the first line themselves. The last argument has
// a say in the time suffix: with 0 the lines end without it, and the time test passes kWithTime.
std::shared_ptr<LRShowPublicMessageView> makeView(double width = kWidth, int type = 0) {
    return LRShowPublicMessageView::initWithFrame({5, 3, width, 20}, nullptr,
                                                  LRShowPublicMessageView::lineTextColor(), type);
}

// The item comes from a function so that it is built inside the test, after the fixture's RowRoom
// has added the users; the parameter values themselves exist earlier.
struct KindCase {
    const char* name;
    std::function<std::shared_ptr<LRBaseMessageItem>()> make;
    std::string text;
    std::vector<std::string> expected;
};

std::ostream& operator<<(std::ostream& o, const KindCase& c) {
    return o << c.name;
}

class Kinds : public ::testing::TestWithParam<KindCase> {
  protected:
    RowRoom room;
};

TEST_P(Kinds, BadgesNamesAndPictures) {
    auto view = makeView();
    view->updateWithMessageItem(GetParam().make());
    EXPECT_EQ(shown(*view->bodyLabel()), GetParam().text);
    EXPECT_EQ(attributions(*view->bodyLabel()), GetParam().expected);
}

// File names without a position: the cases add their own, as Alice's badges stand at 0 to 2 when
// she speaks and at 9 to 11 when Bob speaks to her.
const std::string kSeller = "img Icon_user_seller.png";
const std::string kPeer2 = "img Icon_peer2.png";
const std::string kPower1 = "img Icon_user_power1.png";

// A named user takes three placeholders for badges and then the name. In "^^^Alice 对 ^^^Bob 说：hi"
// the slots are 0 to 2, Alice 3 to 7, the joint 8 to 10, Bob's slots 11 to 13, Bob 14 to 16 and
// the second joint 17 to 19. An empty slot is not closed up, so a missing badge doesn't shift the
// name. The number behind # is the user's id, the one a tap on the name sends.
INSTANTIATE_TEST_SUITE_P(
    Lines, Kinds,
    ::testing::Values(
        // Sender badges at 0 1 2, name at 3, joint after it; Bob has no
        // badges, so his slots keep their placeholders.
        KindCase{"ChatFromBadgedSellerToBob",
                 [] { return chatLine(0, kAlice, kBob, "hi"); },
                 "^^^Alice 对 ^^^Bob 说：hi",
                 {kSeller + "@0", kPeer2 + "@1", kPower1 + "@2", "box 3+5 #10", "run 8+3 white",
                  "box 14+3 #20", "run 17+3 white"}},
        // To everybody: one joint, no receiver.
        KindCase{"ChatToEverybody",
                 [] { return chatLine(0, kMing, 0, "hey"); },
                 "^^^小明 说：hey",
                 {"img Icon_vip5.png@1", "box 3+2 #30", "run 5+3 white"}},
        // A head of 20 units: the face at content position 2 stands at 22.
        KindCase{
            "ChatFaceMovedBehindTheHead",
            [] {
                // The literal has to be split before the c: a hexadecimal escape takes in all the
                // hexadecimal digits that follow, so "\x02c" would be a single character, a comma,
                // and the placeholder would be gone. The head's 20 units are 3 + 3 + 3 for Bob's
                // slots, name and joint and 3 + 5 + 3 for Alice's.
                return chatLine(0, kBob, kAlice,
                                "ab\x02"
                                "c",
                                "ff:,B,0,0|2:face_smile.gif");
            },
            "^^^Bob 对 ^^^Alice 说：ab^c",
            {"box 3+3 #20", "run 6+3 white", kSeller + "@9", kPeer2 + "@10", kPower1 + "@11",
             "box 12+5 #10", "run 17+3 white", "img face_smile.png@22 ~IM_default_chatFace.png"}},
        // Receiver slots at n + 7, name at n + 10, the gift on its placeholder.
        KindCase{"PublicGift",
                 [] { return giftLine(model::kChatPublicGift, kAlice, kCy, 3, 2); },
                 "^^^Alice 送给 ^^^Cy 3个 Rose^，已收到2个",
                 {kSeller + "@0", kPeer2 + "@1", kPower1 + "@2", "box 3+5 #10",
                  "img Purple_show_star3.png@13", "img Icon_user_power3.png@14", "box 15+2 #40",
                  "img 7001_a_t.png@25 dl ~Default_gift.png"}},
        // The user's own gift text has no names: only its picture.
        KindCase{"OwnGiftNamesNobody",
                 [] { return giftLine(model::kChatGift, kAlice, kBob, 3, 0); },
                 "送给您3个 Rose^,您获得了 15 J点",
                 {"img 7001_a_t.png@10 dl ~Default_gift.png"}},
        // Badges right before the name that follows the noble title.
        KindCase{"NobleArrival",
                 [] { return chatLine(5, kAlice, 0, ""); },
                 "黄金皇冠贵族 ^^^Alice 来到本房间，帅呆了！",
                 {kSeller + "@7", kPeer2 + "@8", kPower1 + "@9", "box 10+5 #10"}},
        KindCase{"FlowerToAlice",
                 [] { return flowerLine(kBob, kAlice, 7); },
                 "^^^Bob 对 ^^^Alice 说：^",
                 {"box 3+3 #20", "run 6+3 white", kSeller + "@9", kPeer2 + "@10", kPower1 + "@11",
                  "box 12+5 #10", "run 17+3 white", "img flower2.png@20"}},
        KindCase{"FlowerToEverybody",
                 [] { return flowerLine(kMing, 0, 1); },
                 "^^^小明 说：^",
                 {"img Icon_vip5.png@1", "box 3+2 #30", "run 5+3 white", "img flower1.png@8"}},
        KindCase{"SystemBroadcast",
                 [] { return chatLine(7, 0, 0, "维护通知"); },
                 "^维护通知 ",
                 {"img Icon_system_broadcast.png@0"}},
        KindCase{"UserBroadcast",
                 [] { return chatLine(7, kAlice, 0, "开播啦"); },
                 "^开播啦[Alice 发布]",
                 {"img Icon_room_broadcast.png@0"}},
        KindCase{"Fireworks",
                 [] { return fireworksLine(kAlice, 2, 0); },
                 "^^^Alice发了 2 个 大烟花^",
                 {kSeller + "@0", kPeer2 + "@1", kPower1 + "@2", "box 3+5 #10",
                  "img 100000172_a_t.png@18 dl"}},
        // Both names with their badges where the notice puts them.
        KindCase{"NoticeAppointsAManager",
                 [] { return noticeLine(kAlice, kBob, 10, std::nullopt); },
                 "^管理员[^^^Alice]任命用户[^^^Bob]为临时管理员！",
                 {"img icon_CallBoard.png@0", kSeller + "@5", kPeer2 + "@6", kPower1 + "@7",
                  "box 8+5 #10", "box 22+3 #20"}},
        KindCase{"NoticeNamesOnlyTheUser",
                 [] { return noticeLine(kAlice, kMing, 13, std::nullopt); },
                 "^用户[^^^小明]的发言权已经恢复！",
                 {"img icon_CallBoard.png@0", "img Icon_vip5.png@5", "box 7+2 #30"}},
        // Everything between the icon and the closing mark is red.
        KindCase{"NoticeOfARefusedLineIsRed",
                 [] { return noticeLine(0, 0, 1004, std::string("含有违禁词")); },
                 "^含有违禁词！",
                 {"img icon_CallBoard.png@0", "run 1+5 red"}},
        // A notice kind without a text: no lone icon, no badges.
        KindCase{"UnlistedNoticeShowsNothing",
                 [] { return noticeLine(kAlice, kBob, 2, std::nullopt); },
                 "",
                 {}}));

// Kinds the view does not draw leave it empty, as tall as the empty text.
TEST(PublicMessageView, OtherKindsLeaveTheViewEmpty) {
    RowRoom room;
    auto loud = std::make_shared<LRLoudSpeakMessageItem>();
    loud->setFromId(kAlice, std::string("Alice"), 0, 0, 0, false, false, 4, std::nullopt,
                    std::string("喇叭"));
    auto award = std::make_shared<LRMessageItem>();
    award->initWithContent(std::string("恭喜中奖"), 0, model::kChatPrizeAward);
    const std::vector<std::shared_ptr<LRBaseMessageItem>> others = {
        chatLine(2, kAlice, kBob, "private"), loud, chatLine(4, kAlice, kBob, "four"), award};
    for (const auto& item : others) {
        auto view = makeView();
        // A drawn line goes first, so that the empty label below shows the old line was taken away
        // and not merely that nothing was added.
        view->updateWithMessageItem(chatLine(0, kAlice, kBob, "before"));
        view->updateWithMessageItem(item);
        EXPECT_EQ(shown(*view->bodyLabel()), "") << item->chatType.get();
        EXPECT_TRUE(attributions(*view->bodyLabel()).empty()) << item->chatType.get();
        EXPECT_EQ(view->contentHeight(), 0) << item->chatType.get();
        // The view takes over the item even though it draws nothing for it, unlike a null update,
        // after which it still holds the earlier one.
        EXPECT_EQ(view->messageItem(), item);
    }
}

TEST(PublicMessageView, TheHeadsControlTextIsMovedInHexadecimal) {
    RowRoom room;
    auto view = makeView();
    view->updateWithMessageItem(chatLine(0, kBob, kAlice, "ab\x02", "ff:,B,0,0|2:face_smile.gif"));
    const std::string control = view->bodyLabel()->control.value_or("");
    // The head puts six entries of its own in front, one per piece and starting with its length:
    // slots 3, Bob 3, joint 3, slots 3, Alice 5, joint 3, together 20. The content's entry follows
    // with its face moved from 2 to 22, which is 16 in hexadecimal; a decimal 22 written here
    // would be read as 34.
    EXPECT_EQ(control, "3:,,,;3:,,,;3:,,,;3:,,,;5:,,,;3:,,,;ff:,B,0,0|16:face_smile.gif");
    EXPECT_EQ(view->bodyLabel()->textParseType, TQTextStyleLabel::kParseControl);
}

// The red run draws exactly the reason.
TEST(PublicMessageView, RefusedLineDrawsTheReasonInRed) {
    RowRoom room;
    auto view = makeView();
    view->updateWithMessageItem(noticeLine(0, 0, 1004, std::string("含有违禁词")));
    std::vector<std::string> red;
    for (const TQBaseStyle* s = view->bodyLabel()->rootStyle().get(); s; s = s->nextStyle().get()) {
        // The chain holds other styles too, such as the icon's, and the type is checked first
        // because the static_cast below checks nothing itself.
        if (s->styleType() != kTQStyleText) continue;
        auto& t = static_cast<const TQTextStyle&>(*s);
        if (colourName(t.textColor) == "red") red.push_back(t.text);
    }
    // A single entry means the reason is in one piece, without the icon before it or the mark "！"
    // after it.
    EXPECT_EQ(red, std::vector<std::string>{"含有违禁词"});
}

// ---- Where the label stands

struct FrameCase {
    const char* name;
    int chatType;
    double viewWidth;
    bool centred;
};

std::ostream& operator<<(std::ostream& o, const FrameCase& c) {
    return o << c.name;
}

class LabelFrame : public ::testing::TestWithParam<FrameCase> {
  protected:
    RowRoom room;
};

TEST_P(LabelFrame, OneLinePublicGiftStandsInTheMiddle) {
    const FrameCase& c = GetParam();
    auto view = makeView(c.viewWidth);
    std::shared_ptr<LRBaseMessageItem> item;
    if (c.chatType == model::kChatPublic)
        item = chatLine(0, kAlice, kCy, "thanks");
    else
        item = giftLine(c.chatType, kAlice, kCy, 3, 2);
    view->updateWithMessageItem(item);
    const TQTextStyleLabel& label = *view->bodyLabel();
    const double cw = label.contentWdith(), ch = label.contentHeight();
    ASSERT_GT(cw, 0);
    if (c.centred) {
        EXPECT_LT(cw, c.viewWidth);
        EXPECT_DOUBLE_EQ(label.frame().x(), (c.viewWidth - cw) * 0.5);
    } else {
        EXPECT_EQ(label.frame().x(), 0);
    }
    EXPECT_EQ(label.frame().y(), 0);
    // The label keeps the full width of the view even when it is moved, so a centred label reaches
    // past the view's right edge by the same distance as it starts from the left.
    EXPECT_EQ(label.frame().width(), c.viewWidth);
    EXPECT_EQ(label.frame().height(), ch);
    EXPECT_EQ(view->contentHeight(), ch);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelFrame,
    ::testing::Values(FrameCase{"PublicGiftOnOneLine", model::kChatPublicGift, 715, true},
                      // A wrapped line is as wide as the view: from x = 0.
                      FrameCase{"PublicGiftThatWraps", model::kChatPublicGift, 150, false},
                      FrameCase{"OwnGiftIsNotCentred", model::kChatGift, 715, false},
                      FrameCase{"ChatLineIsNotCentred", model::kChatPublic, 715, false}));

TEST(PublicMessageView, AWrappedGiftLineIsTallerAndFromTheLeft) {
    RowRoom room;
    auto narrow = makeView(150), wide = makeView(715);
    narrow->updateWithMessageItem(giftLine(model::kChatPublicGift, kAlice, kCy, 3, 2));
    wide->updateWithMessageItem(giftLine(model::kChatPublicGift, kAlice, kCy, 3, 2));
    EXPECT_GT(narrow->contentHeight(), wide->contentHeight());
    // A wrapped line reports the whole width of the view, so the centring formula gives (150 -
    // 150) * 0.5 = 0.
    EXPECT_EQ(narrow->bodyLabel()->contentWdith(), 150);
}

// ---- Time, colours and fonts across updates

TEST(PublicMessageView, TimeSuffixOnlyWhereTheKindTakesIt) {
    RowRoom room;
    auto view = makeView(kWidth, LRShowPublicMessageView::kWithTime);
    auto chat = chatLine(0, kMing, 0, "hey");
    view->updateWithMessageItem(chat);
    EXPECT_EQ(shown(*view->bodyLabel()), "^^^小明 说：hey (" + chat->createTime.get() + ")");
    auto flower = flowerLine(kMing, 0, 1);
    view->updateWithMessageItem(flower);
    EXPECT_EQ(shown(*view->bodyLabel()), "^^^小明 说：^ (" + flower->createTime.get() + ")");
    // The same view, still made with kWithTime, leaves the suffix out for fireworks and for the
    // arrival below: the kind of line decides together with the view's type.
    view->updateWithMessageItem(fireworksLine(kAlice, 2, 0));
    EXPECT_EQ(shown(*view->bodyLabel()), "^^^Alice发了 2 个 大烟花^");
    view->updateWithMessageItem(chatLine(5, kAlice, 0, ""));
    EXPECT_EQ(shown(*view->bodyLabel()), "黄金皇冠贵族 ^^^Alice 来到本房间，帅呆了！");
    // The time goes into the line's text; the separate time label stays empty.
    EXPECT_EQ(view->timeLabel()->text(), "");
}

TEST(PublicMessageView, EveryUpdateResetsTheLabelsColour) {
    RowRoom room;
    auto view = LRShowPublicMessageView::initWithFrame({0, 0, kWidth, 20}, nullptr,
                                                       gfx::Color::blueColor(), 0);
    // The colour given at creation lasts until the first update, which
    // creation itself performs.
    EXPECT_EQ(view->bodyTextColor, gfx::Color::blueColor());
    // Creation had no item, and its update still put the line colour on the label; the blue is
    // kept in bodyTextColor alone.
    EXPECT_EQ(view->bodyLabel()->textColor, LRShowPublicMessageView::lineTextColor());
    // Changed straight on the label, so that the next check can only pass if an ordinary update
    // sets the colour again.
    view->bodyLabel()->textColor = gfx::Color::redColor();
    view->updateWithMessageItem(chatLine(0, kAlice, kBob, "hi"));
    EXPECT_EQ(view->bodyLabel()->textColor, LRShowPublicMessageView::lineTextColor());
}

TEST(PublicMessageView, TheLabelsFontFollowsTheBodyFontOnlyAtAGiftLine) {
    RowRoom room;
    auto view = makeView();
    const gfx::Font big = gfx::Font::systemFont(20);
    view->setBodyFont(big);
    view->updateWithMessageItem(chatLine(0, kAlice, kBob, "hi"));
    EXPECT_EQ(view->bodyLabel()->font->pointSize, 15);
    // Index 3 is the box of Alice's name, behind her three badges. For a sender with fewer badges
    // the box would come earlier in the list.
    auto* box = dynamic_cast<const TQAttributionBoxText*>(
        view->bodyLabel()->attributionList()->at(3).get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->font->pointSize, 20);  // names take the new font at once
    // The gift line hands the body font to the label, and the label doesn't go back: the chat line
    // after it is still in 20.
    view->updateWithMessageItem(giftLine(model::kChatPublicGift, kAlice, kCy, 1, 0));
    EXPECT_EQ(view->bodyLabel()->font->pointSize, 20);
    view->updateWithMessageItem(chatLine(0, kAlice, kBob, "hi"));
    EXPECT_EQ(view->bodyLabel()->font->pointSize, 20);
}

TEST(PublicMessageView, NilUpdateClearsTheTextAndKeepsTheHeight) {
    RowRoom room;
    auto view = makeView(200);
    auto item = chatLine(0, kAlice, kBob, "a line long enough to wrap in two hundred points");
    view->updateWithMessageItem(item);
    const double height = view->contentHeight();
    ASSERT_GT(height, 20);
    // After a null update the text, pictures and style chain are gone, but the view still reports
    // the height and the item of the last line. A caller can't tell from contentHeight that the
    // view is empty.
    view->updateWithMessageItem(nullptr);
    EXPECT_EQ(view->contentHeight(), height);
    EXPECT_EQ(shown(*view->bodyLabel()), "");
    EXPECT_TRUE(attributions(*view->bodyLabel()).empty());
    EXPECT_EQ(view->bodyLabel()->rootStyle(), nullptr);
    EXPECT_EQ(view->messageItem(), item);
    // The next item is measured again.
    view->updateWithMessageItem(chatLine(0, kMing, 0, "hey"));
    EXPECT_LT(view->contentHeight(), height);
}

TEST(PublicMessageView, CreationLaysOutTheLabelAndTheTimeLabel) {
    RowRoom room;
    auto view =
        LRShowPublicMessageView::initWithFrame({5, 3, 300, 60}, chatLine(0, kAlice, kBob, "hi"),
                                               LRShowPublicMessageView::lineTextColor(), 0);
    EXPECT_EQ(shown(*view->bodyLabel()), "^^^Alice 对 ^^^Bob 说：hi");
    EXPECT_EQ(view->timeLabel()->frame(), (ui::Rect{0, 45, 300, 15}));
    EXPECT_EQ(view->timeLabel()->textAlignment(), ui::TextAlignment::Right);
    EXPECT_TRUE(view->bodyLabel()->isAutoAdjustHeight);
    EXPECT_EQ(view->bodyLabel()->imageSize, (gfx::Size{20, 20}));
    // The view is the label's delegate, so a tap on a name goes from the label to the view and
    // from there to the view's own delegate. The cast gives the base class pointer, the type the
    // label's delegate is compared as.
    EXPECT_EQ(view->bodyLabel()->delegate.lock().get(),
              static_cast<TQTextStyleLabelDelegate*>(view.get()));
}

// ---- Taps

class TapRecorder : public LRShowPublicMessageViewDelegate {
  public:
    std::vector<int64_t> ids;
    void selectedUserID(int64_t id) override { ids.push_back(id); }
};

// The centre of each name box, in window coordinates.
std::vector<ui::Point> nameCentres(const TQTextStyleLabel& label) {
    std::vector<ui::Point> out;
    for (const TQBaseStyle* s = label.rootStyle().get(); s; s = s->nextStyle().get()) {
        if (s->styleType() != kTQStyleBox) continue;
        // The first segment is enough for names on one line, as in the test below; a name broken
        // over lines would have further segments, which are not looked at here.
        const auto& seg = static_cast<const TQTextStyle&>(*s).firstText;
        // A box without a first segment is left out, so callers check the count before they use an
        // index.
        if (!seg) continue;
        const ui::Point c{seg->rect.x() + seg->rect.width() / 2,
                          seg->rect.y() + seg->rect.height() / 2};
        // Segment rects are in the label's coordinates; a null target converts to the window's,
        // which app.tap expects.
        out.push_back(label.convertPointToView(c, nullptr));
    }
    return out;
}

TEST(PublicMessageView, TappingANameSendsThatUsersId) {
    RowRoom room;
    testkit::HeadlessApp app;
    auto view = makeView();
    auto recorder = std::make_shared<TapRecorder>();
    view->delegate = recorder;
    app.show(view);
    view->updateWithMessageItem(chatLine(0, kAlice, kBob, "hi"));
    app.runUntilIdle();
    const auto centres = nameCentres(*view->bodyLabel());
    ASSERT_EQ(centres.size(), 2u);
    app.tap(centres[0]);
    app.tap(centres[1]);
    // Still inside the view, which is 715 wide, but far to the right of this short line. The tap
    // must add no id, and the exact list below shows that.
    app.tap({view->frame().x() + 600, view->frame().y() + 8});  // beside the names
    EXPECT_EQ(recorder->ids, (std::vector<int64_t>{kAlice, kBob}));
}

// ---- Peers' names

constexpr int64_t kNewline = 50, kOverride = 60;

// The name boxes of a label, in chain order.
std::vector<const TQBoxTextStyle*> boxes(const TQTextStyleLabel& label) {
    // The pointers don't own the styles: they hold while the label keeps this chain, so use them
    // before the next update.
    std::vector<const TQBoxTextStyle*> out;
    for (const TQBaseStyle* s = label.rootStyle().get(); s; s = s->nextStyle().get())
        if (s->styleType() == kTQStyleBox) out.push_back(static_cast<const TQBoxTextStyle*>(s));
    return out;
}

TEST(PublicMessageView, ALineBreakInANameIsDropped) {
    RowRoom room;
    room.room.addUser(kNewline, "Al\nice");
    auto view = makeView();
    view->updateWithMessageItem(chatLine(0, kNewline, 0, "hi"));
    EXPECT_EQ(shown(*view->bodyLabel()), "^^^Alice 说：hi");
    const auto names = boxes(*view->bodyLabel());
    ASSERT_EQ(names.size(), 1u);
    // One line: the whole name in the box's first segment.
    ASSERT_TRUE(names[0]->firstText);
    EXPECT_EQ(names[0]->firstText->text, "Alice");
    // Both further segments are empty, so the name's tap area is one rect on one line.
    EXPECT_FALSE(names[0]->middleText);
    EXPECT_FALSE(names[0]->endText);
}

// Where the label drew something light (the names' and the line's text).
std::vector<int> inkColumns(const gfx::ImagePtr& shot, const ui::Rect& r) {
    // Columns are gathered from left to right, so the last entry is the rightmost drawn one. A
    // column counts once, however many of its pixels are light.
    std::vector<int> out;
    for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
        bool ink = false;
        for (int y = int(r.minY()); y < int(r.maxY()) && !ink; ++y) {
            const auto p = shot->pixel(x, y);
            // Both red and green must be strong. White passes, and so does a light yellow such as
            // 242, 242, 121, at 0.95 for both; a black background fails, and so does a red such as
            // 235, 4, 0, with 0.02 of green.
            ink = p.r > 0.6 && p.g > 0.6;
        }
        if (ink) out.push_back(x);
    }
    return out;
}

// A name that starts with a right-to-left override is drawn in its own box,
// where a tap on it lands, and turns nothing after it.
TEST(PublicMessageView, ANameWithADirectionOverrideStaysInItsBox) {
    RowRoom room;
    room.room.addUser(kOverride,
                      "\xE2\x80\xAE"
                      "Mallory");
    testkit::HeadlessApp app;
    // inkColumns takes light pixels for text, so the background must be dark.
    app.window()->setBackgroundColor(gfx::Color::blackColor());
    auto view = makeView();
    auto recorder = std::make_shared<TapRecorder>();
    view->delegate = recorder;
    app.show(view);
    view->updateWithMessageItem(chatLine(0, kOverride, kBob, "hi"));
    app.runUntilIdle();
    const auto names = boxes(*view->bodyLabel());
    ASSERT_EQ(names.size(), 2u);
    ASSERT_TRUE(names[0]->firstText);
    // Box and row are both converted to window coordinates, because the picture is taken of the
    // whole app and these rects are used as pixel positions in it.
    const ui::Rect box = view->bodyLabel()->convertRectToView(names[0]->firstText->rect, nullptr);
    const gfx::ImagePtr shot = app.render();
    const ui::Rect row = view->bodyLabel()->convertRectToView(view->bodyLabel()->bounds(), nullptr);
    const auto ink = inkColumns(shot, row);
    // Guards the call of back() below, which is undefined on an empty vector.
    ASSERT_FALSE(ink.empty());
    // The line is short: nothing is drawn out at the far end of the row.
    EXPECT_LT(ink.back(), row.minX() + 300) << "ink up to " << ink.back();
    // The name's letters lie in its box.
    EXPECT_GT(inkColumns(shot, box).size(), 10u);
    app.tap({box.x() + box.width() / 2, box.y() + box.height() / 2});
    EXPECT_EQ(recorder->ids, (std::vector<int64_t>{kOverride}));
}

}  // namespace public_view_test

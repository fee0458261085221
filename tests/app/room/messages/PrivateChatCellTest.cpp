// The private chat row: what each line of a conversation tells the label,
// the whispered line's prefix whatever its translation, the time badge, the
// label's frame, and the parse type the award line leaves as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/room/messages/LRPrivateChatCell.h"
#include "app/room/richtext/TQImageStyle.h"
#include "model/text/DateCategory.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/app/room/messages/MessageRowsFixture.h"

namespace private_row_test {

using namespace rowtest;

std::shared_ptr<LRPrivateChatCell> makeRow() {
    return LRPrivateChatCell::initWithStyle(ui::TableViewCellStyle::Default,
                                            LRPrivateChatCell::kReuseIdentifier);
}

const std::string kFace = " ~IM_default_chatFace.png";

// The item is built by a function and not stored, because the parameter values exist before a
// test's RowRoom does: its users and text environment have to be in place when the item is made.
struct RowCase {
    const char* name;
    std::function<std::shared_ptr<LRBaseMessageItem>(RowRoom&)> make;
    std::string text;
    std::vector<std::string> expected;
};

// Lets a failed case be reported by its name; without it GoogleTest would print the struct as raw
// bytes.
std::ostream& operator<<(std::ostream& o, const RowCase& c) {
    return o << c.name;
}

class Lines : public ::testing::TestWithParam<RowCase> {
  protected:
    RowRoom room;
};

TEST_P(Lines, TextRunsAndPictures) {
    auto row = makeRow();
    row->updateWithMessageItem(GetParam().make(room), false);
    EXPECT_EQ(shown(*row->styleLabel()), GetParam().text);
    EXPECT_EQ(attributions(*row->styleLabel()), GetParam().expected);
}

// Positions count characters, not bytes: "Alice：" is 8 bytes in UTF-8 but 6 positions. A picture
// in a chat line stands at the prefix length plus its place in the content. In OwnGift the text
// shows 2, the number received, though 3 were used, and the picture is at 10, behind the ten
// characters of "您送了2个 Rose".
INSTANTIATE_TEST_SUITE_P(
    Conversation, Lines,
    ::testing::Values(
        // Name and "：" white; the face at content position 0 lands on 6.
        RowCase{"PublicLine",
                [](RowRoom&) {
                    return chatLine(2, kAlice, kBob, "\x02hi", "ff:,B,0,0|0:face_smile.gif", true);
                },
                "Alice：^hi",
                {"run 0+6 white", "img face_smile.png@6" + kFace}},
        // The default whisper text puts ten units between the name and the
        // content: the white run covers all of them and the face lands on its
        // own placeholder (15), not one before it.
        RowCase{"WhisperedLine",
                [](RowRoom&) {
                    return chatLine(2, kAlice, kBob, "\x02hi", "ff:,B,0,0|0:face_smile.gif", false);
                },
                "Alice:[ 悄悄的说 ] ^hi",
                {"run 0+15 white", "img face_smile.png@15" + kFace}},
        // The user's own line: its faces come from the scan of what he typed.
        RowCase{"OwnWhisperedLine",
                [](RowRoom& r) {
                    // The faces are scanned once the content is set: "hi/wx" is shown as "hi^",
                    // with "/wx" down to one placeholder. The prefix is 1 + 10 = 11 long, so the
                    // face at content position 2 lands on 13.
                    auto m = std::make_shared<LRMessageItem>();
                    m->initWithContent(std::string("hi/wx"), kBob, model::kChatPrivate);
                    m->controlString(r.text->faces);
                    return m;
                },
                "我:[ 悄悄的说 ] hi^",
                {"run 0+11 white", "img face_smile.png@13" + kFace}},
        RowCase{"OwnGift",
                [](RowRoom&) { return giftLine(model::kChatGift, 0, kBob, 3, 2, true); },
                "您送了2个 Rose^",
                {"img 7001_a_t.png@10 dl ~Default_gift.png"}},
        // The picture on the placeholder that ends the fireworks head.
        RowCase{"Fireworks",
                [](RowRoom&) { return fireworksLine(kAlice, 2, 30); },
                "发了 2 个 大烟花^,您获得了 30 J点",
                {"img 100000172_a_t.png@10 dl"}},
        RowCase{"PrizeAwardAsItStands",
                [](RowRoom&) {
                    // An award line is shown without a name or prefix. Its placeholder stays in
                    // the text, but with no control text to name a picture nothing is attached to
                    // it, so the expected list is empty.
                    auto m = std::make_shared<LRMessageItem>();
                    m->initWithContent(std::string("恭喜中奖\x02"), 0, model::kChatPrizeAward);
                    return m;
                },
                "恭喜中奖^",
                {}},
        RowCase{"FlowerLeavesTheRowEmpty",
                [](RowRoom&) { return flowerLine(kBob, kAlice, 1); },
                "",
                {}},
        RowCase{"NoticeLeavesTheRowEmpty",
                [](RowRoom&) { return noticeLine(kAlice, kBob, 10, std::nullopt); },
                "",
                {}}));

// ---- The whisper's prefix under translations

struct PrefixCase {
    const char* name;
    std::optional<std::string> format;  // none: the built-in text
    std::string text;
    uint32_t prefix;
};

std::ostream& operator<<(std::ostream& o, const PrefixCase& c) {
    return o << c.name;
}

class Prefix : public ::testing::TestWithParam<PrefixCase> {
  protected:
    // A case without a format leaves the table alone, so the built-in text is the one measured.
    void SetUp() override {
        if (GetParam().format)
            platform::StringsTable::shared().set(LRPrivateChatCell::kPrivateFormatKey,
                                                 *GetParam().format);
    }
    // The strings table is shared by the whole process, so a translation left in it would change
    // the whisper text of later tests.
    void TearDown() override { platform::StringsTable::shared().clear(); }
};

TEST_P(Prefix, MeasuredOnTheText) {
    const auto line = LRPrivateChatCell::privateLine("小明", "hi");
    EXPECT_EQ(line.text, GetParam().text);
    EXPECT_EQ(line.prefixLength, GetParam().prefix);
}

// How the numbers come about: BuiltIn is 2 for the name plus 10 fixed characters. Shorter is 2 +
// 4. TextAfterTheContent counts 2 + 3 and leaves out what follows the content. NoContent has no
// second %@, so the content is dropped and the prefix is the whole text, 8.
INSTANTIATE_TEST_SUITE_P(
    Texts, Prefix,
    ::testing::Values(PrefixCase{"BuiltIn", std::nullopt, "小明:[ 悄悄的说 ] hi", 12},
                      PrefixCase{"Shorter", std::string("%@悄悄说：%@"), "小明悄悄说：hi", 6},
                      PrefixCase{"TextAfterTheContent", std::string("%@ 说：%@（悄悄话）"),
                                 "小明 说：hi（悄悄话）", 5},
                      PrefixCase{"NoContent", std::string("%@ 在说悄悄话"), "小明 在说悄悄话", 8}));

TEST(PrivateChatCell, ATranslatedPrefixMovesRunAndFaces) {
    RowRoom room;
    platform::StringsTable::shared().set(LRPrivateChatCell::kPrivateFormatKey, "%@悄悄说：%@");
    auto row = makeRow();
    row->updateWithMessageItem(
        chatLine(2, kMing, kBob, "\x02hi", "ff:,B,0,0|0:face_smile.gif", false), false);
    // Cleared by hand, as this test has no fixture to do it. The label already holds its finished
    // text, so the checks below still see the translated line.
    platform::StringsTable::shared().clear();
    EXPECT_EQ(shown(*row->styleLabel()), "小明悄悄说：^hi");
    EXPECT_EQ(attributions(*row->styleLabel()),
              (std::vector<std::string>{"run 0+6 white", "img face_smile.png@6" + kFace}));
}

// ---- Time badge, frame and reuse

TEST(PrivateChatCell, TimeBadgeComesAndGoesWithTheFlag) {
    RowRoom room;
    auto row = makeRow();
    auto item = chatLine(2, kAlice, kBob, "hi", std::nullopt, true);
    row->updateWithMessageItem(item, true);
    row->updateWithMessageItem(item, true);  // one badge, never two
    int badges = 0;
    // Counts the subviews one by one, because viewWithTag gives back a single view and would hide
    // a second badge.
    for (const auto& v : row->contentView()->subviews())
        badges += v->tag() == LRPrivateChatCell::kTimeBadgeTag ? 1 : 0;
    EXPECT_EQ(badges, 1);
    auto badge = std::dynamic_pointer_cast<ui::ImageView>(
        row->viewWithTag(LRPrivateChatCell::kTimeBadgeTag));
    ASSERT_NE(badge, nullptr);
    // The time label inside is inset by 5 on each side: 5 + 83 + 5 is the badge's width of 93, and
    // 5 + 16 + 5 its height of 26.
    EXPECT_EQ(badge->frame(), (ui::Rect{113.5, 0, 93, 26}));
    ASSERT_EQ(badge->subviews().size(), 1u);
    auto time = std::dynamic_pointer_cast<ui::Label>(badge->subviews()[0]);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->frame(), (ui::Rect{5, 5, 83, 16}));
    EXPECT_EQ(time->text(), model::timeString(item->createDate.get()));
    EXPECT_EQ(time->textAlignment(), ui::TextAlignment::Center);
    row->updateWithMessageItem(item, false);
    EXPECT_EQ(row->viewWithTag(LRPrivateChatCell::kTimeBadgeTag), nullptr);
}

TEST(PrivateChatCell, LabelTakesItsContentSize) {
    RowRoom room;
    auto row = makeRow();
    row->updateWithMessageItem(chatLine(2, kAlice, kBob, "hi", std::nullopt, true), false);
    // The reference is used after the second update as well, so the row must keep the same label
    // object and change it in place.
    const TQTextStyleLabel& label = *row->styleLabel();
    EXPECT_EQ(label.frame().x(), 5);
    EXPECT_EQ(label.frame().y(), 8);
    EXPECT_EQ(label.frame().width(), label.contentWdith());
    EXPECT_EQ(label.frame().height(), label.contentHeight());
    EXPECT_GT(label.contentWdith(), 0);
    // The label starts 8 from the top, so the 16 added to its height leave 8 beneath it as well.
    EXPECT_EQ(row->rowHeight(), label.contentHeight() + 16);
    // A longer line is laid out in the full width again, not in the last one.
    row->updateWithMessageItem(chatLine(2, kAlice, kBob, std::string(80, 'x'), std::nullopt, true),
                               false);
    EXPECT_EQ(label.frame().width(), label.contentWdith());
    // The earlier line has 8 characters, this one 86. Laid out in the width left by the short line
    // it would wrap there and stay far below 300.
    EXPECT_GT(label.contentWdith(), 300);
}

TEST(PrivateChatCell, AwardLineKeepsThePreviousParseType) {
    RowRoom room;
    auto row = makeRow();
    auto award = std::make_shared<LRMessageItem>();
    award->initWithContent(std::string("恭喜中奖"), 0, model::kChatPrizeAward);
    // The order matters: the chat line sets the control parse type and the fireworks line the
    // default one. The same award, shown after each, must report the type of the line before it.
    row->updateWithMessageItem(chatLine(2, kAlice, kBob, "hi", std::nullopt, true), false);
    row->updateWithMessageItem(award, false);
    EXPECT_EQ(row->styleLabel()->textParseType, TQTextStyleLabel::kParseControl);
    row->updateWithMessageItem(fireworksLine(kAlice, 1, 5), false);
    row->updateWithMessageItem(award, false);
    EXPECT_EQ(row->styleLabel()->textParseType, TQTextStyleLabel::kParseDefault);
    EXPECT_EQ(row->styleLabel()->control, std::string());
}

TEST(PrivateChatCell, ClearContentEmptiesTheLabel) {
    RowRoom room;
    auto row = makeRow();
    row->updateWithMessageItem(giftLine(model::kChatGift, 0, kBob, 3, 2, true), false);
    // Makes sure there is something to clear; otherwise the null root style below would prove
    // nothing.
    ASSERT_NE(row->styleLabel()->rootStyle(), nullptr);
    row->clearContent();
    EXPECT_EQ(row->styleLabel()->rootStyle(), nullptr);
    EXPECT_EQ(shown(*row->styleLabel()), "");
    // Clearing also brings the height to 0, where a null update of the public view keeps the old
    // one.
    EXPECT_EQ(row->styleLabel()->contentHeight(), 0);
}

TEST(PrivateChatCell, MadeAsTheRoomScreenMakesIt) {
    RowRoom room;
    auto row = makeRow();
    EXPECT_EQ(row->reuseIdentifier(), "CellPrivateChat");
    EXPECT_EQ(row->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    const TQTextStyleLabel& label = *row->styleLabel();
    EXPECT_EQ(label.frame(), (ui::Rect{5, 8, 715, 20}));
    EXPECT_EQ(label.font->pointSize, 15);
    EXPECT_EQ(label.textColor, gfx::Color::rgba(242 / 255.0, 242 / 255.0, 121 / 255.0));
    EXPECT_TRUE(label.isAutoAdjustHeight);
    EXPECT_EQ(label.delegate.lock(), nullptr);  // taps are the table's
}

}  // namespace private_row_test

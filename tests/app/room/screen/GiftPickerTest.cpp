// The gift picker: its panel in the popover view, the catalogue bar and
// grid, the price and balance lines, the count strip with its arrows, and
// the answers to sending.
#include <gtest/gtest.h>

#include "app/room/richtext/TQAttribution.h"
#include "app/room/richtext/TQTextStyleLabel.h"
#include "app/room/screen/LRGiftViewCell.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageView.h"
#include "model/items/LRGiftItem.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "tests/app/room/screen/ActionsFixture.h"

namespace {

using roomtest::ActionsFixture;
using Picker = LRSendGiftViewController;
using Screen = LRRoomViewController;

// The one coloured run of a rich line, as (location, length).
std::pair<uint32_t, uint32_t> markedRange(const TQTextStyleLabel& label) {
    const auto& list = label.attributionList();
    // A null list, or one with no run or several, gives a location of 0xFFFFFFFF and length 0.
    // That pair matches none of the ranges expected below, so a missing or extra mark fails as a
    // plain mismatch.
    if (!list || list->size() != 1) return {0xFFFFFFFF, 0};
    return {list->front()->range.location, list->front()->range.length};
}

std::shared_ptr<ui::Button> countTile(const Picker& p, int index) {
    // The cast yields null both for a missing tile and for a view that is not a button, so callers
    // must check the result before using it.
    return std::dynamic_pointer_cast<ui::Button>(p.numView()->viewWithIndexAndVisible(index));
}

// A tile counts as highlighted only with both a white title and a background image. An absent tile
// also answers false, so false alone does not prove that the tile is there.
bool tileHighlighted(const Picker& p, int index) {
    auto t = countTile(p, index);
    if (!t) return false;
    auto c = t->titleColorForState(ui::ControlStateNormal);
    return c && *c == gfx::Color::whiteColor() &&
           t->backgroundImageForState(ui::ControlStateNormal);
}

TEST_F(ActionsFixture, ThePickerOpensInTheRoomPopoverViewFromTheGiftButton) {
    pushRoomScreen();
    auto picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(screen->isShowGiftView());
    const auto& pop = screen->fpPopoverController();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->isPopoverVisible());
    EXPECT_EQ(pop->tag(), Screen::kGiftPopoverTag);
    EXPECT_EQ(pop->tint(), LRRoomPopoverView::kRoomTint);
    // The panel's origin follows from this size: (795 - 775) / 2 = 10 across and (280 - 244) / 2 =
    // 18 down. Changing either size moves the frame expected below.
    EXPECT_EQ(pop->contentSize(), (ui::Size{795, 280}));
    EXPECT_EQ(pop->popover()->popoverArrowDirection(), ui::PopoverArrowDirectionDown);
    EXPECT_TRUE(pop->hasDelegate());
    // The 775 x 244 panel stands centred in the popover's content.
    EXPECT_EQ(picker->view()->frame(), (ui::Rect{10, 18, 775, 244}));

    ASSERT_NE(picker->segmentedView(), nullptr);
    EXPECT_EQ(picker->segmentedView()->items(), (std::vector<std::string>{"热门", "空"}));
    EXPECT_EQ(picker->segmentedView()->frame(), (ui::Rect{0, 8, 775, 38}));
    EXPECT_EQ(picker->giftScrollView()->frame(), (ui::Rect{12, 45, 750, 150}));
    // Three is the number of gifts in the first category (rose, car, ring). The second category,
    // checked in a later test, has none.
    EXPECT_EQ(picker->giftScrollView()->totalCount(), 3);
    EXPECT_EQ(picker->numView()->frame(), (ui::Rect{290, 207, 330, 31.5}));
    // Nothing has been tapped yet, so the picker must choose the first gift by itself on opening.
    EXPECT_EQ(picker->giftItem()->name.get(), std::optional<std::string>("rose"));
    EXPECT_NE(app.findText("赠送"), nullptr);
    EXPECT_NE(app.findText("数量:"), nullptr);
}

struct BalanceCase {
    const char* name;
    int64_t balance;
    const char* text;
    // Length of the marked run, counting a minus sign as part of the number: "-5" gives 2.
    uint32_t digits;
};
class BalanceLine : public ActionsFixture, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(BalanceLine, ShowsTheBalanceWithItsDigitsMarkedAndFollowsBalanceChange) {
    const BalanceCase& c = GetParam();
    pushRoomScreen();
    auto picker = openPicker();
    EXPECT_EQ(picker->balanceLabel()->text, std::optional<std::string>("余额:1234 J点"));
    // Ranges count characters, not UTF-8 bytes: the two Chinese characters and the colon take
    // places 0 to 2, so the number starts at 3 and "1234" is 4 long.
    EXPECT_EQ(markedRange(*picker->balanceLabel()), (std::pair<uint32_t, uint32_t>{3, 4}));
    // The balance is stored before the notice is posted, so that whoever answers the notice by
    // reading the user finds the new value.
    roomEnv->user->userBalance.set(c.balance);
    app.notifications().post("BalanceChange");
    EXPECT_EQ(picker->balanceLabel()->text, std::optional<std::string>(c.text));
    EXPECT_EQ(markedRange(*picker->balanceLabel()), (std::pair<uint32_t, uint32_t>{3, c.digits}));
    auto run = std::dynamic_pointer_cast<TQAttributionText>(
        picker->balanceLabel()->attributionList()->front());
    // The assertion stops the test here because the next check dereferences both the run and its
    // colour.
    ASSERT_TRUE(run && run->textColor);
    EXPECT_EQ(*run->textColor, LRGiftViewCell::markColor());
}

// The large value does not fit in 32 bits, so it also shows that no digit is lost on the way from
// the balance to the label. In each row the start stays at 3 and only the length changes.
INSTANTIATE_TEST_SUITE_P(Cases, BalanceLine,
                         ::testing::Values(BalanceCase{"Zero", 0, "余额:0 J点", 1},
                                           BalanceCase{"Large", 123456789012LL,
                                                       "余额:123456789012 J点", 12},
                                           BalanceCase{"Negative", -5, "余额:-5 J点", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PriceCase {
    const char* name;
    int tile;
    const char* giftName;
    const char* price;
    // Here the run takes in the space after the number, unlike the balance line: "10 " is 3
    // characters, "2 " is 2 and "100 " is 4.
    uint32_t marked;
};
class PriceTile : public ActionsFixture, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(PriceTile, ShowsNamePictureAndThePriceWithoutDecimalsNumberMarked) {
    const PriceCase& c = GetParam();
    pushRoomScreen();
    auto picker = openPicker();
    // The tile index is the gift's place in the category shown, which is the first one after
    // opening. The cast must succeed before the label and picture checks can use the cell.
    auto cell =
        std::dynamic_pointer_cast<LRGiftViewCell>(picker->styleBoxViewCellWithIndex(c.tile));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame(), (ui::Rect{0, 0, 150, 75}));
    EXPECT_EQ(cell->nameLabel()->text(), c.giftName);
    EXPECT_EQ(cell->balanceLabel()->text, std::optional<std::string>(c.price));
    EXPECT_EQ(markedRange(*cell->balanceLabel()), (std::pair<uint32_t, uint32_t>{0, c.marked}));
    // Gift ids run from 101 in tile order, so tile 2 must load the picture of gift 103.
    EXPECT_EQ(cell->imageViewPic()->observedUrl(),
              "http://gifts.test/" + std::to_string(101 + c.tile) + "_a_t.png");
    // Only the chosen gift's tile is selected (the first gift at the start).
    EXPECT_EQ(cell->selectedState(), c.tile == 0);
    // The selection shows in three places that have to agree: the cell's state, the overlay image
    // and the border colour of the picture.
    EXPECT_EQ(cell->selectedImageView()->isHidden(), c.tile != 0);
    EXPECT_EQ(cell->imageViewPic()->borderColor(),
              c.tile == 0 ? gfx::Color::whiteColor() : LRGiftViewCell::borderColor());
}

INSTANTIATE_TEST_SUITE_P(Cases, PriceTile,
                         ::testing::Values(PriceCase{"Whole", 0, "rose", "10 J点", 3},
                                           PriceCase{"HalfRoundsToEven", 1, "car", "2 J点", 2},
                                           PriceCase{"FractionRoundsUp", 2, "ring", "100 J点", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsFixture, NoTileBeyondTheCategorysGifts) {
    pushRoomScreen();
    auto picker = openPicker();
    // The gifts sit at 0 to 2, so 3 is the first index past the end and -1 the nearest one below
    // the start. Both must give null and not a blank cell.
    EXPECT_EQ(picker->styleBoxViewCellWithIndex(3), nullptr);
    EXPECT_EQ(picker->styleBoxViewCellWithIndex(-1), nullptr);
}

struct CountCase {
    const char* name;
    const char* steps;  // l: left arrow, r: right arrow
    // The place in the strip, counted from 0, whereas the next field is the number that goes out
    // with the gift: place 12 stands for 1314.
    int expected;
    int sent;
};
class CountStrip : public ActionsFixture, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountStrip, ArrowsWrapAndTheHighlightedCountIsSent) {
    const CountCase& c = GetParam();
    pushRoomScreen();
    auto picker = openPicker();
    // A target is needed for the send at the end; without one sendAction stops with a tip and
    // records no call.
    picker->setUserItem(alice);
    for (const char* s = c.steps; *s; ++s) {
        if (*s == 'l') picker->leftAction();
        if (*s == 'r') picker->rightAction();
        // The clock runs on after each arrow, so movement of the strip can play out before the
        // next press and before the tiles are looked up.
        app.advance(0.5);
    }
    EXPECT_EQ(picker->currentNum(), c.expected);
    EXPECT_TRUE(tileHighlighted(*picker, c.expected));
    // The neighbour to the right, wrapped round the end: for place 12 it is 13 % 13 = 0. Checking
    // it shows that the highlight moved and was not merely added.
    const int other = (c.expected + 1) % Picker::kCountChoices;
    EXPECT_FALSE(tileHighlighted(*picker, other));
    picker->sendAction();
    // The recorded call reads receiver id, gift id, gift name, count. Here that is Alice (10), the
    // preselected rose (101) and the number behind the highlighted place.
    EXPECT_EQ(actions->callsOf("SendGift"),
              (roomtest::Calls{"SendGift 10 101 rose " + std::to_string(c.sent)}));
}

// Each row starts at place 0. One step left wraps to 12, a step right from there returns to 0, and
// thirteen steps right make a full round back to 0. Eight steps right stop at place 8, whose
// number is 521.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountStrip,
    ::testing::Values(CountCase{"Start", "", 0, 1}, CountCase{"LeftOfOneIs1314", "l", 12, 1314},
                      CountCase{"RightOf1314IsOne", "lr", 0, 1},
                      CountCase{"RightTwice", "rr", 2, 13},
                      CountCase{"EightRightIs521", "rrrrrrrr", 8, 521},
                      CountCase{"ThirteenRightIsRoundTheStrip", "rrrrrrrrrrrrr", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsFixture, TheCountTableHasThirteenTexts) {
    const std::vector<std::string> expected = {"1",  "9",   "13",  "14",  "21",  "66",  "88",
                                               "99", "521", "666", "888", "999", "1314"};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(Picker::numValueWithIndex(i), expected[size_t(i)]);
    // The last valid index is 12, so these two calls probe the first index outside the table on
    // each side.
    EXPECT_EQ(Picker::numValueWithIndex(13), "");
    EXPECT_EQ(Picker::numValueWithIndex(-1), "");
}

TEST_F(ActionsFixture, TappingACountTileChoosesItASwipeDoesNot) {
    pushRoomScreen();
    auto picker = openPicker();
    auto tile = countTile(*picker, 1);
    ASSERT_NE(tile, nullptr);
    // A real touch goes through the app here, while the later calls in this test stand in for the
    // strip's reports to its delegate.
    tapView(tile);
    app.advance(0.5);
    EXPECT_EQ(picker->currentNum(), 1);
    EXPECT_TRUE(tileHighlighted(*picker, 1));
    EXPECT_FALSE(tileHighlighted(*picker, 0));

    // A swipe moves the strip and the tile that comes to rest is reported
    // shown; the count stays.
    const ui::Point mid = centreOf(picker->numView());
    app.drag(mid, {mid.x - 130, mid.y}, 0.3, 10);
    app.advance(1.0);
    // The report is made by hand with a fixed index, so the check does not depend on where the
    // drag above came to rest. Place 5 differs from the chosen 1, so a picker that took it as a
    // choice would fail.
    picker->didShowGridAtIndex(*picker->numView(), 5);
    EXPECT_EQ(picker->currentNum(), 1);

    // The strip's own report of a selection does choose.
    picker->didSelectGridAtIndex(*picker->numView(), 4);
    EXPECT_EQ(picker->currentNum(), 4);
}

TEST_F(ActionsFixture, ChoosingATileChoosesItsGiftAndMovesTheSelection) {
    pushRoomScreen();
    auto picker = openPicker();
    picker->setUserItem(bob);
    picker->selectedItemIndex(2);
    EXPECT_EQ(picker->giftIndex(), 2);
    // Ids start at 101, so index 2 is gift 103.
    EXPECT_EQ(picker->giftItem()->ID.get(), 103);
    // One cell is filled twice on purpose: updateBoxView has to clear the selection as well as set
    // it, or a cell used again for another gift would keep the old mark.
    auto cell = std::make_shared<LRGiftViewCell>();
    picker->updateBoxView(cell, 2);
    EXPECT_TRUE(cell->selectedState());
    picker->updateBoxView(cell, 0);
    EXPECT_FALSE(cell->selectedState());
    picker->sendAction();
    // The count was never touched, so it is still place 0 of the strip, which sends 1.
    EXPECT_EQ(actions->callsOf("SendGift"), (roomtest::Calls{"SendGift 20 103 ring 1"}));
}

// An empty category (or catalogue) shows nothing chosen: nothing is sent, as
// the gift chosen before is not on screen.
TEST_F(ActionsFixture, AnEmptyCategoryKeepsTheOldGiftButSendsNothing) {
    pushRoomScreen();
    auto picker = openPicker();
    picker->setUserItem(alice);
    picker->selectedSegmentIndex(1);
    app.advance(1.0);
    EXPECT_EQ(picker->currentCategoryIndex(), 1);
    EXPECT_EQ(picker->giftScrollView()->totalCount(), 0);
    // The gift item is still the rose, so a null check on it cannot be what stops the send. The
    // choice has to be judged by the category on screen.
    EXPECT_EQ(picker->giftItem()->ID.get(), 101);
    picker->sendAction();
    EXPECT_TRUE(actions->callsOf("SendGift").empty());
    EXPECT_EQ(tip(), "请先选择礼物");
    // Back on the first category the first gift is chosen and sent.
    picker->selectedSegmentIndex(0);
    // Alice is still the target, as changing the category does not clear it. The list compared
    // next holds a single call, which also proves that the earlier attempt left none behind.
    picker->sendAction();
    EXPECT_EQ(actions->callsOf("SendGift"), (roomtest::Calls{"SendGift 10 101 rose 1"}));
}

TEST_F(ActionsFixture, AnEmptyCatalogueShowsNoBarAndSendsNothing) {
    // The list is emptied before the screen and picker exist, because the picker builds its bar
    // and grid from what the room holds on opening.
    room->setSourceGiftListWithXMLData(nlohmann::json::array(), *env->home.utility);
    pushRoomScreen();
    auto picker = openPicker();
    picker->setUserItem(alice);
    EXPECT_EQ(picker->segmentedView(), nullptr);
    EXPECT_EQ(picker->giftItem(), nullptr);
    // The grid exists even when the bar does not, so code that reaches for the bar needs a null
    // check while the grid can be asked for its count.
    EXPECT_EQ(picker->giftScrollView()->totalCount(), 0);
    picker->sendAction();
    EXPECT_TRUE(actions->callsOf("SendGift").empty());
    EXPECT_EQ(tip(), "请先选择礼物");
}

TEST_F(ActionsFixture, WithoutAChatTargetNothingIsSent) {
    pushRoomScreen();
    auto picker = openPicker();
    // No current user was set on the screen before opening, so the picker has no target. The rose
    // is already chosen, which leaves the target as the only thing that can stop the send.
    EXPECT_EQ(picker->userItem(), nullptr);
    picker->sendAction();
    EXPECT_TRUE(actions->callsOf("SendGift").empty());
    EXPECT_EQ(tip(), "您选择用户已不在房间");
}

struct SendCase {
    const char* name;
    // What the recording room manager returns from the SendGift call itself, as opposed to the
    // server's later answer tested by GiftResults.
    int code;
    const char* tip;         // text tip on the room screen, "" none
    const char* pictureTip;  // picture tip, "" none
    const char* alert;       // message of the alert on top, "" none
    bool closes;
};
class SendCodes : public ActionsFixture, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendCodes, EachAnswerOfTheRoomManagerIsShown) {
    const SendCase& c = GetParam();
    pushRoomScreen();
    auto picker = openPicker();
    picker->setUserItem(alice);
    // The answer must be in place before sendAction, since the code comes back from the call that
    // sendAction makes.
    actions->giftCode = c.code;
    picker->sendAction();
    // The call is recorded for every code, refusals included: the manager decides these cases, and
    // the picker only shows its answer.
    EXPECT_EQ(actions->callsOf("SendGift").size(), 1u);
    EXPECT_EQ(tip(), c.tip);
    EXPECT_EQ(pictureTipText(screen), c.pictureTip);
    auto shown = alerts();
    // With no alert up, the empty text is compared instead, so a row without an alert also fails
    // when one appears unexpectedly.
    EXPECT_EQ(shown.empty() ? "" : shown.back()->message(), c.alert);
    // After a sent gift the screen must let go of the popover altogether, not just hide it. For
    // the other codes it stays, so the user can try again.
    EXPECT_EQ(screen->fpPopoverController() == nullptr, c.closes);
    if (c.closes) {
        EXPECT_EQ(screen->currentSwitchActionIndex(), Screen::kPrivateChatPage);
        // The picker stays for the next opening; the screen has the roles back.
        EXPECT_EQ(screen->sendGiftViewController(), picker);
        EXPECT_EQ(actions->roomDelegate.lock(), screen);
    }
}

// Code 1 is the only row that closes the picker. The refusals use one channel each (text tip,
// picture tip or alert), and a code the picker does not know, such as 7, shows nothing and leaves
// it open.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendCodes,
    ::testing::Values(
        SendCase{"Sent", 1, "", "", "", true},
        SendCase{"UserHermit", 2, "", "", "您当前为隐身状态，请取消隐身后再进行此操作！", false},
        SendCase{"ReceiverHermit", 3, "对方为隐身状态，不能发送礼物！", "", "", false},
        SendCase{"ReceiverGone", 4, "用户已经离开了房间！", "", "", false},
        SendCase{"ProfessionOnly", 5, "该礼物只能送给特定职业人", "", "", false},
        SendCase{"NoNetwork", 1001, "", "无法连接网络，请配置您的网络重新尝试！", "", false},
        SendCase{"Guest", 1003, "", "", "您目前还是游客，请登录后重试！", false},
        SendCase{"Other", 7, "", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionsFixture, TheHermitAlertsOtherButtonLeavesHermitModeCancelDoesNot) {
    pushRoomScreen();
    auto picker = openPicker();
    picker->setUserItem(alice);
    actions->giftCode = 2;
    picker->sendAction();
    // The count is asserted because the next lines take the last alert, and an empty list has
    // none.
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().back()->title(), "提示");
    tapAlertButton(alerts().back()->cancelButtonIndex());
    EXPECT_TRUE(actions->callsOf("changeHermitState").empty());
    // The first alert was cancelled, so a second send is needed to raise a new one whose other
    // button, index 1, can be tapped.
    picker->sendAction();
    tapAlertButton(1);
    EXPECT_EQ(actions->callsOf("changeHermitState"), (roomtest::Calls{"changeHermitState NO"}));
    // The gift is not sent again.
    EXPECT_EQ(actions->callsOf("SendGift").size(), 2u);
}

TEST_F(ActionsFixture, WhileTypingTheKeyboardClosesFirstAndThePickerFollows) {
    pushRoomScreen();
    auto field = screen->addChatField();
    field->becomeFirstResponder();
    ASSERT_TRUE(field->isFirstResponder());
    auto b = anchorButton();
    screen->sendGiftAction(*b);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(screen->fpPopoverController(), nullptr);
    // The two advances bracket a delay of 0.3 seconds: at 0.29 the popover must not exist yet, and
    // at 0.31 it must be up.
    app.advance(0.29);
    EXPECT_EQ(screen->fpPopoverController(), nullptr);
    app.advance(0.02);
    ASSERT_NE(screen->fpPopoverController(), nullptr);
    EXPECT_TRUE(screen->fpPopoverController()->isPopoverVisible());
}

TEST_F(ActionsFixture, ATapOutsideDropsThePickerAndTheScreenTakesItsRolesBack) {
    pushRoomScreen();
    auto picker = openPicker();
    // Moves the count off its starting place, so that the 0 read from the next panel shows it was
    // built anew.
    picker->rightAction();
    EXPECT_EQ(actions->roomDelegate.lock(), picker);
    app.tap({512, 100});
    app.runUntilIdle();
    // Closing by a tap outside drops the panel itself, whereas a successful send keeps it for the
    // next opening.
    EXPECT_EQ(screen->sendGiftViewController(), nullptr);
    EXPECT_EQ(screen->fpPopoverController(), nullptr);
    EXPECT_EQ(actions->roomDelegate.lock(), screen);
    // The next opening builds a new panel.
    auto again = openPicker();
    // The test still holds the first picker, so its address cannot be reused and different
    // pointers really mean different panels.
    EXPECT_NE(again, picker);
    EXPECT_EQ(again->currentNum(), 0);
}

TEST_F(ActionsFixture, AfterASentGiftTheNextOpeningShowsTheSamePanelWithTheNewTarget) {
    pushRoomScreen();
    auto picker = openPicker();
    picker->setUserItem(alice);
    // Place 1 is the state that should survive the closing; a rebuilt panel would start again at
    // 0.
    picker->rightAction();
    picker->sendAction();
    // The new target is set on the screen and not on the picker, so it can reach the kept panel
    // only through the next opening.
    screen->setCurrentUserItem(bob);
    auto again = openPicker();
    EXPECT_EQ(again, picker);
    EXPECT_EQ(again->currentNum(), 1);
    EXPECT_EQ(again->userItem(), bob);
}

struct ResultCase {
    const char* name;
    int code;
    const char* tip;
    bool balanceAlert;
};
class GiftResults : public ActionsFixture, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(GiftResults, TheScreenShowsTheServersAnswer) {
    const ResultCase& c = GetParam();
    pushRoomScreen();
    // No gift is sent here. The picker is opened only so that the test can see whether the answer
    // closes it.
    openPicker();
    screen->OnSendGiftResult(c.code);
    EXPECT_EQ(tip(), c.tip);
    auto shown = alerts();
    EXPECT_EQ(!shown.empty() && shown.back()->tag() == LRViewUitily::kBalanceAlertTag,
              c.balanceAlert);
    // The popover object is used even for code 1, so this path hides it but keeps it, unlike a
    // successful return from SendGift, which leaves the screen without one.
    EXPECT_EQ(screen->fpPopoverController()->isPopoverVisible(), c.code != 1);
    if (*c.tip) {
        auto t = find(LRBaseViewController::kTextTipTag);
        ASSERT_NE(t, nullptr);
    }
}

// Code 15 brings the balance alert and no tip, while code 3 brings a tip and no alert. Both leave
// the picker open.
INSTANTIATE_TEST_SUITE_P(Cases, GiftResults,
                         ::testing::Values(ResultCase{"Sent", 1, "礼物发送成功！", false},
                                           ResultCase{"BalanceLow", 15, "", true},
                                           ResultCase{"Failed", 3, "发送失败，请重试！", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Flowers, gifts, the gift catalogue, awards, fireworks, balance and push
// messages through the room bridge, on the fake kernel and the manual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/TextCodec.h"
#include "tests/services/room/OpsFixture.h"

namespace rctest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gift and flower calls go to the bridge directly and are checked by return value and kernel call;
// what the room server reports comes in through net(), which runs it on the network thread and
// then drains the loop. Web answers are played by hand: the fixture's httpGet hook keeps the URL
// and the observer, and the helpers here hand that observer an answer or a failure. Locks and
// retries move only with home.loop.advance(), so their limits can be checked to the millisecond.
class GiftTest : public OpsFixture {
  protected:
    // A catalogue with one gift of that price.
    void catalogue(int64_t giftId, double price) {
        // The setter takes parsed JSON in spite of its name, with the same fields as the body of a
        // web answer.
        room->setSourceGiftListWithXMLData(
            nlohmann::json::array(
                {{{"category_id", 1},
                  {"category_name", "c"},
                  {"gift_item",
                   nlohmann::json::array(
                       {{{"gift_id", giftId}, {"gift_name", "rose"}, {"gift_price", price}}})}}}),
            *home.utility);
    }
    std::shared_ptr<services::web::LRWebRequest> answer(const std::string& url,
                                                        const std::string& body) {
        auto r = std::make_shared<services::web::LRWebRequest>();
        r->callerUrl = url;
        r->url = url;
        r->response.status = 200;
        // Test bodies are written in UTF-8 but delivered in the GB encoding, so a Chinese gift
        // name comes out right only if the bridge decodes the body.
        r->response.body = platform::utf8ToGb(body);
        return r;
    }
    // Needs a request made earlier, since only httpGet fills observer. A failed ASSERT leaves just
    // this helper; the calling test goes on.
    void deliverAnswer(const std::shared_ptr<services::web::LRWebRequest>& r) {
        auto o = observer.lock();
        ASSERT_NE(o, nullptr);
        services::web::LRWebNotification n;
        n.name = r->callerUrl;
        n.request = r;
        o->receiveData(n);
        home.loop.runUntilIdle();
    }
    void deliverFailure(const std::string& url) {
        auto o = observer.lock();
        ASSERT_NE(o, nullptr);
        services::web::LRWebNotification n;
        // A failure is named after the URL plus "Error", and its request hangs on the error object
        // instead of on the notification.
        n.name = url + "Error";
        n.error = std::make_shared<services::web::LRWebError>();
        n.error->request = answer(url, "");
        o->receiveErro(n);
        home.loop.runUntilIdle();
    }
    // The hall id is 2^32 + 7, so an id cut to 32 bits would give a different URL and fail the
    // comparison.
    static constexpr const char* kGiftUrl =
        "http://gift.test/interface/getgiftlist.php?entry=19&hall_id=4294967303";
};

// ---- flowers -------------------------------------------------------------------

struct FlowerCase {
    const char* name;
    Change change;
    bool network;
    int result;
};

class FlowerChecks : public GiftTest, public ::testing::WithParamInterface<FlowerCase> {};

// Several rows set two obstacles to show which is checked first: no network (1001) wins over guest
// (1003), the room's ban (2) over a hidden sender (1004), and hidden over the user's own missing
// permission (3).
std::vector<FlowerCase> flowerCases() {
    Change none = [](LRCurrentUserItem&, LRCurrentRoomItem&) {};
    return {
        {"Sent", none, true, 1},
        {"NoNetwork", [](LRCurrentUserItem& me, LRCurrentRoomItem&) { me.isGuest.set(true); },
         false, 1001},
        {"Guest", [](LRCurrentUserItem& me, LRCurrentRoomItem&) { me.isGuest.set(true); }, true,
         1003},
        {"RoomForbidsFlowers",
         [](LRCurrentUserItem& me, LRCurrentRoomItem& r) {
             r.allowFlowers.set(false);
             me.isHermitState.set(true);
         },
         true, 2},
        {"Hidden",
         [](LRCurrentUserItem& me, LRCurrentRoomItem&) {
             me.isHermitState.set(true);
             me.allowSendFlower.set(false);
         },
         true, 1004},
        {"MayNotSendFlowers",
         [](LRCurrentUserItem& me, LRCurrentRoomItem&) { me.allowSendFlower.set(false); }, true, 3},
    };
}

// canSendFlower() turns false only after a flower that was sent; a refusal must not start the
// lock.
TEST_P(FlowerChecks, AnswerInOrder) {
    const FlowerCase& c = GetParam();
    apply(c.change);
    network = c.network;
    EXPECT_EQ(bridge->SendFlowerWithToID(kAmy, 3), c.result);
    home.loop.runUntilIdle();
    EXPECT_EQ(kernel.count("SendFlowers"), c.result == 1 ? 1u : 0u);
    EXPECT_EQ(bridge->canSendFlower(), c.result != 1);
}

INSTANTIATE_TEST_SUITE_P(Table, FlowerChecks, ::testing::ValuesIn(flowerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GiftTest, AFlowerLocksFlowersForFiveSeconds) {
    ASSERT_EQ(bridge->SendFlowerWithToID(kAmy, 2), 1);
    home.loop.runUntilIdle();
    EXPECT_THAT(kernel.calls(), ElementsAre("SendFlowers 901 2"));
    EXPECT_THAT(screen->with("OnPublicChatNotify"),
                ElementsAre("OnPublicChatNotify 6 1234567>901"));
    EXPECT_THAT(publicList(), ElementsAre("6 1234567>901"));

    // At 4999 ms the flower is refused with 4 and does not reach the kernel. The refused try does
    // not restart the lock, since 1 ms later the next one is sent.
    home.loop.advance(4999);
    EXPECT_EQ(bridge->SendFlowerWithToID(kAmy, 2), 4);
    EXPECT_EQ(kernel.count("SendFlowers"), 1u);
    home.loop.advance(1);
    EXPECT_EQ(bridge->SendFlowerWithToID(kAmy, 2), 1);
    EXPECT_EQ(kernel.count("SendFlowers"), 2u);
}

TEST_F(GiftTest, GettingBackIntoTheRoomDoesNotKeepFlowersLocked) {
    ASSERT_EQ(bridge->SendFlowerWithToID(kAmy, 0), 1);
    bridge->reConnectionRoom1(1.0);  // leaves the kernel's room, cancelling the bridge's timers
    home.loop.runUntilIdle();
    // This is the whole length of the lock. If unlocking hung only on a timer that the reconnect
    // cancelled, flowers would stay locked for good.
    home.loop.advance(5000);
    EXPECT_TRUE(bridge->canSendFlower());
}

TEST_F(GiftTest, AFlowerToMeIsAlsoAPrivateLineInTheOrderMade) {
    // Here the private line comes before the public one, the reverse of a chat line addressed to
    // the user. No runQueue() is needed: flowers do not pass through the chat queue.
    net([&] { bridge->OnFlowerFrom(kAmy, kMe, 1); });
    EXPECT_THAT(screen->lines, ElementsAre("OnPrivateChatNotify 6 901>1234567",
                                           "OnPublicChatNotify 6 901>1234567"));
    EXPECT_THAT(privateLines(kAmy), ElementsAre("6 901>1234567"));
    EXPECT_EQ(screen->offMain, 0);
}

TEST_F(GiftTest, APrivateLineFromSomeoneUnknownBringsHimIn) {
    // 31337 is not among the users SetUp puts in the room, so the screen has to hear of his entry
    // before it gets a line from him.
    net([&] { bridge->OnChatMessage(2, 31337, kMe, "", "", "who am i"); });
    runQueue();
    EXPECT_THAT(screen->lines,
                ElementsAre("OnUserEnter 31337", "OnPrivateChatNotify 2 31337>1234567 [who am i]"));
}

TEST_F(GiftTest, AReportedFlowerIsAPublicLine) {
    net([&] { bridge->OnFlowerFrom(kAmy, kBoss, 4); });
    EXPECT_THAT(screen->lines, ElementsAre("OnPublicChatNotify 6 901>900"));
    EXPECT_EQ(screen->offMain, 0);
}

// ---- gifts ---------------------------------------------------------------------

struct GiftCase {
    const char* name;
    int64_t giftId;
    std::optional<int> receiverProType;  // nullopt: the receiver is not in the room
    int result;
    // nullptr means that nothing may reach the kernel.
    const char* kernelGiftId;
};

class RestrictedGifts : public GiftTest, public ::testing::WithParamInterface<GiftCase> {};

// Restricted gifts go only to receivers of certain proType values: 100000107 is accepted for 10
// and 13 and refused (5) for 12. An absent receiver gives 4 for an open gift but 5 for a
// restricted one, so the restriction is checked before presence. The nine-digit ids ending in 410
// and 411 are open, unlike the ten-digit 1000004010 and 1000004011.
std::vector<GiftCase> giftCases() {
    return {
        {"Open", 555, 0, 1, "555"},
        {"OpenToAbsent", 555, std::nullopt, 4, nullptr},
        {"RestrictedToTen", 100000107, 10, 1, "100000107"},
        {"RestrictedToThirteen", 100000107, 13, 1, "100000107"},
        {"RestrictedRefused", 100000107, 12, 5, nullptr},
        {"RestrictedToAbsent", 100000107, std::nullopt, 5, nullptr},
        {"Eleven", 100000219, 11, 1, "100000219"},
        {"ElevenRefused", 100000219, 12, 5, nullptr},
        {"TwelveOf218", 100000218, 12, 1, "100000218"},
        {"FourteenOf409", 100000409, 14, 1, "100000409"},
        {"TenDigits4010", 1000004010, 15, 1, "1000004010"},
        {"TenDigits4011Refused", 1000004011, 14, 5, nullptr},
        {"NineDigits410IsOpen", 100000410, 3, 1, "100000410"},
        {"NineDigits411IsOpen", 100000411, 0, 1, "100000411"},
    };
}

TEST_P(RestrictedGifts, GoOnlyToTheirProfessions) {
    const GiftCase& c = GetParam();
    // 4242 is nobody in the room, so there is no user item whose proType could be set.
    const int64_t receiver = c.receiverProType ? kAmy : 4242;
    if (c.receiverProType) room->userItemWithId(kAmy)->proType.set(*c.receiverProType);
    EXPECT_EQ(bridge->SendGift(receiver, c.giftId, "花", 3), c.result);
    if (c.kernelGiftId) {
        EXPECT_THAT(kernel.calls(),
                    ElementsAre(std::string("UseGiftPropEx 901 ") + c.kernelGiftId + " 花 3 0 []"));
    } else {
        EXPECT_THAT(kernel.calls(), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RestrictedGifts, ::testing::ValuesIn(giftCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The obstacles pile up from the last check to the first, and each new one must win over those
// already there: the receiver's hiding (3) yields to the sender's (2), that to guest (1003), and
// that to a missing network (1001).
TEST_F(GiftTest, GiftChecksComeInOrder) {
    room->userItemWithId(kAmy)->isHermitState.set(true);
    EXPECT_EQ(bridge->SendGift(kAmy, 100000107, "g", 1), 5);  // restricted before hidden
    room->userItemWithId(kAmy)->proType.set(10);
    EXPECT_EQ(bridge->SendGift(kAmy, 100000107, "g", 1), 3);
    user->isHermitState.set(true);
    EXPECT_EQ(bridge->SendGift(kAmy, 555, "g", 1), 2);
    user->isGuest.set(true);
    EXPECT_EQ(bridge->SendGift(kAmy, 555, "g", 1), 1003);
    network = false;
    EXPECT_EQ(bridge->SendGift(kAmy, 555, "g", 1), 1001);
    EXPECT_THAT(kernel.calls(), IsEmpty());
}

// Result 1 makes a private echo of the gift, followed by the report; any echo for 15 would show up
// as an extra line. The echo points to the catalogue's own gift item and counts as read, being the
// user's own.
TEST_F(GiftTest, AGiftResultEchoesASentGiftAndAlwaysReports) {
    catalogue(555, 2.0);
    net([&] {
        bridge->OnSendGiftResult(1, kAmy, 555, "rose", 3);
        bridge->OnSendGiftResult(15, kAmy, 555, "rose", 3);
    });
    EXPECT_THAT(screen->lines, ElementsAre("OnPrivateChatNotify 1 1234567>901",
                                           "OnSendGiftResult 1", "OnSendGiftResult 15"));
    auto gift = std::dynamic_pointer_cast<LRGiftMessagetItem>(screen->messages.at(0));
    ASSERT_NE(gift, nullptr);
    EXPECT_TRUE(gift->isMine.get());
    EXPECT_TRUE(gift->isRead());
    EXPECT_EQ(gift->giftItem.get(), room->giftItemWithId(555));
    EXPECT_EQ(gift->useCount.get(), 3);
    EXPECT_EQ(gift->recvCount.get(), 3);
    EXPECT_THAT(privateLines(kAmy), ElementsAre("1 1234567>901"));
}

// The three notices differ only in one number (1, 11, 21) and share pack mark 7, so they count as
// one gift: a ticker line of type 8 and, as the user is the receiver, a private line of type 1.
TEST_F(GiftTest, OneTickerLinePerGiftPackAndAPrivateLineForMe) {
    net([&] {
        bridge->OnGiftNotifyWithFromId(kAmy, "amy", kMe, "bob", 555, "rose", 30, 1, 30, 7);
        bridge->OnGiftNotifyWithFromId(kAmy, "amy", kMe, "bob", 555, "rose", 30, 11, 30, 7);
        bridge->OnGiftNotifyWithFromId(kAmy, "amy", kMe, "bob", 555, "rose", 30, 21, 30, 7);
    });
    EXPECT_THAT(screen->lines, ElementsAre("OnPublicChatNotify 8 901>1234567",
                                           "OnPrivateChatNotify 1 901>1234567"));
    EXPECT_THAT(publicList(), IsEmpty());  // the ticker line is not filed
    EXPECT_THAT(privateLines(kAmy), ElementsAre("1 901>1234567"));
    EXPECT_EQ(screen->messages.at(0)->packMark.get(), 7);
    auto gift = std::dynamic_pointer_cast<LRGiftMessagetItem>(screen->messages.at(1));
    ASSERT_NE(gift, nullptr);
    // No catalogue was loaded in this test, so the name can only come from the notice itself.
    EXPECT_EQ(gift->giftItem.get()->name.get().value_or(""), "rose");
}

TEST_F(GiftTest, LimitedGiftDisplayKeepsTheTickerQuiet) {
    // The hook reads this flag when it is called, so it can be set after the bridge was built.
    // Neither party of the gift is the user, so the ticker line is the only one that could appear.
    limitGift = true;
    net([&] {
        bridge->OnGiftNotifyWithFromId(kAmy, "amy", kBoss, "boss", 555, "rose", 1, 1, 1, 8);
    });
    EXPECT_THAT(screen->lines, IsEmpty());
}

// ---- awards --------------------------------------------------------------------

struct AwardCase {
    const char* name;
    int64_t winner;
    std::optional<double> price;  // nullopt: the gift is not in the catalogue
    int multiple;
    int times;
    int64_t added;
};

class AwardArithmetic : public GiftTest, public ::testing::WithParamInterface<AwardCase> {};

// The sum is multiple * times * price, cut only at the end: 5 * 3 * 0.7 = 10.5 adds 10, and 3 * 1
// * 0.3 = 0.9 adds nothing. A gift without a known price or an award to another user adds 0 as
// well.
std::vector<AwardCase> awardCases() {
    return {
        {"TwoTimesThreeAtOneAndAHalf", kMe, 1.5, 2, 3, 9},
        {"CutTowardZero", kMe, 0.3, 3, 1, 0},
        {"CutTowardZeroAboveOne", kMe, 0.7, 5, 3, 10},
        {"Whole", kMe, 100, 1, 7, 700},
        {"NotInTheCatalogue", kMe, std::nullopt, 10, 10, 0},
        {"AnotherUsersAward", kAmy, 1.5, 2, 3, 0},
    };
}

// BalanceChange is posted only when the balance really moves, so an award cut to 0 stays silent.
TEST_P(AwardArithmetic, AddsMultipleTimesTimesPrice) {
    const AwardCase& c = GetParam();
    if (c.price) catalogue(555, *c.price);
    user->userBalance.set(100);
    net([&] { bridge->OnAwardPropInfo(7, c.winner, "x", 555, 100, c.multiple, c.times); });
    EXPECT_EQ(user->userBalance.get(), 100 + c.added);
    EXPECT_EQ(balanceChanges, c.added > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, AwardArithmetic, ::testing::ValuesIn(awardCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The middle entry has 0 times and is left out of the text; the others read multiple first, then
// times, so 2 times 10 becomes "10倍2个".
const nlohmann::json kAwards =
    nlohmann::json::array({{{"AwardPropTimes", 2}, {"AwardPropMultiple", 10}},
                           {{"AwardPropTimes", 0}, {"AwardPropMultiple", 500}},
                           {{"AwardPropTimes", 1}, {"AwardPropMultiple", 50}}});

TEST_F(GiftTest, AnAwardListWaitsForItsGiftNotice) {
    // No gift with mark 9 is known yet, so the text waits in awardMessageList(), while the screen
    // gets the raw list at once.
    net([&] { bridge->OnAwardPropList(kAwards, 9); });
    ASSERT_EQ(bridge->awardMessageList().size(), 1u);
    EXPECT_THAT(screen->lines, ElementsAre("OnAwardPropInfo " + kAwards.dump()));
    EXPECT_EQ(bridge->awardMessageList()[0]->content.get().value_or(""),
              "恭喜您中奖了:10倍2个 50倍1个 ");

    // A notice of another pack takes nothing; mine to amy takes the award.
    net([&] {
        bridge->OnGiftNotifyWithFromId(kMe, "bob", kAmy, "amy", 555, "rose", 1, 1, 1, 8);
        bridge->OnGiftNotifyWithFromId(kMe, "bob", kAmy, "amy", 555, "rose", 1, 1, 1, 9);
    });
    EXPECT_THAT(bridge->awardMessageList(), IsEmpty());
    // The award is filed as a line from the gift's receiver to the user, so it lands in the
    // conversation with amy.
    EXPECT_THAT(screen->with("OnPrivateChatNotify"),
                ElementsAre("OnPrivateChatNotify 11 901>1234567 [恭喜您中奖了:10倍2个 50倍1个 ]"));
    EXPECT_THAT(privateLines(kAmy), ElementsAre("11 901>1234567 [恭喜您中奖了:10倍2个 50倍1个 ]"));
}

TEST_F(GiftTest, AnAwardListAfterItsGiftGoesToTheGiftsPartner) {
    // The reverse order: the gift result carries no pack mark, and the room remembers amy under
    // mark 0. A list with mark 0 therefore finds its partner at once and does not wait.
    net([&] { bridge->OnSendGiftResult(1, kAmy, 555, "rose", 1); });
    ASSERT_EQ(room->userItemWithGiftPackMark(0), room->userItemWithId(kAmy));
    net([&] { bridge->OnAwardPropList(nlohmann::json::array(), 0); });
    EXPECT_THAT(bridge->awardMessageList(), IsEmpty());
    EXPECT_THAT(screen->with("OnPrivateChatNotify 11"),
                ElementsAre("OnPrivateChatNotify 11 901>1234567 [恭喜您中奖了:]"));
    EXPECT_THAT(screen->with("OnAwardPropInfo"), IsEmpty());  // an empty list is not handed on
}

// A number given as text counts as 0 times, so the first entry is skipped, as is the bare 7. The
// last has no multiple, which reads as 0, but its times is 1, so it is still listed as "0倍1个".
TEST_F(GiftTest, AnAwardListWithStrangeEntriesSkipsThem) {
    const nlohmann::json odd = nlohmann::json::array(
        {{{"AwardPropTimes", "3"}, {"AwardPropMultiple", 2}}, 7, {{"AwardPropTimes", 1}}});
    net([&] { bridge->OnAwardPropList(odd, 4); });
    ASSERT_EQ(bridge->awardMessageList().size(), 1u);
    EXPECT_EQ(bridge->awardMessageList()[0]->content.get().value_or(""), "恭喜您中奖了:0倍1个 ");
}

// An empty surprise object is not handed on. The last argument of each firework goes to the user's
// balance whoever set it off: 10 + 25 + 5 + 0 = 40. All three fireworks are filed publicly, but
// only amy's with 25 brings a private line; the user's own and the one worth 0 do not.
TEST_F(GiftTest, BigSurpriseAndFireworks) {
    user->userBalance.set(10);
    net([&] {
        bridge->OnAwardBIGsurprise(nlohmann::json::object());
        bridge->OnAwardBIGsurprise({{"AwardTimes", 500}});
        bridge->OnFireWorksNotify(kAmy, "amy", 100000172, 1, 25);
        bridge->OnFireWorksNotify(kMe, "bob", 100000172, 1, 5);
        bridge->OnFireWorksNotify(kAmy, "amy", 100000173, 1, 0);
    });
    EXPECT_THAT(screen->lines, ElementsAre("OnAwardBIGsurpriseInfo {\"AwardTimes\":500}",
                                           "OnFireWorksNotify 25", "OnPrivateChatNotify 9 901>0",
                                           "OnFireWorksNotify 5", "OnFireWorksNotify 0"));
    EXPECT_EQ(user->userBalance.get(), 40);
    EXPECT_EQ(publicList().size(), 3u);
}

// ---- balance and push ------------------------------------------------------------

TEST_F(GiftTest, TheRoomServersBalanceIsStoredThenAnnounced) {
    std::vector<std::string> order;
    // Reads the balance inside the notification, so announcing before storing would record the old
    // value instead of 777.
    home.centre.addObserver(this, "BalanceChange", [&](const platform::Notification&) {
        order.push_back("BalanceChange " + std::to_string(user->userBalance.get()));
    });
    net([&] { bridge->OnBalanceNotify(777); });
    EXPECT_THAT(order, ElementsAre("BalanceChange 777"));
    EXPECT_THAT(screen->lines, ElementsAre("OnBalanceNotify"));
    EXPECT_THAT(media, IsEmpty());  // the account bridge is not told
}

// balance is the expected value after the push, starting from 100; screenLines is everything the
// screen may have received.
struct PushCase {
    const char* name;
    std::optional<std::string> text;
    std::vector<std::string> flowerNotices;
    int64_t balance;
    std::vector<std::string> screenLines;
};

class PushMessages : public GiftTest, public ::testing::WithParamInterface<PushCase> {};

// Type 2 passes its text on as a flower notice unless it is empty. Type 4 adds gain_value only
// when src_id is the user (100 + 30 = 130), but the screen is told to refresh for another user's
// id too. Other types and an absent text do nothing.
std::vector<PushCase> giftPushCases() {
    return {
        {"FlowerMessage",
         "<msg><msg_type>2</msg_type><msg_text>玫瑰</msg_text></msg>",
         {"玫瑰"},
         100,
         {}},
        {"EmptyFlowerMessage",
         "<msg><msg_type>2</msg_type><msg_text></msg_text></msg>",
         {},
         100,
         {}},
        {"Balance",
         "<msg><msg_type>4</msg_type><src_id>1234567</src_id><gain_value>30</gain_value></msg>",
         {},
         130,
         {"OnBalanceNotify"}},
        {"BalanceOfAnother",
         "<msg><msg_type>4</msg_type><src_id>99</src_id><gain_value>30</gain_value></msg>",
         {},
         100,
         {"OnBalanceNotify"}},
        {"OtherType", "<msg><msg_type>3</msg_type><msg_text>x</msg_text></msg>", {}, 100, {}},
        {"UnknownCharacterSet", std::nullopt, {}, 100, {}},
    };
}

// A pushed balance is an amount to add and also calls the account bridge, unlike OnBalanceNotify,
// which replaces the balance and leaves that bridge alone.
TEST_P(PushMessages, AreHandledByType) {
    const PushCase& c = GetParam();
    user->userBalance.set(100);
    net([&] { bridge->OnMpsNotifyWithData(c.text); });
    EXPECT_EQ(flowerNotices, c.flowerNotices);
    EXPECT_EQ(user->userBalance.get(), c.balance);
    EXPECT_EQ(screen->lines, c.screenLines);
    EXPECT_EQ(media.size(), c.screenLines.size());  // OnOMGUserBalance with each balance
    EXPECT_EQ(screen->offMain, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PushMessages, ::testing::ValuesIn(giftPushCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the gift catalogue ------------------------------------------------------------

TEST_F(GiftTest, TheCatalogueIsAskedTwoSecondsAfterEnteringAndAnEmptyAnswerAgainAfter30s) {
    EXPECT_THAT(gets, IsEmpty());
    home.loop.advance(2000);
    ASSERT_THAT(gets, ElementsAre(kGiftUrl));
    // An empty list is still a success for the screen, and the room then holds a list without
    // entries, which differs from having no list at all.
    deliverAnswer(answer(kGiftUrl, "[]"));
    EXPECT_THAT(screen->lines, ElementsAre("OnGetGiftListSuc"));
    EXPECT_EQ(removed, 1);
    ASSERT_TRUE(room->sourceGiftList().has_value());
    EXPECT_TRUE(room->sourceGiftList()->empty());

    // The retry is due 30000 ms after the empty answer: one millisecond earlier there is still
    // only the first request.
    home.loop.advance(29999);
    EXPECT_EQ(gets.size(), 1u);
    home.loop.advance(1);
    EXPECT_EQ(gets.size(), 2u);

    const std::string full =
        R"([{"category_id":1,"category_name":"c","gift_item":[{"gift_id":555,"gift_name":"玫瑰","gift_price":2}]}])";
    deliverAnswer(answer(kGiftUrl, full));
    EXPECT_EQ(room->giftItemWithId(555)->name.get().value_or(""), "玫瑰");
    home.loop.advance(60000);
    EXPECT_EQ(gets.size(), 2u);  // a full answer is not asked again
}

// The first failure brings a new request after 30 s. The second would do the same, but leaving the
// room has to cancel that retry, so twice the delay passes without a third request.
TEST_F(GiftTest, FailuresAreRetriedUntilTheRoomIsLeft) {
    home.loop.advance(2000);
    ASSERT_EQ(gets.size(), 1u);
    deliverFailure(kGiftUrl);
    home.loop.advance(30000);
    EXPECT_EQ(gets.size(), 2u);
    deliverFailure(kGiftUrl);
    bridge->LogOutRoom();
    home.loop.advance(60000);
    EXPECT_EQ(gets.size(), 2u);
}

// The answer differs only in its hall_id: its request is cleaned up, but the list is not taken and
// the screen hears nothing. A failure of a foreign URL must not start the 30 s retry either.
TEST_F(GiftTest, AnswersToOtherRequestsAreRemovedAndIgnored) {
    home.loop.advance(2000);
    deliverAnswer(answer("http://gift.test/interface/getgiftlist.php?entry=19&hall_id=8", "[]"));
    EXPECT_EQ(removed, 1);
    EXPECT_THAT(screen->lines, IsEmpty());
    deliverFailure("http://elsewhere.test/x");
    home.loop.advance(60000);
    EXPECT_EQ(gets.size(), 1u);
}

}  // namespace
}  // namespace rctest

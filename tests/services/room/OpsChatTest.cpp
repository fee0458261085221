// Chat through the room bridge: the send command's immediate results, the
// send operation on the chat queue, the advertising filter and received
// lines, on the fake kernel with the queue played by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/services/room/OpsFixture.h"
#include "tests/support/Wait.h"

namespace rctest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// SendChat answers at once with a code; code 5 leaves an operation on the chat queue, which later
// sends, files and echoes the line. Received lines pass through the same queue. It runs only when
// a test calls runQueue(), so a test can change the room or the user while a line waits and then
// see what the operation makes of it. Results are read from the fake kernel's calls, the screen's
// recorded lines and the room's message lists.
class ChatTest : public OpsFixture {};

// setup is applied before SendChat is called, and result is the call's own return value: 5 means
// queued, the other codes are refusals that leave the queue empty.
struct SendCase {
    const char* name;
    Change setup;
    int chatType;
    int64_t to;
    const char* content;
    bool isPublic;
    int result;
};

class SendChatResults : public ChatTest, public ::testing::WithParamInterface<SendCase> {};

// An empty text gives 4 even for a guest, so that check comes before 1003. A hidden sender may
// write privately (5) but not publicly (2), and a private line shown in public counts as public.
// An absent addressee is refused (3) for type 2, while type 0 to 4242 is still queued.
std::vector<SendCase> sendCases() {
    Change none = [](LRCurrentUserItem&, LRCurrentRoomItem&) {};
    Change guest = [](LRCurrentUserItem& me, LRCurrentRoomItem&) { me.isGuest.set(true); };
    Change muted = [](LRCurrentUserItem& me, LRCurrentRoomItem&) { me.isLimitSpeak.set(true); };
    Change hidden = [](LRCurrentUserItem& me, LRCurrentRoomItem&) { me.isHermitState.set(true); };
    Change amyHidden = [](LRCurrentUserItem&, LRCurrentRoomItem& room) {
        room.userItemWithId(kAmy)->isHermitState.set(true);
    };
    Change emptyAndGuest = guest;
    return {
        {"Empty", none, 0, 0, "", false, 4},
        {"EmptyBeforeGuest", emptyAndGuest, 0, 0, "", false, 4},
        {"Spaces", none, 0, 0, "   ", false, 5},
        {"Guest", guest, 0, 0, "hi", false, 1003},
        {"Muted", muted, 0, 0, "hi", false, 1},
        {"HiddenPublic", hidden, 0, 0, "hi", false, 2},
        {"HiddenPrivateToPresent", hidden, 2, kAmy, "hi", false, 5},
        {"HiddenPrivateShownInPublic", hidden, 2, kAmy, "hi", true, 2},
        {"PublicToHiddenUser", amyHidden, 2, kAmy, "hi", true, 6},
        {"PrivateToHiddenUser", amyHidden, 2, kAmy, "hi", false, 5},
        {"PrivateToAbsentUser", none, 2, 4242, "hi", false, 3},
        {"PublicToAbsentUserIsQueued", none, 0, 4242, "hi", false, 5},
        {"Public", none, 0, 0, "hi", false, 5},
    };
}

// The operation is not run here, so no OnSendChatResult may appear even after the loop is drained:
// a refusal is told by the return value alone.
TEST_P(SendChatResults, AnswerAtOnceAndQueueOnlyWhenAccepted) {
    const SendCase& c = GetParam();
    apply(c.setup);
    EXPECT_EQ(bridge->SendChat(c.chatType, c.to, c.content, c.isPublic), c.result);
    EXPECT_EQ(bridge->dataProcessQueue()->operationCount(), c.result == 5 ? 1u : 0u);
    home.loop.runUntilIdle();
    EXPECT_THAT(screen->with("OnSendChatResult"), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, SendChatResults, ::testing::ValuesIn(sendCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The kernel gets the text without its space, and the number in the control string is the length
// of what remains: "hi there" becomes "hithere", hence 7. The echo comes before the result, where
// -1 means sent.
TEST_F(ChatTest, APublicLineIsFiledAnnouncedSentAndReported) {
    ASSERT_EQ(bridge->SendChat(0, 0, "hi there", false), 5);
    EXPECT_EQ(kernel.count("SendChat"), 0u);  // nothing before the operation runs
    runQueue();
    EXPECT_THAT(kernel.calls(), ElementsAre("SendChat 0 0 %1对%2说：|7:,B,0,0|hithere"));
    EXPECT_THAT(screen->lines,
                ElementsAre("OnPublicChatNotify 0 1234567>0 [hithere]", "OnSendChatResult -1"));
    EXPECT_THAT(publicList(), ElementsAre("0 1234567>0 [hithere]"));
    EXPECT_EQ(screen->offMain, 0);
}

TEST_F(ChatTest, APrivateLineGoesToThePartnerOnly) {
    ASSERT_EQ(bridge->SendChat(2, kAmy, "psst", false), 5);
    runQueue();
    EXPECT_THAT(kernel.calls(), ElementsAre("SendChat 2 901 %1对%2说：|4:,B,0,0|psst"));
    EXPECT_THAT(screen->lines,
                ElementsAre("OnPrivateChatNotify 2 1234567>901 [psst]", "OnSendChatResult -1"));
    EXPECT_THAT(publicList(), IsEmpty());
    EXPECT_THAT(privateLines(kAmy), ElementsAre("2 1234567>901 [psst]"));
    EXPECT_EQ(room->privateMessageList().front()->ID.get(), kAmy);
}

// With isPublic a type 2 line is echoed twice, as type 0 and then as type 2, but the kernel gets a
// single call, of type 0 with the addressee kept.
TEST_F(ChatTest, ALineShownInPublicToAUserIsEchoedAndSentAsPublic) {
    ASSERT_EQ(bridge->SendChat(2, kAmy, "hey", true), 5);
    runQueue();
    EXPECT_THAT(kernel.calls(), ElementsAre("SendChat 0 901 %1对%2说：|3:,B,0,0|hey"));
    EXPECT_THAT(screen->lines,
                ElementsAre("OnPublicChatNotify 0 1234567>901 [hey]",
                            "OnPrivateChatNotify 2 1234567>901 [hey]", "OnSendChatResult -1"));
    EXPECT_THAT(privateLines(kAmy), ElementsAre("2 1234567>901 [hey]"));
}

// Lines the operation turns private: to a user who is hidden, and from a
// sender who hid himself after queuing.
TEST_F(ChatTest, AHiddenPartyTurnsTheLinePrivate) {
    // Type 0 to a hidden user is accepted and goes out as type 2, whereas type 2 shown in public
    // to the same user is refused at once with 6.
    room->userItemWithId(kAmy)->isHermitState.set(true);
    ASSERT_EQ(bridge->SendChat(0, kAmy, "to you", false), 5);
    runQueue();
    EXPECT_THAT(kernel.calls(), ElementsAre("SendChat 2 901 %1对%2说：|5:,B,0,0|toyou"));
    EXPECT_THAT(publicList(), IsEmpty());

    kernel.clearCalls();
    room->userItemWithId(kAmy)->isHermitState.set(false);
    ASSERT_EQ(bridge->SendChat(0, 0, "later", false), 5);
    // Set only after the 5 came back: a user already hidden would have got 2 and nothing would be
    // queued.
    user->isHermitState.set(true);
    runQueue();
    EXPECT_THAT(kernel.calls(), ElementsAre("SendChat 2 0 %1对%2说：|5:,B,0,0|later"));
}

// beforeRun is applied between queuing and running, and result is the number in OnSendChatResult.
// These codes differ from SendChat's return values: here 4 is a forbidden word and 5 closed public
// chat, there 4 is an empty text and 5 an accepted line.
struct OperationCase {
    const char* name;
    Change beforeRun;
    int chatType;
    int64_t to;
    const char* content;
    bool isPublic;
    int result;
};

class SendOperationResults : public ChatTest,
                             public ::testing::WithParamInterface<OperationCase> {};

// Closed public chat stops whatever would be shown in public, including type 2 with isPublic, but
// neither a private line nor type 4. The operation looks at the room when it runs, so changes made
// after queuing count.
std::vector<OperationCase> operationCases() {
    Change none = [](LRCurrentUserItem&, LRCurrentRoomItem&) {};
    Change closed = [](LRCurrentUserItem&, LRCurrentRoomItem& room) {
        room.allowPublicChat.set(false);
    };
    Change amyLeaves = [](LRCurrentUserItem&, LRCurrentRoomItem& room) {
        room.removeUserItem(room.userItemWithId(kAmy));
    };
    return {
        {"Sent", none, 0, 0, "hi", false, -1},
        {"ForbiddenWord", none, 0, 0, "a badword", false, 4},
        {"PublicChatClosed", closed, 0, 0, "hi", false, 5},
        {"ShownInPublicWhilePublicChatClosed", closed, 2, kAmy, "hi", true, 5},
        {"PrivateWhilePublicChatClosed", closed, 2, kAmy, "hi", false, -1},
        {"AddresseeLeft", amyLeaves, 0, kAmy, "hi", true, 3},
        {"PlainLine", closed, 4, 0, "plain", false, -1},
    };
}

// Each row must pass the immediate checks first, or there would be no operation to judge.
// ElementsAre demands exactly one result line.
TEST_P(SendOperationResults, EndWithOneResultAndSendOnlyWhenSent) {
    const OperationCase& c = GetParam();
    ASSERT_EQ(bridge->SendChat(c.chatType, c.to, c.content, c.isPublic), 5);
    apply(c.beforeRun);
    runQueue();
    EXPECT_THAT(screen->with("OnSendChatResult"),
                ElementsAre("OnSendChatResult " + std::to_string(c.result)));
    EXPECT_EQ(kernel.count("SendChat"), c.result == -1 ? 1u : 0u);
    EXPECT_EQ(screen->offMain, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SendOperationResults, ::testing::ValuesIn(operationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Type 4 keeps its space, has an empty control part and is not echoed on the screen, yet the
// kernel sees it as type 0.
TEST_F(ChatTest, APlainLineIsSentAsPublicUnchangedAndFiledNowhere) {
    ASSERT_EQ(bridge->SendChat(4, 0, "a b", false), 5);
    runQueue();
    EXPECT_THAT(kernel.calls(), ElementsAre("SendChat 0 0 %1对%2说：||a b"));
    EXPECT_THAT(publicList(), IsEmpty());
    EXPECT_THAT(screen->lines, ElementsAre("OnSendChatResult -1"));
}

struct WrongInfoCase {
    const char* name;
    std::optional<std::string> text;
    bool dropped;
};

class AdvertisingFilter : public ChatTest, public ::testing::WithParamInterface<WrongInfoCase> {};

// The digit rule looks at one unbroken run: 15 digits pass and 16 are dropped, while two runs of 8
// parted by a space pass although they add up to 16. NearWord differs from Word3 in one digit and
// passes.
std::vector<WrongInfoCase> wrongInfoCases() {
    return {
        {"Absent", std::nullopt, true},
        {"Plain", "hello 123", false},
        {"FifteenDigits", "call 123456789012345 now", false},
        {"SixteenDigits", "call 1234567890123456 now", true},
        {"SeventeenDigits", "12345678901234567", true},
        {"SplitDigits", "12345678 12345678", false},
        {"Word1", "权限办理", true},
        {"Word2", "上不封顶哦", true},
        {"Word3", "50万=500元", true},
        {"Word4", "10万=100元", true},
        {"Word5", "包年", true},
        {"Word6", "快来充值", true},
        {"Word7", "冲值", true},
        {"Word8", "办理", true},
        {"Word9", "出售", true},
        {"Word10", "卖账号", true},
        {"NearWord", "50万=501元", false},
    };
}

TEST_P(AdvertisingFilter, DropsAdvertisingOnly) {
    const WrongInfoCase& c = GetParam();
    EXPECT_EQ(bridge->isHasWrongInfo(c.text), c.dropped);
    if (!c.text) return;
    net([&] { bridge->OnChatMessage(0, kAmy, 0, "", "", *c.text); });
    // The chat message is counted while it waits on the queue; the broadcast below reaches the
    // screen without that queue being run.
    EXPECT_EQ(bridge->dataProcessQueue()->operationCount(), c.dropped ? 0u : 1u);
    net([&] { bridge->OnBroadCast(kAmy, *c.text); });
    EXPECT_EQ(screen->with("OnPublicChatNotify 7").size(), c.dropped ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, AdvertisingFilter, ::testing::ValuesIn(wrongInfoCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatTest, AnAdvertisingWordLeftEmptyByTheStringsTableMatchesNothing) {
    // The bridge already exists here, so it has to read the words from the table when it checks a
    // text, not when it is built.
    strings.set("WRONG_TEXT8", "");
    EXPECT_FALSE(bridge->isHasWrongInfo(std::string("hello")));
    EXPECT_FALSE(bridge->isHasWrongInfo(std::string("办理")));  // that word is off now
    EXPECT_TRUE(bridge->isHasWrongInfo(std::string("出售")));
}

// The second notice is a type 2 copy, which puts the line into the private list too. Its isPublic
// flag tells it from a line really sent in private, where the next test expects false.
TEST_F(ChatTest, APublicLineToMeIsShownTwice) {
    net([&] { bridge->OnChatMessage(0, kAmy, kMe, "m", "", "hello bob"); });
    runQueue();
    EXPECT_THAT(screen->lines, ElementsAre("OnPublicChatNotify 0 901>1234567 [hello bob]",
                                           "OnPrivateChatNotify 2 901>1234567 [hello bob]"));
    EXPECT_THAT(publicList(), ElementsAre("0 901>1234567 [hello bob]"));
    EXPECT_THAT(privateLines(kAmy), ElementsAre("2 901>1234567 [hello bob]"));
    EXPECT_TRUE(screen->messages.at(1)->isPublic.get());
    EXPECT_EQ(screen->offMain, 0);
}

// The three lines wait on the queue and come out in the order of arrival. The one to kBoss gets no
// private copy, as it is not addressed to the user.
TEST_F(ChatTest, ReceivedLinesAreFiledByKind) {
    net([&] {
        bridge->OnChatMessage(0, kAmy, 0, "", "", "to all");
        bridge->OnChatMessage(2, kAmy, kMe, "", "", "to me");
        bridge->OnChatMessage(0, kAmy, kBoss, "", "", "to boss");
    });
    runQueue();
    EXPECT_THAT(screen->lines, ElementsAre("OnPublicChatNotify 0 901>0 [to all]",
                                           "OnPrivateChatNotify 2 901>1234567 [to me]",
                                           "OnPublicChatNotify 0 901>900 [to boss]"));
    EXPECT_FALSE(screen->messages.at(1)->isPublic.get());
    EXPECT_THAT(publicList(), ElementsAre("0 901>0 [to all]", "0 901>900 [to boss]"));
}

// A public line loses its sender along with its text and becomes a type 10 notice from 0 to 0; a
// private one keeps its type and both parties.
TEST_F(ChatTest, AForbiddenWordBecomesAWarning) {
    const std::string warning = "[警告]：系统过滤，你发送的信息含有非法字符,不显示！";
    net([&] {
        bridge->OnChatMessage(0, kAmy, 0, "", "", "badword here");
        bridge->OnChatMessage(2, kAmy, kMe, "", "3:,,,", "badword to me");
    });
    runQueue();
    EXPECT_THAT(screen->lines,
                ElementsAre("OnPublicChatNotify 10 0>0 notice 1004 [" + warning + "]",
                            "OnPrivateChatNotify 2 901>1234567 [" + warning + "]"));
    // The line's own head remains; the sender's control string is gone.
    EXPECT_THAT(screen->messages.at(1)->control.get().value_or("?"), ::testing::EndsWith(";"));
}

// Sent and received lines share one queue. With a queue for each, "second" could end up before or
// after both of the user's own lines.
TEST_F(ChatTest, SendAndReceiveKeepOneOrder) {
    ASSERT_EQ(bridge->SendChat(0, 0, "first", false), 5);
    net([&] { bridge->OnChatMessage(0, kAmy, 0, "", "", "second"); });
    ASSERT_EQ(bridge->SendChat(0, 0, "third", false), 5);
    runQueue();
    EXPECT_THAT(publicList(),
                ElementsAre("0 1234567>0 [first]", "0 901>0 [second]", "0 1234567>0 [third]"));
}

TEST_F(ChatTest, LeavingGivesANewQueueAndTheOldOperationsFindNoRoom) {
    ASSERT_EQ(bridge->SendChat(0, 0, "late", false), 5);
    // Held weakly so that the test does not keep the old queue alive itself: the lock below
    // succeeds only if something else still owns it.
    std::weak_ptr<platform::OperationQueue> weakOld = bridge->dataProcessQueue();
    bridge->LogOutRoom();
    // The bridge keeps the old queue while it holds work.
    auto old = weakOld.lock();
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->operationCount(), 1u);
    EXPECT_NE(bridge->dataProcessQueue(), old);
    EXPECT_EQ(bridge->dataProcessQueue()->operationCount(), 0u);
    old->runAll();
    home.loop.runUntilIdle();
    EXPECT_EQ(kernel.count("SendChat"), 0u);
}

// A bridge let go while its chat queue's thread runs a line: the line's
// reference is the last, and the bridge (owner of that queue) ends on main.
TEST_F(ChatTest, ABridgeLetGoDuringALineEndsOnMain) {
    // inside says that the line has reached the filter, release lets it go on; m guards both. The
    // filter refers to these locals, so the second bridge must be gone before they are, which the
    // last wait checks.
    platform::Mutex m;
    platform::CondVar cv;
    bool inside = false, release = false;
    auto s = opsServices();
    // On a manual queue the line would run on the test's own thread, and the filter below would
    // block the very thread that has to release it.
    s.chatQueueExecution = platform::OperationQueue::Execution::Threads;
    s.checkIllegalWord = [&](const std::optional<std::string>&) {
        platform::MutexLock l(m);
        inside = true;
        cv.notifyAll();
        cv.waitFor(m, std::chrono::seconds(10), [&] { return release; });
        return false;
    };
    auto other = std::make_shared<services::room::LRRoomWebClientManager>(s);
    other->OnChatMessage(0, kAmy, 0, "", "", "hello");
    {
        platform::MutexLock l(m);
        ASSERT_TRUE(cv.waitFor(m, std::chrono::seconds(10), [&] { return inside; }));
    }
    std::weak_ptr<services::room::LRRoomWebClientManager> weak = other;
    other.reset();
    {
        platform::MutexLock l(m);
        release = true;
        cv.notifyAll();
    }
    // Each poll drains the loop because the bridge's end is handed to main; without that, weak
    // would not expire.
    ASSERT_TRUE(waitUntil([&] {
        home.loop.runUntilIdle();
        return weak.expired();
    }));
}

// A hidden user's line returns 1 just like a sent one, so only the kernel's calls tell them apart.
// The sent text loses its space, and the call is made without running the chat queue.
TEST_F(ChatTest, LoudSpeakerChecksAndSends) {
    user->isHermitState.set(true);
    EXPECT_EQ(bridge->SendLoudSpeaker(3, "", "hi"), 1);
    EXPECT_EQ(kernel.count("SendLoudSpeaker"), 0u);
    user->isHermitState.set(false);
    EXPECT_EQ(bridge->SendLoudSpeaker(3, "", "badword"), 2);
    EXPECT_EQ(bridge->SendLoudSpeaker(3, "", "大 家好"), 1);
    // Six bytes in GB 18030.
    EXPECT_THAT(kernel.calls(), ElementsAre("SendLoudSpeaker 3 大家好|6:,,,|"));
}

}  // namespace
}  // namespace rctest

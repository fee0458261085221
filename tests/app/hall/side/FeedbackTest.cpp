// The feedback page: the 50-unit cut and its count, line breaks refused,
// six-per-em spaces taken out of what is sent, the empty text, no network,
// and the outcome.
#include "platform/foundation/TextCodec.h"
#include "tests/app/hall/side/SidePagesFixture.h"

namespace sidetest {
namespace {

class FeedbackPage : public SidePagesFixture {
  protected:
    // The base class goes first because the hall used here comes from it. The fatal assertion
    // keeps a test body from running without a page.
    void SetUp() override {
        SidePagesFixture::SetUp();
        hall->enterFeedBackView();
        app.advance(1.0);
        page = std::dynamic_pointer_cast<LRFeedBackViewController>(presented());
        ASSERT_TRUE(page);
    }
    std::shared_ptr<LRFeedBackViewController> page;
};

TEST_F(FeedbackPage, OpensFromTheHallWithItsTitleCountAndKeyboard) {
    EXPECT_EQ(presentedId(), LRScreenId::Feedback);
    EXPECT_TRUE(app.findText("意见反馈"));
    EXPECT_EQ(page->wordNumLabel()->text(), "50");
    EXPECT_EQ(page->submitButton()->titleForState(ui::ControlStateNormal), "提交");
    // The typing tests rely on this focus: they call typeText() without tapping the field first.
    EXPECT_TRUE(page->inputTextView()->isFirstResponder());
}

struct CutCase {
    const char* name;
    std::string typed;
    std::string kept;
    // What is left of the 50 units, as the label's text: "hello" leaves 50 - 5 = 45.
    const char* count;
};

class FeedbackCut : public FeedbackPage, public ::testing::WithParamInterface<CutCase> {};

TEST_P(FeedbackCut, KeepsTheFirstFiftyUnitsAndCountsWhatIsLeft) {
    app.typeText(GetParam().typed);
    app.runUntilIdle();
    EXPECT_EQ(page->inputTextView()->text(), GetParam().kept);
    EXPECT_EQ(page->wordNumLabel()->text(), GetParam().count);
}

// Repeats a whole string and not a char, because a Chinese character or an emoji takes several
// bytes in UTF-8.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// 49, 50 and 51 letters surround the limit. Sixty Chinese characters are 180 bytes yet keep 50
// characters, so the cut does not count bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeedbackCut,
    ::testing::Values(CutCase{"Empty", "", "", "50"}, CutCase{"Short", "hello", "hello", "45"},
                      CutCase{"FortyNine", repeat("a", 49), repeat("a", 49), "1"},
                      CutCase{"Fifty", repeat("b", 50), repeat("b", 50), "0"},
                      CutCase{"FiftyOne", repeat("d", 51), repeat("d", 50), "0"},
                      CutCase{"PastedEighty", repeat("c", 80), repeat("c", 50), "0"},
                      CutCase{"ChineseSixty", repeat("好", 60), repeat("好", 50), "0"},
                      // An emoji takes two units: 24 of them and a letter are 49.
                      CutCase{"Emoji", repeat("😀", 24) + "x", repeat("😀", 24) + "x", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedbackPage, ALineBreakChangesNothingAndSendsNothing) {
    app.typeText("abc");
    // Typed apart from the letters, so the break reaches the field as an edit of its own and is
    // refused without touching "abc".
    app.typeText("\n");
    app.runUntilIdle();
    EXPECT_EQ(page->inputTextView()->text(), "abc");
    EXPECT_EQ(side->count("feedback"), 0u);
}

// Nothing is typed after SetUp(), so the field is still empty when the button is tapped.
TEST_F(FeedbackPage, AnEmptyTextIsTippedAndNotSent) {
    tapView(*page->submitButton());
    EXPECT_EQ(tipOf(page), "发送信息不能为空");
    EXPECT_EQ(side->count("feedback"), 0u);
}

struct SpaceCase {
    const char* name;
    std::string typed;
    std::string sent;
};

class FeedbackSpaces : public FeedbackPage, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(FeedbackSpaces, SixPerEmSpacesAreTakenOut) {
    // Sets the text without going through the keyboard, so the field holds exactly the row's
    // characters when it is submitted.
    page->inputTextView()->setText(GetParam().typed);
    tapView(*page->submitButton());
    ASSERT_EQ(side->count("feedback"), 1u);
    // The log entry is the word, a space and the text sent; for the row with only six-per-em
    // spaces it ends after that space.
    EXPECT_EQ(side->calls.back(), "feedback " + GetParam().sent);
}

// Only U+2006 is removed. The ordinary space, U+3000 and U+2005 arrive unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, FeedbackSpaces,
                         ::testing::Values(SpaceCase{"None", "很好用", "很好用"},
                                           SpaceCase{"Between", "很\u2006好\u2006用", "很好用"},
                                           SpaceCase{"OtherSpacesStay", "a b\u3000c\u2005d",
                                                     "a b\u3000c\u2005d"},
                                           // Passes the empty check and goes as an empty text.
                                           SpaceCase{"OnlySixPerEm", "\u2006\u2006", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedbackPage, WithoutNetworkTheAlertShowsOnceHoweverOftenTapped) {
    side->network = false;
    page->inputTextView()->setText("反馈");
    // The alert covers the page: the taps come as the button's action.
    for (int i = 0; i < 3; ++i) page->submitFeedBack();
    app.runUntilIdle();
    // The missing network does not stop the sending: each of the three calls reaches the
    // environment, and only the alert is held to one.
    EXPECT_EQ(side->count("feedback"), 3u);
    size_t noNetwork = 0;
    for (const auto& a : alerts())
        noNetwork += a->message() == "无法连接网络，请配置您的网络重新尝试！";
    EXPECT_EQ(noNetwork, 1u);
}

TEST_F(FeedbackPage, AFailureKeepsTheTextForAnotherTry) {
    page->inputTextView()->setText("反馈");
    tapView(*page->submitButton());
    // The outcome is delivered by hand, as the tap above only records the request.
    page->OnFeedBackResult(false);
    app.runUntilIdle();
    EXPECT_EQ(tipOf(page), "提交失败，请您重新尝试！");
    EXPECT_EQ(page->inputTextView()->text(), "反馈");
    // A failure must leave the page open, or the kept text would be lost to the user.
    EXPECT_EQ(presented(), page);
}

TEST_F(FeedbackPage, ASuccessTipsAndClosesThePage) {
    page->inputTextView()->setText("反馈");
    tapView(*page->submitButton());
    page->OnFeedBackResult(true);
    // Read before the clock moves, because the page is gone within the next second.
    EXPECT_EQ(tipOf(page), "提交成功！");
    app.advance(1.0);
    EXPECT_FALSE(hall->presentedViewController());
}

TEST_F(FeedbackPage, TheBarButtonClosesThePageAndTheHallHearsTheManagersAgain) {
    // While it is open the page holds the hub's delegate role in place of the hall. Closing must
    // hand it back, or the hall would miss later results.
    EXPECT_EQ(baseEnv->hubDelegate.lock(), page);
    page->removeCurrentView();
    app.advance(1.0);
    EXPECT_FALSE(hall->presentedViewController());
    EXPECT_EQ(baseEnv->hubDelegate.lock(), hall);
}

}  // namespace
}  // namespace sidetest

// The share page: the word count and its 140 limit, the binding state of
// each target, posting (refusals, the Twitter post with its picture and
// reply, the Facebook fallback order), and the close 3.0 s after every
// completed post.
#include "app/hall/side/LRShareWordCount.h"
#include "tests/app/hall/side/SidePagesFixture.h"

namespace sidetest {
namespace {

struct CountCase {
    const char* name;
    std::string text;
    int count;
};

class ShareCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ShareCount, HalvesForBlanksAndAsciiWholesForTheRest) {
    // Blanks and ASCII characters weigh a half, others a whole, and the sum is rounded up: "abc"
    // is 1.5 and counts 2, "中 a" is 1 + 0.5 + 0.5 and counts 2. A text of blanks alone is the
    // exception and counts 0, where three spaces would otherwise round to 2. A line break is no
    // blank, so alone it counts 1.
    EXPECT_EQ(sidepages::karvoCountWord(GetParam().text), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShareCount,
    ::testing::Values(CountCase{"Empty", "", 0}, CountCase{"SpacesOnly", "   ", 0},
                      CountCase{"TabsAndSpaces", "\t \t", 0}, CountCase{"OneLetter", "a", 1},
                      CountCase{"ThreeLetters", "abc", 2}, CountCase{"FourLetters", "abcd", 2},
                      CountCase{"TwoChinese", "中文", 2},
                      CountCase{"ChineseSpaceLetter", "中 a", 2},
                      CountCase{"SpaceThenLetter", " a", 1},
                      CountCase{"LineBreakIsNotBlank", "\n", 1},
                      // Two UTF-16 units above 127.
                      CountCase{"Emoji", "😀", 2}, CountCase{"FullWidthSpace", "\u3000", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct RemainingCase {
    int count;
    int shown;
};

class ShareRemaining : public ::testing::TestWithParam<RemainingCase> {};

TEST_P(ShareRemaining, ShowsWhatIsLeftOfTheLimit) {
    // The result never drops below zero in these cases: 139 leaves 1, 140 leaves 0, and 141 or 500
    // still show 0 instead of a negative number.
    EXPECT_EQ(sidepages::remainingWords(GetParam().count), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShareRemaining,
                         ::testing::Values(RemainingCase{0, 140}, RemainingCase{1, 139},
                                           RemainingCase{70, 70}, RemainingCase{139, 1},
                                           RemainingCase{140, 0}, RemainingCase{141, 0},
                                           RemainingCase{500, 0}));

// The usual course is to script the doubles, open() the page, call sendButtonClick(), and then
// answer through the closure the double has kept. Token and session flags are set before open(),
// because the page shows its binding state as soon as it is up.
class SharePage : public SidePagesFixture {
  protected:
    // With picture false, shareImage stays unset, which is how the tests reach the posts of text
    // alone.
    std::shared_ptr<LRShareViewController> open(int type, const std::string& text = "来房间看看",
                                                bool picture = true) {
        LRScreenRequest q;
        q.shareType = type;
        q.shareText = text;
        if (picture) q.shareImage = gfx::Image::create(32, 24);
        auto page = openFormSheet<LRShareViewController>(LRScreenId::Share, q);
        app.runUntilIdle();
        return page;
    }
    bool loading(const std::shared_ptr<LRShareViewController>& page) const {
        return page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag) ||
               page->view()->viewWithTag(LRBaseViewController::kLoadViewTag);
    }
};

TEST_F(SharePage, ShowsTheTextTheCountAndTheBindingOfAKeptToken) {
    side->token = "kept";
    auto page = open(LRShareViewController::kTwitter);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->inputTextView()->text(), "来房间看看");
    // Five Chinese characters count 5, so 140 - 5 = 135 are left.
    EXPECT_EQ(page->wordCountLabel()->text(), "还可以输入135字");
    EXPECT_TRUE(page->isBand());
    EXPECT_EQ(page->bangdingLabel()->text(), "已绑定");
    EXPECT_TRUE(page->inputTextView()->isFirstResponder());
    EXPECT_TRUE(app.findText("发布"));
    EXPECT_TRUE(app.findText("取消"));
    // Five seconds are well past the three after which an unbound page starts its login, so zero
    // logins shows that a kept token prevents it.
    app.advance(5);
    EXPECT_EQ(side->twitter->logins, 0);
}

TEST_F(SharePage, LeavesTheManagersDelegateRolesToTheScreenUnderIt) {
    side->token = "kept";
    // Checked before opening as well, so the same check afterwards shows that the role has not
    // moved.
    EXPECT_EQ(baseEnv->hubDelegate.lock(), hall);
    auto page = open(LRShareViewController::kTwitter);
    ASSERT_TRUE(page);
    EXPECT_EQ(baseEnv->hubDelegate.lock(), hall);
}

TEST_F(SharePage, TypingIsRefusedAtTheLimitAndDeletingWorks) {
    side->token = "kept";
    // 278 halves count 139.
    const std::string start(278, 'a');
    auto page = open(LRShareViewController::kTwitter, start);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->wordCountLabel()->text(), "还可以输入1字");
    // 279 halves are 139.5, which rounds up to 140 and leaves 0.
    app.typeText("b");
    app.runUntilIdle();
    EXPECT_EQ(page->inputTextView()->text(), start + "b");
    EXPECT_EQ(page->wordCountLabel()->text(), "还可以输入0字");
    // Two hundred and eighty halves would still count 140, yet the letter is refused: what matters
    // is that the text already counts 140 before the edit.
    app.typeText("c");
    app.runUntilIdle();
    EXPECT_EQ(page->inputTextView()->text(), start + "b");
    // Deleting has to pass at the limit, or a full text could never be shortened.
    app.pressKey(ui::Key::Backspace);
    app.runUntilIdle();
    EXPECT_EQ(page->inputTextView()->text(), start);
    EXPECT_EQ(page->wordCountLabel()->text(), "还可以输入1字");
}

TEST_F(SharePage, APasteBeyondTheLimitIsTakenAndCountsZero) {
    side->token = "kept";
    auto page = open(LRShareViewController::kTwitter, "");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->wordCountLabel()->text(), "还可以输入140字");
    std::string pasted;
    for (int i = 0; i < 150; ++i) pasted += "中";
    // The paste arrives as one edit while the count is still 0, so it is taken whole. The count of
    // 150 is then over the limit and the label stops at 0.
    app.typeText(pasted);
    app.runUntilIdle();
    EXPECT_EQ(sidepages::karvoCountWord(page->inputTextView()->text()), 150);
    EXPECT_EQ(page->wordCountLabel()->text(), "还可以输入0字");
}

TEST_F(SharePage, PostingAnEmptyTextDoesNothing) {
    side->token = "kept";
    auto page = open(LRShareViewController::kTwitter, "");
    // The click ends before any request begins, so there is neither a post nor a loading view.
    page->sendButtonClick();
    EXPECT_TRUE(side->twitter->posts.empty());
    EXPECT_FALSE(loading(page));
}

TEST_F(SharePage, TwitterWithoutATokenLogsInLaterAndAPostAsksToBindFirst) {
    auto page = open(LRShareViewController::kTwitter);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isBand());
    EXPECT_EQ(page->bangdingLabel()->text(), "未绑定");
    EXPECT_EQ(side->twitter->logins, 0);
    // The login that opening the page has scheduled is due after three seconds; the check above
    // shows it does not come at once.
    app.advance(3.0);
    EXPECT_EQ(side->twitter->logins, 1);
    // Without a token the click starts another login in place of the post, which brings the count
    // to 2.
    page->sendButtonClick();
    EXPECT_EQ(tipOf(page), "请先绑定");
    EXPECT_EQ(side->twitter->logins, 2);
    EXPECT_TRUE(side->twitter->posts.empty());
    // The login ends: the token is kept through the page, which is bound.
    auto keeper = side->twitter->keeper.lock();
    ASSERT_TRUE(keeper);
    keeper->storeAccessToken("new-token");
    // This is the closure of the second login, since the double keeps just the latest. The token
    // was stored before it, through the delegate the page had given the client.
    side->twitter->loginDone(true);
    EXPECT_EQ(side->token, std::optional<std::string>("new-token"));
    EXPECT_TRUE(page->isBand());
    EXPECT_EQ(page->bangdingLabel()->text(), "已绑定");
}

// The field picture says whether the page is given an image, and ok is the result Twitter reports.
struct TwitterCase {
    const char* name;
    bool picture;
    bool ok;
    const char* tip;
};

class TwitterPost : public SharePage, public ::testing::WithParamInterface<TwitterCase> {};

TEST_P(TwitterPost, PostsAndClosesThreeSecondsAfter) {
    side->token = "kept";
    auto page = open(LRShareViewController::kTwitter, "来房间看看", GetParam().picture);
    ASSERT_TRUE(page);
    page->sendButtonClick();
    EXPECT_TRUE(loading(page));
    EXPECT_TRUE(app.findText("正在提交..."));
    EXPECT_FALSE(page->inputTextView()->isFirstResponder());
    // A second click while the first post is unanswered gives a tip and must not post again, hence
    // exactly one entry in posts below.
    page->sendButtonClick();
    EXPECT_EQ(tipOf(page), "数据正在请求中，请稍后");
    ASSERT_EQ(side->twitter->posts.size(), 1u);
    const auto& post = side->twitter->posts[0];
    EXPECT_EQ(post.text, "来房间看看");
    EXPECT_EQ(post.picture, GetParam().picture);
    // Only a post with a picture replies to the status.
    EXPECT_EQ(post.replyTo, GetParam().picture ? "412312" : "");
    // The loading view and the busy flag go as soon as the answer is in; the page itself stays up
    // so that the tip can be read.
    side->twitter->postDone(GetParam().ok);
    EXPECT_FALSE(loading(page));
    EXPECT_FALSE(page->isloadHttp());
    EXPECT_EQ(tipOf(page), GetParam().tip);
    // At 2.9 s the page must still be there. The next 0.2 s take the clock to 3.1 s, past the
    // closing time, and the last second lets the dismissal finish. The failed post closes the page
    // in the same way.
    app.advance(2.9);
    EXPECT_TRUE(hall->presentedViewController());
    app.advance(0.2);
    app.advance(1.0);
    EXPECT_FALSE(hall->presentedViewController());
}

INSTANTIATE_TEST_SUITE_P(Cases, TwitterPost,
                         ::testing::Values(TwitterCase{"WithPicture", true, true, "分享成功"},
                                           TwitterCase{"TextAlone", false, true, "分享成功"},
                                           TwitterCase{"Failed", true, false,
                                                       "分享失败，请稍后在试"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharePage, FacebookOpensItsSessionAtOnceAndARefusalRaisesTheAlert) {
    auto page = open(LRShareViewController::kFacebook);
    ASSERT_TRUE(page);
    // Facebook has no three second wait as Twitter does: the session is requested while the page
    // opens.
    EXPECT_EQ(side->facebook->calls, Log{"openActiveSession status_update"});
    EXPECT_EQ(page->bangdingLabel()->text(), "未绑定");
    // The first number is the session state, here not the open one, and the second is the error
    // code. Together they raise an alert and leave the page unbound.
    side->facebook->sessionDone(0, LRShareFacebookClient::kLoginFailedCode);
    app.runUntilIdle();
    ASSERT_FALSE(alerts().empty());
    EXPECT_EQ(alerts().back()->message(), "授权应用失败，请确定设置中是否允许授权应用");
    EXPECT_FALSE(page->isBand());
}

TEST_F(SharePage, FacebookBindsWhenItsSessionOpens) {
    auto page = open(LRShareViewController::kFacebook);
    side->facebook->sessionDone(LRShareFacebookClient::kSessionStateOpen, 0);
    EXPECT_TRUE(page->isBand());
    EXPECT_EQ(page->bangdingLabel()->text(), "已绑定");
}

// The field calls is the full log expected from the Facebook double, refused attempts included.
struct FallbackCase {
    const char* name;
    bool dialog;
    bool sheet;
    bool picture;
    Log calls;
};

class FacebookFallback : public SharePage, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(FacebookFallback, TriesTheDialogThenTheSheetThenTheUpload) {
    // With the session already open the page is bound from the start and requests none, so the log
    // begins with the dialog.
    side->facebook->open = true;
    side->facebook->dialog = GetParam().dialog;
    side->facebook->sheet = GetParam().sheet;
    auto page = open(LRShareViewController::kFacebook, "来房间看看", GetParam().picture);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isBand());
    page->sendButtonClick();
    EXPECT_EQ(side->facebook->calls, GetParam().calls);
}

// Each route is tried just when the one before it has returned false. The dialog has no parameter
// for an image, so " picture" can appear from the sheet on.
INSTANTIATE_TEST_SUITE_P(
    Cases, FacebookFallback,
    ::testing::Values(
        FallbackCase{"Dialog", true, true, true, {"dialog Lumora 来房间看看"}},
        FallbackCase{
            "Sheet", false, true, true, {"dialog Lumora 来房间看看", "sheet 来房间看看 picture"}},
        FallbackCase{"Upload",
                     false,
                     false,
                     true,
                     {"dialog Lumora 来房间看看", "sheet 来房间看看 picture",
                      "graph POST me/photos message=来房间看看 picture"}},
        FallbackCase{"UploadWithoutPicture",
                     false,
                     false,
                     false,
                     {"dialog Lumora 来房间看看", "sheet 来房间看看",
                      "graph POST me/photos message=来房间看看"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutcomeCase {
    const char* name;
    int route;  // 0 dialog, 1 sheet, 2 upload
    std::function<void(FakeFacebook&)> answer;
    const char* tip;  // "" none
};

class FacebookOutcome : public SharePage, public ::testing::WithParamInterface<OutcomeCase> {};

// Each case answers one route. A cancelled sheet gives no tip, but the page closes all the same.
TEST_P(FacebookOutcome, EachRouteTipsItsOutcomeAndThePageCloses) {
    side->facebook->open = true;
    // Route 2 turns both flags off, which leaves the upload.
    side->facebook->dialog = GetParam().route == 0;
    side->facebook->sheet = GetParam().route == 1;
    auto page = open(LRShareViewController::kFacebook);
    page->sendButtonClick();
    // Only the closure of the route taken is set. Answering another one would call an empty
    // std::function, which throws, so a wrong route cannot pass unnoticed.
    GetParam().answer(*side->facebook);
    EXPECT_FALSE(page->isloadHttp());
    EXPECT_EQ(tipOf(page), GetParam().tip);
    app.advance(3.1);
    app.advance(1.0);
    EXPECT_FALSE(hall->presentedViewController());
}

// A dialog counts as posted when it reports no error and a post id that is not empty; with an
// error the id "123" does not help. The sheet reports 0 for posted and 1 for cancelled. The bool
// of dialogDone and graphDone means an error, the opposite of Twitter's postDone, where true is
// success.
INSTANTIATE_TEST_SUITE_P(
    Cases, FacebookOutcome,
    ::testing::Values(
        OutcomeCase{"DialogPosted", 0, [](FakeFacebook& f) { f.dialogDone(false, "123"); },
                    "分享成功"},
        OutcomeCase{"DialogNoPostId", 0, [](FakeFacebook& f) { f.dialogDone(false, ""); },
                    "分享失败，请稍后在试"},
        OutcomeCase{"DialogError", 0, [](FakeFacebook& f) { f.dialogDone(true, "123"); },
                    "分享失败，请稍后在试"},
        OutcomeCase{"SheetPosted", 1, [](FakeFacebook& f) { f.sheetDone(0); }, "分享成功"},
        OutcomeCase{"SheetCancelled", 1, [](FakeFacebook& f) { f.sheetDone(1); }, ""},
        OutcomeCase{"UploadPosted", 2, [](FakeFacebook& f) { f.graphDone(false); }, "分享成功"},
        OutcomeCase{"UploadFailed", 2, [](FakeFacebook& f) { f.graphDone(true); },
                    "分享失败，请稍后在试"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sidetest

/*
 * Runs the share page from building its views to closing itself after a post. viewDidLoad picks
 * the service by shareType_, settles whether the user is bound and starts a login when he is not.
 * The send button posts only when there is text, the page is bound and no post is running. Every
 * way of posting ends in finishPost, which frees the page for a new post, shows the outcome and
 * starts the closing timer. Timers and client completions hold the page weakly, so an answer that
 * comes after the page has gone does nothing.
 */
#include "app/hall/side/LRShareViewController.h"

#include "app/base/LRNavigationController.h"
#include "app/hall/side/LRShareWordCount.h"
#include "app/hall/side/LRSidePageSupport.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRFontCategory.h"
#include "model/items/TextFormat.h"
#include "platform/foundation/Log.h"
#include "platform/ui/MainLoop.h"

using sidepages::text;

namespace {
const ui::Rect kKeyHeadBar{0, 0, 1024, 33};
const ui::Rect kBindingLabel{20, 6, 65, 21};
// 891 + 133 = 1024, so the label ends exactly at the bar's right edge.
const ui::Rect kRemainingLabel{891, 6, 133, 21};
constexpr const char* kReadPermission = "status_update";
constexpr const char* kShareName = "Lumora";

gfx::Color barColor() {
    return sidepages::rgb(139, 94, 60);
}

// Null for a missing image and also for one that encodes to no bytes, so a post never carries an
// empty picture.
std::optional<std::string> pngOf(const gfx::ImagePtr& image) {
    if (!image) return std::nullopt;
    const auto bytes = image->pngBytes();
    if (bytes.empty()) return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}
}  // namespace

// A null env is replaced by a plain environment, so side_ is never null and the methods below use
// it unchecked. That environment has no sharing clients; each use of a client checks for this.
LRShareViewController::LRShareViewController(std::shared_ptr<LRSidePagesEnvironment> env,
                                             std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      side_(env ? std::move(env) : std::make_shared<LRSidePagesEnvironment>()) {
    setTitle(text("LRShareViewController2", "分享"));
    navigationItem().title = title();
}

// The text view is shared and can outlive the page, so its delegate is cleared here. It is null
// when loadView never ran.
LRShareViewController::~LRShareViewController() {
    if (inputTextView_) inputTextView_->setDelegate(nullptr);
}

// Works only while a shared_ptr owns the page, so neither the constructor nor the destructor may
// call it.
std::shared_ptr<LRShareViewController> LRShareViewController::self() {
    return std::static_pointer_cast<LRShareViewController>(shared_from_this());
}

void LRShareViewController::loadView() {
    auto v = std::make_shared<ui::View>(kPageFrame);
    setView(v);
    inputTextView_ = std::make_shared<ui::TextView>(kPageFrame);
    inputTextView_->setFont(LRFontCategory::middleFont());
    inputTextView_->setBackgroundColor(gfx::Color::clear());
    inputTextView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                        ui::AutoresizingFlexibleHeight);
    v->addSubview(inputTextView_);

    // The bar is not added to the page's view: viewDidLoad hands it to the text view as the
    // accessory shown with the keyboard.
    keyHeadView_ = std::make_shared<ui::View>(kKeyHeadBar);
    keyHeadView_->setBackgroundColor(barColor());
    bangdingLabel_ =
        sidepages::label(kBindingLabel, LRFontCategory::middleFont(), gfx::Color::whiteColor());
    keyHeadView_->addSubview(bangdingLabel_);
    wordCountLabel_ =
        sidepages::label(kRemainingLabel, LRFontCategory::middleFont(), gfx::Color::whiteColor(),
                         text("LRShareViewControlle1", "还可以输入140字"));
    // The bar spans the keyboard: the count keeps to its right edge.
    wordCountLabel_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    keyHeadView_->addSubview(wordCountLabel_);
}

void LRShareViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    isloadHttp_ = false;
    inputTextView_->setDelegate(self());
    // The count for this first text is worked out in viewWillAppear.
    inputTextView_->setText(shareText_);
    if (shareType_ == kTwitter) {
        if (auto client = side_->twitterClient()) client->setTokenDelegate(self());
        // Having a kept token is enough to show the page as bound; it is not tried against Twitter
        // here.
        if (loadAccessToken()) {
            setBound(true);
        } else {
            setBound(false);
            std::weak_ptr<LRBaseViewController> weak = weakSelf();
            // 3.0 * 1000 = 3000 ms later the login opens over the page. If the page has gone by
            // then, the lock gives null and nothing opens.
            ui::mainLoop().addTimer(int64_t(kTwitterLoginDelaySeconds * 1000), [weak] {
                if (auto s = std::static_pointer_cast<LRShareViewController>(weak.lock()))
                    s->twitterOpenSession();
            });
        }
    } else if (shareType_ == kFacebook) {
        // A missing client is treated like a closed session: the page shows unbound, and
        // facebookOpenSession logs and returns.
        auto client = side_->facebookClient();
        if (client && client->isSessionOpen()) {
            setBound(true);
        } else {
            setBound(false);
            facebookOpenSession();
        }
    }
    inputTextView_->setInputAccessoryView(keyHeadView_);
    // Out of a window the text view cannot take the keyboard yet: it does as
    // the page first comes on screen.
    if (!inputTextView_->becomeFirstResponder()) focusOnAppear_ = true;
}

void LRShareViewController::viewWillAppear(bool animated) {
    // The page leaves the managers' delegate roles to the room under it.
    ui::ViewController::viewWillAppear(animated);
    setUpBar();
    calculateTextViewWordCount();
}

void LRShareViewController::setUpBar() {
    if (auto nav = LRNavigationController_()) {
        // The navigation bar keeps this action, so a strong pointer in it would hold the page
        // alive.
        std::weak_ptr<LRBaseViewController> weak = weakSelf();
        nav->setUpRightItem(text("LRShareViewControlle2", "发布"), std::nullopt, [weak] {
            if (auto s = std::static_pointer_cast<LRShareViewController>(weak.lock()))
                s->sendButtonClick();
        });
        nav->setUpFinishItem();
    }
}

void LRShareViewController::viewDidAppear(bool animated) {
    LRHallBaseViewController::viewDidAppear(animated);
    // Again at the form sheet's width.
    setUpBar();
    if (!focusOnAppear_) return;
    // Cleared before use, so that only the first appearance brings up the keyboard and later ones
    // leave it as it is.
    focusOnAppear_ = false;
    inputTextView_->becomeFirstResponder();
}

// The flag that sendButtonClick tests and the label the user sees change together here; setting
// isBand_ elsewhere would let them disagree. Needs the label made by loadView.
void LRShareViewController::setBound(bool bound) {
    isBand_ = bound;
    bangdingLabel_->setText(bound ? text("LRShareViewController1", "已绑定")
                                  : text("LRShareViewController", "未绑定"));
}

// ---- logins ---------------------------------------------------------------------------------

void LRShareViewController::facebookOpenSession() {
    auto client = side_->facebookClient();
    if (!client) {
        RC_LOGW("LRShareViewController: no Facebook client here");
        return;
    }
    std::weak_ptr<LRBaseViewController> weak = weakSelf();
    client->openActiveSession({kReadPermission}, true, [weak](int state, int errorCode) {
        auto s = std::static_pointer_cast<LRShareViewController>(weak.lock());
        if (!s) return;
        // Only this code brings an alert. Any other error, or a state other than open, leaves the
        // page unbound without a message.
        if (errorCode == LRShareFacebookClient::kLoginFailedCode) {
            s->side_->router().showAlerTitle(
                text("ALERT_BUTTON_TITLE", "提示"), std::shared_ptr<ui::AlertViewDelegate>(s),
                text("ALERT_MESSAGE_BAND_ERROR", "授权应用失败，请确定设置中是否允许授权应用"),
                std::nullopt, {text("ALERT_BUTTON_OK", "确定")});
            return;
        }
        if (errorCode != 0 || state != LRShareFacebookClient::kSessionStateOpen) return;
        s->setBound(true);
        s->inputTextView_->becomeFirstResponder();
    });
}

void LRShareViewController::twitterOpenSession() {
    auto client = side_->twitterClient();
    if (!client) {
        RC_LOGW("LRShareViewController: no Twitter client here");
        return;
    }
    // Set before the login opens, because the client hands a new token to its delegate.
    client->setTokenDelegate(self());
    std::weak_ptr<LRBaseViewController> weak = weakSelf();
    client->showLogin(self(), [weak](bool ok) {
        auto s = std::static_pointer_cast<LRShareViewController>(weak.lock());
        // A login that was given up or failed changes nothing; the next press of the send button
        // offers it again.
        if (s && ok) s->setBound(true);
    });
}

void LRShareViewController::storeAccessToken(const std::string& token) {
    side_->storeAccessToken(token);
}

std::optional<std::string> LRShareViewController::loadAccessToken() {
    // A value an earlier version left in the user defaults is moved into the
    // credential store by the account manager on the way.
    return side_->loadAccessToken();
}

// ---- the text --------------------------------------------------------------------------------

bool LRShareViewController::textViewShouldChangeTextInRange(ui::TextView& view, ui::TextRange,
                                                            const std::string& replacement) {
    // An empty replacement is a deletion. It passes even at the limit, otherwise a start text that
    // is too long could not be shortened. For other edits the count before the change decides: at
    // 139 the edit is accepted, at 140 it is refused.
    if (replacement.empty()) return true;
    return sidepages::karvoCountWord(view.text()) < sidepages::kShareWordLimit;
}

void LRShareViewController::textViewDidChange(ui::TextView&) {
    calculateTextViewWordCount();
}

void LRShareViewController::calculateTextViewWordCount() {
    // A text of 20 Chinese characters counts 20 and shows 120 left.
    const int n = sidepages::karvoCountWord(inputTextView_->text());
    wordCountLabel_->setText(model::formatText(text("SHARE_VIEW_WORD_COUNT", "还可以输入%d字"),
                                               {sidepages::remainingWords(n)}));
}

// ---- posting ---------------------------------------------------------------------------------

void LRShareViewController::sendButtonClick() {
    if (inputTextView_->text().empty()) return;
    // An unbound page starts the login instead of posting. The text stays, and the user presses
    // send again once he is bound.
    if (!isBand_) {
        addTipView(text("SHARE_NEED_BIND_ERROR", "请先绑定"));
        if (shareType_ == kTwitter)
            twitterOpenSession();
        else if (shareType_ == kFacebook)
            facebookOpenSession();
        return;
    }
    if (isloadHttp_) {
        addTipView(text("NETWORK_LOADING_REPEAT_ERROR", "数据正在请求中，请稍后"));
        return;
    }
    // Set before the post starts: without a client finishPost runs at once and clears the flag, so
    // setting it afterwards would block all later posts.
    isloadHttp_ = true;
    addLoadView(text("NETWORK_LOADING_SUB", "正在提交..."));
    inputTextView_->resignFirstResponder();
    if (shareType_ == kTwitter)
        postToTwitter();
    else if (shareType_ == kFacebook)
        postToFacebook();
}

void LRShareViewController::postToTwitter() {
    auto client = side_->twitterClient();
    // No client counts as a failed post, so the loading view still goes and the page closes.
    if (!client) return finishPost(false);
    const auto png = pngOf(shareImage_);
    client->setTokenDelegate(self());
    std::weak_ptr<LRBaseViewController> weak = weakSelf();
    // The reply status goes along only with a picture; a text alone is posted as a status of its
    // own.
    client->post(inputTextView_->text(), png,
                 png ? std::optional<std::string>(side_->twitterReplyStatusId()) : std::nullopt,
                 [weak](bool ok) {
                     if (auto s = std::static_pointer_cast<LRShareViewController>(weak.lock()))
                         s->finishPost(ok);
                 });
}

void LRShareViewController::postToFacebook() {
    auto client = side_->facebookClient();
    if (!client) return finishPost(false);
    // This local hides sidepages::text for the rest of the method.
    const std::string text = inputTextView_->text();
    const std::string link = side_->appLicationURL();
    std::weak_ptr<LRBaseViewController> weak = weakSelf();
    // One completion serves all three ways: true is posted, false is failed, and null, for a share
    // sheet result other than 0, closes the page without a tip. The dialog counts as posted only
    // with no error and a post id.
    auto finish = [weak](std::optional<bool> posted) {
        if (auto s = std::static_pointer_cast<LRShareViewController>(weak.lock()))
            s->finishPost(posted);
    };
    // The Facebook app's dialog, else the system's sheet, else the upload.
    if (client->presentShareDialog(
            link, kShareName, std::nullopt, text,
            [finish](bool error, const std::string& postId) { finish(!error && !postId.empty()); }))
        return;
    // Reached only when the dialog could not be shown, so one press uses one way. The dialog gets
    // the link but no picture, the sheet gets both, the upload gets the picture but no link.
    if (client->presentShareSheet(self(), text, shareImage_, link, [finish](int result) {
            finish(result == 0 ? std::optional<bool>(true) : std::nullopt);
        })) {
        RC_LOGI("ios6 系统分享");
        return;
    }
    client->startGraphRequest(kGraphPath, text, pngOf(shareImage_), "POST",
                              [finish](bool error) { finish(!error); });
}

void LRShareViewController::finishPost(std::optional<bool> posted) {
    // The loading view goes before the tip is put up, and the closing delay leaves time to read
    // it.
    cancelButtonClick();
    if (!posted) return;
    addTipView(*posted ? text("SHARE_SUB_SUS", "分享成功")
                       : text("SHARE_SUB_ERR", "分享失败，请稍后在试"));
}

// Ends a post whatever its outcome, and closes the page after the delay.
void LRShareViewController::cancelButtonClick() {
    isloadHttp_ = false;
    removeLoadViewWithTitle();
    std::weak_ptr<LRBaseViewController> weak = weakSelf();
    ui::mainLoop().addTimer(int64_t(kCloseDelaySeconds * 1000), [weak] {
        auto s = weak.lock();
        if (!s) return;
        auto nav = s->navigationController();
        // Inside a navigation stack it is the stack that was presented, so the stack is dismissed;
        // otherwise the page itself.
        ui::ViewController& from = nav ? static_cast<ui::ViewController&>(*nav) : *s;
        from.dismissViewController(true);
    });
}

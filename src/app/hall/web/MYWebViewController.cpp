/*
 * Shows one web page under a loading cover, hands the account to the service's own pages through a
 * script bridge, and turns some navigations into app actions. initWithURLString has to run before
 * the view loads, since viewDidLoad uses its frame and address. Each viewWillAppear reads the
 * account and loads the address; the load callbacks then set the bridge and remove the cover,
 * while shouldStartLoadWithRequest picks out payment results, room links and the recharge link.
 * Deferred callbacks hold the page weakly, as it may be gone when they run.
 */
#include "app/hall/web/MYWebViewController.h"

#include <cmath>

#include "app/base/LRNavigationController.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/hall/web/LRWebAddress.h"
#include "app/hall/web/ScrambleWebParameter.h"
#include "app/router/LRViewUitily.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRUserItem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/Window.h"
#include "services/web/UrlText.h"

namespace {
// Space reserved up front, not a limit: the list can grow past it.
constexpr size_t kPackageUserCapacity = 10;
constexpr int kRoomEntryMicIndex = 1;  // a room entered from a page opens on mic 1
}  // namespace

// A null env is replaced by the default environment, so the other methods use pages_ without a
// null check.
MYWebViewController::MYWebViewController(std::shared_ptr<LRWebPagesEnvironment> env,
                                         std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      pages_(env ? std::move(env) : std::make_shared<LRWebPagesEnvironment>()) {
    packageUserArray_.reserve(kPackageUserCapacity);
}

// The keyboard observers, the room delegate role and pending performs are registered under this
// object's address, so they are withdrawn before it goes. The web view is stopped and detached
// first.
MYWebViewController::~MYWebViewController() {
    if (webView_) {
        if (webView_->isLoading()) webView_->stopLoading();
        webView_->setDelegate({});
    }
    if (observingKeyboard_) env_->notifications().removeObserver(this);
    pages_->releaseRoomDelegate(this);
    ui::mainLoop().cancelAllPerforms(this);
}

std::string MYWebViewController::text(const char* key, const char* defaultText) {
    return platform::localizedString(key, defaultText);
}

// Needs the page to be owned by a shared_ptr already; shared_from_this throws otherwise, so this
// cannot be called from the constructor.
std::weak_ptr<MYWebViewController> MYWebViewController::weakPage() {
    return std::static_pointer_cast<MYWebViewController>(shared_from_this());
}

void MYWebViewController::initWithURLString(const std::string& url, const std::string& title,
                                            const ui::Rect& frame) {
    titleString_ = title;
    webFrame_ = frame;
    // Clearing the two load flags lets the bridge be given again for the new address.
    // isShowNavANDBack_ is cleared too, so its setter has to be called after this method.
    isLoadUser_ = isLoadBox_ = isShowNavANDBack_ = false;
    urlString_ = isServiceSite(url) ? WithLanguageParameter(url, languageCode()) : url;
}

// A missing setting, or a value other than kTraditionalLanguage, means simplified Chinese.
std::string MYWebViewController::languageCode() const {
    const auto language = env_->defaults().getString(kLanguageDefault);
    return language && *language == kTraditionalLanguage ? "zh_tw" : "zh_cn";
}

bool MYWebViewController::isServiceSite(const std::string& url) const {
    for (const auto& prefix : pages_->webSites().sitePrefixes)
        if (!prefix.empty() && IsUnderSite(url, prefix)) return true;
    return false;
}

// ---- life ----------------------------------------------------------------------------------

void MYWebViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    // Without a web view the page still comes up; loadWebData then shows the failure tip.
    webView_ = pages_->makeWebView(webFrame_);
    if (!webView_) {
        RC_LOGW("MYWebViewController::viewDidLoad: no web view can be made here");
        return;
    }
    webView_->setDelegate(std::static_pointer_cast<MYWebViewController>(shared_from_this()));
    if (auto v = webView_->view()) view()->addSubview(v);
    // The page starts without the cookies an earlier page of this address
    // left; its first load waits for them to be gone.
    if (auto* cookies = webView_->cookieStore()) {
        // Set before the call, so a callback that ran at once would still leave the flag true.
        cookiesCleared_ = false;
        std::weak_ptr<MYWebViewController> self = weakPage();
        // The result is ignored: the waiting load goes ahead even if the deletion failed. webView_
        // is used unchecked because this callback is registered after it has been made.
        cookies->deleteCookiesForURL(urlString_, [self](bool) {
            auto s = self.lock();
            if (!s) return;
            s->cookiesCleared_ = true;
            if (s->loadWaiting_) {
                s->loadWaiting_ = false;
                s->webView_->loadRequest(s->urlString_);
            }
        });
    }
}

void MYWebViewController::viewWillAppear(bool animated) {
    LRHallBaseViewController::viewWillAppear(animated);
    // The stack it is shown in is known once it is on screen.
    if (auto nav = LRNavigationController_()) {
        nav->setUpTitleView(titleString_);
        if (isShowNavANDBack_) nav->showNavigationbar(false);
    }
    // The account is read before the load, because webViewDidStartLoad may build the bridge from
    // these fields.
    readAccount();
    loadWebData();
    // The page can appear many times but registers its observers once; they stay until the
    // destructor removes them.
    if (!observingKeyboard_) {
        observingKeyboard_ = true;
        std::weak_ptr<MYWebViewController> self = weakPage();
        auto& center = env_->notifications();
        center.addObserver(
            this, ui::kKeyboardWillChangeFrameNotification,
            [self](const platform::Notification& n) {
                auto s = self.lock();
                if (!s) return;
                // The frame also changes as the keyboard goes
                // (after its will-hide): a frame below the
                // screen is a hide.
                const auto notice = ui::keyboardNotice(n);
                // On a screen 1024 high, a frame ending at y 1024 is a hide and one at 700 a show.
                // A notice that cannot be read counts as a show.
                if (notice && notice->frameEnd.origin.y >= ui::Screen::bounds().height())
                    s->keyboardWillHide();
                else
                    s->keyboardWillShow();
            });
        center.addObserver(this, ui::kKeyboardWillHideNotification,
                           [self](const platform::Notification&) {
                               // This can follow a hide already seen through the frame change; the
                               // second call just sets the same sizes again.
                               if (auto s = self.lock()) s->keyboardWillHide();
                           });
    }
}

void MYWebViewController::viewWillDisappear(bool animated) {
    LRHallBaseViewController::viewWillDisappear(animated);
    if (auto nav = LRNavigationController_()) nav->hideNavigationBar(false);
}

// A guest or a missing user clears both fields, so the bridge's account text is a lone ",". For a
// logged-in user the scrambled password is made anew on each call, with the current microseconds
// as an input.
void MYWebViewController::readAccount() {
    auto user = pages_->currentUserItem();
    if (!user || user->isGuest.get()) {
        userID_.clear();
        userPass_.clear();
        return;
    }
    userID_ = std::to_string(user->ID.get());
    const std::string password = user->password.get().value_or("");
    userPass_ = ScrambleWebParameter(password, pages_->timeOfDayMicroseconds(),
                                     pages_->webSites().scramble);
}

void MYWebViewController::loadWebData() {
    // The page reloads on each appearance; removing the old cover first keeps covers from piling
    // up.
    removeLoadingCover();
    auto cover = std::make_shared<ui::View>(webFrame_);
    cover->setBackgroundColor(gfx::Color::blackColor());
    cover->setAlpha(kCoverAlpha);
    cover->setTag(kLoadingCoverTag);
    auto spinner =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    // Centres the spinner on whole coordinates: a side of 20 in a frame 321 wide gives
    // floor(150.5) = 150.
    spinner->setFrame({std::floor((webFrame_.width() - kSpinnerSide) / 2),
                       std::floor((webFrame_.height() - kSpinnerSide) / 2), kSpinnerSide,
                       kSpinnerSide});
    spinner->setUserInteractionEnabled(false);
    spinner->startAnimating();
    cover->addSubview(spinner);
    view()->addSubview(cover);
    if (!webView_) {
        removeLoadingCover();
        addTipView(text("ERROR_LOAD_WEBVIEW_DATA_FAIL", "网页加载失败，请您稍后重新尝试！"));
        return;
    }
    // The cookie callback from viewDidLoad does the load later. The cover stays up meanwhile, and
    // several calls in this state still lead to one load.
    if (!cookiesCleared_) {
        loadWaiting_ = true;
        return;
    }
    webView_->loadRequest(urlString_);
}

void MYWebViewController::removeLoadingCover() {
    removeFirstWithTag(kLoadingCoverTag);
}

// Queues the step on the main loop, so that a reload does not run inside the web view's own
// navigation callback. If the page is gone by then, nothing happens.
void MYWebViewController::later(void (MYWebViewController::*step)()) {
    std::weak_ptr<MYWebViewController> self = weakPage();
    ui::mainLoop().post([self, step] {
        if (auto s = self.lock()) ((*s).*step)();
    });
}

void MYWebViewController::reloadPage() {
    if (webView_) webView_->reload();
}

// ---- the bridge ------------------------------------------------------------------------------

std::string MYWebViewController::roomUserList() const {
    // Builds "id|name,id|name". Users 70001 "A" and 70002 "B,C" give "70001|A,70002|B%2CC",
    // provided both ids reach kFirstOfferedUserId.
    std::string list;
    for (const auto& user : packageUserArray_) {
        if (!user || user->ID.get() < kFirstOfferedUserId) continue;
        // Testing the list rather than the loop position means a skipped first user leaves no
        // leading comma.
        if (!list.empty()) list += ",";
        // Every byte but letters, digits and "-._~" escaped: a name cannot
        // break the list ("," "|") or the script (quotes, backslash).
        list += std::to_string(user->ID.get()) + "|" +
                services::web::escapeFormValue(model::textOrEmpty(user->name()));
    }
    return list;
}

// The answers are plain strings fixed when the bridge is built; a later change of account or room
// does not reach a bridge already handed over. Pages other than the backpack get the account text
// alone.
platform::ScriptBridge MYWebViewController::bridge() const {
    platform::ScriptBridge b;
    b.object = "external";
    const std::string info = userID_ + "," + userPass_;
    if (webViewType_ == kBackpackType) {
        // Stays 0 when nobody is logged in or the user is in no room.
        int64_t roomId = 0;
        if (auto user = pages_->currentUserItem())
            if (auto room = user->currentRoomItem.get()) roomId = room->ID.get();
        b.methods = {{"GetUserIDandName", roomUserList()},
                     {"GetUserInfo", info},
                     {"GetRoomID", std::to_string(roomId)}};
    } else {
        b.methods = {{"GetUserInfo", info}};
    }
    return b;
}

// Gives the bridge to the first load that starts on a service site. A load from elsewhere leaves
// the flag unset, so a later service page can still get it; initWithURLString is what clears the
// flag again.
void MYWebViewController::webViewDidStartLoad(platform::WebView& view) {
    // Reset for each load, before the early returns, because webViewDidRedirect relies on it to
    // know whether this very load got the bridge.
    bridgeOnThisLoad_ = false;
    bool& given = webViewType_ == kBackpackType ? isLoadBox_ : isLoadUser_;
    if (given) return;
    // Only the service's own pages see the account.
    if (!isServiceSite(view.currentURL())) return;
    view.setScriptBridge(bridge());
    given = true;
    bridgeOnThisLoad_ = true;
}

void MYWebViewController::webViewDidRedirect(platform::WebView& view, const std::string& url) {
    bool& given = webViewType_ == kBackpackType ? isLoadBox_ : isLoadUser_;
    // An earlier load had it: this one never does.
    if (given && !bridgeOnThisLoad_) return;
    // The web view took it from the old address; the new one gets it only
    // as a first address would.
    if (!isServiceSite(url)) return;
    // Reached when this load already had the bridge, or when none was given yet and the redirect
    // leads onto a service site. A load going service, foreign, service gets it again at the last
    // hop, since both flags stay set.
    view.setScriptBridge(bridge());
    given = true;
    bridgeOnThisLoad_ = true;
}

void MYWebViewController::webViewDidFinishLoad(platform::WebView&) {
    removeLoadingCover();
}

void MYWebViewController::didFailLoadWithError(platform::WebView& view,
                                               const platform::WebError& error) {
    if (view.isLoading()) view.stopLoading();
    removeLoadingCover();
    // A cancelled load ends quietly: its cover is gone by now and no tip is shown.
    if (error.code == platform::WebError::kCancelled) return;
    addTipView(text("ERROR_LOAD_WEBVIEW_DATA_FAIL", "网页加载失败，请您稍后重新尝试！"));
}

// ---- interception ------------------------------------------------------------------------------

bool MYWebViewController::shouldStartLoadWithRequest(platform::WebView&, const std::string& url,
                                                     platform::WebNavigationType) {
    // Returning false keeps the pay server's result page from loading; the current page is
    // reloaded instead and a tip tells the outcome. The analytics event is recorded for success
    // alone.
    switch (PayResultOf(url, pages_->webSites().payServerBase)) {
        case LRPayResult::Success:
            later(&MYWebViewController::reloadPage);
            pages_->recordEvent(kRechargeEvent);
            addTipView(text("ERROR_RECHARGE_RESULT_SUC", "提交成功！"));
            return false;
        case LRPayResult::Failure:
            later(&MYWebViewController::reloadPage);
            addTipView(text("ERROR_RECHARGE_RESULT_2", "提交失败，请您重新尝试！"));
            return false;
        case LRPayResult::None:
            break;
    }
    if (auto link = RoomLinkOf(url)) {
        // Fewer than two fields: swallowed without a word.
        if (link->roomId) {
            // Over the room screen (the backpack, the salary page) the room
            // screen moves to the other room itself: it closes its popover
            // and stays the one room screen.
            LRViewUitily& router = pages_->router();
            // With no room screen up, this page is the entrant itself.
            std::shared_ptr<LRBaseViewController> entrant = router.mainRoomViewController();
            if (!entrant)
                entrant = std::static_pointer_cast<LRBaseViewController>(shared_from_this());
            router.loginRoomWithRoomItem(*link->roomId, link->roomName, entrant,
                                         kRoomEntryMicIndex);
        }
        return false;
    }
    if (IsRechargeLink(url)) {
        pages_->router().enterRechargeView(view());
        return false;
    }
    return true;
}

// ---- the room road ------------------------------------------------------------------------------

void MYWebViewController::OnLoginRoomSucc() {
    // Held while the popover that holds this page goes.
    auto self = shared_from_this();
    // The loading view and the activity popover are removed before the room opens. The first hall
    // comes from the router, the second is the one this page was given; a null one just skips its
    // step.
    LRViewUitily& router = pages_->router();
    if (auto hall = router.mainHallViewController()) hall->removeFullLoadView();
    if (auto hall = std::dynamic_pointer_cast<LRHallViewController>(hallViewController()))
        if (auto popover = hall->activityCenterPopoverController())
            popover->dismissPopoverAnimated(true);
    router.enterRoomHomeView();
}

void MYWebViewController::OnLoginRoomFailed(int code, const std::optional<std::string>& error) {
    // 1001 is the no-network code. For other codes the given error text is shown, and the default
    // one when there is none.
    if (code == 1001)
        addTipView(text("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！"));
    else
        addTipView(
            error.value_or(text("ERROR_QVM_LOGIN_ROOM_ERROR", "进入房间失败，请您重新尝试！")));
    // The hall's full-screen loading view has to go on failure too, whichever tip was shown.
    if (auto hall = pages_->router().mainHallViewController()) hall->removeFullLoadView();
}

// ---- the keyboard ------------------------------------------------------------------------------

void MYWebViewController::keyboardWillShow() {
    // Another screen's keyboard (this page pushed under it) leaves it alone.
    if (!isVisible()) return;
    // The popover and the web view take the same size, so the page fits the popover while the
    // keyboard is up; the web view keeps its origin.
    if (auto popover = popoverController()) popover->setPopoverContentSize(kKeyboardSize);
    if (auto v = webView_ ? webView_->view() : nullptr)
        v->setFrame(
            {webFrame_.origin.x, webFrame_.origin.y, kKeyboardSize.width, kKeyboardSize.height});
}

// Has no visibility test, unlike keyboardWillShow, so a page covered while its keyboard was up
// still gets its normal sizes back.
void MYWebViewController::keyboardWillHide() {
    if (auto popover = popoverController()) popover->setPopoverContentSize(kPopoverSize);
    if (auto v = webView_ ? webView_->view() : nullptr) v->setFrame(webFrame_);
}

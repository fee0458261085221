// One web page of the service inside the app. The service's own pages (the
// main site and the backpack page's site) get the display language as the
// parameter "LANG" and, once per page object, the script bridge
// window.external: the user id with the scrambled password, on the room's
// backpack page (webViewType 1) also the room's users and the current room
// id. The page acts through two app addresses, "enterChatRoom://ID,NAME"
// (the router's room road) and "enter://RechargeCenter" (the recharge
// popover), and the pay server's result pages are recognised. While the
// keyboard is up the page and its popover shrink to 320 x 200.
//
// Opened by the activity center (pushed in its popover), the room's
// backpack popover and the router's enterWebView; made through the screen
// registry (LRScreenId::WebPage) with what LRScreenRequest carries.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/LRBaseViewController.h"
#include "app/hall/web/LRWebPagesEnvironment.h"
#include "platform/app/WebView.h"
#include "platform/ui/PopoverController.h"
#include "services/room/LRRoomWebClientDelegate.h"

class LRUserItem;

class MYWebViewController : public LRHallBaseViewController,
                            public platform::WebViewDelegate,
                            public services::room::LRRoomWebClientDelegate {
  public:
    static constexpr int kLoadingCoverTag = 1005;
    static constexpr double kCoverAlpha = 0.5;
    static constexpr double kSpinnerSide = 30;
    static constexpr int kBackpackType = 1;
    // Users below this id (guests and the service's own) are not offered to
    // the backpack page.
    static constexpr int64_t kFirstOfferedUserId = 1001;
    static constexpr ui::Size kKeyboardSize{320, 200};
    static constexpr ui::Size kPopoverSize{320, 460};
    static constexpr const char* kTraditionalLanguage = "zh-Hant";
    static constexpr const char* kLanguageDefault = "localizedString";
    static constexpr const char* kRechargeEvent = "RECHARGE_SUC";

    explicit MYWebViewController(std::shared_ptr<LRWebPagesEnvironment> env,
                                 std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~MYWebViewController() override;
    const char* className() const override { return "MYWebViewController"; }

    // initWithURLString:title:frame:.
    void initWithURLString(const std::string& url, const std::string& title, const ui::Rect& frame);

    // ---- fields
    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    const std::string& urlString() const { return urlString_; }
    const std::string& titleString() const { return titleString_; }
    const ui::Rect& webFrame() const { return webFrame_; }
    const std::string& userID() const { return userID_; }
    const std::string& userPass() const { return userPass_; }
    int webViewType() const { return webViewType_; }
    void setWebViewType(int type) { webViewType_ = type; }
    bool isLoadUser() const { return isLoadUser_; }
    bool isLoadBox() const { return isLoadBox_; }
    bool isShowNavANDBack() const { return isShowNavANDBack_; }
    void setIsShowNavANDBack(bool on) { isShowNavANDBack_ = on; }
    std::vector<std::shared_ptr<LRUserItem>>& packageUserArray() { return packageUserArray_; }
    std::shared_ptr<ui::ViewController> hallViewController() const {
        return hallViewController_.lock();
    }
    void setHallViewController(const std::shared_ptr<ui::ViewController>& hall) {
        hallViewController_ = hall;
    }
    ui::PopoverControllerPtr popoverController() const { return popoverController_.lock(); }
    void setPopoverController(const ui::PopoverControllerPtr& p) { popoverController_ = p; }

    // ---- life
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void loadWebData();

    // ---- the web view's delegate
    bool shouldStartLoadWithRequest(platform::WebView& view, const std::string& url,
                                    platform::WebNavigationType type) override;
    void webViewDidStartLoad(platform::WebView& view) override;
    // The bridge is decided again for the address a redirect leads to.
    void webViewDidRedirect(platform::WebView& view, const std::string& url) override;
    void webViewDidFinishLoad(platform::WebView& view) override;
    void didFailLoadWithError(platform::WebView& view, const platform::WebError& error) override;

    // ---- the room road's answers
    void OnLoginRoomSucc() override;
    void OnLoginRoomFailed(int code, const std::optional<std::string>& error) override;
    void OnNeedInputRoomPassword() override { LRBaseViewController::OnNeedInputRoomPassword(); }
    void OnUserBeOperatedNotify(int64_t managerId, int64_t userId, int opType,
                                const std::string& describe) override {
        LRBaseViewController::OnUserBeOperatedNotify(managerId, userId, opType, describe);
    }

    // ---- the keyboard
    void keyboardWillShow();
    void keyboardWillHide();

    // ---- what the page is given
    // The bridge of the page's kind with the values of now.
    platform::ScriptBridge bridge() const;
    // "ID|NAME" for each offered user, joined by ",".
    std::string roomUserList() const;
    // Whether an address is on one of the service's own sites.
    bool isServiceSite(const std::string& url) const;
    // The language code of the page ("zh_tw" or "zh_cn").
    std::string languageCode() const;

  private:
    std::weak_ptr<MYWebViewController> weakPage();
    void readAccount();
    void removeLoadingCover();
    // Runs on the next turn of the loop (a reload asked for inside the web
    // view's own decision).
    void later(void (MYWebViewController::*step)());
    void reloadPage();
    static std::string text(const char* key, const char* defaultText);

    std::shared_ptr<LRWebPagesEnvironment> pages_;
    std::shared_ptr<platform::WebView> webView_;
    std::string urlString_;
    std::string titleString_;
    ui::Rect webFrame_;
    std::string userID_;
    std::string userPass_;
    int webViewType_ = 0;
    bool isLoadUser_ = false;
    bool isLoadBox_ = false;
    // The load under way is the one the bridge was given to (a redirect to
    // another site takes it from the document, not from the load).
    bool bridgeOnThisLoad_ = false;
    bool isShowNavANDBack_ = false;
    std::vector<std::shared_ptr<LRUserItem>> packageUserArray_;
    std::weak_ptr<ui::ViewController> hallViewController_;
    std::weak_ptr<ui::PopoverController> popoverController_;
    bool observingKeyboard_ = false;
    // The cookies of the address are being deleted; a load waits for it.
    bool cookiesCleared_ = true;
    bool loadWaiting_ = false;
};

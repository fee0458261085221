// What the side pages (feedback, about, hall settings, room salary, share,
// recommended apps) ask of the managers beyond the base screens' share (the
// hub's and the account's delegate roles, the network, the user defaults:
// LRBaseEnvironment): the account's feedback request and the Twitter token
// kept in the credential store, the hub's version values and recommended
// apps, the other web services' pay checks and their delegate role, the
// outside sharing clients, the store page, opening an address outside the
// client, the analytics events and the router. The application installs one
// over its managers (LRShellSideEnvironment); tests install a recording one.
// Every method answers as with nothing behind it.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"

class LRRecommentAppItem;
class LRViewUitily;

namespace ui {
class ViewController;
}
namespace services::webservices {
class LROtherWebClientDelegate;
}

// The Twitter client's keeper of its access token (the share page).
class LRShareTokenDelegate {
  public:
    virtual ~LRShareTokenDelegate() = default;
    virtual void storeAccessToken(const std::string& token) = 0;
    virtual std::optional<std::string> loadAccessToken() = 0;
};

// The Twitter client as the share page uses it. Completions come back on
// the main thread.
class LRShareTwitterClient {
  public:
    virtual ~LRShareTwitterClient() = default;
    virtual void setTokenDelegate(std::weak_ptr<LRShareTokenDelegate> d) = 0;
    // Its login screen over the page; true when a token was obtained (and
    // handed to the token delegate).
    virtual void showLogin(const std::shared_ptr<ui::ViewController>& over,
                           std::function<void(bool ok)> done) = 0;
    // Posts the text, with the picture (PNG) in reply to a status when one is
    // given; ok false when the post returned an error.
    virtual void post(const std::string& text, const std::optional<std::string>& png,
                      const std::optional<std::string>& inReplyToStatusId,
                      std::function<void(bool ok)> done) = 0;
};

// The Facebook client as the share page uses it.
class LRShareFacebookClient {
  public:
    // Session states (the open one).
    static constexpr int kSessionStateOpen = 513;
    // The error code of a refused or failed login.
    static constexpr int kLoginFailedCode = 2;

    virtual ~LRShareFacebookClient() = default;
    // errorCode 0: no error.
    virtual void openActiveSession(const std::vector<std::string>& readPermissions,
                                   bool allowLoginUI,
                                   std::function<void(int state, int errorCode)> done) = 0;
    virtual bool isSessionOpen() const = 0;
    // The Facebook app's share dialog; false when it cannot be shown. The
    // completion gets whether an error came and the result's "postId".
    virtual bool presentShareDialog(const std::string& link, const std::string& name,
                                    const std::optional<std::string>& caption,
                                    const std::string& description,
                                    std::function<void(bool error, std::string postId)> done) = 0;
    // The system's integrated share sheet, modal over the page; false when it
    // cannot be shown. Result 0: posted.
    virtual bool presentShareSheet(const std::shared_ptr<ui::ViewController>& over,
                                   const std::string& text, const gfx::ImagePtr& image,
                                   const std::string& url,
                                   std::function<void(int result)> done) = 0;
    // A graph request: text parameters and at most one picture (PNG).
    virtual void startGraphRequest(const std::string& path, const std::string& message,
                                   const std::optional<std::string>& picturePng,
                                   const std::string& httpMethod,
                                   std::function<void(bool error)> done) = 0;
};

class LRSidePagesEnvironment {
  public:
    using AppList = std::vector<std::shared_ptr<LRRecommentAppItem>>;
    virtual ~LRSidePagesEnvironment() = default;

    // ---- the account
    // sendFeedBackContent: false without network, true when sent (the device
    // model is added to the text). Answered by OnFeedBackResult.
    virtual bool sendFeedBackContent(const std::string& text) { return false; }
    // The Twitter token ("SavedAccessHTTPBody", in the credential store).
    virtual void storeAccessToken(const std::string& token) {}
    virtual std::optional<std::string> loadAccessToken() { return std::nullopt; }

    // ---- the hub
    virtual std::string currentVersion() const { return {}; }
    virtual bool hasNewVersion() const { return false; }
    virtual std::string updateContent() const { return {}; }
    // The hub's recommended apps (empty until a list came).
    virtual AppList appList() const { return {}; }
    virtual bool hasAppList() const { return false; }
    virtual void getRecommentAppList() {}
    virtual void sortRecommentAppList() {}

    // ---- the other web services (pay checks)
    virtual void takeOtherDelegate(
        const std::shared_ptr<services::webservices::LROtherWebClientDelegate>& d) {}
    // Clears the delegate when it is still d.
    virtual void releaseOtherDelegate(const services::webservices::LROtherWebClientDelegate* d) {}
    virtual void selectPayChecks(const std::string& userId, const std::string& roomId) {}
    virtual void getPayChecks(const std::string& userId, const std::string& roomId) {}

    // ---- sharing
    // Null: no such client here.
    virtual std::shared_ptr<LRShareTwitterClient> twitterClient() { return nullptr; }
    virtual std::shared_ptr<LRShareFacebookClient> facebookClient() { return nullptr; }
    // The status a Twitter post with a picture replies to.
    virtual std::string twitterReplyStatusId() const;
    // The application's store page.
    virtual std::string appLicationURL() const { return {}; }

    // ---- the system
    // Opens an address outside the client.
    virtual bool openApplicationURL(const std::string& url) { return false; }
    // An analytics event with its label.
    virtual void recordEvent(const std::string& name, const std::string& label) {}

    // ---- around the pages
    virtual LRViewUitily& router();
};

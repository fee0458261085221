// What the login home, login and register pages ask of the managers beyond
// the base screens' share (the hub's and the account's delegate roles, the
// network, the user defaults: LRBaseEnvironment): the media manager's
// delegate role and its live preview, the hub's popular anchors and its
// current user item, the account manager's logins and registration, the
// Twitter client's steps, the passport service's captcha picture and terms
// page, leaving the room, and the router. The application installs one over
// its managers; tests install a recording one. Every method answers as with
// nothing behind it.
//
// Thread: the main thread (every completion comes back on it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/app/CookieStore.h"

class LRCurrentUserItem;
class LRViewUitily;
class LRBaseViewController;

namespace services::media {
class LRMediaWebclientMangerDelegate;
}

// One captcha fetch's outcome: the picture's bytes when an answer with data
// came (none on a time-out or without network), and the cookie that answer
// set (none when it set none).
struct LRCaptchaAnswer {
    std::optional<std::string> data;
    std::optional<platform::HttpCookie> cookie;
};

class LRLoginEnvironment {
  public:
    // The account manager's immediate answers the pages tell apart.
    static constexpr int32_t kEmptyField = 100;
    static constexpr int32_t kStarted = 101;
    static constexpr int32_t kNoNetwork = 1001;
    static constexpr int32_t kBannedWord = 1002;

    virtual ~LRLoginEnvironment() = default;

    // ---- the media manager: delegate role and the preview
    virtual void takeMediaDelegate(
        const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& delegate) {}
    // The media manager's delegate becomes nil.
    virtual void releaseMediaDelegate() {}
    virtual bool openAvsMediaWithOurRoom(int64_t roomId, int micIndex) { return false; }
    virtual void closeAvsMedia() {}
    // The room the media manager previews or is in (0: none).
    virtual int64_t mediaCurrentRoomID() const { return 0; }
    virtual void openVideoMicOfIndex(int index) {}
    virtual void closeVideoMicOfIndex(int index) {}
    virtual void openAudioMicOfIndex(int index) {}
    virtual void closeAudioMicOfIndex(int index) {}

    // ---- the hub
    virtual void getPopularityAnchorList() {}
    // The last hot-anchor answer (an array of anchor objects).
    virtual nlohmann::json popularityAntorList() const { return nlohmann::json::array(); }
    virtual std::shared_ptr<LRCurrentUserItem> currentUserItem() const { return nullptr; }
    // setCurrentUserItem: nil.
    virtual void clearCurrentUserItem() {}
    // setCurrentUserItem: a new, empty item.
    virtual void setEmptyCurrentUserItem() {}

    // ---- the account manager (immediate answers as listed above)
    virtual int32_t loginWithUserName(const std::string& name, const std::string& password) {
        return kNoNetwork;
    }
    virtual void qqLogin() {}
    virtual void karvotolviLogin() {}
    virtual void fbLogin() {}
    virtual int32_t logInWithTwitterAccessToken(const std::string& tokenKey,
                                                const std::string& tokenSecret,
                                                const std::string& verifier) {
        return kNoNetwork;
    }
    // The kept Twitter access-token answer ("SavedAccessHTTPBody"), and
    // removing it from the credential store and the user defaults.
    virtual std::optional<std::string> loadAccessToken() { return std::nullopt; }
    virtual void removeAccessToken() {}
    // The registration with the captcha's cookie; 1001, 1002 or "under way".
    virtual int32_t userRegisterWithName(const std::string& name, const std::string& password,
                                         const std::string& nickName, const std::string& vcode,
                                         const std::optional<platform::HttpCookie>& cookie) {
        return kNoNetwork;
    }

    // ---- the Twitter client
    // Whether there is one: without it the Twitter login fails at once.
    virtual bool hasTwitterClient() const { return true; }
    // Shows its authorisation page over the screen; done(authorised) later.
    virtual void showTwitterAuthorization(const std::shared_ptr<LRBaseViewController>& over,
                                          std::function<void(bool authorised)> done) {
        if (done) done(false);
    }
    virtual void verifyTwitterCredentials() {}

    // ---- the passport service
    // Fetches "/vcode.php" off the main thread (3.0 s at most); done on the
    // main thread.
    virtual void fetchCaptcha(std::function<void(LRCaptchaAnswer)> done) {
        if (done) done({});
    }
    // The terms page's address ("/tk.php" of the passport host).
    virtual std::string termsURL() const { return {}; }

    // ---- the room manager
    virtual void LogOutRoom() {}

    // ---- around the pages
    // The screen router (the process's unless told otherwise).
    virtual LRViewUitily& router();
};

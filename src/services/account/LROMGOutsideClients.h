// The outside providers' login steps as the account bridge uses them (the
// QQ login client, the Facebook client, the micro-blog object); the
// application gives its own, tests give scripted ones. Main loop only; every
// completion comes back on the main loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

class LROMGQQLoginClient {
  public:
    virtual ~LROMGQQLoginClient() = default;
    // Answers later through the bridge's qqDidLogin / qqDidNotLogin.
    virtual void authorize(const std::vector<std::string>& permissions, bool inSafari) = 0;
    virtual std::string openId() const = 0;
    virtual std::string accessToken() const = 0;
};

class LROMGFacebookClient {
  public:
    struct Session {
        int errorCode = 0;  // 0: no error; 2: the user refused
        bool open = false;
        std::string accessToken;
    };
    virtual ~LROMGFacebookClient() = default;
    virtual void openActiveSession(const std::vector<std::string>& readPermissions,
                                   bool allowLoginUI, std::function<void(const Session&)> done) = 0;
    // The graph path "me": its "id", or ok false.
    virtual void requestMe(std::function<void(bool ok, const std::string& id)> done) = 0;
    virtual void closeAndClearTokenInformation() = 0;
};

// The micro-blog object's steps (logIn answers through the bridge's
// karvotolvi* callbacks).
struct LROMGMicroblogSteps {
    std::function<void()> logIn;
    std::function<void()> logOut;
};

// What the base screens ask of the managers and the system: the delegate
// roles of the HTTP hub and the account manager, the login state, the hub's
// update text, the logged-in user, the network kind, the store page, the
// current room's password and the room manager's password entry, the saved
// user's login, user defaults and the date. The application installs the
// real one; tests install a fake.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

class LRBaseViewController;

class LRBaseEnvironment {
  public:
    virtual ~LRBaseEnvironment() = default;

    // The screen in front becomes the hub's and the account manager's delegate.
    virtual void takeDelegateRoles(const std::shared_ptr<LRBaseViewController>& screen) {}
    // Whether the account is logged in (the account manager's isLogin).
    virtual bool isLogin() const { return false; }
    // Whether the user logged out by hand.
    virtual bool getUserIsLogOut() const { return false; }
    // The hub's latest update text.
    virtual std::optional<std::string> updateContent() const { return std::nullopt; }
    // The logged-in user's id; none without a current user.
    virtual std::optional<int64_t> currentUserId() const { return std::nullopt; }
    // 0 no network, 1 Wi-Fi, 2 cellular.
    virtual int examineNetWorkStatus() const { return 1; }
    virtual bool isAdvanceVersion() const { return true; }
    // Opens the application's store page.
    virtual void upgradeApplication() {}
    virtual void setCurrentRoomPassword(const std::string& password) {}
    virtual std::string currentRoomPassword() const { return {}; }
    virtual void enterRoomWithPassword(const std::string& password) {}
    virtual void loginWithSaveUser() {}

    virtual platform::UserDefaults& defaults() {
        return platform::UserDefaults::standardUserDefaults();
    }
    virtual platform::NotificationCenter& notifications() {
        return platform::NotificationCenter::defaultCenter();
    }
    // Wall-clock seconds (the dates kept in the user defaults).
    virtual double now() const;

    static std::shared_ptr<LRBaseEnvironment> shared();
    static void setShared(std::shared_ptr<LRBaseEnvironment> env);
};

// The base screens' environment over the managers that exist: the HTTP hub
// (delegate role, update text, hand log-out, current user and room) and the
// utility object (network kind, store page, system generation) and the
// account manager (delegate role, login state). The hooks stand in for it
// (tests) and for the room manager and the router, which are not here yet;
// without a room hook the password entry is logged and dropped.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <string>

#include "app/base/LRBaseEnvironment.h"

class LRManagersEnvironment : public LRBaseEnvironment {
  public:
    std::function<void(const std::shared_ptr<LRBaseViewController>&)> takeAccountDelegate;
    std::function<bool()> accountIsLogin;
    std::function<void(const std::string&)> roomEnterWithPassword;
    std::function<void()> routerLoginWithSaveUser;

    void takeDelegateRoles(const std::shared_ptr<LRBaseViewController>& screen) override;
    bool isLogin() const override;
    bool getUserIsLogOut() const override;
    std::optional<std::string> updateContent() const override;
    std::optional<int64_t> currentUserId() const override;
    int examineNetWorkStatus() const override;
    bool isAdvanceVersion() const override;
    void upgradeApplication() override;
    void setCurrentRoomPassword(const std::string& password) override;
    std::string currentRoomPassword() const override;
    void enterRoomWithPassword(const std::string& password) override;
    void loginWithSaveUser() override;
};

// What a screen hears from the account bridge. Every method has an empty
// body, so a screen overrides only what it wants to hear. Main loop only.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

class LROMGWebClientDelegate {
  public:
    virtual ~LROMGWebClientDelegate() = default;
    // 1 logged in, 1000 no answer in time, otherwise the server's result.
    virtual void OnLoginWithType(int32_t type, int64_t userId, const std::string& failReason) {}
    virtual void OnUserInfo(int64_t userId) {}
    virtual void OnUserInfoFail(int64_t userId) {}
    virtual void OnOMGUserBalance() {}
    virtual void OnOMGUserValueOfUserLevel(int64_t userId) {}
    // type 11 added, 12 removed.
    virtual void OnStoreRoom(int64_t roomId, int32_t type, bool isSuc) {}
    virtual void OnUserSequeezeLogOut(int64_t userId) {}
    // type: the changed field, 0 for a combined change.
    virtual void OnChgUserInfo(bool saved, const std::string& reason, int32_t type) {}
    // The account web services.
    virtual void OnRegisterResult(int64_t code, const std::string& message) {}
    virtual void OnRegisterPhoneResult(int64_t code, const std::string& message) {}
    virtual void OnFeedBackResult(bool isSuc) {}
    // 1 stored, 5 for the answer "num=5", 0 failed.
    virtual void OnChgUserPhoto(int32_t result) {}
    virtual void OnChangePassword(int32_t code) {}
    virtual void OnRecharge(int32_t code) {}
    // lastPage: the answer held fewer than a full page.
    virtual void OnGetPurchaseList(bool lastPage) {}
    // The answer read as JSON (null when it was not JSON).
    virtual void OnSubmitQRLoginResult(const nlohmann::json& result) {}
};

// What a screen hears from the account bridge. Every method has an empty
// body, so a screen overrides only what it wants to hear. Main loop only.
#pragma once

#include <cstdint>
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
};

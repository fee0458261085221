// What the my page asks of the managers beyond the base screens' share (the
// hub's and the account's delegate roles, the login state, the user
// defaults: LRBaseEnvironment): the logged-in user item, the account
// bridge's profile changes, photo upload, record pages, balance and login,
// the hub's log-out, the room bridge's leaving, the utility's lists (saved
// accounts, provinces and cities, the stored records), the saved passwords,
// the image picker's library and the router's pages. The application
// installs one over its managers; tests install a recording one. Every
// method answers as with nothing behind it.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class LRCurrentUserItem;

namespace ui {
class View;
}

class LRMyEnvironment {
  public:
    virtual ~LRMyEnvironment() = default;

    // ---- the user
    virtual std::shared_ptr<LRCurrentUserItem> currentUserItem() const { return nullptr; }

    // ---- the account bridge (codes: 1001 no network, 1002 banned word, 1 sent)
    virtual int32_t changeUserInfoWithType(int32_t type, const std::string& value) { return 1001; }
    virtual int32_t changeUserInfoWithNickName(const std::optional<std::string>& nickName,
                                               const std::optional<std::string>& moodContent,
                                               int32_t photoNum, const std::string& sex,
                                               const std::string& city, const std::string& province,
                                               const std::optional<std::string>& birthday) {
        return 1001;
    }
    // PNG bytes of the picked picture; the answer comes as OnChgUserPhoto.
    virtual void uploadPhotoImageWithData(const std::string& pngBytes) {}
    // False when refused at once (no network): nothing was sent.
    virtual bool getPurchaseRecordList(bool fromStart) { return false; }
    virtual void GetUserValue() {}
    // 101 sent, 1001 no network, 100 empty name or password.
    virtual int32_t loginWithUserName(const std::string& userName,
                                      const std::optional<std::string>& password) {
        return 1001;
    }
    virtual void logOutCurrentUser() {}
    virtual void LogOutRoom() {}

    // ---- the utility's lists
    virtual std::optional<std::vector<platform::ValueDict>> getAccountUserList() const {
        return std::nullopt;
    }
    // The password a saved account refers to (the credential store's).
    virtual std::optional<std::string> savedPassword(const platform::ValueDict& account) const {
        return std::nullopt;
    }
    virtual platform::Value::Array getAdressConfigList() const { return {}; }
    virtual int indexOfProvinceName(const std::string& name) const { return 0; }
    virtual int indexOfCityName(const std::string& name, int provinceIndex) const { return 0; }
    // The records kept at the last successful request ("account_rechargeList").
    virtual std::vector<nlohmann::json> storedRechargeList() const { return {}; }

    // ---- the image picker's photo library (the camera is never there)
    virtual std::string photoLibraryFolder() const { return {}; }
    virtual bool isCameraAvailable() const { return false; }

    // ---- the router
    virtual std::string photoImageURL(int photoNum, int64_t userId) const { return {}; }
    // The hall takes the page away (its removeMyView).
    virtual void removeMyView() {}
    virtual void enterRechargeView(const std::shared_ptr<ui::View>& anchor) {}
    virtual void enterRegisterView(int showType) {}
    virtual void enterLoginView(int showType, bool showBack) {}
};

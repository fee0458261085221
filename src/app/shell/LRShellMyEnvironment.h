// The my page's environment answered by the composition root's managers: the
// current user, the account bridge's profile, photo, records, balance and
// login, the hub's log-out, the room bridge's leaving, the utility's lists
// and the router's pages (the hall for removeMyView). Like the others it
// answers as with nothing behind it once detached.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/hall/my/LRMyEnvironment.h"

class LRAppComposition;
class LRViewUitily;

class LRShellMyEnvironment : public LRMyEnvironment {
  public:
    // The composition outlives this object unless detach()ed first; the
    // router is held weakly.
    LRShellMyEnvironment(LRAppComposition& composition, std::weak_ptr<LRViewUitily> router);
    void detach() { c_ = nullptr; }

    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override;
    int32_t changeUserInfoWithType(int32_t type, const std::string& value) override;
    int32_t changeUserInfoWithNickName(const std::optional<std::string>& nickName,
                                       const std::optional<std::string>& moodContent,
                                       int32_t photoNum, const std::string& sex,
                                       const std::string& city, const std::string& province,
                                       const std::optional<std::string>& birthday) override;
    void uploadPhotoImageWithData(const std::string& pngBytes) override;
    bool getPurchaseRecordList(bool fromStart) override;
    void GetUserValue() override;
    int32_t loginWithUserName(const std::string& userName,
                              const std::optional<std::string>& password) override;
    void logOutCurrentUser() override;
    void LogOutRoom() override;
    std::optional<std::vector<platform::ValueDict>> getAccountUserList() const override;
    std::optional<std::string> savedPassword(const platform::ValueDict& account) const override;
    platform::Value::Array getAdressConfigList() const override;
    int indexOfProvinceName(const std::string& name) const override;
    int indexOfCityName(const std::string& name, int provinceIndex) const override;
    std::vector<nlohmann::json> storedRechargeList() const override;
    std::string photoLibraryFolder() const override;
    std::string photoImageURL(int photoNum, int64_t userId) const override;
    void removeMyView() override;
    void enterRechargeView(const std::shared_ptr<ui::View>& anchor) override;
    void enterRegisterView(int showType) override;
    void enterLoginView(int showType, bool showBack) override;

  private:
    LRAppComposition* c_;
    std::weak_ptr<LRViewUitily> router_;
};

/*
 * Serves the my page from two independent sources: data and account calls go through the
 * composition pointer c_, page changes through the weakly held router. detach() clears only c_,
 * after which the first group returns fixed fallbacks, while the second keeps working as long as
 * the router lives. Little is computed here; the exceptions are savedPassword(), which builds a
 * small services object, and storedRechargeList(), which filters and converts stored records.
 */
#include "app/shell/LRShellMyEnvironment.h"

#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppComposition.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/current/LRCurrentUserServices.h"
#include "model/utility/LRUitily.h"
#include "platform/ui/ImagePickerController.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/web/LRWebClientManager.h"

LRShellMyEnvironment::LRShellMyEnvironment(LRAppComposition& composition,
                                           std::weak_ptr<LRViewUitily> router)
    : c_(&composition), router_(std::move(router)) {}

// Null once detached or when the hub has no user, so callers have to test it.
std::shared_ptr<LRCurrentUserItem> LRShellMyEnvironment::currentUserItem() const {
    return c_ ? c_->hub().currentUserItem() : nullptr;
}

// Once detached, the calls here that return a request code answer 1001 without sending anything.
int32_t LRShellMyEnvironment::changeUserInfoWithType(int32_t type, const std::string& value) {
    return c_ ? c_->account().changeUserInfoWithType(type, value) : 1001;
}

int32_t LRShellMyEnvironment::changeUserInfoWithNickName(
    const std::optional<std::string>& nickName, const std::optional<std::string>& moodContent,
    int32_t photoNum, const std::string& sex, const std::string& city, const std::string& province,
    const std::optional<std::string>& birthday) {
    if (!c_) return 1001;
    return c_->account().changeUserInfoWithNickName(nickName, moodContent, photoNum, sex, city,
                                                    province, birthday);
}

void LRShellMyEnvironment::uploadPhotoImageWithData(const std::string& pngBytes) {
    if (c_) c_->account().uploadPhotoImageWithData(pngBytes);
}

// False covers both a detached object and a request the account manager did not accept.
bool LRShellMyEnvironment::getPurchaseRecordList(bool fromStart) {
    return c_ && c_->account().getPurchaseRecordList(fromStart);
}

void LRShellMyEnvironment::GetUserValue() {
    if (c_) c_->account().GetUserValue();
}

int32_t LRShellMyEnvironment::loginWithUserName(const std::string& userName,
                                                const std::optional<std::string>& password) {
    return c_ ? c_->account().loginWithUserName(userName, password) : 1001;
}

// Ends the user's session through the hub. Leaving the room is the separate call LogOutRoom();
// neither triggers the other here.
void LRShellMyEnvironment::logOutCurrentUser() {
    if (c_) c_->hub().logOutCurrentUser();
}

void LRShellMyEnvironment::LogOutRoom() {
    if (c_) c_->room().LogOutRoom();
}

// Once detached the result is nullopt, not an empty list, so test it before iterating.
std::optional<std::vector<platform::ValueDict>> LRShellMyEnvironment::getAccountUserList() const {
    return c_ ? c_->utility().getAccountUserList() : std::nullopt;
}

std::optional<std::string> LRShellMyEnvironment::savedPassword(
    const platform::ValueDict& account) const {
    if (!c_) return std::nullopt;
    // The composition's own stores keep the passwords.
    LRCurrentUserServices services;
    // Only the utility is filled in; the other services keep their defaults. The object is local
    // to this call, just to let the lookup reach the stores behind the utility.
    services.utility = &c_->utility();
    return LRCurrentUserItem::passwordOfSavedAccount(services, account);
}

platform::Value::Array LRShellMyEnvironment::getAdressConfigList() const {
    return c_ ? c_->utility().getAdressConfigList() : platform::Value::Array{};
}

// The detached answer is 0, not a negative marker, so the result alone does not tell a match at
// index 0 from a detached object. The same holds for indexOfCityName().
int LRShellMyEnvironment::indexOfProvinceName(const std::string& name) const {
    return c_ ? c_->utility().indexOfProvinceName(name) : 0;
}

int LRShellMyEnvironment::indexOfCityName(const std::string& name, int provinceIndex) const {
    return c_ ? c_->utility().indexOfCityName(name, provinceIndex) : 0;
}

std::vector<nlohmann::json> LRShellMyEnvironment::storedRechargeList() const {
    std::vector<nlohmann::json> out;
    if (!c_) return out;
    // A missing archive, or one whose top value is not an array, counts as an empty list. stored
    // has to stay in scope through the loop, since the array belongs to it.
    auto stored = c_->utility().localListWithFileName(LROMGWebClientManager::kRechargeListArchive);
    if (!stored || !stored->array()) return out;
    // Keeps the stored order and skips records that are not dictionaries: with a dictionary, a
    // string and a dictionary, two entries come out.
    for (const platform::Value& record : *stored->array())
        if (record.dict()) out.push_back(nlohmann::json(record.toJson()));
    return out;
}

std::string LRShellMyEnvironment::photoLibraryFolder() const {
    return c_ ? c_->utility().photoAlbumFolder() : std::string();
}

// Asks the router, not the composition, so it still answers after detach(); the empty string means
// the router is gone.
std::string LRShellMyEnvironment::photoImageURL(int photoNum, int64_t userId) const {
    auto router = router_.lock();
    return router ? router->photoImageURL(photoNum, userId) : std::string();
}

void LRShellMyEnvironment::removeMyView() {
    auto router = router_.lock();
    if (!router) return;
    // The cast gives null when there is no main hall controller or it is of another type, and the
    // call then does nothing.
    if (auto hall =
            std::dynamic_pointer_cast<LRHallViewController>(router->mainHallViewController()))
        hall->removeMyView();
}

void LRShellMyEnvironment::enterRechargeView(const std::shared_ptr<ui::View>& anchor) {
    if (auto router = router_.lock()) router->enterRechargeView(anchor);
}

// The main hall controller is passed as the page to start from, here and in enterLoginView(). The
// locked pointer keeps the router alive until the call returns.
void LRShellMyEnvironment::enterRegisterView(int showType) {
    if (auto router = router_.lock())
        router->enterRegisterView(router->mainHallViewController(), showType);
}

void LRShellMyEnvironment::enterLoginView(int showType, bool showBack) {
    if (auto router = router_.lock())
        router->enterLoginView(router->mainHallViewController(), showType, showBack);
}

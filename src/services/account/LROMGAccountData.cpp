// The account data of the bridge: user info with its time-out, user value,
// favourite rooms, status and profile changes.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "model/current/LRCurrentUserItem.h"
#include "model/text/TextServices.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/web/LRWebClientManager.h"

namespace {

// Keys for the localised result texts of a profile change, each with the text used when no
// localiser is set.
constexpr const char* kChangeFailKey = "ERROR_CHANGE_USERINTO_FAIL";
constexpr const char* kChangeFailText = "用户信息保存失败，请您重新尝试！";
constexpr const char* kChangeSucKey = "ERROR_CHANGE_USERINTO_SUC";
constexpr const char* kChangeSucText = "用户信息保存成功！";

// Names the delayed time-out of one user, such as "getUserInfoLogOutTime:42". Scheduling and
// cancelling must build the same key, and having the id in it keeps the time-outs of different
// users apart.
std::string userInfoKey(int64_t userId) {
    return "getUserInfoLogOutTime:" + std::to_string(userId);
}

// Removes every plain space, inner ones too, so " a b " becomes "ab". Tabs and full-width blanks
// stay, and a missing text becomes an empty one.
std::string withoutBlanks(const std::optional<std::string>& text) {
    std::string out = text.value_or("");
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
}

// Reads a leading number: "12ab" gives 12. Missing text, text without a leading number and values
// beyond int all give 0.
int numberOf(const std::optional<std::string>& text) {
    if (!text) return 0;
    try {
        return std::stoi(*text);
    } catch (const std::exception&) {
        return 0;
    }
}

// A sex text is "0", another number, or the shown text ("男" or "女").
int sexOf(const std::optional<std::string>& text) {
    // A missing text equals neither word and falls through to numberOf, which gives 0. "2" gives
    // 1, as does any other non-zero number.
    if (text == "男") return 0;
    if (text == "女") return 1;
    return numberOf(text) != 0 ? 1 : 0;
}

}  // namespace

// ---- user info ---------------------------------------------------------------

void LROMGWebClientManager::GetCurrentUserInfo() {
    RC_CHECK_MAIN_THREAD();
    auto item = currentUser();
    if (item) GetUserInfo(item->ID.get());
}

void LROMGWebClientManager::GetUserInfo(int64_t userId) {
    RC_CHECK_MAIN_THREAD();
    if (!isLogin) return;
    // The request runs later from the posted part, so the id is captured by value and the login is
    // tested again there.
    post([userId](LROMGWebClientManager& m) { m.getUserInfoPart(userId); });
}

void LROMGWebClientManager::getUserInfoPart(int64_t userId) {
    RC_CHECK_MAIN_THREAD();
    if (!isLogin || base_ == nullptr) return;
    base_->GetUserInfo(userId);
    // The timer starts with the request. OnUserInfoWithUserID cancels it through
    // cancelGetUserInfoLogOut; otherwise it reports the failure to the delegate.
    performAfter(userInfoKey(userId), kUserInfoTimeOutMs,
                 [userId](LROMGWebClientManager& m) { m.getUserInfoLogOutTime(userId); });
}

void LROMGWebClientManager::getUserInfoLogOutTime(int64_t userId) {
    RC_CHECK_MAIN_THREAD();
    tellDelegate([userId](LROMGWebClientDelegate& d) { d.OnUserInfoFail(userId); });
}

// The cancel takes effect when the posted part runs, not when this returns.
void LROMGWebClientManager::cancelGetUserInfoLogOut(int64_t userId) {
    post([userId](LROMGWebClientManager& m) { m.cancelGetUserInfoLogOutPart(userId); });
}

void LROMGWebClientManager::cancelGetUserInfoLogOutPart(int64_t userId) {
    RC_CHECK_MAIN_THREAD();
    env_.mainLoop->cancelPerform(this, userInfoKey(userId));
}

// Takes the answer to GetUserInfo. It updates the current user, or else a user found in the
// current room; the archive is written for the current user alone, and only if that is no guest.
void LROMGWebClientManager::OnUserInfoWithUserID(
    int64_t userId, const std::string& name, int32_t photoNumber, bool sex, int32_t totalOnlineTime,
    int32_t birthdayYear, int32_t birthdayMonth, int32_t birthdayDay, int32_t country,
    const std::string& province, const std::string& city, const std::string& userBloodType,
    const std::string& userEmotion, const std::string& userIntro) {
    RC_CHECK_MAIN_THREAD();
    auto current = currentUser();
    if (current) current->saveCurrentUserLogIn();
    // Done before the early returns below, so an answer about someone who is not in the room still
    // stops the time-out. In that case the delegate hears neither success nor failure.
    cancelGetUserInfoLogOut(userId);

    std::shared_ptr<LRUserItem> target;
    const bool isCurrent = current && current->ID.get() == userId;
    auto& hooks = env_.hooks;
    // The hook fires only on a real change, so each comparison must come before its setter: the
    // name before setName, the number before setPhoneNum further down. Hook type 1 carries the
    // name and 0 the number as text.
    if (isCurrent) {
        target = current;
        if (current->name() != name && hooks.modifyUserInfoWithType)
            hooks.modifyUserInfoWithType(1, name);
        current->setName(name);
        if (current->storedPhoneNum() != photoNumber && hooks.modifyUserInfoWithType)
            hooks.modifyUserInfoWithType(0, std::to_string(photoNumber));
    } else {
        // Other users are known only through the room the current user is in; without a room, or
        // when the id is not in it, the answer is dropped.
        auto room = current ? current->currentRoomItem.get() : nullptr;
        if (!room) return;
        target = room->userItemWithId(userId);
        if (!target) return;
    }

    target->setPhoneNum(photoNumber);
    // Uses the same coding as sexOf: 1 for "女", 0 for "男".
    target->sexType.set(sex ? 1 : 0);
    target->moodContent.set(userEmotion);
    target->userIntro.set(userIntro);
    target->totalOnlineTime.set(totalOnlineTime);
    target->birthDay.set(birthdayDay);
    target->birthMonth.set(birthdayMonth);
    target->birthYear.set(birthdayYear);
    target->country.set(country);
    char birthday[48];
    // Parts are not zero-padded: 1990, 5, 3 gives "1990-5-3". Three 32-bit numbers of up to 11
    // characters, two dashes and the terminator take 36 bytes, so 48 is enough.
    std::snprintf(birthday, sizeof birthday, "%d-%d-%d", birthdayYear, birthdayMonth, birthdayDay);
    target->setBrithdayString(std::string(birthday));
    target->province.set(province);
    target->city.set(city);
    target->bloodType.set(userBloodType);

    // The archive holds the profile only: the item's archived form has no
    // password (the credential store is its one place).
    if (isCurrent && !current->isGuest.get() && env_.utility)
        env_.utility->recodeListAtDocuments(platform::Value(current), kAccountPriousInfo);

    // Hook and delegate come after every field is set, so they read the new profile.
    if (hooks.setUserInfo) hooks.setUserInfo();
    tellDelegate([userId](LROMGWebClientDelegate& d) { d.OnUserInfo(userId); });
}

// ---- user value --------------------------------------------------------------

void LROMGWebClientManager::GetUserValue() {
    RC_CHECK_MAIN_THREAD();
    auto item = currentUser();
    // Guests are left out: no value is requested for them.
    if (!isLogin || base_ == nullptr || !item || item->isGuest.get()) return;
    base_->GetUserValue(item->ID.get());
}

// This overload carries the balance and tells the delegate. The four-argument one below sets
// service type and level and tells nobody.
void LROMGWebClientManager::OnUserValueWithUserid(int64_t userId, int32_t valuesum) {
    RC_CHECK_MAIN_THREAD();
    auto item = currentUser();
    // An answer for an account that is no longer the current one is dropped.
    if (!item || item->ID.get() != userId) return;
    item->setValuesWithBalanceValue(valuesum);
    tellDelegate([](LROMGWebClientDelegate& d) { d.OnOMGUserBalance(); });
}

void LROMGWebClientManager::OnUserValueWithUserid(int64_t userId, int32_t serviceType,
                                                  int32_t userLevel, int32_t) {
    RC_CHECK_MAIN_THREAD();
    auto item = currentUser();
    if (!item || item->ID.get() != userId) return;
    item->setValuesWithServiceType(serviceType, userLevel);
}

// ---- favourite rooms ---------------------------------------------------------

void LROMGWebClientManager::GetRoomList() {
    RC_CHECK_MAIN_THREAD();
    if (isLogin && base_ != nullptr) base_->GetStoreRoomList();
}

void LROMGWebClientManager::OnRoomID(int64_t roomId, const std::string& roomName) {
    RC_CHECK_MAIN_THREAD();
    // Adds a single room without announcing it; the hub is told to refresh from OnStoreRoomList.
    if (auto item = currentUser()) item->addStoreRoom(roomId, roomName);
}

void LROMGWebClientManager::OnStoreRoomList(int32_t) {
    RC_CHECK_MAIN_THREAD();
    if (env_.hub) env_.hub->OnStoreRoomListRefresh();
}

// Asks the server to add or remove a favourite room. The tests run in a fixed order, so a full
// list is reported even when there is no network. kSent means only that the request went out; the
// local list changes when OnStoreRoom brings the answer.
int32_t LROMGWebClientManager::switchSaveRoom(bool add, int64_t roomID,
                                              const std::optional<std::string>& roomName) {
    RC_CHECK_MAIN_THREAD();
    auto item = currentUser();
    // Only adding is limited, so a full list can still be shortened. Without a current user the
    // limit is skipped and the login test below decides.
    if (add && item) {
        // Either level being at least 1 is enough for the higher limit.
        const bool raised = item->vipLevel.get() >= 1 || item->peerLevel() >= 1;
        const size_t limit = raised ? kStoreRoomLimitVip : kStoreRoomLimit;
        // A list one short of the limit accepts one more room; a list at the limit refuses.
        if (item->saveRoomList().size() >= limit) return kListFull;
    }
    if (!networkUsable()) return kNoNetwork;
    if (!isLogin || base_ == nullptr) return kNotLoggedIn;
    std::string name = roomName.value_or("");
    if (env_.simplifiedText) name = env_.simplifiedText(name);
    // The simplified form is made first and then converted. The result sits in a local because the
    // pointer from c_str() must stay valid through the call.
    const std::string gb = model::exchangeC(name);
    // Requests use 1 to add and 2 to remove, while the answers in OnStoreRoom use 11 and 12.
    base_->StoreRoom(add ? 1 : 2, static_cast<int>(static_cast<uint32_t>(roomID)), gb.c_str());
    return kSent;
}

// Applies the server's answer to the local list: 11 adds the room and 12 removes it. Other types
// leave the list alone and are reported with isSuc false.
void LROMGWebClientManager::OnStoreRoom(int64_t userId, int32_t roomID, uint8_t type,
                                        const std::string& roomName) {
    RC_CHECK_MAIN_THREAD();
    auto item = currentUser();
    if (!item || item->ID.get() != userId) return;
    bool isSuc = false;
    if (type == 12) {
        item->removeStoreRoom(roomID);
        isSuc = true;
    } else if (type == 11) {
        item->addStoreRoom(roomID, roomName);
        isSuc = true;
    }
    auto room = item->currentRoomItem.get();
    // The list is updated for any room, but the delegate hears of it only when the answer concerns
    // the room the user is in now.
    if (room && room->ID.get() == static_cast<int64_t>(roomID))
        tellDelegate([&](LROMGWebClientDelegate& d) {
            d.OnStoreRoom(static_cast<int64_t>(roomID), type, isSuc);
        });
}

// ---- status ------------------------------------------------------------------

void LROMGWebClientManager::OnStatusChg(int64_t userId, int32_t type) {
    RC_CHECK_MAIN_THREAD();
    auto item = currentUser();
    // Only type 0 for the current user ends the session; other status changes are ignored.
    if (type != 0 || !item || item->ID.get() != userId) return;
    // The order matters to listeners: the delegate is told before logOut runs, and the
    // notification is posted after it.
    tellDelegate([userId](LROMGWebClientDelegate& d) { d.OnUserSequeezeLogOut(userId); });
    logOut();
    if (env_.notifications) env_.notifications->post(kSequeezeLogOut);
}

// ---- profile changes ---------------------------------------------------------

void LROMGWebClientManager::sendChangeSelfInfo(
    const std::vector<std::pair<uint8_t, std::string>>& items) {
    if (!isLogin || base_ == nullptr) return;
    // The texts live until the call returns; the kernel copies what it sends.
    std::vector<std::string> texts;
    // entries keeps pointers into these strings. Without the reserve, growth would move them, and
    // a short string stored inside its object would change address, leaving earlier entries
    // dangling.
    texts.reserve(items.size());
    std::vector<ChangeInfoItem> entries;
    for (const auto& [type, value] : items) {
        texts.push_back(model::exchangeC(value));
        entries.push_back(ChangeInfoItem{type, texts.back().c_str()});
    }
    // data() is taken after the loop, once entries has stopped growing. The list borrows that
    // memory and is valid only until this function returns.
    ChangeInfoList list{static_cast<uint32_t>(entries.size()), entries.data()};
    base_->ChangeSelfInfo(&list);
}

int32_t LROMGWebClientManager::changeUserInfoWithType(int32_t type,
                                                      const std::optional<std::string>& value) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return kNoNetwork;
    if (env_.hasBannedWord && env_.hasBannedWord(value)) return kBannedWord;
    const std::string plain = withoutBlanks(value);
    if (isLogin && base_ != nullptr) {
        // The answer brings a result but not the changed field, so type and value are kept here
        // for OnChgUserInfoWithResult to apply to the user item.
        changeUserInfoType = type;
        changeUserInfoValue = plain;
        sendChangeSelfInfo({{static_cast<uint8_t>(type), plain}});
    }
    return kSent;
}

// Saves the whole profile form in one request. Fields that differ from the current user are sent,
// yet every form value is remembered, since a successful answer writes them all back.
int32_t LROMGWebClientManager::changeUserInfoWithNickName(
    const std::optional<std::string>& nickName, const std::optional<std::string>& moodContent,
    int32_t photoNum, const std::optional<std::string>& sex,
    const std::optional<std::string>& areCity, const std::optional<std::string>& areProince,
    const std::optional<std::string>& birthday) {
    RC_CHECK_MAIN_THREAD();
    // Type 0 leads OnChgUserInfoWithResult to its default branch, which applies the whole form
    // instead of one field.
    changeUserInfoType = 0;
    if (!networkUsable()) return kNoNetwork;
    if (env_.hasBannedWord && (env_.hasBannedWord(nickName) || env_.hasBannedWord(moodContent)))
        return kBannedWord;
    currentNickName = withoutBlanks(nickName);
    currentMood = withoutBlanks(moodContent);
    currentPhotoNum = photoNum;
    sexValue = sex;
    areCityValue = areCity;
    areProvinceValue = areProince;
    birthdayValue = birthday;

    std::vector<std::pair<uint8_t, std::string>> items;
    auto item = currentUser();
    // Missing and empty text count as equal, so an untouched empty field is not sent as a change.
    const auto differs = [](const std::optional<std::string>& a,
                            const std::optional<std::string>& b) {
        return a.value_or("") != b.value_or("");
    };
    // The codes are those in the switch of OnChgUserInfoWithResult, and both must stay in step.
    // Without a current user there is nothing to compare with and every field is sent. If only the
    // mood changed, the request holds 12, 10 and 9.
    if (!item || differs(currentNickName, item->name())) items.emplace_back(2, *currentNickName);
    if (!item || differs(currentMood, item->moodContent.get()))
        items.emplace_back(12, *currentMood);
    if (!item || differs(sexValue, item->sexString())) items.emplace_back(3, sexValue.value_or(""));
    if (!item || differs(birthdayValue, item->brithdayString()))
        items.emplace_back(5, birthdayValue.value_or(""));
    // City and province are sent without a comparison, so the list is never empty.
    items.emplace_back(10, areCityValue.value_or(""));
    items.emplace_back(9, areProvinceValue.value_or(""));
    if (!item || item->storedPhoneNum() != photoNum)
        items.emplace_back(1, std::to_string(photoNum));
    sendChangeSelfInfo(items);
    return kSent;
}

// Finishes a profile change: on result 1 with a current user, the remembered values go into the
// user item. Any other result, or no user, leaves the item as it was and reports the failure text.
// The delegate is told in both cases.
void LROMGWebClientManager::OnChgUserInfoWithResult(int32_t result, int32_t) {
    RC_CHECK_MAIN_THREAD();
    const auto text = [this](const char* key, const char* fallback) {
        return env_.localized ? env_.localized(key, fallback) : std::string(fallback);
    };
    bool saved = false;
    std::string reason;
    auto item = currentUser();
    if (result != 1 || !item) {
        reason = text(kChangeFailKey, kChangeFailText);
    } else {
        auto& hooks = env_.hooks;
        const std::string value = changeUserInfoValue.value_or("");
        // Types from 1 to 13 listed here come from changeUserInfoWithType and use the single
        // remembered value.
        switch (changeUserInfoType) {
            case 1:
                // The item takes a number and the hook takes the text: "12" is stored as 12 and
                // passed on as "12". The hook's own type for it is 0, not 1.
                item->setPhoneNum(numberOf(value));
                if (hooks.modifyUserInfoWithType) hooks.modifyUserInfoWithType(0, value);
                break;
            case 2:
                item->setName(value);
                if (hooks.modifyUserInfoWithType) hooks.modifyUserInfoWithType(1, value);
                break;
            case 3:
                // Accepts the shown word as well as a number, so "女" and "1" both store 1.
                item->sexType.set(sexOf(value));
                break;
            case 5:
                item->setBrithdayString(value);
                break;
            case 8:
                item->country.set(numberOf(value));
                break;
            case 9:
                item->province.set(value);
                break;
            case 10:
                item->city.set(value);
                break;
            case 11:
                item->userIntro.set(value);
                break;
            case 12:
                item->moodContent.set(value);
                break;
            case 13:
                item->bloodType.set(value);
                break;
            // Reached with type 0 from the form, and with any code that has no case above. It
            // reads the values kept by changeUserInfoWithNickName, not changeUserInfoValue.
            default:
                item->setPhoneNum(currentPhotoNum);
                item->setName(currentNickName);
                item->province.set(areProvinceValue);
                item->city.set(areCityValue);
                item->setBrithdayString(birthdayValue);
                item->moodContent.set(currentMood);
                item->sexType.set(sexOf(sexValue));
                break;
        }
        // Called once the item holds the new values, and only on success.
        if (hooks.setUserInfo) hooks.setUserInfo();
        saved = true;
        reason = text(kChangeSucKey, kChangeSucText);
    }
    // Copied first, so the delegate gets the type of this change even if it starts another one,
    // which would overwrite the member. The lambda captures locals by reference and therefore
    // needs tellDelegate to call it before returning.
    const int32_t type = changeUserInfoType;
    tellDelegate([&](LROMGWebClientDelegate& d) { d.OnChgUserInfo(saved, reason, type); });
}

/*
 * Connects the hub's collaborator hooks to the utility object and to the shared analytics client.
 * The utility is captured by reference and must outlive the hooks. An account's record lives in an
 * archive and its password in the credential store, so removing the account touches both, while
 * forgetting the password leaves the record.
 */
#include "services/web/LRWebClientUtilityHooks.h"

#include "model/current/LRCurrentUserServices.h"
#include "model/current/LRFlowNumItem.h"
#include "model/utility/LRUitily.h"
#include "platform/app/Analytics.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Value.h"

namespace services::web {

void installUtilityHooks(LRWebClientCollaborators& hooks, LRUitily& u) {
    hooks.loadLocalizedString = [&u] { u.loadLocalizedString(); };
    hooks.appHasLaunchedBefore = [&u] { return u.getAppIsFirstLanuch(); };
    // Overwrites these settings without looking at their present values; whether it is due is for
    // the caller to decide.
    hooks.applyFirstLaunchSettings = [&u] {
        u.setAppIsFirstLanuch();
        u.setSaveUserLogin(true);
        u.setUserTipUnReadSetting(false);
        u.setSoundTipWhenWWAN(1);
        u.setMessageTipWhenWWAN(1);
        u.setStopReceiveVideoWhenWWAN(0);
    };
    hooks.setUserSwitchAudioIndex = [&u](int i) { u.setUserSwitchAudioIndex(i); };
    hooks.deleteFileAtTemporary = [&u] { u.deleteFileAtTemporary(); };
    // An absent channel id is handed on as empty text.
    hooks.channelIds = [&u] {
        return std::pair<std::string, std::string>{u.getLumoraFatherChannelID().value_or(""),
                                                   u.getLumoraSonChannelID().value_or("")};
    };
    // Gives nullopt, with archive and password left alone, when there is no archive, it is not a
    // dictionary or it lacks this user. Otherwise the result is the record's "tolvi" flag, false
    // when the record has none.
    hooks.removeSavedAccount = [&u](const std::string& userName) -> std::optional<bool> {
        auto saved = u.localListWithFileName(LRUitily::kMoreAccountList);
        if (!saved || !saved->dict()) return std::nullopt;
        platform::Value accounts = *saved;
        const platform::Value* entry = accounts.dict()->find(userName);
        if (!entry) return std::nullopt;
        const platform::Value* tolvi = entry->get("tolvi");
        // Read before the erase, because the pointers lead into the record about to go.
        const bool isTolvi = tolvi && tolvi->toBool();
        accounts.dict()->erase(userName);
        u.recodeListAtDocuments(accounts, LRUitily::kMoreAccountList);
        // The record only refers to the password: it goes with the record.
        if (platform::CredentialStore* store = u.environment().credentials) store->remove(userName);
        return isTolvi;
    };
    // The saved password of a login is kept under its login name.
    hooks.forgetPassword = [&u](const std::string& userName) {
        platform::CredentialStore* store = u.environment().credentials;
        // The store is optional, and an empty login name is ignored.
        if (store && !userName.empty()) store->remove(userName);
    };
    hooks.localFlowNumItem = [&u] {
        // The utility is set on a local value, which is then moved into the item.
        LRCurrentUserServices s = LRCurrentUserServices::shared();
        s.utility = &u;
        return LRFlowNumItem::localOrNew(std::move(s));
    };
}

void installPlatformHooks(LRWebClientCollaborators& hooks) {
    hooks.startAnalytics = [](const std::string& key, int policy, const std::string& channel,
                              const std::string& version) {
        platform::Analytics& analytics = platform::Analytics::shared();
        analytics.start(key, policy, channel);
        analytics.setVersion(version);
    };
}

}  // namespace services::web

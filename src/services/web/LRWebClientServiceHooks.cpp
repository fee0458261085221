/*
 * Fills the hooks with lambdas over the utility object, turning the hooks' JSON into platform
 * values for an archive and back again on reading. The lambdas keep a bare pointer, so the utility
 * must outlive the hooks, while the cipher key is copied. The recharge key is read once, at
 * installation.
 */
#include "services/web/LRWebClientServiceHooks.h"

#include "crypto/CBlowfish.h"
#include "keywordfilter/CIllegalDataSet.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "services/web/WebSettingKeys.h"

namespace services::web {

void installServiceUtilityHooks(LRWebClientServiceHooks& hooks, LRUitily& utility,
                                const std::string& cipherKey) {
    LRUitily* u = &utility;
    hooks.saveFileAtDocmuent = [u](std::string_view data, std::string_view name) {
        return u->saveFileAtDocmuent(data, name);
    };
    hooks.moveResourceToDocuments = [u](std::string_view resource, std::string_view type,
                                        std::string_view name) {
        // A file already there counts as success and stays untouched, so the resource path is not
        // even built.
        if (u->PathAtDocument(name)) return true;
        return u->moveFileToDocmuentWithPath(u->pathWithName(resource, type), std::string(name));
    };
    hooks.recodeListAtDocuments = [u](const nlohmann::json& list, std::string_view name) {
        u->recodeListAtDocuments(platform::Value::fromJson(list), name);
    };
    hooks.localListWithFileName = [u](std::string_view name) -> std::optional<nlohmann::json> {
        auto v = u->localListWithFileName(name);
        if (!v) return std::nullopt;
        return nlohmann::json::parse(v->toJson().dump(), nullptr, false);
    };
    hooks.wordFileReadable = [cipherKey](std::string_view bytes) {
        // Cipher and set are built for each call and dropped after it: only the verdict of the
        // load is kept.
        CBlowfish cipher(cipherKey);
        CIllegalDataSet set;
        return set.LoadFromBuffer(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size(), cipher);
    };
    hooks.rechargeKey =
        platform::Settings::instance().getString(keys::kRechargeKey, keys::kRechargeKeyDefault);
}

}  // namespace services::web

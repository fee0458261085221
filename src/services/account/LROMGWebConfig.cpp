/*
 * Fills in the keys, salts and QR-code hosts, either from the built-in defaults alone or from the
 * settings with those defaults as fallback. Only fromSettings() registers the secrets by itself;
 * whoever uses a default-built object must call registerSecrets() before anything is logged, as
 * the bridge does in httpReceiver().
 */
#include "services/account/LROMGWebConfig.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "services/account/AccountSettingKeys.h"
#include "services/web/WebSettingKeys.h"

namespace wk = services::web::keys;
namespace ak = services::account::keys;

LROMGWebConfig::LROMGWebConfig()
    : passportKey(wk::kPassportKeyDefault),
      qqKey(wk::kQQKeyDefault),
      qqAppId(ak::kQQAppIdDefault),
      tolviSalt(wk::kTolviSaltDefault),
      passwordKey(wk::kLoginKeyDefault),
      purchaseKey(wk::kRechargeKeyDefault),
      photoSalt(ak::kPhotoSaltDefault),
      qrHosts(std::begin(ak::kQRHostsDefault), std::end(ak::kQRHostsDefault)) {}

LROMGWebConfig LROMGWebConfig::fromSettings(const platform::Settings& settings) {
    LROMGWebConfig c;
    c.passportKey = settings.getString(wk::kPassportKey, wk::kPassportKeyDefault);
    c.qqKey = settings.getString(wk::kQQKey, wk::kQQKeyDefault);
    c.qqAppId = settings.getString(ak::kQQAppId, ak::kQQAppIdDefault);
    c.tolviSalt = settings.getString(wk::kTolviSalt, wk::kTolviSaltDefault);
    c.passwordKey = settings.getString(wk::kLoginKey, wk::kLoginKeyDefault);
    c.purchaseKey = settings.getString(wk::kRechargeKey, wk::kRechargeKeyDefault);
    c.photoSalt = settings.getString(ak::kPhotoSalt, ak::kPhotoSaltDefault);
    // A configured list replaces the default hosts as a whole and is not added to them.
    if (settings.get(ak::kQRHosts)) c.qrHosts = settings.getStrings(ak::kQRHosts);
    c.registerSecrets();
    return c;
}

void LROMGWebConfig::registerSecrets() const {
    // qqAppId is left out, as it is an identifier and not a signing value.
    for (const auto* s : {&passportKey, &qqKey, &tolviSalt, &passwordKey, &purchaseKey, &photoSalt})
        platform::registerSecret(*s);
}

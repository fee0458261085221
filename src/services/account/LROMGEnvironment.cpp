/*
 * Builds the set of collaborators the account bridge runs on, either from the process's own
 * objects in shared() or by filling the gaps of a caller's set in completed(). The bridge's
 * constructor passes its environment through completed(), so a main loop, a receiver and a kernel
 * maker are there even when the caller left them out.
 */
#include "keywordfilter/LRCheckIllegalManager.h"
#include "model/text/LocaleTexts.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringsTable.h"
#include "services/account/LROMGProcess.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/web/LRWebClientManager.h"

// The pointer starts as null, so when CreateOMGKernel sets nothing the result is null, which
// createOMGObject takes as no kernel to bind.
IOMGKernel* LROMGEnvironment::processKernel() {
    IOMGKernel* kernel = nullptr;
    CreateOMGKernel(&kernel);
    return kernel;
}

LROMGEnvironment LROMGEnvironment::shared() {
    LROMGEnvironment e;
    e.mainLoop = &platform::RunLoop::main();
    e.hub = &services::web::LRWebClientManager::defaultWebClient();
    e.utility = &LRUitily::defaultUitily();
    e.notifications = &platform::NotificationCenter::defaultCenter();
    e.userServices = LRCurrentUserServices::shared();
    e.createKernel = processKernel;
    e.receiver = OPOMGProcess::shared();
    e.web = LROMGWebConfig::fromSettings(platform::Settings::instance());
    // The lambda below copies this pointer instead of referring to e, a local that is gone once
    // the function returns.
    LRUitily* utility = e.utility;
    e.networkUsable = [utility] { return utility->examineNetWorkStatus() != 0; };
    e.deviceIdentifier = e.userServices.deviceIdentifier;
    e.hasBannedWord = [](const std::optional<std::string>& text) {
        return LRCheckIllegalManager::checkIllegalManager().checkIllegalWordWithString(text);
    };
    e.hooks.checkIllegalManager = [] { LRCheckIllegalManager::checkIllegalManager(); };
    e.displayText = [](std::string_view t) {
        return model::LocaleTexts::shared().currentAppLocatiStringEXT(t);
    };
    e.roomNameText = [](std::string_view t) {
        return model::LocaleTexts::shared().currentAppLocatiString(t);
    };
    e.simplifiedText = [](std::string_view t) {
        return model::LocaleTexts::shared().currentAppLocatGBEXT(t);
    };
    e.localized = [](const std::string& key, const std::string& fallback) {
        return platform::localizedString(key, fallback);
    };
    return e;
}

LROMGEnvironment LROMGEnvironment::completed() const {
    LROMGEnvironment e = *this;
    if (e.mainLoop == nullptr) e.mainLoop = &platform::RunLoop::main();
    // This must run before createKernel is filled in. A caller with its own kernel gets a fresh
    // receiver, so the process's shared one is not retargeted; a set without one uses the shared
    // receiver. Once createKernel is filled, the two cases look alike.
    if (!e.receiver)
        e.receiver = e.createKernel ? std::make_shared<OPOMGProcess>() : OPOMGProcess::shared();
    if (!e.createKernel) e.createKernel = processKernel;
    if (!e.deviceIdentifier) e.deviceIdentifier = e.userServices.deviceIdentifier;
    return e;
}

/*
 * Puts three page factories into the screen registry, one for each login screen id. Each lambda
 * holds both environments by shared pointer, so they live at least as long as the factory, and
 * each call builds a new page.
 */
#include "app/hall/login/LRLoginRegistration.h"

#include "app/hall/login/LRLogInViewController.h"
#include "app/hall/login/LRLoginHomeViewController.h"
#include "app/hall/login/LRRegisterViewController.h"
#include "app/router/LRScreenRegistry.h"

void registerLoginScreens(LRScreenRegistry& registry, std::shared_ptr<LRLoginEnvironment> env,
                          std::shared_ptr<LRBaseEnvironment> baseEnv) {
    registry.registerFactory(LRScreenId::LoginHome, [env, baseEnv](const LRScreenRequest&) {
        return std::make_shared<LRLoginHomeViewController>(env, baseEnv);
    });
    registry.registerFactory(LRScreenId::Login, [env, baseEnv](const LRScreenRequest& request) {
        auto page = std::make_shared<LRLogInViewController>(env, baseEnv);
        // Only this factory reads its request; the other two ignore theirs.
        page->setShowBackButton(request.showBackButton);
        return page;
    });
    registry.registerFactory(LRScreenId::Register, [env, baseEnv](const LRScreenRequest&) {
        return std::make_shared<LRRegisterViewController>(env, baseEnv);
    });
}

/*
 * Ties the my page's screen id to a factory that builds a new controller on the captured
 * environments at each call.
 */
#include "app/hall/my/LRMyRegistration.h"

#include "app/hall/my/LRMyViewController.h"
#include "app/router/LRScreenRegistry.h"

void registerMyScreens(LRScreenRegistry& registry, std::shared_ptr<LRMyEnvironment> env,
                       std::shared_ptr<LRBaseEnvironment> baseEnv) {
    registry.registerFactory(LRScreenId::MyPage, [env, baseEnv](const LRScreenRequest&) {
        return std::make_shared<LRMyViewController>(env, baseEnv);
    });
}

/*
 * Registers a factory that makes a new hall controller on each call, with one environment shared
 * between them.
 */
#include "app/hall/screen/LRHallRegistration.h"

#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRScreenRegistry.h"

void registerHallScreen(LRScreenRegistry& registry, std::shared_ptr<LRHallEnvironment> env) {
    registry.registerFactory(LRScreenId::Hall, [env](const LRScreenRequest&) {
        return std::make_shared<LRHallViewController>(env);
    });
}

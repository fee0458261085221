// The login pages' factories in the screen registry: LRScreenId::LoginHome,
// Login (with the request's back-button choice) and Register make their
// pages on that environment (the base screens' shared one under them). The
// application shell registers them over their stubs.
//
// Thread: the main thread.
#pragma once

#include <memory>

class LRBaseEnvironment;
class LRLoginEnvironment;
class LRScreenRegistry;

void registerLoginScreens(LRScreenRegistry& registry, std::shared_ptr<LRLoginEnvironment> env,
                          std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);

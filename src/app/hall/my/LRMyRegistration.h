// The my page's factory in the screen registry: LRScreenId::MyPage makes an
// LRMyViewController on that environment (the base screens' one under it).
// The application shell registers it over the page's stub.
//
// Thread: the main thread.
#pragma once

#include <memory>

class LRBaseEnvironment;
class LRMyEnvironment;
class LRScreenRegistry;

void registerMyScreens(LRScreenRegistry& registry, std::shared_ptr<LRMyEnvironment> env,
                       std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);

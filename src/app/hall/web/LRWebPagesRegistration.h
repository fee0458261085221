// The factories of the recharge page (LRScreenId::Recharge), the in-app web
// page (WebPage) and the activity center (ActivityCenter) in the screen
// registry, on that environment (the base screens' shared one under them).
// The application shell registers them over their stubs.
//
// Thread: the main thread.
#pragma once

#include <memory>

class LRScreenRegistry;
class LRWebPagesEnvironment;
class LRBaseEnvironment;

void registerWebPageScreens(LRScreenRegistry& registry, std::shared_ptr<LRWebPagesEnvironment> env,
                            std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);

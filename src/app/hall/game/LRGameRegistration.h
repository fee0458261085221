// The factories of the break-egg game (LRScreenId::BreakEgg) and its rules
// page (AppInfo) in the screen registry, on that environment (the base
// screens' shared one under them). The application shell registers them
// over their stubs.
//
// Thread: the main thread.
#pragma once

#include <memory>

class LRScreenRegistry;
class LRGameEnvironment;
class LRBaseEnvironment;

void registerGameScreens(LRScreenRegistry& registry, std::shared_ptr<LRGameEnvironment> env,
                         std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);

// The factories of the feedback page (LRScreenId::Feedback), the about page
// (About), the hall settings (HallSettings), the room salary page
// (RoomSalary), the share page (Share) and the recommended apps
// (RecommendedApps) in the screen registry, on that environment (the base
// screens' shared one under them). The application shell registers them over
// their stubs.
//
// Thread: the main thread.
#pragma once

#include <memory>

class LRScreenRegistry;
class LRSidePagesEnvironment;
class LRBaseEnvironment;

void registerSidePageScreens(LRScreenRegistry& registry,
                             std::shared_ptr<LRSidePagesEnvironment> env,
                             std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);

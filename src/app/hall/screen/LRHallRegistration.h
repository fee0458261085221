// The hall's factory in the screen registry: LRScreenId::Hall makes an
// LRHallViewController on that environment (the base screens' shared one
// under it). The application shell registers it over the hall's stub.
//
// Thread: the main thread.
#pragma once

#include <memory>

class LRHallEnvironment;
class LRScreenRegistry;

void registerHallScreen(LRScreenRegistry& registry, std::shared_ptr<LRHallEnvironment> env);

/*
 * Keeps the one process-wide environment, built with default answers on first use; setShared
 * replaces it while earlier holders keep theirs alive, and passing null brings the defaults back.
 */
#include "app/base/LRBaseEnvironment.h"

#include <chrono>

namespace {
std::shared_ptr<LRBaseEnvironment>& current() {
    static std::shared_ptr<LRBaseEnvironment> env = std::make_shared<LRBaseEnvironment>();
    return env;
}
}  // namespace

double LRBaseEnvironment::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::shared_ptr<LRBaseEnvironment> LRBaseEnvironment::shared() {
    return current();
}

void LRBaseEnvironment::setShared(std::shared_ptr<LRBaseEnvironment> env) {
    current() = env ? std::move(env) : std::make_shared<LRBaseEnvironment>();
}

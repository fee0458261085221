/*
 * Holds the process's one store pointer behind a mutex, both made on first use.
 */
#include "platform/store/Store.h"

#include "platform/foundation/Mutex.h"

namespace platform::store {

namespace {
Mutex& sharedLock() {
    static Mutex m;
    return m;
}
std::shared_ptr<Store>& sharedSlot() {
    static std::shared_ptr<Store> s = std::make_shared<UnavailableStore>();
    return s;
}
}  // namespace

std::shared_ptr<Store> Store::shared() {
    MutexLock lock(sharedLock());
    return sharedSlot();
}

void Store::setShared(std::shared_ptr<Store> store) {
    MutexLock lock(sharedLock());
    // Null puts an UnavailableStore back, so shared() does not return null after it.
    sharedSlot() = store ? std::move(store) : std::make_shared<UnavailableStore>();
}

}  // namespace platform::store

/*
 * Keeps the observers in one mutex-guarded list and delivers from a copy of it. post() copies the
 * matching entries under the lock and calls their handlers after releasing it, so a handler can
 * register, remove or post without deadlocking. Since the copy may be out of date by then, each
 * entry is looked up again by id just before its call. postOnMain() runs the same post() later, as
 * a run loop task.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never deleted, so code running during static destruction can still use it.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const void* owner,
                                                               const std::string& name,
                                                               Handler handler) {
    MutexLock lock(mutex_);
    ObserverId id = nextId_++;
    // The false flag marks the empty weak_ptr as unused; it would otherwise read as expired and
    // post() would sweep the entry out. The handler is shared, so the copies post() makes keep it
    // alive after a removal.
    observers_.push_back(
        Observer{id, owner, false, {}, name, std::make_shared<Handler>(std::move(handler))});
    return id;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(
    const std::shared_ptr<const void>& owner, const std::string& name, Handler handler) {
    MutexLock lock(mutex_);
    ObserverId id = nextId_++;
    observers_.push_back(Observer{id, owner.get(), true, owner, name,
                                  std::make_shared<Handler>(std::move(handler))});
    return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    MutexLock lock(mutex_);
    std::erase_if(observers_, [&](const Observer& o) { return o.id == id; });
}

void NotificationCenter::removeObserver(const void* owner) {
    MutexLock lock(mutex_);
    std::erase_if(observers_, [&](const Observer& o) { return o.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    MutexLock lock(mutex_);
    std::erase_if(observers_,
                  [&](const Observer& o) { return o.owner == owner && o.name == name; });
}

bool NotificationCenter::isRegistered(ObserverId id) const {
    MutexLock lock(mutex_);
    return std::any_of(observers_.begin(), observers_.end(),
                       [&](const Observer& o) { return o.id == id; });
}

void NotificationCenter::post(const Notification& n) {
    std::vector<Observer> targets;
    {
        MutexLock lock(mutex_);
        // Observers whose owner has gone are dropped here.
        std::erase_if(observers_, [](const Observer& o) { return o.weak && o.life.expired(); });
        for (auto& o : observers_)
            if (o.name.empty() || o.name == n.name) targets.push_back(o);
    }
    for (auto& o : targets) {
        // Removed by an earlier handler (or another thread) since the snapshot.
        if (!isRegistered(o.id)) continue;
        if (o.weak) {
            // The owner can go between the sweep above and this point, so lock() has the last
            // word.
            auto alive = o.life.lock();
            if (!alive) continue;
            (*o.handler)(n);
        } else {
            (*o.handler)(n);
        }
    }
}

void NotificationCenter::post(const std::string& name, std::any object, ValueDict userInfo) {
    post(Notification{name, std::move(object), std::move(userInfo)});
}

void NotificationCenter::postOnMain(Notification notification, RunLoop* loop) {
    RunLoop& target = loop ? *loop : RunLoop::main();
    // The task captures this, so the centre must outlive it. Observers are matched when the task
    // runs, not when it is queued.
    target.post([this, n = std::move(notification)] { post(n); });
}

size_t NotificationCenter::observerCount() const {
    // An observer whose owner has gone counts as removed, whether or not a
    // post has swept it out yet.
    MutexLock lock(mutex_);
    return size_t(std::count_if(observers_.begin(), observers_.end(),
                                [](const Observer& o) { return !(o.weak && o.life.expired()); }));
}

}  // namespace platform

// The notification centre: observers register a handler for a name (an
// empty name hears every notification) under an owner; post() calls the
// handlers synchronously on the posting thread, in registration order;
// postOnMain() does the same later, on a run loop.
//
// An observer given as a weak owner is skipped once its owner has gone (the
// owner is held alive for the call), and is dropped from the list. An
// observer removed before a delivery reaches it is not called by it.
//
// Threads: every method may be called from any thread and from inside a
// handler. Handlers run without the centre's lock held.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

namespace platform {

class RunLoop;

struct Notification {
    std::string name;
    std::any object;  // the sender's object (a request, an error, an image)
    ValueDict userInfo;
};

class NotificationCenter {
  public:
    using Handler = std::function<void(const Notification&)>;
    using ObserverId = uint64_t;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // owner only groups registrations for removeObserver(owner); it is never
    // dereferenced. The caller removes the observer before owner goes.
    ObserverId addObserver(const void* owner, const std::string& name, Handler handler);
    // The observer lives as long as owner does.
    ObserverId addObserver(const std::shared_ptr<const void>& owner, const std::string& name,
                           Handler handler);

    void removeObserver(ObserverId id);
    void removeObserver(const void* owner);  // all of its registrations
    void removeObserver(const void* owner, const std::string& name);

    void post(const Notification& notification);
    void post(const std::string& name, std::any object = {}, ValueDict userInfo = {});
    // Posts on the loop (RunLoop::main() when none is given); returns at once.
    void postOnMain(Notification notification, RunLoop* loop = nullptr);

    size_t observerCount() const;

  private:
    struct Observer {
        ObserverId id;
        const void* owner;
        bool weak;
        std::weak_ptr<const void> life;
        std::string name;
        std::shared_ptr<Handler> handler;
    };
    bool isRegistered(ObserverId id) const;

    mutable Mutex mutex_;
    std::vector<Observer> observers_ GUARDED_BY(mutex_);
    ObserverId nextId_ GUARDED_BY(mutex_) = 1;
};

}  // namespace platform

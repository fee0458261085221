// The process's instance of a class that is made on first use, unless the
// application installed its own before that first use (the composition root
// does, so that every caller of the class accessor reaches the instance it
// made and connected). One per class, as a function-local static:
//
//   static platform::InstalledDefault<std::shared_ptr<X>>& slot() { ... }
//   bool X::setDefault(std::shared_ptr<X> x) { return slot().install(std::move(x)); }
//   X& X::shared() {
//       static std::shared_ptr<X> x = slot().take().value_or(makeOwn());
//       ...
//
// Threads: any; the first use of the accessor ends the window for install.
#pragma once

#include <optional>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

namespace platform {

template <class T>
class InstalledDefault {
  public:
    // False (with a log line naming what) once the accessor ran.
    bool install(T value, const char* what) {
        MutexLock lock(mutex_);
        if (taken_) {
            RC_LOGW("%s: the process already made its own; the installed one is not used", what);
            return false;
        }
        installed_ = std::move(value);
        return true;
    }
    // What was installed, if anything; from now on nothing more is.
    std::optional<T> take() {
        MutexLock lock(mutex_);
        taken_ = true;
        return std::move(installed_);
    }

  private:
    Mutex mutex_;
    std::optional<T> installed_ GUARDED_BY(mutex_);
    bool taken_ GUARDED_BY(mutex_) = false;
};

}  // namespace platform

/*
 * Drives the GLib context in a cycle shared by two threads. On the loop thread turn() dispatches,
 * prepares and polls without waiting; when nothing is ready it arms the watcher with a copy of the
 * descriptors. The watcher polls that copy, disarms itself and posts watched(), which brings the
 * results back and starts the next turn. The mutex guards only this handover; the context itself
 * stays with the loop thread.
 */
#include "platform/web/GlibPump.h"

#include <cassert>

#include "platform/foundation/Log.h"

namespace platform::web {

GlibPump::GlibPump(RunLoop& loop)
    : loop_(loop),
      context_(g_main_context_default()),
      alive_(std::make_shared<bool>(true)),
      aliveWeak_(alive_) {
    thread_.bindToCurrent();
    acquired_ = g_main_context_acquire(context_);
    if (!acquired_) {
        RC_LOGE("GlibPump: the main context belongs to another thread; the engine will not run");
        return;
    }
    watcher_ = std::thread([this] { watch(); });
    std::weak_ptr<bool> alive = alive_;
    // The first turn is posted, not run here. The weak pointer turns it into a no-op if the pump
    // is gone by then.
    loop_.post([this, alive] {
        if (alive.lock()) turn();
    });
}

GlibPump::~GlibPump() {
    assert(thread_.isCurrent());
    // Turns already posted find this expired and do nothing.
    alive_.reset();
    if (!acquired_) return;
    {
        MutexLock lock(mutex_);
        stop_ = true;
    }
    // The watcher may be in either of two waits: the condition variable or the poll. Both are
    // ended, and the join comes before the members it uses go away.
    changed_.notifyAll();
    wake_.Signal();
    watcher_.join();
    g_main_context_release(context_);
}

std::shared_ptr<GlibPump> GlibPump::forLoop(RunLoop& loop) {
    static std::weak_ptr<GlibPump> current;
    if (auto pump = current.lock()) {
        if (&pump->loop() == &loop) return pump;
        RC_LOGW("GlibPump: a pump of another loop is still alive");
    }
    auto pump = std::make_shared<GlibPump>(loop);
    current = pump;
    return pump;
}

bool GlibPump::isWaiting() const {
    MutexLock lock(mutex_);
    return armed_;
}

// When the watcher is not armed, a turn is running or on its way, and its prepare() finds the new
// work.
void GlibPump::nudge() {
    if (!acquired_) return;
    bool armed;
    {
        MutexLock lock(mutex_);
        armed = armed_;
    }
    // Sources the loop thread adds outside a dispatch do not wake the
    // context's own poll: end the watcher's wait so they are prepared.
    if (armed) wake_.Signal();
}

bool GlibPump::prepare() {
    const bool ready = g_main_context_prepare(context_, &priority_);
    if (fds_.size() < 8) fds_.resize(8);
    for (;;) {
        // The query returns how many descriptors it needs, even beyond the room given: with 8
        // slots and an answer of 11, the list grows to 11 and the query runs again.
        const int n = g_main_context_query(context_, priority_, &timeoutMs_, fds_.data(),
                                           static_cast<gint>(fds_.size()));
        if (n <= static_cast<int>(fds_.size())) {
            fds_.resize(static_cast<size_t>(n));
            break;
        }
        fds_.resize(static_cast<size_t>(n));
    }
    prepared_ = true;
    if (ready) timeoutMs_ = 0;
    return ready;
}

bool GlibPump::checkAndDispatch() {
    // GLib's check must follow a prepare, so the very first turn skips it.
    if (!prepared_) return false;
    prepared_ = false;
    ++rounds_;
    if (!g_main_context_check(context_, priority_, fds_.data(), static_cast<gint>(fds_.size())))
        return false;
    g_main_context_dispatch(context_);
    return true;
}

void GlibPump::turn() {
    assert(thread_.isCurrent());
    for (int round = 0; round < kMaxRoundsPerTurn; ++round) {
        checkAndDispatch();
        prepare();
        // What is ready now is dispatched at once; otherwise the watcher waits.
        const int ready = g_poll(fds_.data(), static_cast<guint>(fds_.size()), 0);
        // The next round's check reads the results this poll left in fds_.
        if (ready > 0 || timeoutMs_ == 0) continue;
        {
            MutexLock lock(mutex_);
            watched_ = fds_;
            watchTimeoutMs_ = timeoutMs_;
            armed_ = true;
        }
        changed_.notifyAll();
        return;
    }
    // Busy: let the loop's other work run, then go on.
    std::weak_ptr<bool> alive = alive_;
    // The last round's prepare is still pending; the posted turn begins by checking it.
    loop_.post([this, alive] {
        if (alive.lock()) turn();
    });
}

void GlibPump::watched() {
    {
        MutexLock lock(mutex_);
        // After a mere time-out the results are all zero, and the check then finds the timers that
        // are due.
        if (watched_.size() == fds_.size())
            for (size_t i = 0; i < fds_.size(); ++i) fds_[i].revents = watched_[i].revents;
    }
    turn();
}

void GlibPump::watch() {
    std::vector<GPollFD> fds;
    for (;;) {
        int timeoutMs;
        {
            MutexLock lock(mutex_);
            changed_.wait(mutex_, [this]() REQUIRES(mutex_) { return armed_ || stop_; });
            if (stop_) return;
            fds = watched_;
            timeoutMs = watchTimeoutMs_;
        }
        // Last in the list, so removing it leaves the indexes in step with watched_.
        fds.push_back(GPollFD{wake_.Descriptor(), G_IO_IN, 0});
        g_poll(fds.data(), static_cast<guint>(fds.size()), timeoutMs);
        if (fds.back().revents != 0) wake_.Drain();
        fds.pop_back();
        {
            MutexLock lock(mutex_);
            if (stop_) return;
            for (size_t i = 0; i < fds.size() && i < watched_.size(); ++i)
                watched_[i].revents = fds[i].revents;
            armed_ = false;
        }
        // Copied from aliveWeak_, since the loop thread resets alive_ while this thread may be
        // running.
        std::weak_ptr<bool> alive = aliveWeak_;
        loop_.post([this, alive] {
            if (alive.lock()) watched();
        });
    }
}

}  // namespace platform::web

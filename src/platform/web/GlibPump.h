// Runs the GLib default main context (where the browser engine does its
// main-thread work) from the app's run loop, so that engine callbacks arrive
// on the loop thread like every other main-thread callback.
//
// The loop thread prepares the context and hands its descriptors and time-out
// to a watcher thread, which only waits on them (poll) and posts a turn to the
// loop when one is ready; the loop thread then checks and dispatches. The
// watcher never runs engine code. One pump at a time may drive the context.
//
// Thread: made, used and destroyed on the loop thread.
#pragma once

#include <glib.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadChecker.h"
#include "platform/foundation/WakeEvent.h"

namespace platform::web {

class GlibPump {
  public:
    // Rounds dispatched back to back before the loop's other work gets a turn.
    static constexpr int kMaxRoundsPerTurn = 64;

    explicit GlibPump(RunLoop& loop);
    ~GlibPump();
    GlibPump(const GlibPump&) = delete;
    GlibPump& operator=(const GlibPump&) = delete;

    // False when another thread owns the context (nothing is pumped then).
    bool isRunning() const { return acquired_; }
    RunLoop& loop() const { return loop_; }
    // How many dispatch rounds ran, and whether the watcher waits now (tests).
    uint64_t rounds() const { return rounds_; }
    bool isWaiting() const;
    // Call after adding engine work from the loop thread outside a dispatch
    // (a load, a script): the context's own wake-up only fires for other
    // threads, so the watcher is told to look again.
    void nudge();

    // The pump of the loop, made on first use and kept while some holder
    // keeps it; a holder on another loop replaces it once the last holder of
    // the old one is gone.
    static std::shared_ptr<GlibPump> forLoop(RunLoop& loop);

  private:
    struct Watch;
    void turn();
    // Prepares and queries the context; true when something is ready now.
    bool prepare();
    bool checkAndDispatch();
    // The watcher saw something: its results, then a turn.
    void watched();
    void watch();

    RunLoop& loop_;
    GMainContext* context_;
    ThreadChecker thread_;
    bool acquired_ = false;
    int priority_ = 0;
    int timeoutMs_ = -1;
    bool prepared_ = false;
    std::vector<GPollFD> fds_;  // loop thread
    uint64_t rounds_ = 0;
    std::shared_ptr<bool> alive_;
    const std::weak_ptr<bool> aliveWeak_;  // read by the watcher; never written after start

    mutable Mutex mutex_;
    CondVar changed_;
    std::vector<GPollFD> watched_ GUARDED_BY(mutex_);
    int watchTimeoutMs_ GUARDED_BY(mutex_) = -1;
    bool armed_ GUARDED_BY(mutex_) = false;
    bool stop_ GUARDED_BY(mutex_) = false;
    WakeEvent wake_;
    std::thread watcher_;
};

}  // namespace platform::web

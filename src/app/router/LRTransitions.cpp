/*
 * Keeps the running transitions in one list and ends each by its id, either from a timer or by
 * removal. Every ending goes through stop, which drops the record, cancels the timer and posts the
 * delegate's notice, so a transition is ended once at most.
 */
#include "app/router/LRTransitions.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/MainLoop.h"
#include "platform/ui/View.h"

LRTransitions& LRTransitions::shared() {
    static LRTransitions* t = new LRTransitions();  // lives as long as the process
    return *t;
}

void LRTransitions::add(LRTransitionRecord record) {
    auto view = record.view.lock();
    if (!view) return;
    // A view has at most one transition per key, so the earlier one is stopped as unfinished
    // before the new one gets its id.
    remove(*view, record.key);
    record.id = nextId_++;
    running_.push_back(record);
    if (auto d = record.delegate.lock()) d->animationDidStart();
    const uint64_t id = record.id;
    // Negative durations count as zero; 0.35 seconds becomes 350 ms.
    const auto ms = int64_t(std::llround(std::max(0.0, record.duration) * 1000));
    ui::mainLoop().performAfter(this, "transition" + std::to_string(id), ms,
                                [this, id] { stop(id, true); });
}

void LRTransitions::stop(uint64_t id, bool finished) {
    auto it = std::find_if(running_.begin(), running_.end(),
                           [id](const LRTransitionRecord& r) { return r.id == id; });
    if (it == running_.end()) return;
    // Copied out before the erase, which destroys the record it points into.
    const std::weak_ptr<LRAnimationDelegate> delegate = it->delegate;
    running_.erase(it);
    ui::mainLoop().cancelPerform(this, "transition" + std::to_string(id));
    // The delegate hears the stop on the next turn, as from a finished layer.
    ui::mainLoop().post([delegate, finished] {
        if (auto d = delegate.lock()) d->animationDidStop(finished);
    });
}

void LRTransitions::remove(const ui::View& view, const std::string& key) {
    for (const auto& r : running_)
        if (r.view.lock().get() == &view && r.key == key) {
            // The erase inside stop invalidates this loop's iterators, so the method must return
            // at once.
            stop(r.id, false);
            return;
        }
}

void LRTransitions::removeAll(const ui::View& view) {
    // Ids are gathered first because stop changes the list being walked.
    std::vector<uint64_t> ids;
    for (const auto& r : running_)
        if (r.view.lock().get() == &view) ids.push_back(r.id);
    for (uint64_t id : ids) stop(id, false);
}

std::vector<LRTransitionRecord> LRTransitions::running() const {
    return running_;
}

// The pointer refers into the running list, so use it before the next add or stop.
const LRTransitionRecord* LRTransitions::find(const ui::View& view, const std::string& key) const {
    for (const auto& r : running_)
        if (r.view.lock().get() == &view && r.key == key) return &r;
    return nullptr;
}

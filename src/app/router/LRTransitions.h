// Layer transitions (a fade, or a push from one side) kept per view and key,
// in the manner of the layer's transition animations: each is a record with
// its type, side and duration, removed when it completes, when a later one
// takes its key, or when the view's animations are removed. Its delegate
// hears the start at once and the stop (finished or not) on the main loop.
// The window draws the views' final state; the records say what a host
// animates and let tests read what was asked.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class View;
}

class LRAnimationDelegate {
  public:
    virtual ~LRAnimationDelegate() = default;
    virtual void animationDidStart() {}
    virtual void animationDidStop(bool finished) {}
};

enum class LRTransitionType { Fade, Push };
// The side a push comes from; None for a fade or an unknown direction.
enum class LRTransitionSubtype { None, FromTop, FromLeft, FromBottom, FromRight };

struct LRTransitionRecord {
    std::weak_ptr<ui::View> view;
    std::string key;
    LRTransitionType type = LRTransitionType::Fade;
    LRTransitionSubtype subtype = LRTransitionSubtype::None;
    double duration = 0;
    bool fillModeForwards = false;
    std::weak_ptr<LRAnimationDelegate> delegate;
    uint64_t id = 0;
};

class LRTransitions {
  public:
    static LRTransitions& shared();

    void add(LRTransitionRecord record);
    // Removes the view's transition of that key (stopped, not finished).
    void remove(const ui::View& view, const std::string& key);
    // Removes every transition of the view.
    void removeAll(const ui::View& view);
    // The transitions still running (tests, hosts).
    std::vector<LRTransitionRecord> running() const;
    const LRTransitionRecord* find(const ui::View& view, const std::string& key) const;

  private:
    void stop(uint64_t id, bool finished);

    std::vector<LRTransitionRecord> running_;
    uint64_t nextId_ = 1;
};

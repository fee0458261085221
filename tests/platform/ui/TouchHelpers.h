// Hand-made touches for driving controls without the test kit.
#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace uitest {

inline ui::TouchSet touchAt(const ui::View& v, ui::Point local, ui::TouchPhase phase) {
    auto t = std::make_shared<ui::Touch>();
    t->phase = phase;
    t->windowLocation = v.convertPointToView(local, nullptr);
    t->previousWindowLocation = t->windowLocation;
    return {t};
}

// Began, then ended at `end` (local coordinates).
inline void tap(ui::View& v, ui::Point start, ui::Point end) {
    v.touchesBegan(touchAt(v, start, ui::TouchPhase::Began), nullptr);
    if (!(start == end)) v.touchesMoved(touchAt(v, end, ui::TouchPhase::Moved), nullptr);
    v.touchesEnded(touchAt(v, end, ui::TouchPhase::Ended), nullptr);
}

}  // namespace uitest

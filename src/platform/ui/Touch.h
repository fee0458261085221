// A finger on the screen and the event that carries it. Locations are kept in
// window coordinates and converted on demand.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Types.h"

namespace ui {

class View;
class Window;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

class Touch {
  public:
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
    double timestamp = 0;  // seconds on the run loop's clock
    Point windowLocation;
    Point previousWindowLocation;
    std::weak_ptr<View> view;      // the view the touch began in
    std::weak_ptr<Window> window;  // the window it belongs to

    // Location in v's coordinates (window coordinates when v is null).
    Point locationInView(const View* v) const;
    Point previousLocationInView(const View* v) const;
};

using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

class Event {
  public:
    TouchSet touches;
    double timestamp = 0;
};

}  // namespace ui

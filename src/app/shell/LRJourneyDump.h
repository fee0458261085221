// The view tree as the journey sees it, as JSON: the screen in front (its
// registry name and class), the login and room state, whether the window
// still has something to draw (besides the next pictures of live video), and every view in drawing
// order with its class, tag, frame in window coordinates (what a click must hit), its text (a
// label's, a button's title, a field's), and whether it is visible (neither it nor a superview
// hidden or transparent, not empty, not wholly outside the window), and "focused" on the view that
// takes the keys. A window journey asks for it over the control channel (LRJourneyControl); the
// headless journey makes it itself.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

class LRApplicationShell;

namespace ui {
class View;
class Window;
}  // namespace ui

struct LRJourneyDumpInfo {
    // The answer's number (the control channel counts its answers).
    int64_t serial = 0;
    // The window's X11 id (0 headless).
    unsigned long x11Window = 0;
};

nlohmann::json journeyDump(LRApplicationShell& shell, const LRJourneyDumpInfo& info);

// The views of that tree (a window) in drawing order, as the dump's "views".
nlohmann::json journeyViews(const ui::View& root);

// The view at that place of journeyViews(root); null past its end.
const ui::View* journeyViewAt(const ui::View& root, size_t index);

// The dump's "drawn": nothing is left for the window to draw but the next
// pictures of the playing video tiles among those views (no animation runs,
// every dirty rectangle lies in such a tile).
bool journeyWindowDrawn(const ui::Window& window, const nlohmann::json& views);

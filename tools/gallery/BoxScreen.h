// The gallery's box-grid screen: a swipeable grid of 40 numbered boxes (3 rows
// of 12 with page dots), a line that names the last box tapped, a button that
// lays a dimming cover over the screen (the cover swallows taps and goes away
// on one) and a button that slides in the cancel and done bar.
#pragma once

#include <memory>

#include "platform/ui/Window.h"

class MYShowBoxScrollView;
class KF_ToolbarView;

namespace gallery {

struct BoxScreen {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MYShowBoxScrollView> grid;
    std::shared_ptr<KF_ToolbarView> panel;
    std::shared_ptr<void> keep;  // the delegates
    // The two buttons' centres, for scripted runs.
    ui::Point coverButton, panelButton;
};

BoxScreen makeBoxScreen();

}  // namespace gallery

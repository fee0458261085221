// Which of the break-egg page's state views is shown, by name.
#pragma once

#include <string>

#include "app/hall/game/LRBreakEggViewController.h"

namespace gametest {

inline std::string shownState(const LRBreakEggViewController& page) {
    const ui::ViewPtr v = page.shownStateView();
    if (!v) return "none";
    if (v == page.beginView()) return "begin";
    if (v == page.noAutoBreakView()) return "manual";
    if (v == page.autoBreakView()) return "auto";
    if (v == page.againOrOverView()) return "broken";
    return "max";
}

}  // namespace gametest

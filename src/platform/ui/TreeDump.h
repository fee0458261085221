// A stable text dump of a view tree: one line per view, indented by depth,
// with the class, tag, frame and the fields that differ from their defaults.
#pragma once

#include <string>

#include "platform/ui/View.h"

namespace ui {

std::string dumpTree(const View& root);

}  // namespace ui

// A peer's name as a line shows it: its line breaks dropped (a name is one
// line), and, when it holds right-to-left letters or direction controls,
// set apart from the text around it by a first-strong isolate (U+2068 ...
// U+2069), so that its direction marks stay inside it; a closing isolate of
// its own is dropped, so it cannot end the isolation early. A name of plain
// left-to-right text is kept as it is.
//
// Any thread (pure text).
#pragma once

#include <string>

#include "model/items/ItemConventions.h"

namespace model {

std::string shownName(const std::string& name);
OptionalText shownName(const OptionalText& name);

}  // namespace model

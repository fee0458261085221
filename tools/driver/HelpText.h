// How the driver lays out its help and usage lines: wrapped at the width of a
// terminal, continuation lines indented.
#pragma once

#include <cstddef>
#include <string>

namespace driver {

inline constexpr size_t kHelpWidth = 78;

// Wraps text (paragraphs split at "\n") at kHelpWidth; every line after the
// first starts with indent spaces, as do all lines when indentFirst.
std::string wrapText(const std::string& text, size_t indent, bool indentFirst);

// "usage: COMMAND USAGE", wrapped between its parts, never inside a bracket.
std::string usageText(const std::string& command, const std::string& usage);

}  // namespace driver

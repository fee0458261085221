/*
 * Lays out help text to fit kHelpWidth in three steps: parts splits text at spaces, fill packs the
 * pieces into lines, and join indents them. wrapText does this paragraph by paragraph, while
 * usageText first glues options to their values so that a line break cannot part them.
 */
#include "tools/driver/HelpText.h"

#include <vector>

namespace driver {
namespace {

constexpr size_t kNarrowest = 20;
constexpr size_t kUsageIndent = 4;

// Lines of at most width characters made of the words, one space between.
std::vector<std::string> fill(const std::vector<std::string>& words, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    for (const auto& word : words) {
        // A word longer than width is not split; it stands alone on an overlong line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // Pushed even when empty, which is how a blank line in the source text survives wrapping.
    lines.push_back(line);
    return lines;
}

// Splits at spaces outside brackets: "[--user ID]" stays one part.
std::vector<std::string> parts(const std::string& text, bool keepBrackets) {
    std::vector<std::string> out;
    std::string part;
    int depth = 0;
    for (char c : text) {
        if (keepBrackets && c == '[') ++depth;
        // The depth test ignores a stray closing bracket, which would otherwise stop later spaces
        // from splitting.
        if (keepBrackets && c == ']' && depth > 0) --depth;
        if (c == ' ' && depth == 0) {
            if (!part.empty()) out.push_back(part);
            part.clear();
            continue;
        }
        part += c;
    }
    if (!part.empty()) out.push_back(part);
    return out;
}

std::string join(const std::vector<std::string>& lines, size_t indent, bool indentFirst) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += "\n";
        // Empty lines get no indent, so no trailing spaces are printed.
        if ((i > 0 || indentFirst) && !lines[i].empty()) out += std::string(indent, ' ');
        out += lines[i];
    }
    return out;
}

}  // namespace

std::string wrapText(const std::string& text, size_t indent, bool indentFirst) {
    // Compared by adding, since subtracting a larger indent from an unsigned width would wrap
    // around.
    const size_t width = kHelpWidth > indent + kNarrowest ? kHelpWidth - indent : kNarrowest;
    std::vector<std::string> lines;
    size_t from = 0;
    // The `<=` gives empty text one pass, and so one empty line.
    while (from <= text.size()) {
        size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        for (auto& line : fill(parts(text.substr(from, to - from), false), width))
            lines.push_back(std::move(line));
        from = to + 1;
    }
    return join(lines, indent, indentFirst);
}

std::string usageText(const std::string& command, const std::string& usage) {
    // An option stays on one line with its value: "--room ID".
    std::vector<std::string> words{"usage:"};
    for (auto& part : parts(command + " " + usage, true)) {
        // parts returns no empty strings, so part[0] exists. `--room` followed by `ID` becomes one
        // word, while `[--user ID]` already arrives whole.
        const bool value = part[0] != '-' && part[0] != '[' && part[0] != '|';
        if (value && words.back().rfind("--", 0) == 0)
            words.back() += " " + part;
        else
            words.push_back(std::move(part));
    }
    return join(fill(words, kHelpWidth - kUsageIndent), kUsageIndent, false);
}

}  // namespace driver

// The artwork manifest (assets/manifest.tsv): every picture name the screens
// load, with its size, kind, colour, caps and label. Ranges such as
// "Icon_vip{1-127}" expand to one entry per number.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

namespace artwork {

enum class Kind { Panel, Button, Icon, Badge, Glyph, Line };

struct Entry {
    std::string name;
    int width = 0;
    int height = 0;
    Kind kind = Kind::Panel;
    gfx::Color colour;
    int leftCap = 0;
    int topCap = 0;
    bool stretchable = false;
    std::string label;
};

// Parses the manifest text; bad lines are reported in *errors and skipped.
std::vector<Entry> parseManifest(const std::string& text, std::vector<std::string>* errors);
std::optional<std::vector<Entry>> readManifest(const std::string& path,
                                               std::vector<std::string>* errors);

// Draws one entry: a flat fill, a 1-pixel border and the label.
std::shared_ptr<gfx::Image> drawEntry(const Entry& e);

}  // namespace artwork

// The artwork manifest (assets/manifest.tsv): every picture name the screens
// load, with its size, kind, colour, caps, label and motif. Ranges such as
// "Icon_vip{1-127}" expand to one entry per number; "Btn_x+s" gives Btn_x and
// its pressed Btn_x_selected; "eggback.jpg" is written as a JPEG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

namespace artwork {

enum class Kind {
    Panel,
    Button,
    Icon,
    Badge,
    Glyph,
    Line,
    Scene,
    Face,
    Gift,
    Flower,
    Egg,
    Photo,
    Logo
};
enum class Format { Png, Jpeg };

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
    // What the picture shows within its kind ("gear", "stage", "smile"...).
    std::string motif;
    bool selected = false;  // the pressed variant of a "+s" line
    Format format = Format::Png;
    // The file name in the resource folder.
    std::string fileName() const { return name + (format == Format::Jpeg ? ".jpg" : ".png"); }
};

// Parses the manifest text; bad lines are reported in *errors and skipped.
std::vector<Entry> parseManifest(const std::string& text, std::vector<std::string>* errors);
std::optional<std::vector<Entry>> readManifest(const std::string& path,
                                               std::vector<std::string>* errors);

// Draws one entry as its kind and motif say (Draw.cpp).
std::shared_ptr<gfx::Image> drawEntry(const Entry& e);
// JPEG bytes of a picture (its alpha laid over white).
std::vector<uint8_t> jpegBytes(const gfx::Image& image, int quality);

}  // namespace artwork

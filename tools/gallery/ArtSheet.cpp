// The art sheet: every picture of the manifest as the build drew it, loaded
// by name from the resource folder, fitted into a cell with its name under
// it, on a chequered ground that shows transparency.
#include <algorithm>
#include <string>

#include "app/widgets/LRImageCategory.h"
#include "platform/gfx/CairoContext.h"
#include "tools/artwork/Manifest.h"
#include "tools/gallery/PageRegistry.h"

namespace {

// Sixteen cells of 128 make the sheet 2048 wide.
constexpr int kColumns = 16;
// The 100 by 82 picture box leaves 14 free on each side of its cell, and the space under it is for
// the caption.
constexpr double kCellWidth = 128, kCellHeight = 112, kBox = 100, kBoxHeight = 82;

// A manifest that cannot be read counts as an empty list, so the result is still an image: the 40
// high heading strip, saying 0 pictures.
gfx::ImagePtr renderArtSheet() {
    std::vector<std::string> errors;
    auto entries =
        artwork::readManifest(RC_MANIFEST_PATH, &errors).value_or(std::vector<artwork::Entry>{});
    // Rounds up so that a partly filled last row gets its space. For 33 entries, (33 + 15) / 16
    // gives 3 rows and a sheet 40 + 3 * 112 = 376 high.
    int rows = int((entries.size() + kColumns - 1) / kColumns);
    auto sheet = gfx::Image::create(int(kColumns * kCellWidth), int(40 + rows * kCellHeight));
    gfx::CairoContext ctx(sheet);
    ctx.setFillColor(gfx::Color::white(0.97));
    ctx.fillRect({0, 0, double(sheet->pixelWidth()), double(sheet->pixelHeight())});
    ctx.setFillColor(gfx::Color::blackColor());
    ctx.drawText(
        "Art sheet: " + std::to_string(entries.size()) + " pictures of assets/manifest.tsv",
        gfx::Font::boldSystemFont(20), {12, 8, 1200, 26});
    for (size_t i = 0; i < entries.size(); ++i) {
        const artwork::Entry& e = entries[i];
        // Cells fill from left to right, then down. Entry 17 has column 1 and row 1, so its corner
        // is at x 128, y 152.
        double x = double(i % kColumns) * kCellWidth, y = 40 + double(i / kColumns) * kCellHeight;
        gfx::Rect box{x + (kCellWidth - kBox) / 2, y + 4, kBox, kBoxHeight};
        // Chequered ground.
        for (int cy = 0; cy < int(kBoxHeight / 8); ++cy)
            for (int cx = 0; cx < int(kBox / 8); ++cx) {
                ctx.setFillColor((cx + cy) % 2 ? gfx::Color::white(0.86) : gfx::Color::white(0.76));
                ctx.fillRect({box.x() + cx * 8, box.y() + cy * 8, 8, 8});
            }
        gfx::ImagePtr image = LRImageCategory::imageWithName(
            e.name, e.format == artwork::Format::Jpeg ? "jpg" : "png");
        if (image) {
            // Takes the smallest of the two fitting factors and a cap, which keeps the
            // proportions. A 200 by 100 picture gets 0.5 and is drawn 100 by 50. The cap is 1, so
            // a 60 by 30 picture isn't enlarged, except when both sides are under 24: a 16 by 16
            // icon is doubled to 32 by 32.
            double k =
                std::min({box.width() / image->pixelWidth(), box.height() / image->pixelHeight(),
                          image->pixelWidth() < 24 && image->pixelHeight() < 24 ? 2.0 : 1.0});
            double w = image->pixelWidth() * k, h = image->pixelHeight() * k;
            ctx.drawImage(*image, {box.midX() - w / 2, box.midY() - h / 2, w, h});
        } else {
            // A picture that did not load is marked in its own cell and the loop goes on, so one
            // gap doesn't cost the rest of the sheet.
            ctx.setFillColor(gfx::Color::redColor());
            ctx.drawText("missing", gfx::Font::boldSystemFont(14), box, gfx::TextAlignment::Center);
        }
        ctx.setFillColor(gfx::Color::white(0.2));
        // The size comes from the manifest entry, not from the loaded image, so a missing picture
        // has its caption as well.
        std::string caption =
            e.name + " " + std::to_string(e.width) + "x" + std::to_string(e.height);
        // The caption begins 2 below the box and ends at y + 110, inside the 112 high cell.
        // Wrapping at characters lets a long name without spaces go on to the second line.
        ctx.drawText(caption, gfx::Font::systemFont(9), {x + 2, y + 88, kCellWidth - 4, 22},
                     gfx::TextAlignment::Center, gfx::LineBreakMode::CharacterWrap, 2);
    }
    return sheet;
}

}  // namespace

RC_GALLERY_PAGE("art", "every picture of the manifest, as the build drew it", renderArtSheet);

/*
 * Loads the named pictures, lays them out row by row on one canvas and writes it as a PNG. Those
 * that fail to load are dropped before the grid is sized, so they leave no empty cells.
 */
#include "app/shell/LRContactSheet.h"

#include <algorithm>

#include "platform/gfx/CairoContext.h"
#include "platform/gfx/Image.h"

namespace {
constexpr int kColumns = 4;
constexpr double kThumbWidth = 256;
constexpr double kThumbHeight = 192;
constexpr double kGap = 16;
constexpr double kCaption = 26;
constexpr double kCaptionSize = 14;
}  // namespace

bool writeContactSheet(const std::string& folder, const std::vector<std::string>& pictures,
                       const std::string& path) {
    std::vector<std::pair<std::string, gfx::ImagePtr>> shown;
    for (const std::string& name : pictures)
        if (gfx::ImagePtr image = gfx::Image::fromFile(folder + "/" + name))
            shown.emplace_back(name, image);
    // This return also keeps columns at 1 or more for the divisions below.
    if (shown.empty()) return false;
    const int columns = std::min<int>(kColumns, int(shown.size()));
    // Rounds up to count a part-filled last row: 5 pictures in 4 columns give (5 + 3) / 4 = 2.
    const int rows = (int(shown.size()) + columns - 1) / columns;
    const double cellWidth = kThumbWidth + kGap;
    const double cellHeight = kThumbHeight + kCaption + kGap;
    // Cells include the gap to their right and below; the extra kGap is the left and top margin. 4
    // columns by 2 rows give 1104 by 484.
    auto sheet = gfx::Image::create(int(kGap + columns * cellWidth), int(kGap + rows * cellHeight));
    gfx::CairoContext ctx(sheet);
    ctx.setFillColor(gfx::Color::white(0.93));
    ctx.fillRect({0, 0, sheet->size().width, sheet->size().height});
    for (size_t i = 0; i < shown.size(); ++i) {
        const double x = kGap + double(i % size_t(columns)) * cellWidth;
        const double y = kGap + double(i / size_t(columns)) * cellHeight;
        // A thin frame keeps dark and light screens apart from the sheet.
        ctx.setFillColor(gfx::Color::white(0.55));
        // Drawn before the picture, which then leaves a border one unit wide.
        ctx.fillRect({x - 1, y - 1, kThumbWidth + 2, kThumbHeight + 2});
        ctx.drawImage(*shown[i].second, {x, y, kThumbWidth, kThumbHeight});
        ctx.setFillColor(gfx::Color::white(0.15));
        ctx.drawText(shown[i].first, gfx::Font::systemFont(kCaptionSize),
                     {x, y + kThumbHeight + 4, kThumbWidth, kCaption - 4},
                     gfx::TextAlignment::Center, gfx::LineBreakMode::TruncateTail, 1);
    }
    return sheet->writePng(path);
}

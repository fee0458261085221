// Where the authorize sheet goes and how it turns: its size for the
// interface orientation (60 % of the application frame on a tablet), the
// rotation of each orientation, when a turn of the device re-lays it out, the
// frames of its web view and close button, its pop-in bounce and the lines
// of its frame. Pure functions for the sheet's view; any thread.
#pragma once

#include <array>
#include <cstdint>

namespace services::microblog {

// The interface orientations by their system values.
enum : int32_t {
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeRight = 3,
    kOrientationLandscapeLeft = 4,
};

struct SheetRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SheetRect&) const = default;
};

struct SheetPlacement {
    SheetRect frame;  // before the rotation
    double centerX = 0, centerY = 0;
    double rotation = 0;  // radians
    bool operator==(const SheetPlacement&) const = default;
};

// applicationFrame: the main screen's application frame.
SheetPlacement sizeToFitOrientation(const SheetRect& applicationFrame, int32_t orientation,
                                    bool pad);
double transformForOrientation(int32_t orientation);
bool shouldRotateToOrientation(int32_t orientation, int32_t previousOrientation);

SheetRect closeButtonFrame();
SheetRect webViewFrame(double sheetWidth, double sheetHeight);

// The pop-in: from the scale of the first step, each following step's scale
// reached in its duration.
struct BounceStep {
    double scale;
    int64_t durationMs;
};
inline constexpr std::array<BounceStep, 4> kBounce = {BounceStep{0.001, 0}, BounceStep{1.1, 200},
                                                      BounceStep{0.9, 150}, BounceStep{1.0, 150}};

// The four 1-point lines drawn around the web view (top, bottom, right,
// left) for a sheet drawn over rect.
struct SheetLine {
    double x0, y0, x1, y1;
    bool operator==(const SheetLine&) const = default;
};
std::array<SheetLine, 4> frameLines(const SheetRect& rect);

}  // namespace services::microblog

/*
 * Computes the sheet's geometry with plain arithmetic and no stored state. The orientation picks
 * the sheet's size and rotation, and the web view's frame and the drawn lines then follow from the
 * size of the sheet.
 */
#include "services/microblog/KarvoTolviAuthorizeLayout.h"

#include <cmath>

namespace services::microblog {

SheetPlacement sizeToFitOrientation(const SheetRect& app, int32_t orientation, bool pad) {
    const double scale = pad ? 0.6 : 1.0;
    SheetPlacement p;
    const bool landscape =
        orientation == kOrientationLandscapeRight || orientation == kOrientationLandscapeLeft;
    // The application frame is measured in portrait, so landscape swaps its sides: on a tablet 748
    // by 1024 gives floor(614.4) by floor(448.8), a sheet of 614 by 448.
    if (landscape)
        p.frame = {0, 0, std::floor(app.height * scale), std::floor(app.width * scale)};
    else
        p.frame = {0, 0, std::floor(app.width * scale), std::floor(app.height * scale)};
    p.centerX = app.x + std::ceil(app.width / 2);
    p.centerY = app.y + std::ceil(app.height / 2);
    p.rotation = transformForOrientation(orientation);
    return p;
}

double transformForOrientation(int32_t orientation) {
    switch (orientation) {
        case kOrientationPortraitUpsideDown:
            return -M_PI;
        case kOrientationLandscapeRight:
            return M_PI / 2;
        case kOrientationLandscapeLeft:
            return 3 * M_PI / 2;
        default:
            return 0;
    }
}

// Relies on the orientations being numbered 1 to 4 without gaps; 0 or 5 never turns the sheet.
bool shouldRotateToOrientation(int32_t orientation, int32_t previousOrientation) {
    return orientation != previousOrientation && orientation >= kOrientationPortrait &&
           orientation <= kOrientationLandscapeLeft;
}

SheetRect closeButtonFrame() {
    return {2, 2, 29, 29};
}

SheetRect webViewFrame(double w, double h) {
    return {11, 11, w - 22, h - 21};
}

std::array<SheetLine, 4> frameLines(const SheetRect& r) {
    // For 614 by 448 at 0, 0 the lines lie at y 10.5 and 437.5 and at x 603.5 and 10.5; the half
    // points let a 1-point stroke fill one whole row.
    const double X = std::ceil(r.x + 10), Y = std::ceil(r.y + 10) + 1;
    const double W = r.width - 20, H = r.height - 21;
    return {SheetLine{X + 0.5, Y - 0.5, X + W, Y - 0.5},
            SheetLine{X + 0.5, Y + H - 0.5, X + W - 0.5, Y + H - 0.5},
            SheetLine{X + W - 0.5, Y, X + W - 0.5, Y + H}, SheetLine{X + 0.5, Y, X + 0.5, Y + H}};
}

}  // namespace services::microblog

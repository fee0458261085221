/*
 * Fills in the records for runs, name boxes and pictures, and marks each with its kind. The kind
 * is assigned in the constructor body, after the base constructor has run, so the most derived
 * class decides it.
 */
#include "app/room/richtext/TQAttribution.h"

#include <utility>

TQAttributionText::TQAttributionText(std::optional<gfx::Font> font,
                                     std::optional<gfx::Color> textColor, TQRange range)
    : TQAttribution(range), font(font), textColor(textColor) {
    attributionType = kTQAttributionText;
}

TQAttributionBoxText::TQAttributionBoxText(TQRange range, std::optional<gfx::Font> font,
                                           std::optional<gfx::Color> textColor,
                                           std::optional<gfx::Color> backColor,
                                           std::optional<gfx::Color> highLightColor, int64_t tag)
    : TQAttributionText(font, textColor, range),
      backgroundColor(backColor),
      highLightColor(highLightColor),
      tag(tag) {
    // Replaces the kTQAttributionText that the base constructor has just set; without it a name
    // box would be marked as a plain run.
    attributionType = kTQAttributionBox;
}

TQAttributionImage::TQAttributionImage() {
    attributionType = kTQAttributionImage;
}

// Location 7 gives the range (7, 1). The download and default paths are not parameters and stay
// unset until the caller assigns them.
TQAttributionImage::TQAttributionImage(std::optional<std::string> path,
                                       std::optional<std::string> imageType, uint32_t location,
                                       gfx::Size imageSize)
    : TQAttribution(TQRange{location, 1}),
      imagePath(std::move(path)),
      imageType(std::move(imageType)),
      imageSize(imageSize) {
    attributionType = kTQAttributionImage;
}

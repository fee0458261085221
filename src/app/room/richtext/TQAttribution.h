// Attributions: what the owner of a rich-text label says about characters of
// its text: a coloured run, a touchable name box or a picture. Ranges count
// UTF-16 units of the label's text; a picture stands on one unit (the
// placeholder U+0002 in every room text).
//
// Plain records, made for one build of a label. Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"

// Location and length, unsigned 32-bit each (NSRange as the label keeps it).
struct TQRange {
    uint32_t location = 0;
    uint32_t length = 0;
    // One past the last unit, without wrapping.
    uint64_t end() const { return uint64_t(location) + length; }
    bool operator==(const TQRange&) const = default;
};

enum TQAttributionType : int {
    kTQAttributionText = 0,   // coloured run
    kTQAttributionImage = 1,  // picture
    kTQAttributionBox = 2,    // touchable box
};

class TQAttribution {
  public:
    TQAttribution() = default;
    explicit TQAttribution(TQRange range) : range(range) {}
    virtual ~TQAttribution() = default;

    TQRange range;
    int attributionType = kTQAttributionText;
};
using TQAttributionPtr = std::shared_ptr<TQAttribution>;

class TQAttributionText : public TQAttribution {
  public:
    TQAttributionText() = default;
    // initWithFont:textColor:range:
    TQAttributionText(std::optional<gfx::Font> font, std::optional<gfx::Color> textColor,
                      TQRange range);

    // Either may be unset: the label's then applies.
    std::optional<gfx::Font> font;
    std::optional<gfx::Color> textColor;
};

class TQAttributionBoxText : public TQAttributionText {
  public:
    // initWithRange:font:textColor:backColor:highLightColor:tag:
    TQAttributionBoxText(TQRange range, std::optional<gfx::Font> font,
                         std::optional<gfx::Color> textColor, std::optional<gfx::Color> backColor,
                         std::optional<gfx::Color> highLightColor, int64_t tag);

    std::optional<gfx::Color> backgroundColor;
    std::optional<gfx::Color> highLightColor;
    int64_t tag = 0;  // the user id in every room message
    std::optional<std::string> hyperLink;
};

class TQAttributionImage : public TQAttribution {
  public:
    // init: kind 1, nothing set, range (0, 0).
    TQAttributionImage();
    // initWithPath:imageType:location:imageSize:
    TQAttributionImage(std::optional<std::string> path, std::optional<std::string> imageType,
                       uint32_t location, gfx::Size imageSize);

    // A bundle picture's file name, or the Documents file when a download URL
    // is set.
    std::optional<std::string> imagePath;
    // Extension used when the picture's own size must be read.
    std::optional<std::string> imageType;
    std::optional<std::string> imageDownPath;
    // Bundle picture drawn while the real one is missing.
    std::optional<std::string> defaultImagePath;
    // Width 0: the picture's own size.
    gfx::Size imageSize;
};

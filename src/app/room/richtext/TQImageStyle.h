// A picture piece: one picture on one character of the label's text, drawn
// as a still picture centred vertically in its line. Its file is a Documents
// file (when it has a download URL) or a bundle picture; while that is
// missing the default picture, if any, stands in.
//
// Thread: the main thread.
#pragma once

#include <optional>
#include <string>

#include "app/room/richtext/TQAttribution.h"
#include "app/room/richtext/TQBaseStyle.h"
#include "platform/gfx/Image.h"

class TQImageStyle : public TQBaseStyle {
  public:
    // initWithAttributionImage:
    explicit TQImageStyle(const TQAttributionImage& attribution);

    int styleType() const override { return kTQStyleImage; }
    void setFrameValue(const gfx::Rect& frame, TQTextStyleEnvironment& env) override;
    void drawInRect(gfx::Context& ctx, const gfx::Rect& rect, TQTextStyleEnvironment& env) override;
    std::string describe() const override;

    // Whether the picture's own file is there: the Documents file of
    // imagePath when there is a download URL, else the bundle picture.
    bool hasOwnFile(TQTextStyleEnvironment& env) const;
    // The picture drawn: the own file's, else the default's (also for an own
    // file that does not decode); nullptr for none.
    gfx::ImagePtr pictureToDraw(TQTextStyleEnvironment& env) const;

    gfx::ImagePtr image;  // unset at creation
    std::optional<std::string> imagePath;
    std::optional<std::string> imageDownPath;
    std::optional<std::string> imageType;
    gfx::Size size;
    bool isNeedDownLoad = true;
    std::optional<std::string> defaultImagePath;
};

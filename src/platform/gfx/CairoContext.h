// The Cairo back end of Context, drawing into a picture's surface. Adds what
// Cairo lacks: add-arc-to-point, shadows (the shape as an A8 mask, box-blurred
// and composited at the offset) and the unextended linear gradient.
//
// Thread: whoever made it; one context is never shared.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "platform/gfx/Context.h"

namespace gfx {

class CairoContext : public Context {
  public:
    // Draws into the picture (which it keeps alive).
    explicit CairoContext(std::shared_ptr<Image> target);
    ~CairoContext() override;

    const std::shared_ptr<Image>& target() const { return target_; }
    cairo_t* cairo() const { return cr_; }
    // True once anything was filled, stroked, drawn or painted (a view whose
    // drawing left its picture untouched needs none).
    bool hasPainted() const { return painted_; }

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    void concat(const AffineTransform& t) override;
    void setAlpha(double alpha) override;
    void setShouldAntialias(bool on) override;
    void setFillColor(const Color& c) override;
    void setStrokeColor(const Color& c) override;
    void setLineWidth(double width) override;
    void setShadow(Size offset, double blur, std::optional<Color> color) override;
    void beginPath() override;
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void addArcToPoint(double x1, double y1, double x2, double y2, double radius) override;
    void addRect(const Rect& r) override;
    void closePath() override;
    void drawPath(PathDrawingMode mode) override;
    void clip() override;
    void clipToRect(const Rect& r) override;
    std::optional<Rect> clipBoundingBox() const override;
    std::optional<std::vector<Rect>> clipRects() const override;
    std::optional<AffineTransform> pixelTransform() const override;
    void fillRect(const Rect& r) override;
    void clearRect(const Rect& r) override;
    void drawLinearGradient(const std::vector<GradientStop>& stops, Point start,
                            Point end) override;
    void drawImage(const Image& image, const Rect& rect) override;
    void drawText(const std::string& text, const Font& font, const Rect& rect,
                  TextAlignment alignment = TextAlignment::Left,
                  LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0) override;
    void beginTransparencyLayer(double alpha) override;
    void endTransparencyLayer() override;

  private:
    struct State {
        Color fill = Color::blackColor();
        Color stroke = Color::blackColor();
        double alpha = 1;
        bool antialias = true;
        Size shadowOffset;
        double shadowBlur = 0;
        std::optional<Color> shadowColor;
        // Device-space boxes whose union holds the clip (null: none set
        // through this context). Shared, as every save copies the state.
        std::shared_ptr<const std::vector<Rect>> clipBoxes;
    };
    // The clip is about to be intersected with the current path.
    void narrowClipBoxes();
    std::vector<Rect> pathDeviceBoxes() const;
    void setSource(const Color& c);
    bool hasShadow() const;
    // Paints the shadow of what `paintShape` draws (called on a mask context
    // with the same transform).
    template <typename PaintShape>
    void drawShadow(const Rect& deviceExtents, PaintShape paintShape);
    void drawImageSlice(const Image& image, const Rect& source, const Rect& dest);
    // The whole picture into dest from its scaled copy (Image::scaledSurface)
    // where dest lies on whole device pixels; false where it does not.
    bool drawScaledCopy(const Image& image, const Rect& dest);
    // A picture into rect from the drawing of its slices it keeps for that
    // place within a pixel, scale and size (Image::keptDrawing), under a
    // plain scale and move; false otherwise.
    bool drawKeptSlices(const Image& image, const Rect& rect);
    // Whether rect holds the picture's pixels one for one in device pixels.
    bool atOwnSize(const Image& image, const Rect& rect) const;
    // Device pixels painted at (x, y) with the context's alpha, unscaled.
    void paintPixels(cairo_surface_t* pixels, int x, int y, int width, int height);

    std::shared_ptr<Image> target_;
    cairo_t* cr_;
    State state_;
    std::vector<State> stack_;
    std::vector<double> layerAlphas_;
    bool painted_ = false;
};

// Box blur of an A8 surface, three passes (close to a Gaussian of radius r).
void blurAlphaSurface(cairo_surface_t* surface, int radius);

}  // namespace gfx

// The recording back end of Context: every call becomes one entry of a log,
// with its numbers as given (no rounding), so tests check draw geometry
// exactly. Pictures are named by Image::name().
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/Context.h"

namespace gfx {

// One logged call. It owns its strings and numbers, so it stays readable after the objects passed
// to the call are gone.
struct DrawCall {
    std::string op;            // "fillRect", "drawImage", "addArcToPoint", ...
    std::vector<double> args;  // numbers in call order (rects as x, y, w, h)
    std::string text;          // picture name, text, colour or mode
};

// Calls are logged, not carried out: translate, scale and concat leave later coordinates as they
// were passed, and restore removes nothing. A test that needs positions after a transform has to
// apply the logged transforms itself.
class RecordingContext : public Context {
  public:
    // This is the live log, not a snapshot: later calls append to it and may move its entries, so
    // don't hold references to entries while drawing goes on. callsNamed returns copies instead.
    const std::vector<DrawCall>& calls() const { return calls_; }
    std::vector<DrawCall> callsNamed(const std::string& op) const;
    // One line per call: "drawImage 2.5 2.5 10 10 Icon_page_selected".
    std::string text() const;
    void clearCalls() { calls_.clear(); }

    void save() override { add("save"); }
    void restore() override { add("restore"); }
    void translate(double dx, double dy) override { add("translate", {dx, dy}); }
    void scale(double sx, double sy) override { add("scale", {sx, sy}); }
    void concat(const AffineTransform& t) override {
        add("concat", {t.a, t.b, t.c, t.d, t.tx, t.ty});
    }
    void setAlpha(double alpha) override { add("setAlpha", {alpha}); }
    void setShouldAntialias(bool on) override { add("setShouldAntialias", {on ? 1.0 : 0.0}); }
    void setFillColor(const Color& c) override { add("setFillColor", {}, c.hex()); }
    void setStrokeColor(const Color& c) override { add("setStrokeColor", {}, c.hex()); }
    void setLineWidth(double width) override { add("setLineWidth", {width}); }
    // The three numbers are logged with or without a colour; "none" tells a missing colour from a
    // given one.
    void setShadow(Size offset, double blur, std::optional<Color> color) override {
        add("setShadow", {offset.width, offset.height, blur}, color ? color->hex() : "none");
    }
    void beginPath() override { add("beginPath"); }
    void moveTo(double x, double y) override { add("moveTo", {x, y}); }
    void lineTo(double x, double y) override { add("lineTo", {x, y}); }
    void addArcToPoint(double x1, double y1, double x2, double y2, double r) override {
        add("addArcToPoint", {x1, y1, x2, y2, r});
    }
    void addRect(const Rect& r) override { add("addRect", rect(r)); }
    void closePath() override { add("closePath"); }
    void drawPath(PathDrawingMode mode) override;
    void clip() override { add("clip"); }
    void clipToRect(const Rect& r) override { add("clipToRect", rect(r)); }
    void fillRect(const Rect& r) override { add("fillRect", rect(r)); }
    void clearRect(const Rect& r) override { add("clearRect", rect(r)); }
    void drawLinearGradient(const std::vector<GradientStop>& stops, Point start,
                            Point end) override;
    void drawImage(const Image& image, const Rect& r) override {
        add("drawImage", rect(r), image.name());
    }
    // The numbers are x, y, w, h, the point size and the alignment's enumerator value. The font's
    // other properties, the break mode and the line limit are not logged, so calls that differ
    // only in those give equal entries.
    void drawText(const std::string& text, const Font& font, const Rect& r, TextAlignment alignment,
                  LineBreakMode mode, int numberOfLines) override {
        auto args = rect(r);
        args.push_back(font.pointSize);
        args.push_back(int(alignment));
        add("drawText", args, text);
    }
    void beginTransparencyLayer(double alpha) override { add("beginTransparencyLayer", {alpha}); }
    void endTransparencyLayer() override { add("endTransparencyLayer"); }

  private:
    // Shared by the calls that take a rect, so their first four numbers have the same order.
    static std::vector<double> rect(const Rect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
    // Each override ends here, which keeps the log in call order. The arguments are taken by value
    // and moved into the entry; a call without numbers or text leaves those fields empty.
    void add(std::string op, std::vector<double> args = {}, std::string text = {}) {
        calls_.push_back({std::move(op), std::move(args), std::move(text)});
    }
    std::vector<DrawCall> calls_;
};

}  // namespace gfx

#include "platform/ui/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/ui/MainLoop.h"

namespace ui {

namespace {
double sideFor(ActivityIndicatorViewStyle s) {
    return s == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
}
Color colorFor(ActivityIndicatorViewStyle s) {
    return s == ActivityIndicatorViewStyle::Gray ? Color::grayColor() : Color::whiteColor();
}
}  // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect{0, 0, sideFor(style), sideFor(style)}), style_(style), color_(colorFor(style)) {
    setUserInteractionEnabled(false);
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
    if (timer_) mainLoop().cancelTimer(timer_);
}

void ActivityIndicatorView::updateTimer() {
    const bool wanted = animating_ && window() != nullptr;
    if (wanted && !timer_) {
        std::weak_ptr<View> weak = weak_from_this();
        timer_ = mainLoop().addRepeatingTimer(kStepMs, [weak] {
            auto v = std::static_pointer_cast<ActivityIndicatorView>(weak.lock());
            if (!v) return;
            // Out of sight the steps show nothing: the timer stops until the
            // spinner is drawn again (render starts it).
            if (v->isOutOfSight()) {
                mainLoop().cancelTimer(v->timer_);
                v->timer_ = 0;
                return;
            }
            v->step_ = (v->step_ + 1) % kSpokes;
            v->markDirty();
        });
    } else if (!wanted && timer_) {
        mainLoop().cancelTimer(timer_);
        timer_ = 0;
    }
}

void ActivityIndicatorView::render(gfx::Context& ctx) {
    if (animating_ && !timer_ && !isHidden()) updateTimer();
    View::render(ctx);
}

void ActivityIndicatorView::didMoveToWindow() {
    updateTimer();
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style) {
    style_ = style;
    color_ = colorFor(style);
    Rect f = frame();
    setFrame({f.midX() - sideFor(style) / 2, f.midY() - sideFor(style) / 2, sideFor(style),
              sideFor(style)});
}

void ActivityIndicatorView::setColor(const Color& c) {
    color_ = c;
    markDirty();
}

void ActivityIndicatorView::setHidesWhenStopped(bool on) {
    hidesWhenStopped_ = on;
    if (!animating_) setHidden(on);
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
    updateTimer();
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    updateTimer();
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    return {sideFor(style_), sideFor(style_)};
}

void ActivityIndicatorView::drawContent(gfx::Context& ctx) {
    const Rect& b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    double inner = r * 0.45, width = std::max(1.5, r * 0.18);
    ctx.save();
    ctx.setLineWidth(width);
    for (int i = 0; i < kSpokes; ++i) {
        // The brightest spoke leads; the others trail behind it, fading.
        const int behind = i;
        double angle = -std::numbers::pi / 2 + (step_ - behind) * std::numbers::pi / 6;
        double alpha = 1.0 - behind / double(kSpokes) * 0.85;
        ctx.setStrokeColor(color_.withAlpha(color_.a * alpha));
        ctx.beginPath();
        ctx.moveTo(b.midX() + std::cos(angle) * inner, b.midY() + std::sin(angle) * inner);
        ctx.lineTo(b.midX() + std::cos(angle) * (r - width / 2),
                   b.midY() + std::sin(angle) * (r - width / 2));
        ctx.strokePath();
    }
    ctx.restore();
}

void ActivityIndicatorView::describe(std::string& out) const {
    out += " style=" + std::to_string(int(style_));
    if (animating_) out += " animating";
}

}  // namespace ui

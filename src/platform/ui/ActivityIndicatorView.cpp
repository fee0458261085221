#include "platform/ui/ActivityIndicatorView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/foundation/MainThread.h"
#include "platform/gfx/CairoContext.h"
#include "platform/ui/MainLoop.h"

namespace ui {

namespace {
double sideFor(ActivityIndicatorViewStyle s) {
    return s == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
}
Color colorFor(ActivityIndicatorViewStyle s) {
    return s == ActivityIndicatorViewStyle::Gray ? Color::grayColor() : Color::whiteColor();
}

void strokeSpinnerSpokes(gfx::Context& ctx, const Rect& b, const Color& color, int step) {
    double r = std::min(b.width(), b.height()) / 2;
    double inner = r * 0.45, width = std::max(1.5, r * 0.18);
    ctx.save();
    ctx.setLineWidth(width);
    for (int i = 0; i < ActivityIndicatorView::kSpokes; ++i) {
        // The brightest spoke leads; the others trail behind it, fading.
        const int behind = i;
        double angle = -std::numbers::pi / 2 + (step - behind) * std::numbers::pi / 6;
        double alpha = 1.0 - behind / double(ActivityIndicatorView::kSpokes) * 0.85;
        ctx.setStrokeColor(color.withAlpha(color.a * alpha));
        ctx.beginPath();
        ctx.moveTo(b.midX() + std::cos(angle) * inner, b.midY() + std::sin(angle) * inner);
        ctx.lineTo(b.midX() + std::cos(angle) * (r - width / 2),
                   b.midY() + std::sin(angle) * (r - width / 2));
        ctx.strokePath();
    }
    ctx.restore();
}

// What a spinner's pixels depend on besides its step: its size and colour,
// the scale it is drawn at and where it falls within a pixel.
struct SpinnerLook {
    Size size;
    Color color;
    double scaleX, scaleY;
    double offsetX, offsetY;  // of its top left corner, in [0, 1) pixels
    bool operator==(const SpinnerLook&) const = default;
};

// The steps' pictures of the last few looks, shared by every spinner: a
// waiting screen steps its spinner for as long as it waits, and copying a
// picture costs far less than stroking twelve antialiased spokes.
class SpinnerPictureCache {
  public:
    static constexpr size_t kLooks = 8;
    // Larger spinners are stroked each time rather than kept.
    static constexpr double kMaxSide = 128;

    gfx::ImagePtr picture(const SpinnerLook& look, int step) {
        RC_CHECK_MAIN_THREAD();
        const int w = int(std::ceil(look.size.width * look.scaleX + look.offsetX));
        const int h = int(std::ceil(look.size.height * look.scaleY + look.offsetY));
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;
        auto it = std::find_if(looks_.begin(), looks_.end(),
                               [&](const Entry& e) { return e.look == look; });
        if (it == looks_.end()) {
            if (looks_.size() == kLooks) looks_.pop_back();
            looks_.insert(looks_.begin(), Entry{look, {}});
        } else if (it != looks_.begin()) {
            std::rotate(looks_.begin(), it, it + 1);
        }
        gfx::ImagePtr& slot = looks_.front().steps[size_t(step)];
        if (!slot) {
            auto image = gfx::Image::create(w, h);
            gfx::CairoContext pc(image);
            pc.translate(look.offsetX, look.offsetY);
            pc.scale(look.scaleX, look.scaleY);
            strokeSpinnerSpokes(pc, Rect{0, 0, look.size.width, look.size.height}, look.color,
                                step);
            slot = std::move(image);
        }
        return slot;
    }

  private:
    struct Entry {
        SpinnerLook look;
        std::array<gfx::ImagePtr, ActivityIndicatorView::kSpokes> steps;
    };
    std::vector<Entry> looks_ GUARDED_BY(platform::mainThread);  // most recent first
};

SpinnerPictureCache& spinnerPictures() {
    static SpinnerPictureCache cache;
    return cache;
}
}  // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect{0, 0, sideFor(style), sideFor(style)}), style_(style), color_(colorFor(style)) {
    setUserInteractionEnabled(false);
    setHidden(true);
    // Each step redraws it alone: what lies under it (a paused picture) is
    // kept by the window rather than drawn again twelve times a second.
    keepsBackdrop_ = true;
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
    // A picture of the step drawn at the spinner's pixels looks the same as
    // the strokes; only a transform that turns or skews has no such place.
    const std::optional<AffineTransform> t = ctx.pixelTransform();
    if (!t || t->b != 0 || t->c != 0 || t->a <= 0 || t->d <= 0) {
        strokeSpinnerSpokes(ctx, b, color_, step_);
        return;
    }
    const Point origin = t->apply(Point{b.minX(), b.minY()});
    const double px = std::floor(origin.x), py = std::floor(origin.y);
    const SpinnerLook look{b.size, color_, t->a, t->d, origin.x - px, origin.y - py};
    const gfx::ImagePtr picture = spinnerPictures().picture(look, step_);
    if (!picture) {
        strokeSpinnerSpokes(ctx, b, color_, step_);
        return;
    }
    ctx.save();
    ctx.concat(t->inverted());  // user space is now the target's pixels
    ctx.drawImage(*picture,
                  {px, py, double(picture->pixelWidth()), double(picture->pixelHeight())});
    ctx.restore();
}

void ActivityIndicatorView::describe(std::string& out) const {
    out += " style=" + std::to_string(int(style_));
    if (animating_) out += " animating";
}

}  // namespace ui

/*
 * Builds the views of the authorize sheet and takes them down again. The flow reaches it through
 * two hooks: presenting clears what an earlier sheet left, builds the modal layer with panel,
 * page, close button and indicator, and starts the bounce. A tap on the button goes back to the
 * flow as a cancel, and the flow's indicator state arrives through an observer. The four view
 * members are set by one call and reset together, so a null panel means that no sheet is up.
 */
#include "services/microblog/KarvoTolviAuthorizeSheet.h"

#include <cmath>

#include "platform/gfx/CairoContext.h"
#include "platform/ui/Animation.h"

namespace services::microblog {

namespace {

constexpr double kCloseSide = 29;

ui::Rect rect(const SheetRect& r) {
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

// The panel must not count as opaque, because its veil has an alpha of 0.8 and what lies behind
// shows through.
KarvoTolviSheetPanel::KarvoTolviSheetPanel(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clear());
    setOpaque(false);
    setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
}

// The lines are computed from r, so they surround the page when r covers the whole panel. They are
// stroked after the fill, which would otherwise cover them.
void KarvoTolviSheetPanel::drawRect(gfx::Context& ctx, const ui::Rect& r) {
    ctx.setFillColor(gfx::Color::rgba(0.3, 0.3, 0.3, 0.8));
    ctx.fillRect(r);
    ctx.setStrokeColor(gfx::Color::rgba(0.3, 0.3, 0.3, 1.0));
    ctx.setLineWidth(1);
    for (const auto& line : frameLines({r.origin.x, r.origin.y, r.size.width, r.size.height})) {
        ctx.beginPath();
        ctx.moveTo(line.x0, line.y0);
        ctx.lineTo(line.x1, line.y1);
        ctx.drawPath(gfx::PathDrawingMode::Stroke);
    }
}

gfx::ImagePtr KarvoTolviAuthorizeSheet::drawnCloseImage() {
    auto image = gfx::Image::create(int(kCloseSide), int(kCloseSide));
    {
        gfx::CairoContext ctx(image);
        ctx.setFillColor(gfx::Color::rgba(0.15, 0.15, 0.15, 0.9));
        // A disc: four quarter arcs around the square.
        const double lo = 1, hi = kCloseSide - 1, mid = kCloseSide / 2, r = mid - 1;
        ctx.beginPath();
        // With a side of 29 the disc runs from 1 to 28 around the centre 14.5 with radius 13.5.
        // Each arc ends at the middle of a side, where the next one starts.
        ctx.moveTo(mid, lo);
        ctx.addArcToPoint(hi, lo, hi, mid, r);
        ctx.addArcToPoint(hi, hi, mid, hi, r);
        ctx.addArcToPoint(lo, hi, lo, mid, r);
        ctx.addArcToPoint(lo, lo, mid, lo, r);
        ctx.closePath();
        ctx.drawPath(gfx::PathDrawingMode::Fill);
        ctx.setStrokeColor(gfx::Color::whiteColor());
        ctx.setLineWidth(2.5);
        ctx.beginPath();
        ctx.moveTo(9.5, 9.5);
        ctx.lineTo(19.5, 19.5);
        ctx.moveTo(19.5, 9.5);
        ctx.lineTo(9.5, 19.5);
        ctx.drawPath(gfx::PathDrawingMode::Stroke);
    }
    image->setName(kCloseImageName);
    return image;
}

ui::Rect KarvoTolviAuthorizeSheet::panelFrame(const ui::Rect& window) const {
    // The application frame in the device's portrait coordinates, as the
    // orientation rule reads it (the status bar along the portrait edge).
    const double sb = options_.statusBarHeight;
    // The window is landscape, so its height less the status bar becomes the portrait width: 1024
    // by 768 with a bar of 20 gives 748 by 1024.
    const SheetRect portrait{sb, 0, window.size.height - sb, window.size.width};
    const SheetPlacement p = sizeToFitOrientation(portrait, options_.orientation, options_.pad);
    const double cx = window.origin.x + window.size.width / 2;
    // The centre is taken in window coordinates, not from the placement. In the same window it is
    // 512, 20 + 374 = 394, so a sheet of 614 by 448 starts at 205, 170.
    const double cy = window.origin.y + sb + std::ceil((window.size.height - sb) / 2);
    return {cx - p.frame.width / 2, cy - p.frame.height / 2, p.frame.width, p.frame.height};
}

std::function<void(const std::shared_ptr<KarvoTolviAuthorizeView>&)>
KarvoTolviAuthorizeSheet::presentHook() {
    // The hook holds the sheet weakly, so an environment that stores it does not keep the sheet
    // alive. The sheet must already be owned by a shared_ptr here, else the hook does nothing.
    std::weak_ptr<KarvoTolviAuthorizeSheet> weak = weak_from_this();
    return [weak](const std::shared_ptr<KarvoTolviAuthorizeView>& flow) {
        if (auto self = weak.lock()) self->present(flow);
    };
}

std::function<void(KarvoTolviAuthorizeView&)> KarvoTolviAuthorizeSheet::removedHook() {
    std::weak_ptr<KarvoTolviAuthorizeSheet> weak = weak_from_this();
    return [weak](KarvoTolviAuthorizeView&) {
        if (auto self = weak.lock()) self->removed();
    };
}

void KarvoTolviAuthorizeSheet::present(const std::shared_ptr<KarvoTolviAuthorizeView>& flow) {
    auto window = options_.window.lock();
    if (!window) return;
    // Takes down any sheet still up; otherwise its modal layer would stay in the window with no
    // member left to remove it.
    removed();
    modal_ = std::make_shared<ui::View>(window->bounds());
    const ui::Rect frame = panelFrame(window->bounds());
    panel_ = std::make_shared<KarvoTolviSheetPanel>(frame);
    const double w = frame.size.width, h = frame.size.height;

    // A flow without a web view still gets its panel and close button, so the user can cancel.
    if (auto page = flow->webView() ? flow->webView()->view() : nullptr) {
        page->setFrame(rect(webViewFrame(w, h)));
        page->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        panel_->addSubview(page);
    }

    close_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
    gfx::ImagePtr picture = options_.imageNamed ? options_.imageNamed(kCloseImageName) : nullptr;
    close_->setImage(picture ? picture : drawnCloseImage(), ui::ControlStateNormal);
    close_->setTitleColor(gfx::Color::rgba(167 / 255.0, 184 / 255.0, 216 / 255.0, 1),
                          ui::ControlStateNormal);
    close_->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateHighlighted);
    close_->titleLabel()->setFont(gfx::Font::boldSystemFont(12));
    close_->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin |
                                ui::AutoresizingFlexibleBottomMargin);
    close_->sizeToFit();
    // Replaces the size that sizeToFit chose, so the button keeps its fixed frame whatever picture
    // it was given.
    close_->setFrame(rect(closeButtonFrame()));
    // The button does not own the flow: a tap after the flow is gone does nothing.
    std::weak_ptr<KarvoTolviAuthorizeView> weakFlow = flow;
    close_->addAction(
        [weakFlow](ui::Control&, const ui::Event*) {
            if (auto f = weakFlow.lock()) f->cancel();
        },
        ui::ControlEventTouchUpInside);
    panel_->addSubview(close_);

    indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    indicator_->setAutoresizingMask(
        ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
        ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
    indicator_->sizeToFit();
    const ui::Rect page = rect(webViewFrame(w, h));
    indicator_->setCenter(
        {page.origin.x + page.size.width / 2, page.origin.y + page.size.height / 2});
    panel_->addSubview(indicator_);
    // The flow stores this observer and may outlive the views, so the indicator is held weakly and
    // late reports are dropped.
    std::weak_ptr<ui::ActivityIndicatorView> weakIndicator = indicator_;
    auto spin = [weakIndicator](bool spinning) {
        auto indicator = weakIndicator.lock();
        if (!indicator) return;
        if (spinning)
            indicator->startAnimating();
        else
            indicator->stopAnimating();
    };
    // The flow starts loading before it presents and reports only changes, so a spin that has
    // already begun must be read once here.
    spin(flow->isIndicatorSpinning());
    flow->setIndicatorObserver(spin);

    modal_->addSubview(panel_);
    window->addSubview(modal_);
    // The first scale is set without animation, then the steps run from 1: 0.001 to 1.1 in 0.2 s,
    // to 0.9 in 0.15 s and to 1.0 in 0.15 s.
    panel_->setTransform(gfx::AffineTransform::makeScale(kBounce[0].scale, kBounce[0].scale));
    bounce(1);
}

void KarvoTolviAuthorizeSheet::bounce(size_t step) {
    // Ends the chain after the last step, or when the sheet was removed while a step was running.
    if (step >= kBounce.size() || !panel_) return;
    std::weak_ptr<KarvoTolviAuthorizeSheet> weak = weak_from_this();
    std::weak_ptr<ui::View> panel = panel_;
    const double scale = kBounce[step].scale;
    ui::Animator::animateWithDuration(
        kBounce[step].durationMs / 1000.0,
        [panel, scale] {
            if (auto p = panel.lock())
                p->setTransform(gfx::AffineTransform::makeScale(scale, scale));
        },
        [weak, step](bool) {
            if (auto self = weak.lock()) self->bounce(step + 1);
        });
}

void KarvoTolviAuthorizeSheet::removed() {
    if (modal_) modal_->removeFromSuperview();
    // Has to come before the reset, while the panel can still be named.
    if (panel_) ui::Animator::removeAllAnimations(*panel_);
    modal_.reset();
    panel_.reset();
    close_.reset();
    indicator_.reset();
}

}  // namespace services::microblog

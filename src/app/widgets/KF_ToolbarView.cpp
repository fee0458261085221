/*
 * Builds the bar with its two buttons and turns their taps into delegate calls. The items call
 * cancelAction or compelteAction, which pass the panel itself to the delegate, if it still exists.
 * The panel does not move on a tap; its owner decides that through showToolbarView.
 */
#include "app/widgets/KF_ToolbarView.h"

#include "platform/foundation/StringsTable.h"
#include "platform/ui/Animation.h"

namespace {

ui::Rect atLeftEdge(const ui::Rect& r) {
    return {0, r.y(), r.width(), r.height()};
}

}  // namespace

KF_ToolbarView::KF_ToolbarView(const ui::Rect& frame) : View(atLeftEdge(frame)) {
    myToolbar_ = std::make_shared<ui::Toolbar>(ui::Rect{0, 0, frame.width(), kBarHeight});
    // The items reach the panel through a plain pointer: the bar dies with it.
    KF_ToolbarView* self = this;
    auto cancel = std::make_shared<ui::BarButtonItem>(
        platform::localizedString("ALERT_BUTTON_CAN", "取消"), ui::BarButtonItemStyle::Bordered,
        [self](ui::BarButtonItem&) { self->cancelAction(); });
    // Takes up the free width and so pushes the two buttons to opposite ends.
    auto space = std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::FlexibleSpace);
    auto done = std::make_shared<ui::BarButtonItem>(
        platform::localizedString("KF_ToolbarView2", "完成"), ui::BarButtonItemStyle::Bordered,
        [self](ui::BarButtonItem&) { self->compelteAction(); });
    myToolbar_->setItems({cancel, space, done});
    setBackgroundColor(gfx::Color::whiteColor());
}

KF_ToolbarView::~KF_ToolbarView() {
    // Items hold a pointer to the panel; drop them with it.
    myToolbar_->setItems({});
}

void KF_ToolbarView::drawRect(gfx::Context&, const ui::Rect&) {
    addSubview(myToolbar_);
}

void KF_ToolbarView::cancelAction() {
    if (auto d = delegate()) d->didCanceled(*this);
}

void KF_ToolbarView::compelteAction() {
    if (auto d = delegate()) d->didFinashed(*this);
}

void KF_ToolbarView::showToolbarView(bool show) {
    ui::Animator::beginAnimations("");
    ui::Animator::setAnimationDuration(kSlideSeconds);
    ui::Animator::setAnimationCurve(ui::AnimationCurve::EaseInOut);
    ui::Rect f = frame();
    // Only y changes: a panel at y = 480 moves to 220 and keeps its size.
    if (show) f = {f.x(), kShownTop, f.width(), f.height()};
    setFrame(f);
    ui::Animator::commitAnimations();
}

/*
 * Fills the navigation item of whichever screen is on top and skins the bar. The title and button
 * methods build a view, store it in that item and call refreshBar to show it, so they must run
 * once the screen is on the stack; with no top screen there is nothing to fill. The hide and
 * enable methods go the other way, fetching a button's custom view through itemView. The order
 * matters for titles: setupDetailTitleView builds on the label that setUpTitleView left behind.
 */
#include "app/base/LRNavigationController.h"

#include <algorithm>

#include "app/widgets/LRFontCategory.h"
#include "app/widgets/LRImageCategory.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// An absent title measures 0, so the fixed terms in the callers decide the width: max(10, 0 + 20)
// = 20 for a right item, max(10, 0) + 30 = 40 for a left one.
double titleWidth(const std::optional<std::string>& title, const gfx::Font& font) {
    return title ? gfx::measureText(*title, font).width : 0;
}

}  // namespace

// Use this rather than a bare constructor: the button builders call shared_from_this, which needs
// a shared_ptr owner. The picture name starts unset, so a skin needs setBackImageString followed
// by setNavigationBarImage.
std::shared_ptr<LRNavigationController> LRNavigationController::initWithRootViewController(
    const ui::ViewControllerPtr& root) {
    auto nav = std::make_shared<LRNavigationController>();
    nav->setRoot(root);
    nav->navigationBar()->setBarStyle(ui::BarStyle::Black);
    nav->backImageString_.reset();
    nav->setNavigationBarImage();
    return nav;
}

LRNavigationController::~LRNavigationController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void LRNavigationController::setNavigationBarImage() {
    gfx::ImagePtr picture;
    // With no name the picture stays null and is still handed on, so resetting the name and
    // calling this again replaces an earlier picture.
    if (backImageString_)
        picture = LRImageCategory::imageWithName(*backImageString_, "png", 10, 10);
    // The empty test must come first, because stoi throws on an empty string; an unknown version
    // thus counts as new. stoi stops at the first dot, so "7.1.2" compares as 7.
    if (ui::Device::systemVersion().empty() || std::stoi(ui::Device::systemVersion()) >= 5) {
        // Every bar of the application takes it, this one's included.
        ui::NavigationBar::setAppearanceBackgroundImage(picture);
    } else {
        // The bar appearance came with system 5, so older systems get the picture on this bar's
        // layer alone.
        navigationBar()->setLayerContents(picture);
        navigationBar()->setBarStyle(ui::BarStyle::Black);
    }
}

void LRNavigationController::setUpTitleView(const std::string& title) {
    const gfx::Font font = gfx::Font::boldSystemFont(18);
    // Measured with the same font the label gets, plus 10 points of slack. Change both together,
    // or the text shrinks to fit or leaves a gap.
    auto label =
        std::make_shared<ui::Label>(ui::Rect{0, 0, gfx::measureText(title, font).width + 10, 30});
    label->setFont(font);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextColor(gfx::Color::whiteColor());
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setBackgroundColor(gfx::Color::clear());
    label->setTag(kTitleTag);
    label->setText(title);
    // This replaces the whole title view, including a container made by setupDetailTitleView, so a
    // detail line has to be set again afterwards.
    if (auto top = topViewController()) top->navigationItem().titleView = label;
    refreshBar();
    setNavigationBarImage();
}

void LRNavigationController::setupDetailTitleView(const std::string& detail) {
    auto top = topViewController();
    if (!top) return;
    auto label = std::make_shared<ui::Label>(ui::Rect{0, 20, 200, 13});
    label->setFont(LRFontCategory::minMinFont());
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextColor(gfx::Color::rgba(214 / 255.0, 243 / 255.0, 1, 1));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setBackgroundColor(gfx::Color::clear());
    label->setTag(kDetailTitleTag);
    label->setText(detail);
    ui::ViewPtr titleView = top->navigationItem().titleView;
    // A plain label means the title has no detail line yet. It moves into a 200 by 33 container:
    // title from 0 to 20, detail from 20 to 33.
    if (auto title = std::dynamic_pointer_cast<ui::Label>(titleView)) {
        auto container = std::make_shared<ui::View>(ui::Rect{0, 0, 200, 33});
        container->setBackgroundColor(gfx::Color::clear());
        // The label still has the frame setUpTitleView measured for it, so it is laid out again in
        // the container's coordinates.
        title->setFrame({0, 0, 200, 20});
        container->addSubview(title);
        container->addSubview(label);
        top->navigationItem().titleView = container;
    } else if (titleView) {
        // On later calls the title view is the container, so only the text of the existing detail
        // label changes and the new label is dropped. With no title view at all, no detail is
        // shown.
        if (auto old =
                std::dynamic_pointer_cast<ui::Label>(titleView->viewWithTag(kDetailTitleTag)))
            old->setText(detail);
    }
    refreshBar();
    setNavigationBarImage();
}

// The action is tied to the top screen as its target, not to this controller. An empty selector or
// a null screen adds no action, since calling an empty std::function would throw; setUpFinishItem
// uses this to attach its own.
std::shared_ptr<ui::Button> LRNavigationController::itemButton(const ui::ViewControllerPtr& top,
                                                               Action selector) {
    auto b = std::make_shared<ui::Button>();
    b->setBackgroundColor(gfx::Color::clear());
    b->titleLabel()->setFont(LRFontCategory::minBoldFont());
    b->setTitleColor(gfx::Color::lightGrayColor(), ui::ControlStateHighlighted);
    if (selector && top)
        b->addTarget(
            top, [selector](ui::Control&, const ui::Event*) { selector(); },
            ui::ControlEventTouchUpInside);
    return b;
}

void LRNavigationController::setUpRightItem(const std::optional<std::string>& title,
                                            const std::optional<std::string>& imageString,
                                            Action selector) {
    auto top = topViewController();
    if (!top) return;
    auto b = itemButton(top, std::move(selector));
    if (title) b->setTitle(*title, ui::ControlStateNormal);
    gfx::ImagePtr picture =
        LRImageCategory::imageWithName(imageString.value_or("Nav_finish"), "png");
    b->setBackgroundImage(picture, ui::ControlStateNormal);
    // The 20 points of padding are inside the max here, so the floor of 10 applies to the padded
    // width.
    const double width = std::max(10.0, titleWidth(title, LRFontCategory::minBoldFont()) + 20);
    ui::Rect frame{0, 13, width, 30};
    // Only a picture the caller named, and that loaded, sets the button's size; it is centred in
    // the 44-point bar, so a picture 24 high sits at y = 10. The default picture is stretched over
    // the text frame instead.
    if (imageString && picture) {
        frame.size = picture->size();
        frame.origin.y = (44 - frame.size.height) / 2;
    }
    b->setFrame(frame);
    top->navigationItem().rightBarButtonItem = std::make_shared<ui::BarButtonItem>(b);
    refreshBar();
}

void LRNavigationController::setUpLeftItem(const std::optional<std::string>& title,
                                           const std::optional<std::string>& imageString,
                                           Action selector, int) {
    auto top = topViewController();
    if (!top) return;
    auto b = itemButton(top, std::move(selector));
    b->setBackgroundImage(imageString ? LRImageCategory::imageWithName(*imageString, "png")
                                      : LRImageCategory::imageNavItemRightRed(),
                          ui::ControlStateNormal);
    if (title) b->setTitle(*title, ui::ControlStateNormal);
    // In UIKit's order of top, left, bottom, right, the sides take 15 + 5 = 20 of the 30 points
    // added to the width below, and the title sits a little right of centre.
    b->setTitleEdgeInsets({10, 15, 10, 5});
    const double width = std::max(10.0, titleWidth(title, LRFontCategory::minBoldFont()));
    b->setFrame({0, 13, width + 30, 30});
    top->navigationItem().leftBarButtonItem = std::make_shared<ui::BarButtonItem>(b);
    refreshBar();
}

void LRNavigationController::setUpFinishItem() {
    auto top = topViewController();
    if (!top) return;
    // No target or selector here: this button acts on the controller, not on the top screen.
    auto b = itemButton(nullptr, {});
    const std::string title = "取消";
    b->setTitle(title, ui::ControlStateNormal);
    b->setBackgroundImage(LRImageCategory::imageWithName("Nav_finish", "png"),
                          ui::ControlStateNormal);
    b->setTitleColor(gfx::Color::grayColor(), ui::ControlStateHighlighted);
    const double width = std::max(10.0, titleWidth(title, LRFontCategory::minBoldFont()));
    b->setFrame({0, 13, width + 20, 30});
    // The controller owns the screen, the screen its item and the item this button, so a strong
    // capture would be a cycle and none of them would be freed.
    std::weak_ptr<LRNavigationController> self =
        std::static_pointer_cast<LRNavigationController>(shared_from_this());
    b->addAction(
        [self](ui::Control&, const ui::Event*) {
            if (auto s = self.lock()) s->done();
        },
        ui::ControlEventTouchUpInside);
    top->navigationItem().leftBarButtonItem = std::make_shared<ui::BarButtonItem>(b);
    refreshBar();
}

// The item goes into the left slot, which setUpLeftItem and setUpFinishItem also fill, so the last
// of the three calls wins.
void LRNavigationController::setUpBackItem(const std::optional<std::string>& title) {
    auto top = topViewController();
    if (!top) return;
    std::weak_ptr<LRNavigationController> self =
        std::static_pointer_cast<LRNavigationController>(shared_from_this());
    auto item = std::make_shared<ui::BarButtonItem>(
        title.value_or("返回"), ui::BarButtonItemStyle::Bordered, [self](ui::BarButtonItem&) {
            if (auto s = self.lock()) s->pop();
        });
    top->navigationItem().leftBarButtonItem = item;
    refreshBar();
}

void LRNavigationController::pop() {
    popViewControllerAnimated(true);
}

void LRNavigationController::done() {
    dismissViewController(true);
}

void LRNavigationController::hideNavigationBar(bool animated) {
    setNavigationBarHidden(true, animated);
}

void LRNavigationController::showNavigationbar(bool animated) {
    setNavigationBarHidden(false, animated);
}

// Draws a strip inside the top screen's own view, apart from the real bar. Call it once per
// screen, as each call adds another strip; change the text later with
// updateCustomNavigationBarTitle.
void LRNavigationController::setUpCustomNavigationBarWithTitle(const std::string& title) {
    auto top = topViewController();
    if (!top) return;
    auto strip =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_NavigationBar", "png"));
    strip->setFrame({5, 0, 310, 25});
    strip->setTag(kCustomBarTag);
    auto label = std::make_shared<ui::Label>(ui::Rect{35, 0, 240, 25});
    label->setTag(kCustomBarTitleTag);
    label->setText(title);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setFont(LRFontCategory::maxBoldFont());
    label->setBackgroundColor(gfx::Color::clear());
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setTextColor(gfx::Color::whiteColor());
    strip->addSubview(label);
    top->view()->addSubview(strip);
}

void LRNavigationController::updateCustomNavigationBarTitle(const std::string& title) {
    auto top = topViewController();
    if (!top) return;
    // The label is looked up inside the strip, so a view elsewhere on the screen with the same tag
    // isn't taken for it. Without a strip nothing happens.
    if (auto strip = top->view()->viewWithTag(kCustomBarTag))
        if (auto label =
                std::dynamic_pointer_cast<ui::Label>(strip->viewWithTag(kCustomBarTitleTag)))
            label->setText(title);
}

// The member pointer picks the slot, so one method serves the left, right and back items. The
// result is null when there is no top screen, no item in the slot or no custom view in the item;
// enable and hide both accept that.
ui::ViewPtr LRNavigationController::itemView(
    ui::BarButtonItemPtr ui::NavigationItem::*which) const {
    auto top = topViewController();
    if (!top) return nullptr;
    const ui::BarButtonItemPtr& item = top->navigationItem().*which;
    return item ? item->customView() : nullptr;
}

namespace {
// Only a control can be enabled; the cast gives null for a null pointer or a plain view, and the
// call then does nothing.
void enable(const ui::ViewPtr& v, bool on) {
    if (auto c = std::dynamic_pointer_cast<ui::Control>(v)) c->setEnabled(on);
}
void hide(const ui::ViewPtr& v, bool hidden) {
    if (v) v->setHidden(hidden);
}
}  // namespace

void LRNavigationController::hideRightItem() {
    hide(itemView(&ui::NavigationItem::rightBarButtonItem), true);
}
void LRNavigationController::setRightItemEnable() {
    enable(itemView(&ui::NavigationItem::rightBarButtonItem), true);
}
void LRNavigationController::setRightItemUnEnable() {
    enable(itemView(&ui::NavigationItem::rightBarButtonItem), false);
}
void LRNavigationController::setLeftItemShow() {
    hide(itemView(&ui::NavigationItem::leftBarButtonItem), false);
}
// Hides the button's view but leaves the item in its slot, so setLeftItemShow can bring it back
// with its title and action.
void LRNavigationController::setLeftItemHide() {
    hide(itemView(&ui::NavigationItem::leftBarButtonItem), true);
}
void LRNavigationController::setLeftItemEnable() {
    enable(itemView(&ui::NavigationItem::leftBarButtonItem), true);
}
void LRNavigationController::setLeftItemUnEnable() {
    enable(itemView(&ui::NavigationItem::leftBarButtonItem), false);
}
void LRNavigationController::setBackItemEnable() {
    enable(itemView(&ui::NavigationItem::backBarButtonItem), true);
}
void LRNavigationController::setBackItemUnEnable() {
    enable(itemView(&ui::NavigationItem::backBarButtonItem), false);
}

bool LRNavigationController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation o) const {
    return o == ui::InterfaceOrientation::LandscapeRight ||
           o == ui::InterfaceOrientation::LandscapeLeft;
}

/*
 * Builds one button per title and repaints them all when the selection changes. The constructor,
 * setSelectedIndex and a tap each store the selection as a button tag and then call
 * updateSelectedState, which compares that tag with each button's own to choose colours and
 * pictures for the style. In styles 1 and 2 the same pass also starts the indicator's slide.
 * Titles are set apart from this, straight on the button found by its tag.
 */
#include "app/widgets/LRCustomSegmentedView.h"

#include <cstdio>

#include "app/widgets/LRImageCategory.h"
#include "platform/ui/Animation.h"

namespace {

gfx::Color rgb(int r, int g, int b) {
    return gfx::Color::rgba(r / 255.0, g / 255.0, b / 255.0);
}

const gfx::Color& normalTitle() {
    static const gfx::Color c = rgb(101, 101, 101);
    return c;
}

// The caps of 10 at the left and top keep the picture's edges from being stretched when it fills a
// wider button.
ui::ImagePtr tabPicture(const char* name) {
    return LRImageCategory::imageWithName(name, "png", LRCustomSegmentedView::kBackgroundCap,
                                          LRCustomSegmentedView::kBackgroundCap);
}

}  // namespace

LRCustomSegmentedView::LRCustomSegmentedView(const ui::Rect& frame, std::vector<std::string> items,
                                             int32_t style)
    : ui::View(frame), items_(std::move(items)), style_(style) {
    selectedIndex_ = kButtonTagBase;
    setBackgroundColor(std::nullopt);
    const double w = frame.width(), h = frame.height();
    backgroundImageView_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, w, h});
    backgroundImageView_->setBackgroundColor(std::nullopt);
    addSubview(backgroundImageView_);

    // Without titles there is nothing to divide by. With them, a frame 320 wide and 4 titles give
    // 80 each. The width is worked out only here, so a later setItems moves no button.
    width_ = items_.empty() ? 0 : w / double(items_.size());
    titleFont_ = gfx::Font::boldSystemFont(kTitleSize);

    const char* backgroundName = nullptr;
    const char* indicatorName = nullptr;
    if (style_ == 1) {
        backgroundName = "BG_segment";
        indicatorName = "Seg_blue_line";
    } else if (style_ == 2) {
        backgroundName = "BG_segment2";
        indicatorName = "Seg_blue_arrow1";
    } else if (style_ != 3) {
        // Style 4 comes through here too, though updateSelectedState reads these pictures only for
        // the position-picture look. The six fields are public, so a screen can set its own
        // pictures and then call updateSelectedState.
        ui::ImagePtr selected = LRImageCategory::imageWithName("BG_segment_selected", "png");
        selectedImageLeft = selectedImageCenter = selectedImageRight = selected;
        unSelectedImageLeft = unSelectedImageCenter = unSelectedImageRight = nullptr;
    }
    if (backgroundName) {
        backgroundImageView_->setImage(LRImageCategory::imageWithName(backgroundName));
        // indicatorFrame reads width_ and selectedIndex_, so both must be set before this point.
        selectedImageArrow_ = std::make_shared<ui::ImageView>(indicatorFrame());
        selectedImageArrow_->setBackgroundColor(rgb(28, 140, 236));
        selectedImageArrow_->setImage(LRImageCategory::imageWithName(indicatorName));
        addSubview(selectedImageArrow_);
    }

    for (size_t i = 0; i < items_.size(); ++i) {
        auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
        button->setFrame({width_ * double(i), 0, width_, h});
        button->setTag(kButtonTagBase + int(i));
        button->titleLabel()->setFont(titleFont_);
        button->setTitleColor(normalTitle(), ui::ControlStateNormal);
        button->setBackgroundColor(std::nullopt);
        button->setTitle(items_[i], ui::ControlStateNormal);
        // The buttons are the view's own subviews: they do not outlive it
        // while it can be tapped.
        button->addAction(
            [this](ui::Control& sender, const ui::Event*) {
                selectedItem(static_cast<ui::Button&>(sender));
            },
            ui::ControlEventTouchUpInside);
        addSubview(button);
    }
    // Must follow the loop, because the buttons are looked up by tag among the subviews.
    updateSelectedState();
}

ui::Rect LRCustomSegmentedView::indicatorFrame() const {
    // With segments 80 wide, a height of 40 and tag 102 selected, x is 2 * 80 + 4 = 164, y is 36,
    // and the bar is 72 by 4.
    return {width_ * double(selectedIndex_ - kButtonTagBase) + kIndicatorInset,
            bounds().height() - kIndicatorHeight, width_ - 2 * kIndicatorInset, kIndicatorHeight};
}

std::shared_ptr<ui::Button> LRCustomSegmentedView::buttonAt(int32_t index) {
    // The cast turns a view of another kind that carries the tag into null, so callers must check
    // the result.
    return std::dynamic_pointer_cast<ui::Button>(viewWithTag(kButtonTagBase + index));
}

// The position is not checked against the titles. With 3 segments, position 7 stores 107, which
// matches no button: all are painted unselected and the indicator stays where it was.
void LRCustomSegmentedView::setSelectedIndex(int32_t index) {
    selectedIndex_ = kButtonTagBase + index;
    updateSelectedState();
}

void LRCustomSegmentedView::updateTitle(int32_t index, const std::string& titleString) {
    if (auto button = buttonAt(index)) button->setTitle(titleString, ui::ControlStateNormal);
}

void LRCustomSegmentedView::setItemTitle(const std::string& title, int32_t index) {
    updateTitle(index, title);
}

void LRCustomSegmentedView::slideIndicator() {
    // The indicator is created only for styles 1 and 2, and setSelectedImageArrow can replace it
    // with null.
    if (!selectedImageArrow_) return;
    ui::Animator::beginAnimations("animationID");
    ui::Animator::setAnimationDuration(kSlideSeconds);
    ui::Animator::setAnimationCurve(ui::AnimationCurve::EaseInOut);
    ui::Animator::setAnimationRepeatAutoreverses(false);
    // The frame is changed between begin and commit so that the move is animated.
    selectedImageArrow_->setFrame(indicatorFrame());
    ui::Animator::commitAnimations();
}

// Runs at each repaint of an unselected tab, so earlier underlines are taken off first and they do
// not pile up.
void LRCustomSegmentedView::replaceUnderline(ui::Button& button) {
    // Collected before anything is removed, so that the subview list does not change while it is
    // being walked.
    std::vector<ui::ViewPtr> old;
    for (const ui::ViewPtr& v : button.subviews())
        if (v->tag() == kUnderlineTag) old.push_back(v);
    for (const ui::ViewPtr& v : old) v->removeFromSuperview();
    const ui::Rect b = button.bounds();
    auto underline = std::make_shared<ui::ImageView>(
        ui::Rect{0, b.height() - kUnderlineHeight, b.width(), kUnderlineHeight});
    underline->setTag(kUnderlineTag);
    underline->setImage(LRImageCategory::imageWithName("IM_room_page_segment_line", "png", 1, 1));
    button.addSubview(underline);
}

void LRCustomSegmentedView::updateSelectedState() {
    // An empty list would make the unsigned size() - 1 wrap round to a huge number.
    if (items_.empty()) return;
    const size_t last = items_.size() - 1;
    for (size_t i = 0; i < items_.size(); ++i) {
        auto button = buttonAt(int32_t(i));
        if (!button) continue;
        ui::ImagePtr selectedPicture = selectedImageCenter,
                     unselectedPicture = unSelectedImageCenter;
        // The first test wins, so a lone segment uses the left picture. Of three segments, the
        // first gets left, the second centre and the third right.
        if (i == 0) {
            selectedPicture = selectedImageLeft;
            unselectedPicture = unSelectedImageLeft;
        } else if (i == last) {
            selectedPicture = selectedImageRight;
            unselectedPicture = unSelectedImageRight;
        }
        const bool selected = button->tag() == selectedIndex_;
        switch (style_) {
            case 1:
            case 2:
                if (selected) {
                    button->setTitleColor(style_ == 1 ? rgb(28, 140, 236) : rgb(13, 65, 123),
                                          ui::ControlStateNormal);
                    // At most one button matches the selected tag, so a repaint starts at most one
                    // slide. The first repaint, from the constructor, slides to the frame the
                    // indicator already has.
                    slideIndicator();
                } else {
                    button->setTitleColor(normalTitle(), ui::ControlStateNormal);
                }
                break;
            case 3:
            case 4:
                if (selected) {
                    button->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
                    // Read from its file once here and used for both states, so that pressing the
                    // selected tab does not change its picture.
                    ui::ImagePtr tab = tabPicture("Btn_room_page_segment");
                    button->setBackgroundImage(tab, ui::ControlStateNormal);
                    button->setBackgroundImage(tab, ui::ControlStateHighlighted);
                    // A tab that was unselected until now still carries the underline from
                    // replaceUnderline; one that never was has none to remove.
                    if (ui::ViewPtr underline = button->viewWithTag(kUnderlineTag))
                        underline->removeFromSuperview();
                } else if (style_ == 3) {
                    button->setTitleColor(rgb(204, 186, 152), ui::ControlStateNormal);
                    button->setBackgroundImage(tabPicture("Btn_room_page_segment_un"),
                                               ui::ControlStateNormal);
                    replaceUnderline(*button);
                } else {
                    replaceUnderline(*button);
                    button->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
                    // Style 4 shows no picture behind an unselected tab, so the one set while it
                    // was selected has to go.
                    button->setBackgroundImage(nullptr, ui::ControlStateNormal);
                }
                break;
            default:
                if (selected) {
                    button->setBackgroundImage(selectedPicture, ui::ControlStateNormal);
                    button->setBackgroundImage(selectedPicture, ui::ControlStateHighlighted);
                    button->setTitleColor(rgb(34, 151, 218), ui::ControlStateNormal);
                } else {
                    // Set even when the picture is null, since the button may still hold the
                    // selected picture from an earlier repaint.
                    button->setBackgroundImage(unselectedPicture, ui::ControlStateNormal);
                    button->setBackgroundImage(unselectedPicture, ui::ControlStateHighlighted);
                    button->setTitleColor(normalTitle(), ui::ControlStateNormal);
                }
                button->setBackgroundColor(std::nullopt);
                break;
        }
    }
}

void LRCustomSegmentedView::selectedItem(ui::Button& button) {
    // A tap on the segment already selected ends here, with no repaint and no call to the
    // delegate.
    if (button.tag() == selectedIndex_) return;
    selectedIndex_ = button.tag();
    updateSelectedState();
    // Called last, so a delegate that asks for selectedIndex() already gets the new tag. Tag 102
    // is reported as position 2.
    if (auto d = delegate()) d->selectedSegmentIndex(selectedIndex_ - kButtonTagBase);
}

void LRCustomSegmentedView::describe(std::string& out) const {
    // The longest text, with two 11-character numbers, takes 44 characters and the ending NUL, so
    // 64 is enough.
    char buf[64];
    std::snprintf(buf, sizeof buf, " style=%d selectedIndex=%d", style_, selectedIndex_);
    out += buf;
}

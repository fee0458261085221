// The app's segmented control: a row of equally wide title buttons (tags
// 100 + i), one selected, in one of five looks: 0 (and any unknown value)
// position pictures per segment, 1 and 2 a background with a coloured bar
// that slides under the selected segment, 3 and 4 the room's tab pictures
// with an underline (tag 1000) under unselected segments.
//
// selectedIndex() answers 100 + the selected position (the screens compare
// it with 100, 101, 102); setSelectedIndex and the delegate use positions
// from 0. Only a tap on another segment tells the delegate.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class LRCustomSegmentedViewDelegate {
  public:
    virtual ~LRCustomSegmentedViewDelegate() = default;
    virtual void selectedSegmentIndex(int32_t index) {}
};

class LRCustomSegmentedView : public ui::View {
  public:
    static constexpr int kButtonTagBase = 100;
    static constexpr int kUnderlineTag = 1000;
    static constexpr double kTitleSize = 20;
    static constexpr double kIndicatorHeight = 4;
    static constexpr double kIndicatorInset = 4;
    static constexpr double kUnderlineHeight = 2.5;
    static constexpr double kSlideSeconds = 0.5;
    static constexpr int kBackgroundCap = 10;

    // initWithFrame:items:style: with the first segment selected.
    LRCustomSegmentedView(const ui::Rect& frame, std::vector<std::string> items, int32_t style);
    const char* className() const override { return "LRCustomSegmentedView"; }

    void setSelectedIndex(int32_t index);
    int32_t selectedIndex() const { return selectedIndex_; }
    // Sets the normal-state title of segment index when that view is a button.
    void updateTitle(int32_t index, const std::string& titleString);
    void setItemTitle(const std::string& title, int32_t index);
    void updateSelectedState();
    // The buttons' touch-up-inside action.
    void selectedItem(ui::Button& button);

    std::shared_ptr<LRCustomSegmentedViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<LRCustomSegmentedViewDelegate>& d) { delegate_ = d; }
    const std::vector<std::string>& items() const { return items_; }
    void setItems(std::vector<std::string> items) { items_ = std::move(items); }
    const gfx::Font& titleFont() const { return titleFont_; }
    void setTitleFont(const gfx::Font& f) { titleFont_ = f; }
    int32_t style() const { return style_; }
    double width() const { return width_; }

    ui::ImagePtr selectedImageRight, selectedImageLeft, selectedImageCenter;
    ui::ImagePtr unSelectedImageRight, unSelectedImageLeft, unSelectedImageCenter;
    const std::shared_ptr<ui::ImageView>& selectedImageArrow() const { return selectedImageArrow_; }
    void setSelectedImageArrow(std::shared_ptr<ui::ImageView> v) {
        selectedImageArrow_ = std::move(v);
    }
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const {
        return backgroundImageView_;
    }
    std::shared_ptr<ui::Button> buttonAt(int32_t index);

    // Where the indicator stands under the selected segment.
    ui::Rect indicatorFrame() const;
    void describe(std::string& out) const override;

  private:
    void slideIndicator();
    void replaceUnderline(ui::Button& button);

    std::weak_ptr<LRCustomSegmentedViewDelegate> delegate_;
    std::shared_ptr<ui::ImageView> selectedImageArrow_;
    std::shared_ptr<ui::ImageView> backgroundImageView_;
    gfx::Font titleFont_;
    std::vector<std::string> items_;
    int32_t selectedIndex_ = kButtonTagBase;
    double width_ = 0;
    int32_t style_ = 0;
};

// One tile of the hall's strip (and the login home's): a framed picture with
// a name under it, drawn normal or selected. It holds no data of its own:
// its data source fills the picture, the name and the state each time it
// hands the tile out; the strip switches its state (it is the one strip cell
// that shows selection by its own drawing).
//
// Layout for a frame of W x H: the frame picture 164 x 125 centred at the
// top, the picture 158 x 115 inside it (3 points in, 2 down, filled and
// cropped), the name across the whole width from y 120 down. A tile narrower
// than 164 points still centres both; they reach over its edges.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/widgets/IAInfiniteGridView.h"
#include "app/widgets/LRImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class LRAnthorListCell : public ui::View, public IAInfiniteGridSelectableCell {
  public:
    static constexpr double kFrameWidth = 164;
    static constexpr double kFrameHeight = 125;
    static constexpr double kPictureInset = 3;
    static constexpr double kPictureTop = 2;
    static constexpr double kPictureWidth = 158;
    static constexpr double kPictureHeight = 115;
    static constexpr double kNameTop = 120;
    static constexpr double kNameSize = 15;
    static constexpr const char* kNormalFrame = "Default_anthor_list_cell";
    static constexpr const char* kSelectedFrame = "BG_anthor_list_cell";

    // initWithFrame: in the normal state, without picture or text.
    explicit LRAnthorListCell(const ui::Rect& frame);
    const char* className() const override { return "LRAnthorListCell"; }

    // Idempotent; the picture and the text stay as they are.
    void setSelectedState(bool selected) override;
    bool isSelectedState() const { return selected_; }

    const std::shared_ptr<LRImageView>& imageView() const { return imageView_; }
    void setImageView(std::shared_ptr<LRImageView> v) { imageView_ = std::move(v); }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    void setNameLabel(std::shared_ptr<ui::Label> v) { nameLabel_ = std::move(v); }
    const std::shared_ptr<ui::ImageView>& bgImageView() const { return bgImageView_; }
    void setBgImageView(std::shared_ptr<ui::ImageView> v) { bgImageView_ = std::move(v); }

    static gfx::Color normalNameColour();
    static gfx::Color selectedNameColour();

    void describe(std::string& out) const override;

  private:
    std::shared_ptr<LRImageView> imageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::ImageView> bgImageView_;
    bool selected_ = false;
};

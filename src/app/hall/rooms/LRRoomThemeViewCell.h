// The header tile of one theme's column on the themes page: the theme's
// picture, its name and the number of people online, on the stretched tile
// background.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

class LRImageView;

namespace ui {
class Label;
}

class LRRoomThemeViewCell : public ui::View {
  public:
    static inline const ui::Rect kFrame{0, 0, 290, 95};

    explicit LRRoomThemeViewCell(const ui::Rect& frame = kFrame);
    const char* className() const override { return "LRRoomThemeViewCell"; }

    const std::shared_ptr<LRImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& onlineLabel() const { return onlineLabel_; }

    // The online text: "%lld人", or empty for no one (or a negative count).
    static std::string onlineText(int64_t people);

  private:
    std::shared_ptr<LRImageView> imageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> onlineLabel_;
};

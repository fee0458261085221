// One row of the activity center: the activity's banner in a picture frame
// and its name under it. 125 points high, no selection look.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class LRImageView;

class LRActivityListCell : public ui::TableViewCell {
  public:
    static constexpr double kHeight = 125;
    static constexpr int kFrameTag = 26001;

    LRActivityListCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    const char* className() const override { return "LRActivityListCell"; }

    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<LRImageView>& bannerImageView() const { return bannerImageView_; }

  private:
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<LRImageView> bannerImageView_;
};

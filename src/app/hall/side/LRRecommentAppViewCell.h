// One row of the recommended apps: the app's icon, its name and a one-line
// introduction; 50 points high, subtitle style with a disclosure mark, blue
// selection, the texts white while the row is highlighted.
//
// Thread: the main thread; upadteRoomImageView may be called from any
// thread (the picture is applied on the main loop's next pass).
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/TableViewCell.h"

class LRImageView;

class LRRecommentAppViewCell : public ui::TableViewCell {
  public:
    static constexpr double kHeight = 50;
    static constexpr const char* kPlaceholderIcon = "icon.png";

    LRRecommentAppViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);
    const char* className() const override { return "LRRecommentAppViewCell"; }

    const std::shared_ptr<LRImageView>& picImageView() const { return picImageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& introLabel() const { return introLabel_; }

    void setHighlighted(bool on, bool animated) override;
    // A notification whose object is a picture (gfx::ImagePtr).
    void upadteRoomImageView(const platform::Notification& notification);
    void updateRoomImageViewPart(const gfx::ImagePtr& image);

  private:
    std::shared_ptr<LRImageView> picImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> introLabel_;
};

// The compact row of the user search popover, 320 x 44: level and seller
// badges stacked at the left, the photo, the nickname over the user id, the
// power and camera strip at the right edge, and a grey cover (tag 1009) over
// a hermit user's row.
//
// Thread: the main thread; a photo handed over through upadtePhotoImageView
// may come from any thread and is set on the main loop.
#pragma once

#include <memory>
#include <string>

#include "app/room/users/LRUserListIconsView.h"
#include "app/widgets/LRImageView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadChecker.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class LRUserItem;
class LRViewUitily;

class LRUserListCell1 : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "CellSearch";
    static constexpr double kRowWidth = 320, kRowHeight = 44;
    static constexpr int kHermitCoverTag = 1009;
    static inline const ui::Rect kBackgroundFrame{0, 5, 320, 34};
    static inline const ui::Rect kIconFrame{10, 12, 20, 20};
    static inline const ui::Rect kIconOverSellerFrame{10, 2, 20, 20};
    static inline const ui::Rect kSellerFrame{10, 22, 20, 20};
    static inline const ui::Rect kPhotoFrame{35, 7, 30, 30};
    static constexpr double kPhotoRadius = 5;
    static inline const ui::Rect kNameFrame{70, 7, 245, 15};
    static inline const ui::Rect kIdFrame{70, 25, 130, 15};
    static constexpr double kNameFontSize = 14, kIdFontSize = 12;
    static constexpr double kStripRightMargin = 10;
    static constexpr double kHermitAlpha = 0.5, kCoverAlpha = 0.3;
    static constexpr const char* kBackgroundPicture = "BG_tableView_cell";
    static constexpr const char* kSellerPicture = "Icon_user_seller";

    // initWithStyle:reuseIdentifier:userItem:; router gives the photo
    // addresses (null: the default photo stays).
    static std::shared_ptr<LRUserListCell1> initWithStyle(ui::TableViewCellStyle style,
                                                          std::string reuseIdentifier,
                                                          const std::shared_ptr<LRUserItem>& user,
                                                          const LRViewUitily* router = nullptr);
    LRUserListCell1(ui::TableViewCellStyle style, std::string reuseIdentifier,
                    const LRViewUitily* router);
    const char* className() const override { return "LRUserListCell1"; }

    void updateWithUserItem(const std::shared_ptr<LRUserItem>& user);
    // White name and id while highlighted; black name and grey id otherwise.
    using TableViewCell::setHighlighted;
    void setHighlighted(bool on, bool animated) override;

    void upadtePhotoImageView(const platform::Notification& notification);
    void updatePhotoImageViewPart(const gfx::ImagePtr& image);

    const std::shared_ptr<LRImageView>& photoImageView() const { return photoImageView_; }
    const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<ui::ImageView>& sellerImageView() const { return sellerImageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& rxLabel() const { return rxLabel_; }
    const std::shared_ptr<LRUserListIconsView1>& userListIconsView() const {
        return userListIconsView_;
    }

  private:
    void build();

    const LRViewUitily* router_;
    std::shared_ptr<LRImageView> photoImageView_;
    gfx::ImagePtr defaultPhoto_;  // read once: the photo shown until the user's own comes
    std::shared_ptr<ui::ImageView> iconImageView_;
    std::shared_ptr<ui::ImageView> sellerImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> rxLabel_;
    std::shared_ptr<LRUserListIconsView1> userListIconsView_;
    platform::ThreadChecker thread_;
};

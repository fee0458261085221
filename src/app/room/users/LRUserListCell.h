// The row of the room's user list page: the user's round photo, "name  (id)",
// his badge strip and three buttons (gift, chat, report). Expanded, the row
// shows a panel (tag 80001) under the name with his area, age and mood. The
// visitor row stands for all the room's visitors at once and shows their
// number in place of a user.
//
// The row keeps no user: what it shows are copies in its views. The screen
// sets showUserInfo before every fill, so a reused row takes the form of its
// new user; the panel and its three labels exist only while expanded.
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
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class LRUserItem;
class LRViewUitily;

class LRUserListCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "CellIdentifier";
    static constexpr int kPanelTag = 80001;
    // The row is laid out for a table this wide.
    static constexpr double kRowWidth = 773;
    static constexpr double kRowHeight = 70;
    static inline const ui::Rect kPhotoFrame{30, 10, 50, 50};
    static constexpr double kPhotoRadius = 25;
    static inline const ui::Rect kNameFrame{105, 25, 250, 20};
    static constexpr double kNameFontSize = 15;
    static constexpr double kVisitorFontSize = 18;
    static constexpr double kIconsY = 25;
    // The buttons follow the name label's right edge.
    static constexpr double kButtonSide = 55, kButtonY = 7.5;
    static constexpr double kChatAfterName = 210, kButtonGap = 22.5;
    static constexpr double kLineY = 68, kExpandedLineY = 243, kLineHeight = 2;
    static inline const ui::Rect kPanelFrame{0, 60, 773, 185};
    static constexpr int kPanelLeftCap = 70, kPanelTopCap = 20;
    static inline const ui::Rect kAreaFrame{105, 30, 480, 20};
    static inline const ui::Rect kAgeFrame{105, 65, 480, 20};
    static inline const ui::Rect kIntroFrame{105, 100, 480, 85};
    static constexpr double kPanelFontSize = 15;
    static constexpr double kHermitAlpha = 0.5;
    // Photo numbers from this on are uploads, kept with the temporary
    // pictures; below it built-in faces, kept in the user-photo folder.
    static constexpr int kFirstUploadedPhoto = 32000;
    static constexpr int kSaveUserPhoto = 3, kSaveTemporary = 2;
    static constexpr const char* kDefaultPhoto = "Default_user_photo";
    static constexpr const char* kLinePicture = "IM_room_userList_heng_line";
    static constexpr const char* kPanelPicture = "BG_user_list_cell_info";

    static gfx::Color nameColor() {
        return gfx::Color::rgba(242 / 255.0, 242 / 255.0, 121 / 255.0);
    }
    static gfx::Color panelColor() {
        return gfx::Color::rgba(227 / 255.0, 203 / 255.0, 176 / 255.0);
    }

    // initWithStyle:reuseIdentifier:userItem:. router gives the photo
    // addresses (null: the default photo stays).
    static std::shared_ptr<LRUserListCell> initWithStyle(ui::TableViewCellStyle style,
                                                         std::string reuseIdentifier,
                                                         const std::shared_ptr<LRUserItem>& user,
                                                         const LRViewUitily* router = nullptr);
    LRUserListCell(ui::TableViewCellStyle style, std::string reuseIdentifier,
                   const LRViewUitily* router);
    ~LRUserListCell() override;
    const char* className() const override { return "LRUserListCell"; }

    bool showUserInfo() const { return showUserInfo_; }
    // Takes effect at the next updateWithUserItem.
    void setShowUserInfo(bool on) { showUserInfo_ = on; }
    void updateWithUserItem(const std::shared_ptr<LRUserItem>& user);
    // The visitor row: the default photo and "n个游客".
    void showGuestUserItemNum(int count);

    // A photo as a notification's object (an image), from any thread.
    void upadtePhotoImageView(const platform::Notification& notification);
    void updatePhotoImageViewPart(const gfx::ImagePtr& image);

    const std::shared_ptr<LRImageView>& photoImageView() const { return photoImageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& ageLabel() const { return ageLabel_; }
    const std::shared_ptr<ui::Label>& areaLabel() const { return areaLabel_; }
    const std::shared_ptr<ui::Label>& introLabel() const { return introLabel_; }
    const std::shared_ptr<LRUserListIconsView>& userListIconsView() const {
        return userListIconsView_;
    }
    const std::shared_ptr<ui::Button>& sendGiftButton() const { return sendGiftButton_; }
    const std::shared_ptr<ui::Button>& sendChatButton() const { return sendChatButton_; }
    const std::shared_ptr<ui::Button>& sendFeedBackButton() const { return sendFeedBackButton_; }
    const std::shared_ptr<ui::ImageView>& lineImageView() const { return lineImageView_; }

    // The row's own targets of the gift and chat buttons: nothing to do.
    void sendGiftAction() {}
    void sendChatAction() {}

  private:
    void build();
    std::shared_ptr<ui::Button> makeButton(double x, const std::string& picture);
    void layoutPanel(LRUserItem& user);
    std::shared_ptr<ui::Label> panelLabel(const ui::Rect& frame);
    void setLineY(double y);

    const LRViewUitily* router_;
    std::shared_ptr<LRImageView> photoImageView_;
    gfx::ImagePtr defaultPhoto_;  // read once: the photo shown until the user's own comes
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> ageLabel_;
    std::shared_ptr<ui::Label> areaLabel_;
    std::shared_ptr<ui::Label> introLabel_;
    std::shared_ptr<LRUserListIconsView> userListIconsView_;
    std::shared_ptr<ui::Button> sendGiftButton_;
    std::shared_ptr<ui::Button> sendChatButton_;
    std::shared_ptr<ui::Button> sendFeedBackButton_;
    std::shared_ptr<ui::ImageView> lineImageView_;
    bool showUserInfo_ = false;
    platform::ThreadChecker thread_;
};

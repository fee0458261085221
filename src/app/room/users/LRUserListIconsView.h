// The badge strips of the room's user rows: 20 x 20 pictures side by side
// from x 0, the strip as wide as its badges and 20 high, rebuilt whole on
// every update.
//
// LRUserListIconsView (the user list page's row): sex, seller, level,
// power, then the camera place (empty without a camera): 40 to 100 wide.
// LRUserListIconsView1 (the search row): power, then the camera place: 20
// or 40 wide.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

class LRUserItem;

class LRUserListIconsView : public ui::View {
  public:
    static constexpr double kBadgeSide = 20;
    static constexpr const char* kFemalePicture = "Icon_sex_female";
    static constexpr const char* kMalePicture = "Icon_sex_male";
    static constexpr const char* kCameraPicture = "Icon_user_photo";
    static constexpr int kFemale = 1;

    // initWithUserItem: an empty strip, 0 wide and 20 high, then the user's
    // badges when one is given.
    explicit LRUserListIconsView(const std::shared_ptr<LRUserItem>& user = nullptr);
    const char* className() const override { return "LRUserListIconsView"; }

    void updateWithUserItem(const std::shared_ptr<LRUserItem>& user);
    void removeAllSubViews();

  protected:
    // One more place at the strip's right end; a null name leaves it empty.
    void addBadge(const std::optional<std::string>& pictureName);
    // The strip keeps its origin and takes the width of its badges.
    void fitWidth();

    double width_ = 0;
};

class LRUserListIconsView1 : public LRUserListIconsView {
  public:
    explicit LRUserListIconsView1(const std::shared_ptr<LRUserItem>& user = nullptr);
    const char* className() const override { return "LRUserListIconsView1"; }

    void updateWithUserItem(const std::shared_ptr<LRUserItem>& user);
};

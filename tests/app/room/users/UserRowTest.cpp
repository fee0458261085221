// The user list page's row and its badge strip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/room/users/LRUserListCell.h"
#include "app/room/users/LRUserListIconsView.h"
#include "model/items/LRUserItem.h"
#include "platform/ui/ImageView.h"

namespace {

// Tests the user list's row and the badge strip inside it. A case fills Levels by position (sex,
// peer, vip, power, seller, camera), user() turns that into a user item, and badges() reads a
// strip back as picture names while checking the spacing. The row tests mostly take one cell
// through several states, such as expanded, hermit and visitor, since a reused row must drop what
// the previous user left on it. The expanded flag is set before the update whose layout is
// checked.
struct Levels {
    int sex = 0, peer = 0, vip = 0, power = 0;
    bool seller = false, camera = false;
};

std::shared_ptr<LRUserItem> user(const Levels& l, int64_t id = 42, const char* name = "Ann") {
    auto u = std::make_shared<LRUserItem>();
    u->ID.set(id);
    u->setName(std::string(name));
    u->sexType.set(l.sex);
    u->setPeerLevel(l.peer);
    u->vipLevel.set(l.vip);
    u->power.set(l.power);
    u->isSeller.set(l.seller);
    u->hasCamera.set(l.camera);
    return u;
}

// The strip's badges, left to right: the picture names ("" for an empty
// place), checked to stand side by side at y 0.
std::vector<std::string> badges(const ui::View& strip) {
    std::vector<std::string> out;
    // The x the next badge must have; it grows by one badge width of 20, so a gap or an overlap
    // fails at the badge where it starts.
    double x = 0;
    for (const auto& v : strip.subviews()) {
        auto iv = std::dynamic_pointer_cast<ui::ImageView>(v);
        EXPECT_TRUE(iv);
        // The expectation above records a failure without stopping, and a function that returns a
        // value cannot use ASSERT, so a child that is no image view is skipped before it is
        // dereferenced.
        if (!iv) continue;
        EXPECT_EQ(iv->frame(), (ui::Rect{x, 0, 20, 20}));
        x += 20;
        out.push_back(iv->image() ? iv->image()->name() : "");
    }
    return out;
}

struct StripCase {
    const char* what;
    Levels levels;
    std::vector<std::string> pictures;
};

class UserRowStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(UserRowStrip, BadgesAndWidth) {
    const auto& c = GetParam();
    LRUserListIconsView strip;
    // Starts with no width, so the width checked below must come from the update. Five badges, for
    // example, make 5 * 20 = 100.
    strip.setFrame({355, 25, 0, 20});
    strip.updateWithUserItem(user(c.levels));
    EXPECT_EQ(badges(strip), c.pictures);
    // The strip keeps its origin and is as wide as its badges.
    EXPECT_EQ(strip.frame(), (ui::Rect{355, 25, 20.0 * double(c.pictures.size()), 20}));
}

// An empty name is a place kept without a picture, which still counts 20 towards the width. The
// camera and a power above 0 keep their places that way, while a level without a picture gets no
// place at all. Peer level wins over vip: peer 2 with vip 5 shows Icon_peer2 alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserRowStrip,
    ::testing::Values(
        StripCase{"NothingButSexAndAnEmptyCameraPlace", {}, {"Icon_sex_male", ""}},
        StripCase{"EverythingIsAHundredWide",
                  {1, 3, 0, 2, true, true},
                  {"Icon_sex_female", "Icon_user_seller", "Icon_peer3", "Icon_user_power2",
                   "Icon_user_photo"}},
        StripCase{"PeerLevelBeforeVip", {0, 2, 5}, {"Icon_sex_male", "Icon_peer2", ""}},
        StripCase{"VipLevel", {0, 0, 127}, {"Icon_sex_male", "Icon_vip127", ""}},
        StripCase{"Vip130IsPurpleStar3", {0, 0, 130}, {"Icon_sex_male", "Purple_show_star3", ""}},
        StripCase{"Vip137HasNoLevelBadge", {0, 0, 137}, {"Icon_sex_male", ""}},
        // A picture that does not exist: no level place.
        StripCase{"PeerWithoutPicture", {0, 999}, {"Icon_sex_male", ""}},
        // The power place is kept without its picture.
        StripCase{"PowerWithoutPicture", {0, 0, 0, 999}, {"Icon_sex_male", "", ""}},
        StripCase{
            "AnyOtherSexIsMale", {2, 0, 0, 0, false, true}, {"Icon_sex_male", "Icon_user_photo"}}),
    [](const auto& info) { return std::string(info.param.what); });

// Goes from five badges to two, so anything left from the first user would show both in the names
// and in the width, which must shrink from 100 to 40.
TEST(UserRowStrip, RebuiltWholeOnEachUpdate) {
    LRUserListIconsView strip;
    strip.updateWithUserItem(user({1, 3, 0, 2, true, true}));
    strip.updateWithUserItem(user({}));
    EXPECT_EQ(badges(strip), (std::vector<std::string>{"Icon_sex_male", ""}));
    EXPECT_EQ(strip.frame().width(), 40);
}

// Without a user the cell is made bare, which lets a test set the expanded flag before the first
// update.
std::shared_ptr<LRUserListCell> row(const std::shared_ptr<LRUserItem>& u = nullptr) {
    return LRUserListCell::initWithStyle(ui::TableViewCellStyle::Default,
                                         LRUserListCell::kReuseIdentifier, u);
}

TEST(UserRow, LayoutFollowsTheNameLabel) {
    auto cell = row(user({}));
    EXPECT_EQ(cell->photoImageView()->frame(), (ui::Rect{30, 10, 50, 50}));
    // Half the photo's side of 50, which makes it a circle.
    EXPECT_EQ(cell->photoImageView()->cornerRadius(), 25);
    EXPECT_EQ(cell->nameLabel()->frame(), (ui::Rect{105, 25, 250, 20}));
    // The strip begins where the name label ends: 105 + 250 = 355.
    EXPECT_EQ(cell->userListIconsView()->frame().x(), 355);
    // The buttons are 55 wide and step by 77.5, leaving gaps of 22.5. Their middle is y 7.5 + 27.5
    // = 35, the same as that of the photo and the name.
    EXPECT_EQ(cell->sendGiftButton()->frame(), (ui::Rect{487.5, 7.5, 55, 55}));
    EXPECT_EQ(cell->sendChatButton()->frame(), (ui::Rect{565, 7.5, 55, 55}));
    EXPECT_EQ(cell->sendFeedBackButton()->frame(), (ui::Rect{642.5, 7.5, 55, 55}));
    EXPECT_EQ(cell->lineImageView()->frame(), (ui::Rect{0, 68, 773, 2}));
    EXPECT_EQ(cell->nameLabel()->text(), "Ann  (42)");
    EXPECT_EQ(cell->photoImageView()->image()->name(), "Default_user_photo");
    EXPECT_TRUE(cell->clipsToBounds());
}

TEST(UserRow, MadeWithoutAUserShowsButtonsAndLineOnly) {
    auto cell = row();
    EXPECT_EQ(cell->nameLabel()->text(), "");
    EXPECT_FALSE(cell->photoImageView()->image());
    EXPECT_TRUE(cell->userListIconsView()->subviews().empty());
    // The buttons are hidden for the visitor row, not for the lack of a user.
    EXPECT_FALSE(cell->sendChatButton()->isHidden());
    EXPECT_FALSE(cell->sendFeedBackButton()->isHidden());
    EXPECT_TRUE(cell->lineImageView()->superview());
}

TEST(UserRow, ExpandedShowsThePanelAndReusedCollapsedLosesIt) {
    auto u = user({});
    u->province.set(std::string("广东"));
    u->city.set(std::string("深圳"));
    u->moodContent.set(std::string("好"));
    auto cell = row();
    cell->setShowUserInfo(true);
    cell->updateWithUserItem(u);
    auto panel = cell->viewWithTag(LRUserListCell::kPanelTag);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->frame(), (ui::Rect{0, 60, 773, 185}));
    ASSERT_TRUE(cell->areaLabel() && cell->ageLabel() && cell->introLabel());
    // The labels are children of the panel, so their frames are in its coordinates: y 30 here is y
    // 90 in the row.
    EXPECT_EQ(cell->areaLabel()->superview().get(), panel.get());
    EXPECT_EQ(cell->areaLabel()->frame(), (ui::Rect{105, 30, 480, 20}));
    EXPECT_EQ(cell->ageLabel()->frame(), (ui::Rect{105, 65, 480, 20}));
    EXPECT_EQ(cell->introLabel()->frame(), (ui::Rect{105, 100, 480, 85}));
    EXPECT_EQ(cell->areaLabel()->text(), "地区 : " + u->areaString());
    EXPECT_EQ(cell->introLabel()->text(), "心情:好");
    // The line moves to the foot of the panel: 60 + 185 = 245, less its own height of 2.
    EXPECT_EQ(cell->lineImageView()->frame().y(), 243);

    // A user without a mood: an empty mood line.
    u->moodContent.set(std::nullopt);
    cell->updateWithUserItem(u);
    EXPECT_EQ(cell->introLabel()->text(), "");
    EXPECT_EQ(cell->viewWithTag(LRUserListCell::kPanelTag) ? 1 : 0, 1);

    cell->setShowUserInfo(false);
    cell->updateWithUserItem(user({}, 7, "Bo"));
    EXPECT_FALSE(cell->viewWithTag(LRUserListCell::kPanelTag));
    // The three labels go with the panel, so their accessors give null in a collapsed row and
    // callers must check before using them.
    EXPECT_FALSE(cell->areaLabel() || cell->ageLabel() || cell->introLabel());
    EXPECT_EQ(cell->lineImageView()->frame().y(), 68);
}

struct HermitCase {
    bool hermit;
    double dimmed;
};

class UserRowHermit : public ::testing::TestWithParam<HermitCase> {};

TEST_P(UserRowHermit, PhotoNameBadgesAreaAndAgeDimmed) {
    auto u = user({});
    u->isHermitState.set(GetParam().hermit);
    auto cell = row();
    cell->setShowUserInfo(true);
    cell->updateWithUserItem(u);
    const double a = GetParam().dimmed;
    EXPECT_EQ(cell->photoImageView()->alpha(), a);
    EXPECT_EQ(cell->nameLabel()->alpha(), a);
    EXPECT_EQ(cell->userListIconsView()->alpha(), a);
    EXPECT_EQ(cell->areaLabel()->alpha(), a);
    EXPECT_EQ(cell->ageLabel()->alpha(), a);
    // The mood text and the three buttons keep full strength for a hermit; the dimming is set view
    // by view, not on the whole row.
    EXPECT_EQ(cell->introLabel()->alpha(), 1.0);
    for (const auto& b :
         {cell->sendChatButton(), cell->sendGiftButton(), cell->sendFeedBackButton()})
        EXPECT_EQ(b->alpha(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(States, UserRowHermit,
                         ::testing::Values(HermitCase{true, 0.5}, HermitCase{false, 1.0}));

TEST(UserRow, TheVisitorRowAndBackToAUser) {
    // Begins with a row that has as much as possible to clear away: extra badges, hermit dimming
    // and an open panel.
    auto u = user({0, 2, 0, 1, true, true});
    u->isHermitState.set(true);
    auto cell = row();
    cell->setShowUserInfo(true);
    cell->updateWithUserItem(u);
    // The expanded flag is still set here, so the visitor row has to remove the panel whatever the
    // flag says.
    cell->showGuestUserItemNum(5);
    EXPECT_FALSE(cell->viewWithTag(LRUserListCell::kPanelTag));
    EXPECT_EQ(cell->nameLabel()->text(), "5个游客");
    EXPECT_EQ(cell->nameLabel()->font(), gfx::Font::boldSystemFont(18));
    EXPECT_EQ(cell->nameLabel()->alpha(), 1.0);
    EXPECT_EQ(cell->photoImageView()->image()->name(), "Default_user_photo");
    EXPECT_TRUE(cell->userListIconsView()->isHidden());
    EXPECT_TRUE(cell->sendChatButton()->isHidden());
    EXPECT_TRUE(cell->sendGiftButton()->isHidden());
    // Nobody to report either.
    EXPECT_TRUE(cell->sendFeedBackButton()->isHidden());
    EXPECT_EQ(cell->lineImageView()->frame().y(), 68);

    cell->setShowUserInfo(false);
    cell->updateWithUserItem(user({}));
    // The visitor row's bold 18 must not stay on the reused cell, nor may the hidden strip and
    // buttons stay hidden.
    EXPECT_EQ(cell->nameLabel()->font(), gfx::Font::systemFont(15));
    EXPECT_EQ(cell->nameLabel()->text(), "Ann  (42)");
    // The views have different types, and a braced list in a range-for needs a single one, hence
    // the conversions to ViewPtr.
    for (const ui::ViewPtr& v :
         {ui::ViewPtr(cell->userListIconsView()), ui::ViewPtr(cell->sendChatButton()),
          ui::ViewPtr(cell->sendGiftButton()), ui::ViewPtr(cell->sendFeedBackButton())})
        EXPECT_FALSE(v->isHidden());
    EXPECT_EQ(badges(*cell->userListIconsView()), (std::vector<std::string>{"Icon_sex_male", ""}));
}

}  // namespace

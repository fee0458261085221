// The user search popover and its compact row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/room/users/LRUserListCell1.h"
#include "app/room/users/LRUserListViewController.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/items/LRUserItem.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/ImageView.h"

namespace {

// Tests the user search popover against a room of four users, and its compact row on its own. The
// popover fixture fills the room, shows the controller in a headless app and searches by setting
// the text, refreshing and letting the app settle; results are then read back from the table's
// cells, so matching and drawing are checked together. The row tests need neither room nor app:
// they build a cell straight from a user and look at its badges, dimming, strip and text colours.
std::shared_ptr<LRUserItem> person(int64_t id, const std::string& name) {
    auto u = std::make_shared<LRUserItem>();
    u->ID.set(id);
    u->setName(name);
    return u;
}

// Keeps what the popover reports, null pointers included, so a test can tell a tap that found no
// user from a tap that was not reported.
class Chooser : public LRUserListSelectionDelegate {
  public:
    void searchListSelectedUserItem(const std::shared_ptr<LRUserItem>& u) override {
        chosen.push_back(u);
    }
    std::vector<std::shared_ptr<LRUserItem>> chosen;
};

class SearchPopover : public ::testing::Test {
  protected:
    void SetUp() override {
        room->initWithId(10001);
        // The users are chosen to tell the matching rules apart: "ab" sits inside xAby and starts
        // abe, 123 is the tail of 8123, and 5 occurs in one id and in no name. Results are
        // expected in the order added here, which is neither by name nor by rising id.
        for (auto& u :
             {person(7001, "xAby"), person(8123, "Zed"), person(900, "abe"), person(55, "Quinn")})
            room->addUserItem(u);
        // The controller asks for the room through this callback, which captures the fixture, so
        // it must not be called once the fixture is gone.
        list = std::make_shared<LRUserListViewController>([this] { return room; }, nullptr);
        list->setRoomViewController(chooser);
        app.showController(list);
        app.runUntilIdle();
    }
    // The names of the rows shown.
    std::vector<std::string> rows() {
        // Goes through the table's own cells rather than searchList(), so the names are those a
        // user would read. A row whose cell is missing or of another class is left out, which
        // makes the result shorter than the row count.
        std::vector<std::string> out;
        auto& table = *list->tableView();
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
            if (auto c =
                    std::dynamic_pointer_cast<LRUserListCell1>(table.cellForRowAtIndexPath({0, r})))
                out.push_back(c->nameLabel()->text());
        return out;
    }
    bool noResultShown() {
        // The line may never have been made, or be there but hidden; both count as not shown.
        auto none = list->tableView()->viewWithTag(LRUserListViewController::kNoResultTag);
        return none && !none->isHidden();
    }
    void search(const std::string& text) {
        list->setSearchText(text);
        // The refresh is what runs the match again; it also picks up users added since the last
        // one under an unchanged text.
        list->refresh();
        app.runUntilIdle();
    }

    // Declared first so that it is destroyed last, after the fixture has let go of the controller,
    // the chooser and the room.
    testkit::HeadlessApp app;
    std::shared_ptr<LRCurrentRoomItem> room = std::make_shared<LRCurrentRoomItem>();
    std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
    std::shared_ptr<LRUserListViewController> list;
};

// An empty list of names also means the no-result line must be showing. The first field becomes
// part of the test's name, so it has to be unique and made of letters and digits.
struct SearchCase {
    const char* what;
    const char* text;
    std::vector<std::string> found;
};

class SearchPopoverTexts : public SearchPopover,
                           public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchPopoverTexts, ByNameAnyCaseOrById) {
    search(GetParam().text);
    EXPECT_EQ(rows(), GetParam().found);
    EXPECT_EQ(noResultShown(), GetParam().found.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, SearchPopoverTexts,
                         ::testing::Values(SearchCase{"LowerCaseFindsUpper", "ab", {"xAby", "abe"}},
                                           SearchCase{"DigitsOfTheId", "123", {"Zed"}},
                                           SearchCase{"NameOrId", "5", {"Quinn"}},
                                           SearchCase{"NoMatch", "nobody", {}},
                                           SearchCase{"EmptyMatchesNobody", "", {}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(SearchPopover, TheNoResultLineGoesWithTheNextMatch) {
    // With no room callback and no second argument the view can still be loaded, and has its full
    // starting size.
    auto fresh = std::make_shared<LRUserListViewController>(nullptr, nullptr);
    EXPECT_EQ(fresh->view()->frame(), (ui::Rect{0, 0, 320, 300}));
    search("zzz");
    ASSERT_TRUE(noResultShown());
    auto none = std::dynamic_pointer_cast<ui::Label>(
        list->tableView()->viewWithTag(LRUserListViewController::kNoResultTag));
    EXPECT_EQ(none->text(), "对不起,没有符合您的搜索结果");
    EXPECT_EQ(none->frame(), (ui::Rect{0, 100, 320, 25}));
    search("zed");
    EXPECT_FALSE(noResultShown());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Zed"}));
}

TEST_F(SearchPopover, ATappedRowGoesToTheScreenAndThePopoverStays) {
    search("ab");
    // "ab" gives xAby in row 0 and abe in row 1, so this tap must report id 900.
    list->didSelectRowAtIndexPath(*list->tableView(), {0, 1});
    ASSERT_EQ(chooser->chosen.size(), 1u);
    EXPECT_EQ(chooser->chosen[0]->ID.get(), 900);
    EXPECT_TRUE(list->view()->window());
    // Past the results: no user.
    list->didSelectRowAtIndexPath(*list->tableView(), {0, 5});
    // at(1) throws if nothing was reported, so this checks that the call came as well as that it
    // carried null.
    EXPECT_EQ(chooser->chosen.at(1), nullptr);
}

TEST_F(SearchPopover, ResultsDoNotFollowTheRoomUntilRefreshed) {
    search("ab");
    // Abbot matches "ab" too, yet the stored results stay at two until the refresh makes them
    // three.
    room->addUserItem(person(901, "Abbot"));
    EXPECT_EQ(list->searchList().size(), 2u);
    list->refresh();
    EXPECT_EQ(list->searchList().size(), 3u);
}

// The factory fills the row in from the user, so a cell from here has already been updated once.
std::shared_ptr<LRUserListCell1> searchRow(const std::shared_ptr<LRUserItem>& u) {
    return LRUserListCell1::initWithStyle(ui::TableViewCellStyle::Default,
                                          LRUserListCell1::kReuseIdentifier, u);
}

struct BadgeCase {
    const char* what;
    bool seller;
    int vip;
    ui::Rect iconFrame;
    const char* icon;  // "" none
};

class SearchRowBadges : public ::testing::TestWithParam<BadgeCase> {};

// With a seller badge the two 20-high icons stack from y 2: level at 2, seller at 2 + 20 = 22.
// Without it the level icon moves to 12, keeping the same middle, y 22. The seller view keeps its
// frame even while hidden.
TEST_P(SearchRowBadges, LevelAndSellerStacked) {
    const auto& c = GetParam();
    auto u = person(1, "a");
    u->isSeller.set(c.seller);
    u->vipLevel.set(c.vip);
    auto cell = searchRow(u);
    EXPECT_EQ(cell->iconImageView()->frame(), c.iconFrame);
    auto img = cell->iconImageView()->image();
    EXPECT_EQ(img ? img->name() : std::string(), c.icon);
    EXPECT_EQ(cell->sellerImageView()->isHidden(), !c.seller);
    EXPECT_EQ(cell->sellerImageView()->frame(), (ui::Rect{10, 22, 20, 20}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchRowBadges,
    ::testing::Values(BadgeCase{"SellerWithLevel", true, 5, {10, 2, 20, 20}, "Icon_vip5"},
                      BadgeCase{"SellerAlone", true, 0, {10, 2, 20, 20}, ""},
                      BadgeCase{"LevelAlone", false, 131, {10, 12, 20, 20}, "Purple_show_star4"},
                      BadgeCase{"Nothing", false, 0, {10, 12, 20, 20}, ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SearchRow, HermitCoveredOnceAndReusedRowUncovered) {
    auto hermit = person(1, "h");
    hermit->isHermitState.set(true);
    auto cell = searchRow(hermit);
    // A second update with the same hermit, after the one in the factory, would add a second cover
    // if the row did not look for the first.
    cell->updateWithUserItem(hermit);
    int covers = 0;
    for (const auto& v : cell->contentView()->subviews())
        covers += v->tag() == LRUserListCell1::kHermitCoverTag;
    EXPECT_EQ(covers, 1);
    EXPECT_EQ(cell->nameLabel()->alpha(), 0.5);
    EXPECT_EQ(cell->rxLabel()->alpha(), 0.5);
    // Reuse for an ordinary user has to undo both marks, the cover and the dimming.
    cell->updateWithUserItem(person(2, "n"));
    EXPECT_FALSE(cell->viewWithTag(LRUserListCell1::kHermitCoverTag));
    EXPECT_EQ(cell->nameLabel()->alpha(), 1.0);
}

struct SearchStripCase {
    int power;
    bool camera;
    ui::Rect frame;
};

class SearchRowStrip : public ::testing::TestWithParam<SearchStripCase> {};

// The strip's right edge stays at 310 while its width follows the badges: 290 + 20 for one place,
// 270 + 40 for two.
TEST_P(SearchRowStrip, RightAlignedAndCentred) {
    auto u = person(1, "a");
    u->power.set(GetParam().power);
    u->hasCamera.set(GetParam().camera);
    auto cell = searchRow(u);
    EXPECT_EQ(cell->userListIconsView()->frame(), GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchRowStrip,
                         ::testing::Values(SearchStripCase{0, false, {290, 12, 20, 20}},
                                           SearchStripCase{2, true, {270, 12, 40, 20}}));

TEST(SearchRow, HighlightTurnsTheTextsWhite) {
    auto cell = searchRow(person(1, "a"));
    EXPECT_EQ(cell->nameLabel()->text(), "a");
    EXPECT_EQ(cell->rxLabel()->text(), "1");
    cell->setHighlighted(true, false);
    EXPECT_EQ(cell->nameLabel()->textColor(), gfx::Color::whiteColor());
    EXPECT_EQ(cell->rxLabel()->textColor(), gfx::Color::whiteColor());
    // The two labels return to different colours, so one shared normal colour would not do.
    cell->setHighlighted(false, false);
    EXPECT_EQ(cell->nameLabel()->textColor(), gfx::Color::blackColor());
    EXPECT_EQ(cell->rxLabel()->textColor(), gfx::Color::grayColor());
}

}  // namespace

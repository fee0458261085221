// The chat target list popover: everybody, then the room's recent partners
// with the mics' speakers counted among them, each user object once, system
// and placeholder users never; the rows and what a choice hands back.
#include <gtest/gtest.h>

#include "tests/app/room/chat/ChatFixture.h"

namespace target_list_test {

using chattest::ChatFixture;

// Drives the target list controller directly, without a popover around it. Each test shapes two
// inputs, the room's recent partners and the speakers on the mics, then reads the result through
// rows(), which reloads the table and asks for its cells. Reading also writes: a mic user met
// during the reload is added to the room's partners, so partnerNames() is worth checking only
// after rows(). A choice travels the other way, from didSelectRowAtIndexPath through the delegate
// into a list of names.
struct Chosen : LRRoomChatUserListDelegate {
    void selectedTableRow(const std::shared_ptr<LRUserItem>& user) override {
        choices.push_back(user ? user->name().value_or("?") : "everybody");
    }
    std::vector<std::string> choices;
};

class TargetList : public ChatFixture {
  public:
    void SetUp() override {
        ChatFixture::SetUp();
        // The getter reads the fixture's room at each call instead of keeping a copy. It captures
        // a bare this, so it must not be called once the fixture is gone.
        list = std::make_shared<LRRoomChatUserListViewController>([this] { return room; }, base);
        list->setDelegate(chosen);
        // Asked for only to get the view loaded before rows() dereferences the table.
        list->view();
    }
    std::vector<std::string> rows() {
        auto& t = *list->tableView();
        t.reloadData();
        std::vector<std::string> out;
        for (int r = 0; r < t.numberOfRowsInSection(0); ++r)
            out.push_back(list->cellForRowAtIndexPath(t, {0, r})->textLabel()->text());
        return out;
    }
    std::vector<std::string> partnerNames() const {
        std::vector<std::string> out;
        for (const auto& u : room->recentUserList()) out.push_back(u->name().value_or("?"));
        return out;
    }
    // Puts a user with nothing but a mic index on mics 1 to 3, displacing Alice and Bob there. The
    // partner list is left as it is.
    void emptyTheMics() {
        for (int mic = 1; mic <= 3; ++mic) {
            auto nobody = std::make_shared<LRUserItem>();
            nobody->micIndex.set(mic);
            room->addSpeakerItem(nobody);
        }
    }

    std::shared_ptr<LRRoomChatUserListViewController> list;
    std::shared_ptr<Chosen> chosen = std::make_shared<Chosen>();
};

using Names = std::vector<std::string>;

TEST_F(TargetList, WithNobodyOnAMicAndNoPartnersOnlyEverybody) {
    emptyTheMics();
    EXPECT_EQ(rows(), (Names{"大家"}));
}

TEST_F(TargetList, MicUsersJoinThePartnersOnceAndStayThere) {
    auto cy = addUser(30, "Cy", 0);
    room->addUserItemAtRecentUserList(cy);
    room->addUserItemAtRecentUserList(bob);
    // Bob is a partner already and on mic 2; Alice is on mic 1.
    EXPECT_EQ(rows(), (Names{"大家", "Cy", "Bob", "Alice"}));
    // Alice was never added by the test: building the rows put her into the room's own list, which
    // is why she outlasts the mics below.
    EXPECT_EQ(partnerNames(), (Names{"Cy", "Bob", "Alice"}));
    // Alice leaves the mic: still a partner.
    emptyTheMics();
    EXPECT_EQ(rows(), (Names{"大家", "Cy", "Bob", "Alice"}));
}

TEST_F(TargetList, SystemAndPlaceholderUsersAreNeverListed) {
    emptyTheMics();
    for (int64_t id : {0, 8001, 8003, 9001, 9003}) {
        auto u = std::make_shared<LRUserItem>();
        u->ID.set(id);
        u->setName("sys" + std::to_string(id));
        room->addUserItemAtRecentUserList(u);
        // Pushed in directly as well, so the rows must filter these users even if adding them the
        // usual way already turns them away.
        room->editRecentUserList([&](LRCurrentRoomItem::UserList& l) { l.push_back(u); });
    }
    room->addUserItemAtRecentUserList(alice);
    EXPECT_EQ(rows(), (Names{"大家", "Alice"}));
}

TEST_F(TargetList, TheSameUserObjectIsListedOnce) {
    emptyTheMics();
    room->editRecentUserList([&](LRCurrentRoomItem::UserList& l) {
        l.push_back(alice);
        l.push_back(alice);
    });
    EXPECT_EQ(rows(), (Names{"大家", "Alice"}));
}

TEST_F(TargetList, RowsAre45HighWithADividerUnderAllButTheLast) {
    const auto names = rows();
    ASSERT_EQ(names.size(), 3u);  // everybody, Alice, Bob
    EXPECT_EQ(list->view()->frame(), (ui::Rect{0, 0, 180, 186}));
    EXPECT_EQ(list->view()->backgroundColor(), gfx::Color::clear());
    EXPECT_EQ(list->tableView()->frame(), (ui::Rect{0, 0, 165, 186}));
    auto& t = *list->tableView();
    for (int r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(t.rectForRowAtIndexPath({0, r}).height(), 45) << r;
        auto cell = list->cellForRowAtIndexPath(t, {0, r});
        auto divider = cell->viewWithTag(LRRoomChatUserListViewController::kDividerTag);
        if (r < 2) {
            ASSERT_NE(divider, nullptr) << r;
            // The divider fills the bottom of the row, 43 + 2 = 45, and is inset by 5 on both
            // sides of the 165 wide table.
            EXPECT_EQ(divider->frame(), (ui::Rect{5, 43, 155, 2}));
        } else {
            EXPECT_EQ(divider, nullptr);
        }
        // One divider at most, also in a reused cell.
        int dividers = 0;
        // viewWithTag gives back a single view, so a second divider shows up only by counting.
        for (const auto& v : cell->subviews())
            if (v->tag() == LRRoomChatUserListViewController::kDividerTag) ++dividers;
        EXPECT_LE(dividers, 1);
    }
}

TEST_F(TargetList, AChoiceHandsBackTheUserOrNobodyForEverybody) {
    rows();
    auto& t = *list->tableView();
    list->didSelectRowAtIndexPath(t, {0, 0});
    list->didSelectRowAtIndexPath(t, {0, 1});
    list->didSelectRowAtIndexPath(t, {0, 2});
    EXPECT_EQ(chosen->choices, (Names{"everybody", "Alice", "Bob"}));
    // The selection is cleared after a choice, so no row stays marked.
    EXPECT_FALSE(t.indexPathForSelectedRow().has_value());
}

}  // namespace target_list_test

// The room's user list against a plain list that does what the room's list
// always did (append, erase the object, a stable sort of the whole list by
// the user order, a scan for an id): after every mix of entries, leaves,
// changed levels and sorts both give the same users in the same order, the
// same rows, look-ups and first visitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "model/current/RoomUserList.h"
#include "model/items/LRUserItem.h"

namespace {

using model::RoomUserList;
using UserPtr = std::shared_ptr<LRUserItem>;

constexpr int64_t kMe = 1000;

struct Reference {
    std::vector<UserPtr> users;
    void sort(std::optional<int64_t> me) {
        std::stable_sort(users.begin(), users.end(), [&](const UserPtr& a, const UserPtr& b) {
            return a->sortUserListSelector(*b, me) == model::Ordering::Ascending;
        });
    }
    UserPtr first(int64_t id) const {
        for (auto& u : users)
            if (u->ID.get() == id) return u;
        return nullptr;
    }
    UserPtr last(int64_t id) const {
        UserPtr found;
        for (auto& u : users)
            if (u->ID.get() == id) found = u;
        return found;
    }
    size_t firstVisitor() const {
        for (size_t i = 0; i < users.size(); ++i)
            if (users[i]->isVisitor.get()) return i;
        return users.size();
    }
};

UserPtr makeUser(int64_t id, std::mt19937& random) {
    auto u = std::make_shared<LRUserItem>();
    u->ID.set(id);
    u->setPeerLevel(int(random() % 3));
    u->power.set(int(random() % 3));
    u->vipLevel.set(int(random() % 3));
    u->isSeller.set(random() % 5 == 0);
    if (random() % 4 == 0) u->setState(LRUserItem::kStateVisitor);
    return u;
}

// The first visitor is asked of a sorted list (changes not yet sorted are
// not seen).
void expectSame(const RoomUserList& list, const Reference& ref, int step, bool sorted = true) {
    ASSERT_EQ(list.size(), ref.users.size()) << step;
    ASSERT_EQ(list.items(), ref.users) << step;
    if (sorted) {
        EXPECT_EQ(list.firstVisitor(), ref.firstVisitor()) << step;
    }
}

// Sizes on both sides of the size up to which every sort looks at everybody.
class RoomUserListAgainstAPlainList : public ::testing::TestWithParam<int> {};

TEST_P(RoomUserListAgainstAPlainList, SameOrderRowsAndLookUps) {
    std::mt19937 random{unsigned(GetParam())};
    RoomUserList list;
    Reference ref;
    int64_t nextId = 1;
    const int size = GetParam();
    auto enter = [&] {
        // Now and then an id listed already (a user listed twice), now and
        // then the logged-in user.
        int64_t id = nextId++;
        if (!ref.users.empty() && random() % 50 == 0)
            id = ref.users[random() % ref.users.size()]->ID.get();
        if (random() % 200 == 0) id = kMe;
        auto u = makeUser(id, random);
        list.append(u);
        ref.users.push_back(u);
    };
    for (int i = 0; i < size; ++i) enter();
    expectSame(list, ref, -1, false);
    bool sorted = false;
    for (int step = 0; step < 400; ++step) {
        const unsigned op = random() % 6;
        sorted = op >= 4 || (sorted && op != 3);
        switch (op) {
            case 0:
            case 1:
                for (int n = 0; n < 5; ++n) enter();
                break;
            case 2:
                for (int n = 0; n < 5 && !ref.users.empty(); ++n) {
                    auto u = ref.users[random() % ref.users.size()];
                    EXPECT_TRUE(list.erase(u));
                    std::erase(ref.users, u);
                    EXPECT_FALSE(list.erase(u));
                }
                break;
            case 3:
                // Levels change, and the room manager says so.
                for (int n = 0; n < 5 && !ref.users.empty(); ++n) {
                    auto u = ref.users[random() % ref.users.size()];
                    u->vipLevel.set(int(random() % 4));
                    u->power.set(int(random() % 4));
                    u->setState(random() % 3 == 0 ? LRUserItem::kStateVisitor : 0);
                    list.markChanged(u);
                }
                break;
            default:
                list.sort(kMe);
                ref.sort(kMe);
                break;
        }
        expectSame(list, ref, step, sorted);
        for (int n = 0; n < 5 && !ref.users.empty(); ++n) {
            const size_t row = random() % ref.users.size();
            const UserPtr& u = ref.users[row];
            EXPECT_EQ(list.at(row), u) << step;
            EXPECT_EQ(list.indexOf(u),
                      size_t(std::find(ref.users.begin(), ref.users.end(), u) - ref.users.begin()))
                << step;
            EXPECT_EQ(list.first(u->ID.get()), ref.first(u->ID.get())) << step;
            EXPECT_EQ(list.last(u->ID.get()), ref.last(u->ID.get())) << step;
        }
        EXPECT_FALSE(list.at(ref.users.size()));
        EXPECT_FALSE(list.first(-5));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoomUserListAgainstAPlainList, ::testing::Values(0, 40, 3000));

TEST(RoomUserList, ANewLoggedInIdPutsEverybodyInPlaceAgain) {
    std::mt19937 random(7);
    RoomUserList list;
    Reference ref;
    for (int64_t id = 1; id <= 3000; ++id) {
        auto u = makeUser(id, random);
        list.append(u);
        ref.users.push_back(u);
    }
    list.sort(kMe);
    ref.sort(kMe);
    list.sort(2999);
    ref.sort(2999);
    expectSame(list, ref, 0);
    EXPECT_EQ(list.at(0)->ID.get(), 2999);
}

TEST(RoomUserList, ASmallRoomFindsUnmarkedChangesWhenSorted) {
    std::mt19937 random(3);
    RoomUserList list;
    Reference ref;
    for (int64_t id = 1; id <= 30; ++id) {
        auto u = makeUser(id, random);
        list.append(u);
        ref.users.push_back(u);
    }
    list.sort(kMe);
    ref.sort(kMe);
    for (auto& u : ref.users) u->vipLevel.set(int(u->ID.get() % 5));
    list.sort(kMe);
    ref.sort(kMe);
    expectSame(list, ref, 0);
}

TEST(RoomUserList, AUserWhoseIdChangedIsFoundByItOnceSorted) {
    std::mt19937 random(5);
    RoomUserList list;
    auto u = makeUser(5, random);
    list.append(u);
    list.sort(kMe);
    u->ID.set(kMe);
    list.markChanged(u);
    list.sort(kMe);
    EXPECT_EQ(list.first(kMe), u);
    EXPECT_FALSE(list.first(5));
    EXPECT_TRUE(list.erase(u));
    EXPECT_TRUE(list.empty());
}

}  // namespace

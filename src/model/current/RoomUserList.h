// A room's list of users kept so that an entry, a leave, a look-up by id and
// a row by position each cost the log of the room's size, in the order the
// room's user list has: users are appended at its end, and sorting puts the
// whole list in the user order (LRUserItem::sortUserListSelector) again.
//
// The list holds each user's sort keys as they were when he was last put in
// place: a sort re-places the users appended since the last one, the users
// marked as changed, and (in a room of at most kCheckedOnEverySort users)
// every user whose keys changed unmarked; a change of the logged-in id
// re-places everybody. Equal keys (one id listed twice) keep their order.
//
// Not thread-safe: the room item guards it with the list's lock.
#pragma once

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "model/items/LRUserItem.h"

namespace model {

// A user's sort keys as the list last read them.
struct RoomUserKeys {
    bool me = false;
    bool visitor = false;
    int peer = 0;
    bool seller = false;
    int power = 0;
    int vip = 0;
    int64_t id = 0;
    bool operator==(const RoomUserKeys&) const = default;
};

// Where an entry stands: sorted entries (placed) before the appended ones,
// which keep the order they came in.
struct RoomUserPlace {
    bool appended = false;
    RoomUserKeys keys;
    uint64_t sequence = 0;
};

struct RoomUserPlaceLess {
    bool operator()(const RoomUserPlace& a, const RoomUserPlace& b) const;
};

class RoomUserList {
  public:
    using UserPtr = std::shared_ptr<LRUserItem>;
    static constexpr size_t kCheckedOnEverySort = 256;
    static constexpr size_t kNotFound = size_t(-1);

    RoomUserList();
    ~RoomUserList();
    RoomUserList(const RoomUserList&) = delete;
    RoomUserList& operator=(const RoomUserList&) = delete;

    void append(UserPtr user);
    // Removes every entry of that object; false when it was not listed.
    bool erase(const UserPtr& user);
    void clear();

    size_t size() const;
    bool empty() const { return size() == 0; }
    // The entry at a position; null beyond the end.
    UserPtr at(size_t index) const;
    // The position of the object's first entry; kNotFound when not listed.
    size_t indexOf(const UserPtr& user) const;
    // The first and the last entry listed with the id (the id it had when it
    // was last put in place).
    UserPtr first(int64_t id) const;
    UserPtr last(int64_t id) const;
    // Every entry, in order.
    std::vector<UserPtr> items() const;

    // The user's sort keys may have changed: the next sort re-places him.
    void markChanged(const UserPtr& user);
    // Sorts the list by the user order; currentUserID is the logged-in id.
    void sort(std::optional<int64_t> currentUserID);
    // The position of the first visitor in the list as last sorted, with the
    // users appended since (a change not sorted yet is not seen); size()
    // when none.
    size_t firstVisitor() const;

  private:
    using Keys = RoomUserKeys;
    using Place = RoomUserPlace;
    using PlaceLess = RoomUserPlaceLess;
    using Tree = __gnu_pbds::tree<Place, UserPtr, PlaceLess, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;

    static Keys keysOf(const LRUserItem& user, std::optional<int64_t> currentUserID);
    void insert(const Place& place, UserPtr user);
    void remove(const Place& place);
    void replace(const Place& place, bool force);

    Tree tree_;
    // Each object's places, and the objects listed under each id. Ordered
    // maps: a hash table's rehash would cost one entry the room's size.
    std::map<const LRUserItem*, std::vector<Place>> places_;
    std::map<int64_t, std::vector<const LRUserItem*>> byId_;
    std::set<const LRUserItem*> changed_;
    size_t appended_ = 0;
    size_t placedVisitors_ = 0;
    uint64_t nextSequence_ = 0;
    std::optional<int64_t> sortedFor_;
};

}  // namespace model

/*
 * Keeps users in a tree ordered by a stored snapshot of their sort keys, with side maps from user
 * to places and from id to users. append() adds to a tail in arrival order; sort() moves that tail
 * into the sorted part and puts users whose keys changed in their new place. A user's fields may
 * change in between, but the tree goes on comparing the snapshot until sort() takes a new one. The
 * tree, the maps and the two counts describe the same entries and must change together.
 */
#include "model/current/RoomUserList.h"

#include <algorithm>

namespace model {

// Appended entries stand after all sorted ones and compare by sequence alone. Among sorted ones
// the first differing key decides: a non-visitor with peer 1 precedes one with peer 0, whatever
// their vip. The sequence breaks ties, so equal keys keep arrival order and one user can have
// several entries.
bool RoomUserPlaceLess::operator()(const RoomUserPlace& a, const RoomUserPlace& b) const {
    if (a.appended != b.appended) return !a.appended;
    if (!a.appended) {
        const RoomUserKeys& x = a.keys;
        const RoomUserKeys& y = b.keys;
        if (x.me != y.me) return x.me;
        if (x.visitor != y.visitor) return !x.visitor;
        if (x.peer != y.peer) return x.peer > y.peer;
        if (x.seller != y.seller) return x.seller;
        if (x.power != y.power) return x.power > y.power;
        if (x.vip != y.vip) return x.vip > y.vip;
        if (x.id != y.id) return x.id < y.id;
    }
    return a.sequence < b.sequence;
}

RoomUserList::RoomUserList() = default;
RoomUserList::~RoomUserList() = default;

RoomUserList::Keys RoomUserList::keysOf(const LRUserItem& u, std::optional<int64_t> currentID) {
    Keys k;
    k.id = u.ID.get();
    // Without a current id nobody is marked as me.
    k.me = currentID && k.id == *currentID;
    k.visitor = u.isVisitor.get();
    k.peer = u.peerLevel();
    k.seller = u.isSeller.get();
    k.power = u.power.get();
    k.vip = u.vipLevel.get();
    return k;
}

void RoomUserList::insert(const Place& place, UserPtr user) {
    // Taken before user is moved into the tree; the side maps hold only this raw pointer, so they
    // must not outlive the tree's entry.
    const LRUserItem* raw = user.get();
    tree_.insert({place, std::move(user)});
    places_[raw].push_back(place);
    // Added once per entry, so a user appended twice is listed twice here; erase() takes out one
    // for each place.
    byId_[place.keys.id].push_back(raw);
    if (place.appended)
        ++appended_;
    else if (place.keys.visitor)
        ++placedVisitors_;
}

// Needs the stored place, not freshly read keys, or the tree would not find the entry. places_ and
// byId_ are left to the caller.
void RoomUserList::remove(const Place& place) {
    tree_.erase(place);
    if (place.appended)
        --appended_;
    else if (place.keys.visitor)
        --placedVisitors_;
}

namespace {

template <class T>
void eraseOne(std::vector<T>& v, const T& x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) v.erase(it);
}

}  // namespace

void RoomUserList::append(UserPtr user) {
    if (!user) return;
    Place place;
    place.appended = true;
    place.keys = keysOf(*user, sortedFor_);
    place.sequence = nextSequence_++;
    insert(place, std::move(user));
}

// Takes out every entry of the user; a null or unlisted user gives false.
bool RoomUserList::erase(const UserPtr& user) {
    auto it = user ? places_.find(user.get()) : places_.end();
    if (it == places_.end()) return false;
    for (const Place& place : it->second) {
        remove(place);
        auto ids = byId_.find(place.keys.id);
        if (ids == byId_.end()) continue;
        eraseOne(ids->second, static_cast<const LRUserItem*>(user.get()));
        if (ids->second.empty()) byId_.erase(ids);
    }
    places_.erase(it);
    changed_.erase(user.get());
    return true;
}

void RoomUserList::clear() {
    tree_.clear();
    places_.clear();
    byId_.clear();
    changed_.clear();
    // sortedFor_ and nextSequence_ are kept, so new entries go on with higher sequence numbers.
    appended_ = 0;
    placedVisitors_ = 0;
}

size_t RoomUserList::size() const {
    return tree_.size();
}

RoomUserList::UserPtr RoomUserList::at(size_t index) const {
    if (index >= tree_.size()) return nullptr;
    return tree_.find_by_order(index)->second;
}

size_t RoomUserList::indexOf(const UserPtr& user) const {
    auto it = user ? places_.find(user.get()) : places_.end();
    if (it == places_.end() || it->second.empty()) return kNotFound;
    // Places are stored in the order they were added, not in list order, so the earliest has to be
    // searched for.
    const Place& firstPlace = *std::min_element(it->second.begin(), it->second.end(), PlaceLess{});
    return tree_.order_of_key(firstPlace);
}

RoomUserList::UserPtr RoomUserList::first(int64_t id) const {
    auto ids = byId_.find(id);
    if (ids == byId_.end()) return nullptr;
    // The id is the one in the snapshot, so a changed ID is found only after sort(). One user's
    // places can carry different ids until then, which is why each place's id is checked.
    const Place* best = nullptr;
    for (const LRUserItem* raw : ids->second)
        for (const Place& p : places_.at(raw))
            if (p.keys.id == id && (!best || PlaceLess{}(p, *best))) best = &p;
    return best ? tree_.find(*best)->second : nullptr;
}

RoomUserList::UserPtr RoomUserList::last(int64_t id) const {
    auto ids = byId_.find(id);
    if (ids == byId_.end()) return nullptr;
    const Place* best = nullptr;
    for (const LRUserItem* raw : ids->second)
        for (const Place& p : places_.at(raw))
            if (p.keys.id == id && (!best || PlaceLess{}(*best, p))) best = &p;
    return best ? tree_.find(*best)->second : nullptr;
}

std::vector<RoomUserList::UserPtr> RoomUserList::items() const {
    std::vector<UserPtr> out;
    out.reserve(tree_.size());
    for (const auto& [place, user] : tree_) out.push_back(user);
    return out;
}

void RoomUserList::markChanged(const UserPtr& user) {
    // Large lists rely on this mark, as sort() does not look at unmarked sorted users there.
    // Unlisted users are left out because sort() looks up each mark with places_.at(), which
    // throws on a missing key.
    if (user && places_.count(user.get())) changed_.insert(user.get());
}

void RoomUserList::replace(const Place& place, bool force) {
    auto it = tree_.find(place);
    if (it == tree_.end()) return;
    // This copy keeps the user alive while remove() drops the tree's own pointer.
    UserPtr user = it->second;
    // The sequence is carried over, so the entry keeps its rank among equal keys and can be
    // recognised in places_ below.
    Place moved = place;
    moved.appended = false;
    moved.keys = keysOf(*user, sortedFor_);
    if (!force && !place.appended && moved.keys == place.keys) return;
    remove(place);
    const LRUserItem* raw = user.get();
    std::vector<Place>& mine = places_[raw];
    for (Place& p : mine)
        if (p.sequence == place.sequence) p = moved;
    if (moved.keys.id != place.keys.id) {
        auto ids = byId_.find(place.keys.id);
        if (ids != byId_.end()) {
            eraseOne(ids->second, raw);
            if (ids->second.empty()) byId_.erase(ids);
        }
        byId_[moved.keys.id].push_back(raw);
    }
    tree_.insert({moved, std::move(user)});
    // The moved entry is always in the sorted part, so only the visitor count can grow; remove()
    // has already taken off the old place.
    if (moved.keys.visitor) ++placedVisitors_;
}

void RoomUserList::sort(std::optional<int64_t> currentUserID) {
    // Places are collected as copies first, because replace() erases and inserts in the tree that
    // the loops walk.
    std::vector<Place> todo;
    bool force = false;
    if (currentUserID != sortedFor_) {
        // A new logged-in id moves everybody.
        force = true;
        sortedFor_ = currentUserID;
        todo.reserve(tree_.size());
        for (const auto& [place, user] : tree_) todo.push_back(place);
    } else if (tree_.size() <= kCheckedOnEverySort) {
        // Everybody is looked at; only who moved is put in place again.
        force = true;
        for (const auto& [place, user] : tree_)
            if (place.appended || !(keysOf(*user, sortedFor_) == place.keys)) todo.push_back(place);
    } else {
        todo.reserve(appended_ + changed_.size());
        // The tail begins after the sorted entries: with 500 entries and 3 appended, at index 497.
        for (auto it = tree_.find_by_order(tree_.size() - appended_); it != tree_.end(); ++it)
            todo.push_back(it->first);
        for (const LRUserItem* raw : changed_)
            for (const Place& p : places_.at(raw))
                if (!p.appended) todo.push_back(p);
        // The marked ones are put in place if they moved.
        changed_.clear();
        // Appended entries are forced out of the tail; marked ones move only if their keys differ.
        for (const Place& p : todo) replace(p, p.appended);
        return;
    }
    changed_.clear();
    for (const Place& p : todo) replace(p, force);
}

size_t RoomUserList::firstVisitor() const {
    const size_t placed = tree_.size() - appended_;
    // The logged-in user's entries stand first, visitors or not; the other
    // visitors stand at the end of the sorted part.
    size_t at = 0;
    for (auto it = tree_.begin(); it != tree_.end() && at < placed && it->first.keys.me; ++it, ++at)
        if (it->first.keys.visitor) return at;
    // A visitor among the logged-in user's entries has returned above, so those counted here form
    // the end of the sorted part: with 10 sorted entries and 3 visitors the first is at 7.
    if (placedVisitors_ > 0) return placed - placedVisitors_;
    at = placed;
    // The tail is not sorted, so it is walked one by one, asking the user's present state instead
    // of the snapshot. Without a visitor the result is the list's size.
    for (auto it = tree_.find_by_order(placed); it != tree_.end(); ++it, ++at)
        if (it->second->isVisitor.get()) return at;
    return tree_.size();
}

}  // namespace model

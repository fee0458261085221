// A scriptable item environment: the logged-in user, the room's users, the
// hidden rooms, a strings table, fixed hosts and a manual clock. Installed
// for one test by ScopedItemEnvironment.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/items/ItemEnvironment.h"
#include "model/items/LRRoomItem.h"
#include "model/items/LRUserItem.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

// Answers the item code's environment calls from public members that a test fills in, and records
// the two room notifications in vectors for later checks. nameWithID and photoNumWithID both go
// through userItemWithId, so one user entry feeds all three. ScopedItemEnvironment registers a
// shared instance when built and clears the registration when destroyed, so the test and the items
// under test work on the same object.
class FakeItemEnvironment : public model::LRItemEnvironment {
  public:
    // clockValue has to stay declared above loop: members are initialised in declaration order,
    // and the loop takes the clock in its constructor.
    FakeItemEnvironment() : loop(clockValue) {
        hostsValue.pictureHost = "http://pic.test";
        hostsValue.uploadPictureHost = "http://upload.test";
        hostsValue.activityHost = "http://act.test:8080";
        hostsValue.oldProductSiteHost = "old.example.invalid";
        hostsValue.emotionsHost = "http://emo.test";
    }

    std::optional<int64_t> me;
    std::shared_ptr<LRUserItem> meItem;
    std::map<int64_t, std::shared_ptr<LRUserItem>> users;  // the current room's users
    std::vector<std::shared_ptr<LRRoomItem>> hidden;
    std::map<std::string, std::string> strings;
    std::vector<int64_t> refreshed, dynamicUpdated;
    int photoLookups = 0;
    model::ItemHosts hostsValue;
    platform::ManualClock clockValue;
    platform::RunLoop loop;

    std::optional<int64_t> currentUserID() override { return me; }
    std::shared_ptr<LRUserItem> currentUserItem() override { return meItem; }
    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) override {
        // The logged-in user wins over a map entry with the same id, but only if both me and
        // meItem are set. With me alone the search goes on in users.
        if (me && id == *me && meItem) return meItem;
        auto it = users.find(id);
        return it == users.end() ? nullptr : it->second;
    }
    model::OptionalText nameWithID(int64_t id) override {
        auto u = userItemWithId(id);
        return u ? u->name() : std::nullopt;
    }
    int photoNumWithID(int64_t id) override {
        // Counts a call whether or not the user is found, so a test can prove that an item asked
        // once and kept the answer.
        ++photoLookups;
        auto u = userItemWithId(id);
        // Reads the stored number because phoneNum() can itself ask the environment when the
        // number is unknown, which would lead back here.
        return u ? u->storedPhoneNum() : 0;
    }
    std::vector<std::shared_ptr<LRRoomItem>> hideRoomList() override { return hidden; }
    void OnRoomListRefresh(int64_t nodeID) override { refreshed.push_back(nodeID); }
    void OnUpdateRoomDynamicInfoView(int64_t nodeID) override { dynamicUpdated.push_back(nodeID); }
    std::string localizedString(const std::string& key, const std::string& def) override {
        auto it = strings.find(key);
        return it == strings.end() ? def : it->second;
    }
    platform::RunLoop& mainLoop() override { return loop; }
    platform::Clock& clock() override { return clockValue; }
    const model::ItemHosts& hosts() override { return hostsValue; }

    std::shared_ptr<LRUserItem> addUser(int64_t id, const std::string& name) {
        auto u = std::make_shared<LRUserItem>();
        u->ID.set(id);
        u->setName(name);
        // An earlier user with this id is replaced. The caller gets the same object the map holds,
        // so later changes to it show in lookups.
        users[id] = u;
        return u;
    }
};

// Installs a fresh fake for the life of a test fixture.
struct ScopedItemEnvironment {
    std::shared_ptr<FakeItemEnvironment> env = std::make_shared<FakeItemEnvironment>();
    ScopedItemEnvironment() { model::setItemEnvironment(env); }
    // Without this the next test would still find this test's users and hosts installed.
    ~ScopedItemEnvironment() { model::setItemEnvironment(nullptr); }
};

inline std::string readFixture(const std::string& name) {
    std::string path = std::string(RC_SOURCE_DIR) + "/tests/model/items/fixtures/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    // An unreadable file gives an empty string, so the failure shows up in the caller's parse.
    if (!f) return std::string();
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

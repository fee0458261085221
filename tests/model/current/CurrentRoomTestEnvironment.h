// The item environment the current-room tests run in: the fake of the item
// tests, with the room look-ups answered by one current room (as the real
// environment answers them), a recorder of the room's delegate calls and of
// "newPrivateMessage", and message makers.
#pragma once

#include <any>
#include <memory>
#include <thread>
#include <vector>

#include "model/current/LRCurrentRoomItem.h"
#include "model/messages/LRBaseMessageItem.h"
#include "model/messages/LRNoticeMessageItems.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/model/items/FakeItemEnvironment.h"
#include "tests/support/ScratchDir.h"

class RoomTestEnvironment : public FakeItemEnvironment {
  public:
    // Set before any thread uses the environment.
    std::weak_ptr<LRCurrentRoomItem> room;

    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) override {
        if (auto r = room.lock()) return r->userItemWithId(id);
        return FakeItemEnvironment::userItemWithId(id);
    }
    model::OptionalText nameWithID(int64_t id) override {
        if (auto r = room.lock()) return r->nameWithID(id);
        return FakeItemEnvironment::nameWithID(id);
    }
    int photoNumWithID(int64_t id) override {
        if (auto r = room.lock()) return r->photoNumWithID(id);
        return FakeItemEnvironment::photoNumWithID(id);
    }
};

// What reached the main loop: delegate calls and "newPrivateMessage" values,
// each with the thread it ran on.
class RoomRecorder : public LRCurrentRoomDelegate {
  public:
    RoomRecorder() {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, model::kNewPrivateMessage, [this](const platform::Notification& n) {
                platform::MutexLock l(m_);
                newPrivate_.push_back(std::any_cast<int>(n.object));
                threads_.push_back(std::this_thread::get_id());
            });
    }
    ~RoomRecorder() override { platform::NotificationCenter::defaultCenter().removeObserver(this); }

    void OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem> message) override {
        platform::MutexLock l(m_);
        chatNotified_.push_back(message);
        threads_.push_back(std::this_thread::get_id());
    }
    void OnUserEnter(int64_t userID) override {
        platform::MutexLock l(m_);
        entered_.push_back(userID);
        threads_.push_back(std::this_thread::get_id());
    }

    std::vector<int> newPrivate() const {
        platform::MutexLock l(m_);
        return newPrivate_;
    }
    int newPrivateSum() const {
        int s = 0;
        for (int v : newPrivate()) s += v;
        return s;
    }
    std::vector<int64_t> entered() const {
        platform::MutexLock l(m_);
        return entered_;
    }
    std::vector<std::shared_ptr<LRBaseMessageItem>> chatNotified() const {
        platform::MutexLock l(m_);
        return chatNotified_;
    }
    // True when every call ran on that thread.
    bool allOn(std::thread::id id) const {
        platform::MutexLock l(m_);
        for (auto t : threads_)
            if (t != id) return false;
        return true;
    }

  private:
    mutable platform::Mutex m_;
    std::vector<int> newPrivate_ GUARDED_BY(m_);
    std::vector<int64_t> entered_ GUARDED_BY(m_);
    std::vector<std::shared_ptr<LRBaseMessageItem>> chatNotified_ GUARDED_BY(m_);
    std::vector<std::thread::id> threads_ GUARDED_BY(m_);
};

// A room, installed in a fresh environment with "me" = kMe, and a recorder
// as its delegate.
struct RoomFixture {
    static constexpr int64_t kMe = 500;
    std::shared_ptr<RoomTestEnvironment> env = std::make_shared<RoomTestEnvironment>();
    std::shared_ptr<LRCurrentRoomItem> room = std::make_shared<LRCurrentRoomItem>();
    std::shared_ptr<RoomRecorder> recorder = std::make_shared<RoomRecorder>();

    RoomFixture() {
        env->me = kMe;
        env->meItem = std::make_shared<LRUserItem>();
        env->meItem->ID.set(kMe);
        env->meItem->setName("me");
        env->room = room;
        model::setItemEnvironment(env);
        room->setDelegate(recorder);
    }
    ~RoomFixture() { model::setItemEnvironment(nullptr); }

    std::shared_ptr<LRUserItem> user(int64_t id, const std::string& name, int power = 0) {
        auto u = std::make_shared<LRUserItem>();
        u->ID.set(id);
        u->setName(name);
        u->power.set(power);
        return u;
    }
    std::shared_ptr<LRUserItem> enter(int64_t id, const std::string& name, int power = 0) {
        auto u = user(id, name, power);
        room->addUserItem(u);
        return u;
    }
    void runMain() { env->loop.runUntilIdle(); }
};

// A line of a kind between two users; fireworks carry their gain.
inline std::shared_ptr<LRBaseMessageItem> makeLine(int chatType, int64_t from, int64_t to,
                                                   bool mine = false, int64_t gain = 0) {
    std::shared_ptr<LRBaseMessageItem> m;
    if (chatType == model::kChatFlower) {
        m = std::make_shared<LRFlowerMessageItem>();
    } else if (chatType == model::kChatFireWorks) {
        auto f = std::make_shared<LRFireWorksMessageItem>();
        f->gainPoint.set(gain);
        m = f;
    } else if (chatType == model::kChatGift) {
        m = std::make_shared<LRGiftMessagetItem>();
    } else {
        m = std::make_shared<LRBaseMessageItem>();
    }
    m->chatType.set(chatType);
    m->fromID.set(from);
    m->toID.set(to);
    m->isMine.set(mine);
    return m;
}

// A utility of its own over a scratch home (the stored gift list and its
// pictures live in its Documents folder).
struct ScratchUtility {
    rctest::ScratchDir home;
    platform::AppFolders folders{home.path() + "/home", RC_SOURCE_DIR "/resources"};
    platform::UserDefaults defaults{home.path() + "/home/Library/Preferences/userDefaults.json"};
    platform::CredentialStore credentials{home.path() +
                                          "/home/Library/Credentials/credentials.json"};
    platform::Settings settings;
    platform::ManualClock clock;
    std::unique_ptr<LRUitily> utility;

    ScratchUtility() {
        folders.create();
        LRUitily::Environment e;
        e.defaults = &defaults;
        e.credentials = &credentials;
        e.folders = &folders;
        e.settings = &settings;
        e.clock = &clock;
        utility = std::make_unique<LRUitily>(e);
    }
    LRUitily& operator*() { return *utility; }
};

// The hall of the hall tests with its room pages registered over their
// stubs, on a recording rooms environment that shares the hall's room
// manager slot, and the base screens' recording environment shared by every
// page (so the delegate roles can be followed from page to page).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/hall/rooms/LRHallRoomsEnvironment.h"
#include "app/hall/rooms/LRHallRoomsRegistration.h"
#include "app/hall/rooms/LRRoomClassViewController.h"
#include "app/hall/rooms/LRRoomListCell.h"
#include "app/hall/rooms/LRRoomListViewController.h"
#include "model/items/LRRoomThemeItem.h"
#include "platform/ui/TableView.h"
#include "tests/app/hall/screen/HallFixture.h"
#include "tests/support/CallLog.h"

namespace roomstest {

using halltest::Log;

class FakeRoomsEnvironment : public LRHallRoomsEnvironment, public rctest::CallLog {
  public:
    void takeRoomDelegate(
        const std::shared_ptr<services::room::LRRoomWebClientDelegate>& d) override {
        // One room manager: the hall's slot.
        if (hall) hall->roomDelegate = d;
    }
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override { return user; }
    RoomEntryList localRecentRoomList() const override { return recent; }
    void searchRoomListAccordeName(const std::string& text) override {
        calls.push_back("search " + text);
    }
    void getRoomTopCountList(int count) override {
        calls.push_back("getRoomTopCountList " + std::to_string(count));
    }
    void getRoomThemeList() override { calls.push_back("getRoomThemeList"); }
    void getRoomListRecommendWithTID(const std::string& ids) override {
        calls.push_back("recommend " + ids);
    }
    void getRoomListWithTID(const std::string& id) override { calls.push_back("rooms " + id); }
    void getroomDynamicInfoList(const std::string& id) override {
        calls.push_back("dynamic " + id);
    }
    LRViewUitily& router() override { return *routerPtr; }

    RoomEntryList recent;
    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<halltest::FakeHallEnvironment> hall;
    std::shared_ptr<LRViewUitily> routerPtr;
};

// A recent-list or favourite entry.
inline platform::ValueDict entry(int64_t id, const std::string& name) {
    return platform::ValueDict{{std::to_string(id), platform::Value(name)}};
}

inline std::shared_ptr<LRRoomItem> room(int64_t id, int users, bool locked = false,
                                        const std::string& name = "") {
    auto r = halltest::room(id, name);
    r->curUser.set(users);
    r->isLock.set(locked);
    return r;
}

class RoomsFixture : public halltest::HallFixture {
  public:
    void SetUp() override {
        HallFixture::SetUp();
        LRBaseEnvironment::setShared(baseEnv);
        roomsEnv = std::make_shared<FakeRoomsEnvironment>();
        roomsEnv->user = hallEnv->user;
        roomsEnv->hall = hallEnv;
        roomsEnv->routerPtr = router;
        registerHallRoomScreens(registry, roomsEnv);
    }
    void TearDown() override {
        LRBaseEnvironment::setShared(nullptr);
        HallFixture::TearDown();
    }

    // Taps the middle of a view on screen.
    void tapView(const ui::View& v) {
        const ui::Rect b = v.bounds();
        app.tap(v.convertPointToView({b.width() / 2, b.height() / 2}, nullptr));
        app.runUntilIdle();
    }
    // A theme of the hall tree, with its rooms and recommended rooms.
    std::shared_ptr<LRRoomThemeItem> addTheme(int64_t id, int order, const std::string& name,
                                              LRRoomThemeItem::RoomList rooms = {},
                                              LRRoomThemeItem::RoomList recommended = {},
                                              int64_t online = 0) {
        auto theme = std::make_shared<LRRoomThemeItem>();
        theme->nodeID = id;
        theme->dispOrder = order;
        theme->nodeName = name;
        theme->roomList = std::move(rooms);
        theme->roomListRecommentArray = std::move(recommended);
        theme->onlinePeopleNum = online;
        hallEnv->user->addRoomThemeItemAtThemeDic(theme);
        return theme;
    }
    static std::string labelText(const std::shared_ptr<ui::Label>& l) { return l ? l->text() : ""; }

    std::shared_ptr<FakeRoomsEnvironment> roomsEnv;
};

}  // namespace roomstest

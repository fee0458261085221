// The small list of rooms shown in a popover; a tapped row enters its room.
// Three kinds:
//   0  the hall's search results (made with a search text): the rooms whose
//      names match, unlocked first, then fuller first; a no-results label once
//      an answer came back empty;
//   2  the hall's "我的房间": the recent rooms kept on the device (newest
//      first) or the favourite rooms, by a two-way switch in the tool bar;
//   3  the room screen's 30 top rooms: a chosen room goes back to the room
//      screen, which enters it.
// Kind 0 answers LRHallSearchResults for the hall's search popover.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/base/LRBaseViewController.h"
#include "app/hall/rooms/LRHallRoomsEnvironment.h"
#include "app/hall/screen/LRHallSearchResults.h"
#include "platform/ui/TableView.h"
#include "services/room/LRRoomWebClientDelegate.h"

class LRHallViewController;
class LRRoomItem;

namespace ui {
class Label;
class SegmentedControl;
class Toolbar;
}  // namespace ui

class LRRoomListViewController : public LRHallBaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public services::room::LRRoomWebClientDelegate,
                                 public LRHallSearchResults {
  public:
    static constexpr int kSearchList = 0;
    static constexpr int kMyRoomsList = 2;
    static constexpr int kTopRoomsList = 3;
    static constexpr int kNoResultsTag = 80001;
    static constexpr int kTopRoomsAsked = 30;
    static constexpr double kRowHeight = 55;
    static inline const ui::Rect kViewFrame{0, 0, 320, 374};
    static inline const ui::Rect kTableFrame{0, 0, 290, 374};
    static inline const ui::Rect kSwitchFrame{0, 5, 270, 30};
    static constexpr double kToolbarHeight = 44;

    // A row: a room, or a recent-list entry (room id text -> room name).
    using Row = std::variant<std::shared_ptr<LRRoomItem>, platform::ValueDict>;
    // The room screen's selectedRoomItem (kind 3).
    using RoomChoice = std::function<void(const std::shared_ptr<LRRoomItem>&)>;

    explicit LRRoomListViewController(std::shared_ptr<LRHallRoomsEnvironment> env = nullptr,
                                      std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    // initWithSearchString: kind 0 with that text, no rows, no answer yet.
    static std::shared_ptr<LRRoomListViewController> initWithSearchString(
        const std::string& text, std::shared_ptr<LRHallRoomsEnvironment> env = nullptr,
        std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRRoomListViewController() override;
    const char* className() const override { return "LRRoomListViewController"; }

    // ---- state
    int roomListType() const { return roomListType_; }
    void setRoomListType(int type) { roomListType_ = type; }
    std::shared_ptr<LRHallViewController> hallViewController() const {
        return hallViewController_.lock();
    }
    void setHallViewController(const std::shared_ptr<LRHallViewController>& hall) {
        hallViewController_ = hall;
    }
    void setRoomViewController(RoomChoice choice) { roomViewController_ = std::move(choice); }
    bool hasRoomViewController() const { return static_cast<bool>(roomViewController_); }
    const std::string& searchString() const { return searchString_; }
    void setSearchString(const std::string& text) override { searchString_ = text; }
    bool isSearch() const { return isSearch_; }
    const std::vector<Row>& roomList() const { return roomList_; }
    const std::optional<ui::IndexPath>& currentIndexPath() const { return currentIndexPath_; }
    ui::ViewPtr tableView() override;
    const std::shared_ptr<ui::TableView>& table() const { return tableView_; }
    const std::shared_ptr<ui::SegmentedControl>& segmentedControl() const { return switch_; }
    const std::shared_ptr<ui::Toolbar>& toolbar() const { return toolbar_; }

    // The room of a row: none beyond the list; a recent entry names its room
    // by its first key (the id) and value (the name), the user item's room of
    // that id when it knows one.
    std::shared_ptr<LRRoomItem> currentRoomItem(int row) const;

    // ---- life
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void refresh() override;
    // The tool bar's switch: 0 recent rooms, 1 favourite rooms.
    void segmentChange(int index);

    // ---- the table
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

    // ---- the managers' answers
    void OnSearchNameResult(const std::shared_ptr<services::web::RoomItemList>& rooms) override;
    void OnRoomTopCountList(const std::shared_ptr<services::web::RoomItemList>& rooms) override;
    void OnLoginRoomSucc() override;
    void OnLoginRoomFailed(int code, const std::optional<std::string>& error) override;
    void OnNeedInputRoomPassword() override { LRBaseViewController::OnNeedInputRoomPassword(); }
    void OnUserBeOperatedNotify(int64_t managerId, int64_t userId, int opType,
                                const std::string& describe) override {
        LRBaseViewController::OnUserBeOperatedNotify(managerId, userId, opType, describe);
    }

  private:
    std::shared_ptr<LRRoomListViewController> self();
    LRViewUitily& router() const { return roomsEnv_->router(); }
    // The navigation title of kinds 2 and 3, once the list tops a stack.
    void setUpTitle();
    void showRecentRooms();
    void showFavouriteRooms();
    // The tool bar with the switch, at the foot of the navigation stack.
    void placeToolbar();
    void releaseTable();

    std::shared_ptr<LRHallRoomsEnvironment> roomsEnv_;
    std::shared_ptr<ui::TableView> tableView_;
    std::optional<ui::IndexPath> currentIndexPath_;
    std::vector<Row> roomList_;
    int roomListType_ = kSearchList;
    std::weak_ptr<LRHallViewController> hallViewController_;
    RoomChoice roomViewController_;
    std::string searchString_;
    bool isSearch_ = false;
    std::shared_ptr<ui::SegmentedControl> switch_;
    std::shared_ptr<ui::Toolbar> toolbar_;
};

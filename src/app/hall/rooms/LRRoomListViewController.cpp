/*
 * Fills a popover's table with rooms from one of three sources, picked by roomListType_, which has
 * to be set before loadView builds the parts that kind needs. Rows gather in roomList_ either as
 * rooms or as id-and-name entries, and currentRoomItem turns both into a room for drawing and for
 * taps. viewWillAppear takes the room delegate and refreshes; answers then arrive in the On...
 * methods, which refill roomList_ and reload the table. A tap either hands the room to a callback
 * or asks the router to log in, and the login answers close the popover or show a tip.
 */
#include "app/hall/rooms/LRRoomListViewController.h"

#include <algorithm>
#include <cstdlib>

#include "app/base/LRNavigationController.h"
#include "app/hall/rooms/LRHallRoomsStyle.h"
#include "app/hall/rooms/LRRoomListCell.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRViewUitily.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRRoomItem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Toolbar.h"

namespace {

const ui::Rect kNoResultsFrame{0, 100, 0, 25};  // as wide as the table
constexpr double kNoResultsSize = 16;
constexpr int kListFirstMic = 1;

}  // namespace

// A null env is replaced by a fresh one, so the methods below use roomsEnv_ without a check.
LRRoomListViewController::LRRoomListViewController(std::shared_ptr<LRHallRoomsEnvironment> env,
                                                   std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      roomsEnv_(env ? std::move(env) : std::make_shared<LRHallRoomsEnvironment>()) {}

std::shared_ptr<LRRoomListViewController> LRRoomListViewController::initWithSearchString(
    const std::string& text, std::shared_ptr<LRHallRoomsEnvironment> env,
    std::shared_ptr<LRBaseEnvironment> baseEnv) {
    auto list = std::make_shared<LRRoomListViewController>(std::move(env), std::move(baseEnv));
    list->roomListType_ = kSearchList;
    list->searchString_ = text;
    return list;
}

LRRoomListViewController::~LRRoomListViewController() {
    releaseTable();
}

// Needs a shared_ptr that already owns the list: shared_from_this() throws in the constructor and
// in the destructor.
std::shared_ptr<LRRoomListViewController> LRRoomListViewController::self() {
    return std::static_pointer_cast<LRRoomListViewController>(shared_from_this());
}

ui::ViewPtr LRRoomListViewController::tableView() {
    return tableView_;
}

// The table is shared and may outlive the list, so both links back are cut here. Runs from
// viewDidUnload and again from the destructor, where self() is no longer usable; a second run
// changes nothing. tableView_ itself is kept.
void LRRoomListViewController::releaseTable() {
    if (!tableView_) return;
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>());
    tableView_->setDelegate(nullptr);
}

// ---- the rows -------------------------------------------------------------------------------

std::shared_ptr<LRRoomItem> LRRoomListViewController::currentRoomItem(int row) const {
    // With five rows, rows 0 to 4 pass; -1 and 5 give null, which the callers must expect.
    if (row < 0 || size_t(row) >= roomList_.size()) return nullptr;
    const Row& element = roomList_[size_t(row)];
    if (const auto* room = std::get_if<std::shared_ptr<LRRoomItem>>(&element)) return *room;
    const platform::ValueDict& entry = std::get<platform::ValueDict>(element);
    if (entry.empty()) return nullptr;
    const auto& [key, value] = entry.entries().front();
    // The key's number, as a text's integer value reads it (0 when none).
    const int64_t id = std::strtoll(key.c_str(), nullptr, 10);
    // The user item's own room is preferred, because the one built below gets nothing but the id
    // and the name of the entry. An entry "1024" -> "Jazz" looks up room 1024 first and becomes a
    // new room 1024 named "Jazz" when that finds nothing or there is no user.
    if (auto user = roomsEnv_->currentUserItem())
        if (auto known = user->roomItemWithRoomID(id)) return known;
    auto room = std::make_shared<LRRoomItem>();
    room->initWithRoomID(id, value.toString());
    return room;
}

void LRRoomListViewController::showRecentRooms() {
    roomList_.clear();
    for (platform::ValueDict& entry : roomsEnv_->localRecentRoomList())
        roomList_.emplace_back(std::move(entry));
}

// Entries are copied, so the list the user item returned keeps its own. Without a current user the
// list is just emptied.
void LRRoomListViewController::showFavouriteRooms() {
    roomList_.clear();
    if (auto user = roomsEnv_->currentUserItem())
        for (platform::ValueDict& entry : user->saveRoomList()) roomList_.emplace_back(entry);
}

// ---- life -----------------------------------------------------------------------------------

void LRRoomListViewController::loadView() {
    setView(std::make_shared<ui::View>(kViewFrame));
    // With the no-network view up, neither table, switch nor tool bar is made. These pointers then
    // stay null, which is why the other methods test them.
    if (showNoNetworkView()) return;

    tableView_ = std::make_shared<ui::TableView>(kTableFrame, ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(hallrooms::listBackground());
    tableView_->setDataSource(self());
    tableView_->setDelegate(self());
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    tableView_->setBackgroundView(nullptr);
    // The same height comes from heightForRowAtIndexPath; change both together through kRowHeight.
    tableView_->setRowHeight(kRowHeight);
    view()->addSubview(tableView_);

    switch (roomListType_) {
        case kSearchList: {
            ui::Rect f = kNoResultsFrame;
            // The frame becomes {0, 100, 290, 25} for the 290-point table. No member holds the
            // label: numberOfRowsInSection finds it by its tag and decides whether it shows.
            f.size.width = tableView_->frame().width();
            auto label = std::make_shared<ui::Label>(f);
            label->setTag(kNoResultsTag);
            label->setText(
                hallrooms::text("LRNewMediaViewController27", "对不起,没有符合您的搜索结果"));
            label->setBackgroundColor(gfx::Color::clear());
            label->setFont(gfx::Font::systemFont(kNoResultsSize));
            label->setTextColor(hallrooms::rgb(146, 146, 146));
            label->setTextAlignment(gfx::TextAlignment::Center);
            label->setHidden(true);
            tableView_->addSubview(label);
            break;
        }
        case kMyRoomsList: {
            setUpTitle();
            // Filled before the first reload, and with the recent rooms to agree with segment 0
            // selected below.
            showRecentRooms();
            switch_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{
                hallrooms::text("LRLiveBroadCastViewController5", "最近访问"),
                hallrooms::text("LRLiveBroadCastViewController6", "我的收藏")});
            switch_->setFrame(kSwitchFrame);
            switch_->setSelectedSegmentIndex(0);
            // The list owns the switch and the switch owns this action, so a strong pointer here
            // would form a cycle and neither would be freed.
            std::weak_ptr<LRRoomListViewController> weak = self();
            switch_->addAction(
                [weak](ui::Control& c, const ui::Event*) {
                    if (auto list = weak.lock())
                        list->segmentChange(
                            static_cast<ui::SegmentedControl&>(c).selectedSegmentIndex());
                },
                ui::ControlEventValueChanged);
            // Only made here; placeToolbar puts it on screen when the list appears, since it
            // belongs in the navigation stack's view and not in this one.
            toolbar_ = std::make_shared<ui::Toolbar>();
            toolbar_->setBarStyle(ui::BarStyle::Black);
            toolbar_->setItems({std::make_shared<ui::BarButtonItem>(switch_)});
            break;
        }
        case kTopRoomsList:
            setUpTitle();
            // Asked once per loaded view: refresh() does not repeat it for this kind. The rows
            // come with OnRoomTopCountList.
            roomsEnv_->getRoomTopCountList(kTopRoomsAsked);
            break;
        default:
            break;
    }
}

void LRRoomListViewController::setUpTitle() {
    auto nav = LRNavigationController_();
    // A list that is not on top of its stack must leave the title alone, as it would overwrite
    // another controller's. Kind 0 sets no title at all.
    if (!nav || nav->topViewController().get() != this) return;
    if (roomListType_ == kMyRoomsList)
        nav->setUpTitleView(hallrooms::text("LRLiveBroadCastViewController3", "我的房间"));
    else if (roomListType_ == kTopRoomsList)
        nav->setUpTitleView(hallrooms::text("LRNewMediaViewController24", "猜你喜欢"));
}

void LRRoomListViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    view()->setBackgroundColor(hallrooms::listBackground());
}

void LRRoomListViewController::viewWillAppear(bool animated) {
    LRHallBaseViewController::viewWillAppear(animated);
    // Taken at each appearance and ahead of refresh(), which for kind 0 sends the search, so that
    // this list is already the delegate when the answer comes.
    roomsEnv_->takeRoomDelegate(self());
    // A view loaded before its navigation stack was made gets its title now.
    setUpTitle();
    placeToolbar();
    refresh();
}

void LRRoomListViewController::viewDidUnload() {
    releaseTable();
    LRHallBaseViewController::viewDidUnload();
}

void LRRoomListViewController::placeToolbar() {
    // The navigation stack's tool bar: a bar across the foot of the stack's
    // view, over the list.
    auto nav = navigationController();
    // Kinds 0 and 3 have no tool bar and stop here.
    if (!toolbar_ || !nav) return;
    const ui::ViewPtr& host = nav->view();
    const ui::Rect b = host->bounds();
    // In a host 320 wide and 374 high the bar gets {0, 330, 320, 44}. The flexible top margin and
    // width keep it at the foot when the host changes size.
    toolbar_->setFrame({0, b.height() - kToolbarHeight, b.width(), kToolbarHeight});
    toolbar_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin |
                                  ui::AutoresizingFlexibleWidth);
    // This runs at each appearance; the test keeps a bar already in place from being added again.
    if (toolbar_->superview().get() != host.get()) host->addSubview(toolbar_);
}

void LRRoomListViewController::refresh() {
    if (roomListType_ == kSearchList) {
        // The rows of an earlier search go at once (a row left on screen
        // would enter nothing), and the no-results label waits for this
        // search's answer.
        roomList_.clear();
        // Must be false before the reload: numberOfRowsInSection would otherwise see no rows after
        // an answer and show the label.
        isSearch_ = false;
        if (tableView_) tableView_->reloadData();
        // Sent last, so an answer that came back within the call would not be wiped by the resets
        // above.
        roomsEnv_->searchRoomListAccordeName(searchString_);
        return;
    }
    if (tableView_) tableView_->reloadData();
}

// An index other than 1, also -1 for no selection, shows the recent rooms. Meant for kind 2, where
// refresh() only reloads; in kind 0 it would clear the rows just filled.
void LRRoomListViewController::segmentChange(int index) {
    if (index == 1)
        showFavouriteRooms();
    else
        showRecentRooms();
    refresh();
}

// ---- the table ------------------------------------------------------------------------------

int LRRoomListViewController::numberOfRowsInSection(ui::TableView& table, int) {
    // The label is settled here because each reload asks for the row count. No rows before an
    // answer: hidden; no rows after one: shown; three rows: hidden. The comparison with the table
    // keeps setHidden from hiding the table itself should the tag lookup return it.
    const int rows = int(roomList_.size());
    if (roomListType_ == kSearchList)
        if (auto label = table.viewWithTag(kNoResultsTag);
            label && label.get() != static_cast<ui::View*>(&table))
            label->setHidden(!(rows == 0 && isSearch_));
    return rows;
}

std::shared_ptr<ui::TableViewCell> LRRoomListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    return LRRoomListCell::cellForRoom(table, currentRoomItem(path.row));
}

double LRRoomListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

void LRRoomListViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                       const ui::IndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    currentIndexPath_ = path;
    std::shared_ptr<LRRoomItem> room = currentRoomItem(path.row);
    // With a callback set, the room screen does the entering and no login starts here; a row
    // without a room is ignored. Kind 3 without a callback goes on to the router like the other
    // kinds.
    if (roomListType_ == kTopRoomsList && roomViewController_) {
        if (room) roomViewController_(room);
        return;
    }
    // A row without a room goes to the router as room 0, which it refuses
    // with its own tip.
    const int64_t id = room ? room->ID.get() : 0;
    const std::string name = room ? room->name.get().value_or("") : std::string();
    auto hall = router().mainHallViewController();
    // When the router refuses, the search field stays in editing so the user can go on typing or
    // pick another row.
    if (!router().loginRoomWithRoomItem(id, name, hall, kListFirstMic)) return;
    if (auto mainHall = std::dynamic_pointer_cast<LRHallViewController>(hall))
        mainHall->endSearchEditing();
}

// ---- the managers' answers ------------------------------------------------------------------

void LRRoomListViewController::OnSearchNameResult(
    const std::shared_ptr<services::web::RoomItemList>& rooms) {
    // Set before the reload, so that an empty or null answer brings up the no-results label.
    isSearch_ = true;
    // A copy, because the answer is shared and the erase and sort below would change it for its
    // other holders.
    services::web::RoomItemList sorted = rooms ? *rooms : services::web::RoomItemList{};
    // Nulls go before the sort, whose comparison works on the rooms themselves. It also keeps null
    // rooms out of roomList_, so a room row always holds a room.
    sorted.erase(std::remove(sorted.begin(), sorted.end(), nullptr), sorted.end());
    // Stable, so rooms that the comparison holds equal keep the order of the answer.
    std::stable_sort(sorted.begin(), sorted.end(), &LRRoomItem::sortsBefore);
    roomList_.assign(sorted.begin(), sorted.end());
    if (tableView_) tableView_->reloadData();
}

void LRRoomListViewController::OnRoomTopCountList(
    const std::shared_ptr<services::web::RoomItemList>& rooms) {
    // The old rows are dropped even when the answer is null. The refresh() at the end counts on
    // kind 3, where it only reloads; in kind 0 it would clear these rows and search again.
    roomList_.clear();
    if (rooms)
        for (const auto& room : *rooms)
            if (room) roomList_.emplace_back(room);
    refresh();
}

void LRRoomListViewController::OnLoginRoomSucc() {
    auto hall = router().mainHallViewController();
    if (hall) hall->removeFullLoadView();
    auto opener = hallViewController_.lock();
    // The popover is closed only when the hall that opened this list is the router's main hall.
    // The room is entered in either case.
    if (opener && opener == hall) {
        if (auto popover = opener->roomListPopoverController()) {
            // The hall lets go of the popover before it is dismissed; the local pointer keeps it
            // alive through the dismissal.
            opener->setRoomListPopoverController(nullptr);
            popover->dismissPopoverAnimated(true);
        }
    }
    router().enterRoomHomeView();
}

void LRRoomListViewController::OnLoginRoomFailed(int, const std::optional<std::string>& error) {
    auto hall = router().mainHallViewController();
    // The tip needs a hall to show it; without one the failure passes silently. The code is not
    // used, and an error text that is present but empty is shown as it is.
    if (!hall) return;
    hall->removeFullLoadView();
    hall->addTipView(
        error ? *error : hallrooms::text("ERROR_QVM_UNKNOW_ERROR", "未知错误，请您重新尝试连接！"));
}

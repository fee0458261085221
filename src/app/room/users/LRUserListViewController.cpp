/*
 * Runs the room's user search and shows the matches in a table. refresh asks the room source for
 * the current room, stores the found users in searchList_ and reloads the table, whose callbacks
 * read that list by row. viewWillAppear calls refresh, so text set before then is searched on
 * appearing, while text set later waits for another refresh. A tap passes the row's user to the
 * screen held weakly in roomViewController_.
 */
#include "app/room/users/LRUserListViewController.h"

#include <utility>

#include "app/room/users/LRUserListCell1.h"
#include "model/current/LRCurrentRoomItem.h"
#include "platform/foundation/StringsTable.h"

LRUserListViewController::LRUserListViewController(RoomSource room, const LRViewUitily* router,
                                                   std::shared_ptr<LRBaseEnvironment> env)
    : LRBaseViewController(std::move(env)), room_(std::move(room)), router_(router) {}

// The view tree also holds the table and may keep it longer than this object, so the table's links
// back are cleared first.
LRUserListViewController::~LRUserListViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(nullptr);
    }
}

void LRUserListViewController::loadView() {
    setView(std::make_shared<ui::View>(ui::Rect{0, 0, kWidth, kHeight}));
    tableView_ = std::make_shared<ui::TableView>(view()->frame(), ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clear());
    tableView_->setBackgroundView(nullptr);
    tableView_->setClipsToBounds(true);
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    // shared_from_this needs a shared_ptr that already owns the controller, so the view can't be
    // loaded from the constructor.
    auto self = std::static_pointer_cast<LRUserListViewController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));

    auto none =
        std::make_shared<ui::Label>(ui::Rect{kNoResultFrame.x(), kNoResultFrame.y(),
                                             tableView_->frame().width(), kNoResultFrame.height()});
    none->setTag(kNoResultTag);
    none->setText(
        platform::localizedString("LRNewMediaViewController27", "对不起,没有符合您的搜索结果"));
    none->setFont(gfx::Font::systemFont(kNoResultFontSize));
    none->setTextColor(gfx::Color::rgba(146 / 255.0, 146 / 255.0, 146 / 255.0));
    none->setTextAlignment(ui::TextAlignment::Center);
    none->setBackgroundColor(gfx::Color::clear());
    // The line lives inside the table, where numberOfRowsInSection finds it by its tag.
    tableView_->addSubview(none);
    view()->addSubview(tableView_);
}

void LRUserListViewController::viewWillAppear(bool animated) {
    LRBaseViewController::viewWillAppear(animated);
    refresh();
}

// searchList_ and searchText_ stay. Until loadView makes another table, refresh still searches but
// has nothing to reload.
void LRUserListViewController::viewDidUnload() {
    LRBaseViewController::viewDidUnload();
    if (!tableView_) return;
    tableView_->setDataSource({});
    tableView_->setDelegate(nullptr);
    tableView_.reset();
}

// No room source, no current room and a search that returns nullopt all end as an empty list. The
// list is replaced before reloadData because the table's callbacks read it.
void LRUserListViewController::refresh() {
    auto room = room_ ? room_() : nullptr;
    auto found = room ? room->searchResult(searchText_, userListType_) : std::nullopt;
    searchList_ = found ? std::move(*found) : std::vector<std::shared_ptr<LRUserItem>>{};
    if (tableView_) tableView_->reloadData();
}

// With three users, rows 0 to 2 give a user, while -1 and 3 give null.
std::shared_ptr<LRUserItem> LRUserListViewController::userAt(int row) const {
    return row >= 0 && size_t(row) < searchList_.size() ? searchList_[size_t(row)] : nullptr;
}

// The no-result line is switched along with the count given to the table, so the two agree: it
// shows at 0 rows and hides from 1 up.
int LRUserListViewController::numberOfRowsInSection(ui::TableView& table, int) {
    if (auto none = table.viewWithTag(kNoResultTag)) none->setHidden(!searchList_.empty());
    return int(searchList_.size());
}

std::shared_ptr<ui::TableViewCell> LRUserListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    auto user = userAt(path.row);
    // A reused cell is refilled with this row's user but keeps the router it was made with. A
    // missing cell, or one of another class, falls through to a new one.
    if (auto reused = std::dynamic_pointer_cast<LRUserListCell1>(
            table.dequeueReusableCellWithIdentifier(LRUserListCell1::kReuseIdentifier))) {
        reused->updateWithUserItem(user);
        return reused;
    }
    return LRUserListCell1::initWithStyle(ui::TableViewCellStyle::Default,
                                          LRUserListCell1::kReuseIdentifier, user, router_);
}

double LRUserListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return LRUserListCell1::kRowHeight;
}

void LRUserListViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                       const ui::IndexPath& path) {
    // The list stays on screen after a tap, so the row's selection has to be taken off here. If
    // the room screen is already gone, nothing more happens.
    table.deselectRowAtIndexPath(path, true);
    // The popover stays: the room screen closes it.
    if (auto screen = roomViewController_.lock())
        screen->searchListSelectedUserItem(userAt(path.row));
}

/*
 * Shows the room themes as columns and keeps them in step with the service's answers. The page
 * stores no rooms itself: each lookup goes through the environment to the user item, and a table's
 * tag tells which theme it shows. Loading the view builds the columns from the themes already
 * known, then viewDidLoad asks for either the theme tree or the recommended rooms. Answers reach
 * the page after viewWillAppear has made it the room delegate, and they rebuild all columns or
 * reload one. A tapped row goes to the hall, whose login result comes back here too.
 */
#include "app/hall/rooms/LRRoomClassViewController.h"

#include <algorithm>

#include "app/hall/rooms/LRRoomListCell.h"
#include "app/hall/rooms/LRRoomThemeViewCell.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRImageView.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRRoomItem.h"
#include "model/items/LRRoomThemeItem.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace {

// Matches by id, not by pointer, because the same room may be a separate object in each list. Null
// entries are passed over.
bool containsRoom(const LRRoomThemeItem::RoomList& list, int64_t id) {
    return std::any_of(list.begin(), list.end(), [id](const std::shared_ptr<LRRoomItem>& r) {
        return r && r->ID.get() == id;
    });
}

}  // namespace

// A null environment is replaced by the base one, which answers with nothing, so roomsEnv_ can be
// used without checks.
LRRoomClassViewController::LRRoomClassViewController(std::shared_ptr<LRHallRoomsEnvironment> env,
                                                     std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      roomsEnv_(env ? std::move(env) : std::make_shared<LRHallRoomsEnvironment>()) {}

// The scroll view can outlive the page through another holder, so it must not go on calling this
// delegate.
LRRoomClassViewController::~LRRoomClassViewController() {
    if (scrollView_) scrollView_->setDelegate(nullptr);
}

std::shared_ptr<LRRoomClassViewController> LRRoomClassViewController::self() {
    return std::static_pointer_cast<LRRoomClassViewController>(shared_from_this());
}

// ---- the themes -----------------------------------------------------------------------------

std::shared_ptr<LRRoomThemeItem> LRRoomClassViewController::roomThemeItemWithIndex(
    int column) const {
    auto user = roomsEnv_->currentUserItem();
    return user ? user->roomThemeItemWithIndex(column) : nullptr;
}

// Ids are compared as decimal text, the form the user item lists them in. The fallback 0 is also
// the first column's index, so a caller cannot tell an unknown theme from the first one.
int LRRoomClassViewController::indexWithRoomThemeID(int64_t themeID) const {
    auto user = roomsEnv_->currentUserItem();
    if (!user) return 0;
    const std::vector<std::string> ids = user->roomThemeIDList();
    auto it = std::find(ids.begin(), ids.end(), std::to_string(themeID));
    return it == ids.end() ? 0 : int(it - ids.begin());
}

// Must agree with numberOfRowsInSection about which rooms exist. With recommended A, B and own
// rooms C, A, D, rows 0 to 3 are A, B, C, D: for row 3 left starts at 1, C brings it to 0, A is
// skipped as already shown, and D is returned. Row 4 gives null.
std::shared_ptr<LRRoomItem> LRRoomClassViewController::currentRoomItem(int column, int row) const {
    auto theme = roomThemeItemWithIndex(column);
    if (!theme || row < 0) return nullptr;
    const auto& recommended = theme->roomListRecommentArray;
    if (size_t(row) < recommended.size()) return recommended[size_t(row)];
    size_t left = size_t(row) - recommended.size();
    for (const auto& room : theme->roomList) {
        if (!room || containsRoom(recommended, room->ID.get())) continue;
        if (left == 0) return room;
        --left;
    }
    return nullptr;
}

// Tiles and lines share the scroll view with the tables, so the tag and the type are both checked.
std::shared_ptr<ui::TableView> LRRoomClassViewController::tableOfColumn(int column) const {
    if (!scrollView_) return nullptr;
    for (const ui::ViewPtr& v : scrollView_->subviews())
        if (v->tag() == kTableTag + column)
            if (auto table = std::dynamic_pointer_cast<ui::TableView>(v)) return table;
    return nullptr;
}

// ---- the view -------------------------------------------------------------------------------

void LRRoomClassViewController::loadView() {
    setView(std::make_shared<ui::View>(kViewFrame));
    scrollView_ =
        std::make_shared<ui::ScrollView>(ui::Rect{0, 0, kViewFrame.width(), kViewFrame.height()});
    scrollView_->setBackgroundColor(gfx::Color::clear());
    scrollView_->setDelegate(self());
    view()->addSubview(scrollView_);
    addRoomThemeView();
}

// Rebuilds all columns from the current theme list. The old subviews are removed through a copy of
// the list, since removal changes the list being walked.
void LRRoomClassViewController::addRoomThemeView() {
    if (!scrollView_) return;
    // A second theme list lays the columns out afresh.
    for (const ui::ViewPtr& v : std::vector<ui::ViewPtr>(scrollView_->subviews()))
        v->removeFromSuperview();
    auto user = roomsEnv_->currentUserItem();
    const size_t themes = user ? user->roomThemeIDList().size() : 0;
    const double height = view()->bounds().height();
    for (size_t i = 0; i < themes; ++i) {
        auto theme = user->roomThemeItemWithIndex(int(i));
        // A missing theme leaves its place blank instead of moving the later ones up, because
        // position, tag and theme lookup all use the same index.
        if (!theme) continue;
        const double x = kColumnWidth * double(i);
        auto tile =
            std::make_shared<LRRoomThemeViewCell>(ui::Rect{x, 0, kColumnWidth, kHeaderHeight});
        tile->setBackgroundColor(gfx::Color::clear());
        // Asks only for themes with no rooms yet; the answer arrives in OnRoomListRefresh and
        // fills the table made below.
        if (theme->roomList.empty()) roomsEnv_->getRoomListWithTID(std::to_string(theme->nodeID));
        tile->imageView()->setImageViewWithPath(theme->picUrl.value_or(""), kThemePictureSaveType);
        tile->imageView()->setTag(int(i));
        tile->nameLabel()->setText(theme->nodeName.value_or(""));
        tile->onlineLabel()->setText(LRRoomThemeViewCell::onlineText(theme->onlinePeopleNum));
        scrollView_->addSubview(tile);

        auto table = std::make_shared<ui::TableView>(
            ui::Rect{x, kHeaderHeight, kColumnWidth, height - kHeaderHeight});
        // Column 2 gets tag 1002, and columnOf subtracts the base again to find the theme in the
        // table callbacks.
        table->setTag(kTableTag + int(i));
        table->setDataSource(self());
        table->setDelegate(self());
        table->setBackgroundColor(gfx::Color::clear());
        table->setRowHeight(kRowHeight);
        table->setSectionHeaderHeight(0);
        scrollView_->addSubview(table);

        auto line = std::make_shared<ui::ImageView>(
            LRImageCategory::imageWithName("BG_hall_room_theme_line"));
        // Drawn inside the column's right edge: for column 0 it covers 288 to 290.
        line->setFrame({x + kColumnWidth - kSeparatorWidth, 0, kSeparatorWidth, height});
        scrollView_->addSubview(line);
    }
    // Four themes make 1160, wider than the 1024 view, so the page scrolls; three make 870 and
    // fit.
    scrollView_->setContentSize({kColumnWidth * double(themes), scrollView_->bounds().height()});
}

// Without themes there are no ids to ask about, so the tree is requested first and
// OnRefreshThemeList builds the columns. Otherwise one request covers the recommended rooms of all
// themes.
void LRRoomClassViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    auto user = roomsEnv_->currentUserItem();
    const auto themes = user ? user->themeDic() : LRCurrentUserItem::ThemeDic{};
    if (themes.empty()) {
        roomsEnv_->getRoomThemeList();
        return;
    }
    std::string ids;
    for (const auto& [id, theme] : themes) {
        // The comma goes before each id but the first, giving "3,7,9" with none at the end.
        if (!ids.empty()) ids += ",";
        ids += id;
    }
    roomsEnv_->getRoomListRecommendWithTID(ids);
}

// Done on each appearance, since another page may have taken the delegate role in the meantime.
void LRRoomClassViewController::viewWillAppear(bool animated) {
    LRHallBaseViewController::viewWillAppear(animated);
    roomsEnv_->takeRoomDelegate(self());
}

// ---- the tables -----------------------------------------------------------------------------

int LRRoomClassViewController::numberOfRowsInSection(ui::TableView& table, int) {
    auto theme = roomThemeItemWithIndex(columnOf(table));
    if (!theme) return 0;
    // Sorting happens here, before the rows are counted; currentRoomItem walks the list as it
    // stands and relies on this order.
    theme->sortRoomList();
    const int k = theme->lockFirstIndex();
    // A lockFirstIndex of 1 or more limits the own rooms to that many; otherwise all of them
    // count.
    const int own = k >= 1 ? k : int(theme->roomList.size());
    int shared = 0;
    for (const auto& r : theme->roomListRecommentArray)
        if (r && containsRoom(theme->roomList, r->ID.get())) ++shared;
    // Rooms in both lists are counted once: 30 own and 3 recommended with 1 shared make 30 + 3 - 1
    // = 32 rows. The result is capped at kMaxRows.
    const int rows = own + int(theme->roomListRecommentArray.size()) - shared;
    return std::min(rows, kMaxRows);
}

std::shared_ptr<ui::TableViewCell> LRRoomClassViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    return LRRoomListCell::cellForRoom(table, currentRoomItem(columnOf(table), path.row));
}

double LRRoomClassViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

// The row is deselected first, so the highlight goes even when the room or the hall is missing and
// no login starts.
void LRRoomClassViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                        const ui::IndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    auto room = currentRoomItem(columnOf(table), path.row);
    auto hall = std::dynamic_pointer_cast<LRHallViewController>(router().mainHallViewController());
    if (room && hall) hall->loginRoomViewWithRoomItem(*room);
}

// ---- the managers' answers ------------------------------------------------------------------

void LRRoomClassViewController::OnRefreshThemeList() {
    addRoomThemeView();
}

void LRRoomClassViewController::reloadColumnOfTheme(int64_t themeID) {
    if (auto table = tableOfColumn(indexWithRoomThemeID(themeID))) table->reloadData();
}

// The rooms are shown at once with the counts they have. The live counts requested here come later
// through OnUpdateRoomDynamicInfoView, which reloads the same column again.
void LRRoomClassViewController::OnRoomListRefresh(int64_t themeID) {
    roomsEnv_->getroomDynamicInfoList(std::to_string(themeID));
    reloadColumnOfTheme(themeID);
}

void LRRoomClassViewController::OnUpdateRoomDynamicInfoView(int64_t themeID) {
    reloadColumnOfTheme(themeID);
}

// The hall's loading view must go on success and on failure alike, or it would stay over the hall.
void LRRoomClassViewController::OnLoginRoomSucc() {
    if (auto hall = router().mainHallViewController()) hall->removeFullLoadView();
    router().enterRoomHomeView();
}

// The code is ignored. A given error text is shown as it is, even an empty one; the default text
// stands in only when there is none.
void LRRoomClassViewController::OnLoginRoomFailed(int, const std::optional<std::string>& error) {
    if (auto hall = router().mainHallViewController()) hall->removeFullLoadView();
    addTipView(error ? *error
                     : platform::localizedString("ERROR_QVM_LOGIN_ROOM_ERROR",
                                                 "进入房间失败，请您重新尝试！"));
}

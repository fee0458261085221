// Page 2: the room's mic queue, managers and all users in three segments, a
// row that opens on the user's profile, chat, gift and report from a row,
// and the user search box with its popover and its keyboard follow.
//
// The page's delegate roles are held by LRRoomUserListHooks, which forwards
// each to the screen: the screen's other regions keep their own roles (the
// chat field, the chat pages' table) without sharing one method. Every build
// of the page points the shared table's data source and delegate here; the
// chat pages point them back when they are built.
#include <algorithm>
#include <optional>
#include <utility>

#include "app/room/screen/LRRoomViewController.h"
#include "app/room/users/LRUserListCell.h"
#include "app/room/users/LRUserListViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRCustomSegmentedView.h"
#include "app/widgets/LRImageCategory.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRUserItem.h"
#include "model/items/TextFormat.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace {

using ui::Rect;

// Page layout, in page coordinates.
const Rect kSegmentsFrame{0, 6, 440, 37.5};
const Rect kSegmentLineFrame{440, 41, 775, 2.5};
const Rect kPageBackdropFrame{-1, 43.5, 777, 253.5};
const Rect kTableFrame{0, 43.5, 775, 247.5};
constexpr int kSegmentsStyle = 4;
constexpr int kLineCap = 1, kBackdropCap = 10;
// The search box (root view) and its icon (in the box).
const Rect kSearchIconFrame{220, 3.75, 25, 25};
constexpr int kSearchBoxLeftCap = 20, kSearchBoxTopCap = 16;
constexpr double kSearchFontSize = 16;
// Over the keyboard: the backdrop's height and the field's and box's
// distances from its top.
constexpr double kSearchBarHeight = 50;
constexpr double kFieldAboveKeyboard = 20 + 12;
constexpr double kBoxAboveKeyboard = 32.5 + 6;
const ui::Size kSearchPopoverSize{LRUserListViewController::kWidth,
                                  LRUserListViewController::kHeight};

// The order of the titles is the order of the segments. updateUserListViewSegmentView() pairs
// title i with count i, so a new or moved entry needs the same change there.
struct SegmentTitle {
    const char* key;
    const char* text;
};
constexpr SegmentTitle kSegmentTitles[] = {{"LRNewMediaViewController", "麦序"},
                                           {"LRNewMediaViewController1", "管理"},
                                           {"LRNewMediaViewController2", "全部"}};

constexpr const char* kNotUserKey = "TIP_SEND_CHAT_FAIL_NOT_USER";
constexpr const char* kNotUserText = "不是有效的用户，请重新选择聊天对象!";

}  // namespace

// The page's delegate roles, each handed on to the screen.
class LRRoomUserListHooks : public LRCustomSegmentedViewDelegate,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public ui::TextFieldDelegate,
                            public ui::ActionSheetDelegate,
                            public LRUserListSelectionDelegate {
  public:
    // The screen keeps these hooks in userListHooks_, so they hold it only weakly; a strong
    // pointer back would keep both alive. The notification centre is held by reference and must
    // outlive the hooks, because the destructor still uses it.
    LRRoomUserListHooks(std::weak_ptr<LRRoomViewController> screen,
                        platform::NotificationCenter& centre)
        : screen_(std::move(screen)), centre_(centre) {
        std::weak_ptr<LRRoomViewController> s = screen_;
        // Both keyboard observers are registered under this object, so one removeObserver() call
        // ends them. The handlers capture the weak screen pointer rather than the hooks.
        centre_.addObserver(this, ui::kKeyboardWillShowNotification,
                            [s](const platform::Notification& n) {
                                if (auto room = s.lock()) room->searchKeyboardWillShow(n);
                            });
        centre_.addObserver(this, ui::kKeyboardWillHideNotification,
                            [s](const platform::Notification& n) {
                                if (auto room = s.lock()) room->searchKeyboardWillHide(n);
                            });
    }
    ~LRRoomUserListHooks() override { centre_.removeObserver(this); }

    void selectedSegmentIndex(int32_t index) override {
        if (auto s = screen_.lock()) s->selectedSegmentIndex(index);
    }
    // Once the screen is gone the table is told it has no rows, which goes with the null cell
    // returned below.
    int numberOfRowsInSection(ui::TableView&, int) override {
        auto s = screen_.lock();
        return s ? s->userListNumberOfRows() : 0;
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override {
        auto s = screen_.lock();
        return s ? s->userListCellForRow(table, path.row) : nullptr;
    }
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override {
        auto s = screen_.lock();
        return s ? s->userListHeightForRow(table, path.row) : LRUserListCell::kRowHeight;
    }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override {
        // The selection is dropped at once: a tapped row is shown by opening it, not by a lasting
        // highlight.
        table.deselectRowAtIndexPath(path, false);
        if (auto s = screen_.lock()) s->userListDidSelectRow(table, path.row);
    }
    bool textFieldShouldReturn(ui::TextField&) override {
        auto s = screen_.lock();
        return s ? s->searchTextFieldShouldReturn() : true;
    }
    void textFieldDidEndEditing(ui::TextField&) override {
        if (auto s = screen_.lock()) s->searchTextFieldDidEndEditing();
    }
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override {
        // Cancel ends here, so the screen receives the index of a report reason and can use it to
        // look up the text.
        if (index == sheet.cancelButtonIndex()) return;
        if (auto s = screen_.lock()) s->userListReportSheetClicked(index);
    }
    void searchListSelectedUserItem(const std::shared_ptr<LRUserItem>& user) override {
        if (auto s = screen_.lock()) s->searchListSelectedUserItem(user);
    }

  private:
    std::weak_ptr<LRRoomViewController> screen_;
    platform::NotificationCenter& centre_;
};

// ---- building and taking down the page -----------------------------------------------------

void LRRoomViewController::setupUserListView() {
    RC_CHECK_THREAD(thread_);
    // The hooks are made once and reused by later builds of the page. Making them anew each time
    // would also register the keyboard observers anew.
    if (!userListHooks_)
        userListHooks_ = std::make_shared<LRRoomUserListHooks>(weakRoom(), env_->notifications());
    auto page = addPageView(kUserListPageTag, true);

    std::vector<std::string> titles;
    for (const auto& t : kSegmentTitles) titles.push_back(platform::localizedString(t.key, t.text));
    segmentedView_ =
        std::make_shared<LRCustomSegmentedView>(kSegmentsFrame, titles, kSegmentsStyle);
    segmentedView_->setBackgroundColor(gfx::Color::clear());
    segmentedView_->setDelegate(userListHooks_);
    // The page opens on the managers; the difference gives that segment's place counted from the
    // first one.
    segmentedView_->setSelectedIndex(kManagerSegment - kMicOrderSegment);
    page->addSubview(segmentedView_);

    auto line = std::make_shared<ui::ImageView>(
        LRImageCategory::imageWithName("IM_room_page_segment_line", "png", kLineCap, kLineCap));
    line->setFrame(kSegmentLineFrame);
    page->addSubview(line);
    auto backdrop = std::make_shared<ui::ImageView>(
        LRImageCategory::imageWithName("BG_info", "png", kBackdropCap, kBackdropCap));
    backdrop->setFrame(kPageBackdropFrame);
    page->addSubview(backdrop);

    // There is one table for several pages. It is taken out of its former parent and given this
    // page's frame, visibility, data source and delegate before it is added here.
    auto& table = sharedTable();
    table.removeFromSuperview();
    table.setFrame(kTableFrame);
    table.setHidden(false);
    table.setDataSource(userListHooks_);
    table.setDelegate(userListHooks_);
    page->addSubview(publicChatListTableView_);

    auto box = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName(
        "BG_room_search", "png", kSearchBoxLeftCap, kSearchBoxTopCap));
    box->setFrame(kSearchBoxFrame);
    box->setTag(kSearchBoxTag);
    box->setBackgroundColor(gfx::Color::clear());
    box->setUserInteractionEnabled(true);
    auto icon =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_room_search_icon"));
    icon->setFrame(kSearchIconFrame);
    box->addSubview(icon);
    // The box and the text field go into the root view, not the page, so they can move over the
    // keyboard in screen coordinates. Removing the page therefore does not remove them;
    // removeUserListView() does that.
    view()->addSubview(box);

    // A field from an earlier build still stands in the root view and would lie under the new one.
    if (searchTextField_) searchTextField_->removeFromSuperview();
    searchTextField_ = std::make_shared<ui::TextField>(kSearchFieldFrame);
    searchTextField_->setBackgroundColor(gfx::Color::clear());
    searchTextField_->setFont(gfx::Font::systemFont(kSearchFontSize));
    searchTextField_->setTextColor(gfx::Color::whiteColor());
    searchTextField_->setReturnKeyType(ui::ReturnKeyType::Search);
    searchTextField_->setDelegate(userListHooks_);
    view()->addSubview(searchTextField_);

    // Titles and rows are filled last, when the segments exist and the table already asks the
    // hooks for its rows.
    updateUserListViewSegmentView();
    table.reloadData();
}

void LRRoomViewController::removeUserListView() {
    // Each tag is cleared until no view carries it, so copies left by repeated builds go too. The
    // loop ends only because removeViewWithTag() takes the found view out of the tree.
    for (int tag : {kUserListPageTag, kSearchBoxTag, kSearchBackdropTag})
        while (view()->viewWithTag(tag)) removeViewWithTag(tag);
    if (searchTextField_) searchTextField_->removeFromSuperview();
}

// Puts the current counts into the segment titles, for example "麦序(3)", and zeros outside a room.
// It also sorts the managers and the users, so row positions can change here and the table needs a
// reload after it.
void LRRoomViewController::updateUserListViewSegmentView() {
    if (!segmentedView_) return;
    auto room = currentRoom();
    int counts[3] = {0, 0, 0};
    if (room) {
        room->sortManagerUserList();
        room->sortUserList();
        counts[0] = int(room->micOrderList().size());
        counts[1] = int(room->managerCount());
        counts[2] = int(room->userCount());
    }
    for (int i = 0; i < 3; ++i)
        segmentedView_->updateTitle(
            i, model::formatText("%@(%d)", {platform::localizedString(kSegmentTitles[i].key,
                                                                      kSegmentTitles[i].text),
                                            counts[i]}));
}

// The index is not needed, because the row count is built from the segmented view's own selection.
// The open profile is closed first, as its row belonged to the list being left.
void LRRoomViewController::selectedSegmentIndex(int) {
    showInfoUserItem_.reset();
    if (publicChatListTableView_) publicChatListTableView_->reloadData();
}

// ---- the lists ------------------------------------------------------------------------------

namespace {

// The user at a row of a segment's list as the room has it now; none for
// another segment or beyond the list.
std::shared_ptr<LRUserItem> segmentUser(const LRCurrentRoomItem& room, int segment, size_t row) {
    switch (segment) {
        case LRRoomViewController::kMicOrderSegment: {
            const auto queue = room.micOrderList();
            return row < queue.size() ? queue[row] : nullptr;
        }
        case LRRoomViewController::kManagerSegment:
            return room.managerAtIndex(row);
        case LRRoomViewController::kAllUsersSegment:
            return room.userAtIndex(row);
        default:
            return nullptr;
    }
}

// The row of a user in a segment's list; none for another segment or an
// absent user.
std::optional<size_t> segmentIndex(const LRCurrentRoomItem& room, int segment,
                                   const std::shared_ptr<LRUserItem>& user) {
    // Starts as "not listed", so an unknown segment and a failed search end in the same empty
    // result.
    size_t at = LRCurrentRoomItem::kUserNotListed;
    switch (segment) {
        case LRRoomViewController::kMicOrderSegment: {
            const auto queue = room.micOrderList();
            // Compares pointers, not IDs: a different object for the same user is not found.
            auto it = std::find(queue.begin(), queue.end(), user);
            if (it != queue.end()) at = size_t(it - queue.begin());
            break;
        }
        case LRRoomViewController::kManagerSegment:
            at = room.indexOfManager(user);
            break;
        case LRRoomViewController::kAllUsersSegment:
            at = room.indexOfUser(user);
            break;
        default:
            break;
    }
    if (at == LRCurrentRoomItem::kUserNotListed) return std::nullopt;
    return at;
}

}  // namespace

// Looks the user up in the selected segment's list as it is now. The row can differ from the one
// the table last drew if people came or went since.
int LRRoomViewController::indexWithUserItem(const std::shared_ptr<LRUserItem>& user) const {
    auto room = currentRoom();
    if (!room || !user || !segmentedView_) return kUserNotFound;
    const auto at = segmentIndex(*room, segmentedView_->selectedIndex(), user);
    return at ? int(*at) : kUserNotFound;
}

// Reads the live list, unlike userListRowUser(), which keeps to the segment and count of the last
// row count. Visitors give null, so the summary row cannot be opened or addressed like a user.
std::shared_ptr<LRUserItem> LRRoomViewController::userItemWithIndexPath(int row) const {
    auto room = currentRoom();
    if (!room || !segmentedView_ || row < 0) return nullptr;
    auto user = segmentUser(*room, segmentedView_->selectedIndex(), size_t(row));
    return user && !user->isVisitor.get() ? user : nullptr;
}

// Takes the snapshot that the cells and heights of this reload rely on: segment, count, visitor
// row and expanded row. It is cleared first, so an early return leaves nothing from the previous
// list behind.
int LRRoomViewController::userListNumberOfRows() {
    userListRows_ = {};
    auto room = currentRoom();
    if (!room || !segmentedView_) return 0;
    UserListRows& rows = userListRows_;
    rows.segment = segmentedView_->selectedIndex();
    switch (rows.segment) {
        case kMicOrderSegment:
            // The queue is copied, so its rows keep their users until the next count even if the
            // room's queue changes.
            rows.micOrder = room->micOrderList();
            rows.count = rows.micOrder.size();
            break;
        case kManagerSegment:
            room->sortManagerUserList();
            rows.count = room->managerCount();
            break;
        case kAllUsersSegment: {
            // Sorting must come before the count and the visitor index: the table shows everyone
            // before the first visitor as a row and folds the rest into one, which only works with
            // the visitors at the end.
            room->sortUserList();
            rows.count = room->userCount();
            const size_t visitor = room->firstVisitorIndex();
            // With 10 users and the first visitor at index 6, the table has 7 rows: users in rows
            // 0 to 5 and the summary in row 6. An index at or past the count means there are no
            // visitors, and all users get a row.
            if (visitor < rows.count) rows.visitorRow = int(visitor);
            break;
        }
        default:
            return 0;
    }
    // Only a real expanded user's row fills the table.
    if (showInfoUserItem_ && !showInfoUserItem_->isVisitor.get())
        if (auto at = segmentIndex(*room, rows.segment, showInfoUserItem_))
            if (rows.visitorRow < 0 || int(*at) < rows.visitorRow) rows.expandedRow = int(*at);
    // All users before the first visitor, and one row for all visitors.
    return rows.visitorRow >= 0 ? rows.visitorRow + 1 : int(rows.count);
}

// The user for a row of the last snapshot. The summary row and rows outside the count give null.
// Mic queue rows come from the copy; the other two segments ask the room again, so a list that
// shrank meanwhile can also give null.
std::shared_ptr<LRUserItem> LRRoomViewController::userListRowUser(int row) const {
    const UserListRows& rows = userListRows_;
    if (row < 0 || size_t(row) >= rows.count || row == rows.visitorRow) return nullptr;
    if (rows.segment == kMicOrderSegment) return rows.micOrder[size_t(row)];
    auto room = currentRoom();
    return room ? segmentUser(*room, rows.segment, size_t(row)) : nullptr;
}

std::shared_ptr<ui::TableViewCell> LRRoomViewController::userListCellForRow(ui::TableView& table,
                                                                            int row) {
    std::shared_ptr<LRUserItem> user = userListRowUser(row);
    if (user && user->isVisitor.get()) user.reset();

    // The table is shared with other pages, so the type of a dequeued cell is checked. If the cast
    // fails, a new cell is made.
    auto cell = std::dynamic_pointer_cast<LRUserListCell>(
        table.dequeueReusableCellWithIdentifier(LRUserListCell::kReuseIdentifier));
    if (!cell) {
        cell = LRUserListCell::initWithStyle(ui::TableViewCellStyle::Default,
                                             LRUserListCell::kReuseIdentifier, user,
                                             &roomEnv_->router());
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        // Wired once per row: the actions find the row the button stands in
        // when tapped, so a reused row never calls twice. The rows carry no
        // tags: row numbers would meet the screen's overlay tags (3000 and
        // up) in a big room, and the overlays are found by tag.
        addTouchUp(*cell->sendChatButton(), &LRRoomViewController::userListSendChatAction);
        addTouchUp(*cell->sendGiftButton(), &LRRoomViewController::userListSendGiftAction);
        addTouchUp(*cell->sendFeedBackButton(), &LRRoomViewController::userListSendFeedBackAction);
    }
    if (user) {
        // Set on each fill, because a reused cell may come from a row in the other state. The
        // comparison is by pointer, as in segmentIndex() for the mic queue.
        cell->setShowUserInfo(user == showInfoUserItem_);
        cell->updateWithUserItem(user);
    } else {
        // The summary row of the visitors, who stand from this row on.
        cell->showGuestUserItemNum(int(userListRows_.count) - row);
    }
    return cell;
}

double LRRoomViewController::userListHeightForRow(ui::TableView& table, int row) {
    // Only a real expanded user's row fills the table; the visitor row is
    // an ordinary one, also while nobody is expanded.
    if (row >= 0 && row == userListRows_.expandedRow) return table.frame().height();
    return LRUserListCell::kRowHeight;
}

// A tap closes the open profile, opens another, or does both. Tapping the open user closes it;
// tapping another user closes the old row and opens the new one; tapping the visitors' row only
// closes what was open.
void LRRoomViewController::userListDidSelectRow(ui::TableView& table, int row) {
    // The table also serves other pages, so a tap counts only while the user list is the current
    // page.
    if (currentSwitchActionIndex_ != kUserListPage) return;
    auto user = userItemWithIndexPath(row);
    if (user && user == showInfoUserItem_) {
        showInfoUserItem_.reset();
        table.reloadRowsAtIndexPaths({{0, row}}, ui::TableViewRowAnimation::None);
        return;
    }
    std::vector<ui::IndexPath> reload;
    if (showInfoUserItem_) {
        // The old row has to be found before showInfoUserItem_ is replaced. If row 2 is open and
        // row 5 is tapped, both are collected and reloaded in one call, so their heights change
        // together. A user who has left the list has no row to reload.
        const int was = indexWithUserItem(showInfoUserItem_);
        showInfoUserItem_.reset();
        if (was != kUserNotFound) reload.push_back({0, was});
    }
    bool expanded = false;
    if (user) {
        // An ID that is no real user gets a tip instead of a profile. The previously open row has
        // been closed by then and is still reloaded below.
        if (roomEnv_->utility().isNotUserItem(user->ID.get())) {
            addTipView(platform::localizedString(kNotUserKey, kNotUserText));
        } else {
            // The user is stored before the request, because the reply comes through OnUserInfo()
            // to updateUserInfoView(), which drops replies for anyone but the open user.
            showInfoUserItem_ = user;
            roomEnv_->GetUserInfo(user->ID.get());
            reload.push_back({0, row});
            expanded = true;
        }
    }
    if (!reload.empty()) table.reloadRowsAtIndexPaths(reload, ui::TableViewRowAnimation::None);
    // The open row is as high as the table itself, so aligning its bottom edge brings the whole
    // profile into view. This must follow the reload, which gives the row its new height.
    if (expanded)
        table.scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::Bottom, false);
}

// Redraws the open profile when its data arrives. By then the user may have closed it, opened
// another or left the page; in each of those cases the reply is ignored here.
void LRRoomViewController::updateUserInfoView(int64_t userId) {
    if (!showInfoUserItem_ || showInfoUserItem_->ID.get() != userId) return;
    if (currentSwitchActionIndex_ != kUserListPage || !publicChatListTableView_) return;
    // The row is looked up again, since people entering or leaving may have moved it after the
    // tap.
    const int row = indexWithUserItem(showInfoUserItem_);
    if (row == kUserNotFound) return;
    publicChatListTableView_->reloadRowsAtIndexPaths({{0, row}}, ui::TableViewRowAnimation::None);
}

// ---- chat, gift and report from a row -----------------------------------------------------

namespace {

// The user a row's button stands for: the user of the row it stands in; a
// button outside the table by its tag (negative: the expanded user).
std::shared_ptr<LRUserItem> userOfButton(const LRRoomViewController& screen, ui::Button& b) {
    // Walks up from the button to its cell, then from the cell to its table, and asks the table
    // for the row. This gives the right user after the cell has been reused, when a row number
    // stored at creation would be out of date.
    for (ui::ViewPtr v = b.superview(); v; v = v->superview()) {
        auto* cell = dynamic_cast<ui::TableViewCell*>(v.get());
        if (!cell) continue;
        for (ui::ViewPtr t = v->superview(); t; t = t->superview())
            if (auto* table = dynamic_cast<ui::TableView*>(t.get())) {
                auto path = table->indexPathForCell(cell);
                // A cell the table no longer places gives no user, and the callers treat that like
                // any other missing one. The tag is not used as a fallback in this case.
                return path ? screen.userItemWithIndexPath(path->row) : nullptr;
            }
        break;
    }
    // Reached when the button stands in no table. For example, tag -1 gives the user whose profile
    // is open, and tag 4 gives the user at row 4 of the selected segment.
    return b.tag() < 0 ? screen.showInfoUserItem() : screen.userItemWithIndexPath(b.tag());
}

}  // namespace

void LRRoomViewController::userListSendChatAction(ui::Button& sender) {
    userListSendChatWithUserItem(userOfButton(*this, sender));
}

void LRRoomViewController::userListSendGiftAction(ui::Button& sender) {
    userListSendGiftWithUserItem(userOfButton(*this, sender));
}

// Checks for oneself before checking the ID, so each case gets its own tip. Neither refusal
// changes the page or the current chat partner.
void LRRoomViewController::userListSendChatWithUserItem(const std::shared_ptr<LRUserItem>& user) {
    RC_CHECK_THREAD(thread_);
    auto me = roomEnv_->currentUserItem();
    if (user && me && user->ID.get() == me->ID.get()) {
        addTipView(platform::localizedString("TIP_SEND_CHAT_NOT_SEND_TO_ME", "您不能和自己聊天！"));
        return;
    }
    if (!user || roomEnv_->utility().isNotUserItem(user->ID.get())) {
        addTipView(platform::localizedString(kNotUserKey, kNotUserText));
        return;
    }
    setCurrentUserItem(user);
    switchWithIndex(kPrivateChatPage);
    // The field is focused after the switch, so the private chat page is already in place when the
    // keyboard is asked for.
    if (chatTextField_) chatTextField_->becomeFirstResponder();
}

// The same two refusals as for a chat, with the gift's own text for oneself. A missing user gets
// the "not a valid user" tip.
void LRRoomViewController::userListSendGiftWithUserItem(const std::shared_ptr<LRUserItem>& user) {
    RC_CHECK_THREAD(thread_);
    auto me = roomEnv_->currentUserItem();
    if (user && me && user->ID.get() == me->ID.get()) {
        addTipView(
            platform::localizedString("TIP_SEND_GIFT_NOT_SEND_TO_ME", "您不能给自己发送礼物！"));
        return;
    }
    if (!user || roomEnv_->utility().isNotUserItem(user->ID.get())) {
        addTipView(platform::localizedString(kNotUserKey, kNotUserText));
        return;
    }
    switchWithIndex(kPrivateChatPage);
    setCurrentUserItem(user);
    // The gift picker opens as from the input bar's own gift button.
    if (sendGiftButton_)
        sendGiftButton_->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
}

void LRRoomViewController::userListSendFeedBackAction(ui::Button& sender) {
    RC_CHECK_THREAD(thread_);
    // Kept in a member because the action sheet answers later through
    // userListReportSheetClicked(), which is given a button index and no user.
    feedbackUserItem_ = userOfButton(*this, sender);
    if (!feedbackUserItem_) return;
    if (roomEnv_->utility().isNotUserItem(feedbackUserItem_->ID.get())) {
        addTipView(platform::localizedString(kNotUserKey, kNotUserText));
        return;
    }
    auto me = roomEnv_->currentUserItem();
    // Reporting oneself ends quietly, without the tip that the chat and gift actions give.
    if (me && feedbackUserItem_->ID.get() == me->ID.get()) return;
    // The two reasons must stay in the order of kReasons in userListReportSheetClicked(), since
    // the clicked index picks the text sent. The hooks are the delegate and filter out the cancel
    // button.
    auto sheet = std::make_shared<ui::ActionSheet>(
        std::nullopt, userListHooks_, platform::localizedString("ALERT_BUTTON_CAN", "取消"),
        std::nullopt,
        std::vector<std::string>{
            platform::localizedString("LR_HOME_FEEDBACK_ONE", "举报TA散播色情等违规内容"),
            platform::localizedString("LR_HOME_FEEDBACK_TWO", "举报TA骚扰或伤害了我的权益")});
    sheet->showFromRect(sender.bounds(), sender, true);
}

void LRRoomViewController::userListReportSheetClicked(int buttonIndex) {
    RC_CHECK_THREAD(thread_);
    static constexpr SegmentTitle kReasons[] = {
        {"LR_HOME_FEEDBACK_ONE", "举报TA散播色情等违规内容"},
        {"LR_HOME_FEEDBACK_TWO", "举报TA骚扰或伤害了我的权益"}};
    // The index goes straight into the two-entry kReasons array, so anything but 0 and 1 is
    // refused before that.
    if (buttonIndex < 0 || buttonIndex > 1 || !feedbackUserItem_) return;
    auto room = currentRoom();
    // With the default texts, room 12, user 34 and the first reason give
    // "房间:12,用户:34+举报TA散播色情等违规内容". Outside a room the room number is 0 and the report is still
    // sent.
    const std::string text = model::formatText(
        "%@%lld,%@%lld+%@",
        {platform::localizedString("FEEDBACK_ROOM", "房间:"), room ? room->ID.get() : int64_t(0),
         platform::localizedString("FEEDBACK_USER", "用户:"), feedbackUserItem_->ID.get(),
         platform::localizedString(kReasons[buttonIndex].key, kReasons[buttonIndex].text)});
    // A refused send is only logged and shows nothing; the tips for success and failure come from
    // OnFeedBackResult().
    if (!roomEnv_->sendFeedBackContent(text)) RC_LOGW("report not sent: no network");
}

void LRRoomViewController::OnFeedBackResult(bool isSuc) {
    removeLoadViewWithTitle();
    addTipView(isSuc ? platform::localizedString("REPORT_SUB_SUS",
                                                 "举报成功，如经核实，该用户将被禁言或禁播")
                     : platform::localizedString("REPORT_SUB_ERR", "提交失败，请重新提交！"));
}

// ---- searching ------------------------------------------------------------------------------

bool LRRoomViewController::searchTextFieldShouldReturn() {
    // The return key starts a search. An open result popover is given the new text and refreshed
    // in place; otherwise a new list and popover are made. Both paths return true to the field.
    RC_CHECK_THREAD(thread_);
    if (!searchTextField_) return true;
    const std::string text = searchTextField_->text();
    if (searchUserListPopoverController_ && searchUserListPopoverController_->isPopoverVisible()) {
        if (auto list = std::dynamic_pointer_cast<LRUserListViewController>(
                searchUserListPopoverController_->contentViewController())) {
            list->setSearchText(text);
            list->refresh();
        }
        return true;
    }
    auto env = roomEnv_;
    // The list gets a function rather than a room, so it asks for the current room when it needs
    // it. The function captures the environment and not the screen, and so does not keep the
    // screen alive.
    auto list = std::make_shared<LRUserListViewController>([env] { return env->currentRoomItem(); },
                                                           &roomEnv_->router(), env_);
    // The hooks receive the choice and pass it to searchListSelectedUserItem(); they hold the
    // screen weakly, so the list does not own it either.
    list->setRoomViewController(userListHooks_);
    list->setSearchText(text);
    auto popover = std::make_shared<ui::PopoverController>(list);
    popover->setDelegate(sharedRoom());
    popover->setPopoverContentSize(kSearchPopoverSize);
    // Kept in the member so that the next press of the return key finds this popover, and so that
    // forgetPopover() can close it.
    searchUserListPopoverController_ = popover;
    popover->presentPopoverFromRect(searchTextField_->bounds(), *searchTextField_,
                                    ui::PopoverArrowDirectionDown, true);
    return true;
}

namespace {

// True when there was one to close.
bool forgetPopover(ui::PopoverControllerPtr& popover) {
    if (!popover) return false;
    // The member is emptied before the popover is dismissed, so code that runs during the
    // dismissal sees no popover and cannot close it twice. The delegate is cleared first, so the
    // screen is not called back for a closing it started itself.
    auto p = std::move(popover);
    p->setDelegate(nullptr);
    p->dismissPopoverAnimated(true);
    return true;
}

}  // namespace

void LRRoomViewController::searchListSelectedUserItem(const std::shared_ptr<LRUserItem>& user) {
    RC_CHECK_THREAD(thread_);
    // The popover's list held the managers' roles while shown: take them back.
    if (forgetPopover(searchUserListPopoverController_)) viewWillAppear(false);
    // Giving up the focus can lead to searchTextFieldDidEndEditing(). The popover is already
    // forgotten at this point, so that method finds none and viewWillAppear() does not run a
    // second time.
    if (searchTextField_) {
        searchTextField_->resignFirstResponder();
        searchTextField_->setText(std::string());
    }
    auto me = roomEnv_->currentUserItem();
    // A missing user does not count as oneself, and so gets the "not a valid user" tip below.
    const bool self = user && me && user->ID.get() == me->ID.get();
    if (user && !self && !roomEnv_->utility().isNotUserItem(user->ID.get())) {
        setCurrentUserItem(user);
    } else {
        addTipView(
            self ? platform::localizedString("TIP_SEND_CHAT_NOT_SEND_TO_ME", "您不能和自己聊天！")
                 : platform::localizedString(kNotUserKey, kNotUserText));
    }
    // The page changes to the private chat in every case; after a tip the current chat partner is
    // simply left as it was.
    switchWithIndex(kPrivateChatPage);
}

// Leaving the field ends the search: the text is cleared and an open popover is closed. The
// managers' roles are taken back only if there was a popover to close.
void LRRoomViewController::searchTextFieldDidEndEditing() {
    if (searchTextField_) searchTextField_->setText(std::string());
    if (forgetPopover(searchUserListPopoverController_)) viewWillAppear(false);
}

// ---- the search field over the keyboard ----------------------------------------------------

void LRRoomViewController::searchKeyboardWillShow(const platform::Notification& notification) {
    // The notification comes for the keyboard of any field, including the chat field, so only the
    // search field's own editing moves the views here.
    if (!searchTextField_ || !searchTextField_->isFirstResponder()) return;
    auto notice = ui::keyboardNotice(notification);
    // If the notification holds no readable keyboard data, the default landscape height stands in
    // for it.
    const double k = notice ? notice->height() : ui::Keyboard::kDefaultLandscapeHeight;
    // The keyboard can announce itself again while it is up, for example with a new height. The
    // existing backdrop is then moved instead of a second one being added.
    auto backdrop = view()->viewWithTag(kSearchBackdropTag);
    if (!backdrop) {
        auto bar =
            std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_room_chat_tool"));
        // A new backdrop starts on the search box's resting place, so the animation below moves it
        // out from there.
        bar->setFrame(kSearchBoxFrame);
        bar->setTag(kSearchBackdropTag);
        bar->setUserInteractionEnabled(true);
        bar->setBackgroundColor(gfx::Color::clear());
        view()->insertSubviewBelow(bar, searchTextField_.get());
        backdrop = bar;
    }
    // The box stays between the backdrop and the field.
    auto box = view()->viewWithTag(kSearchBoxTag);
    // Both views are inserted directly below the field, the box after the backdrop, which gives
    // the order backdrop, box, field from back to front.
    if (box) {
        box->removeFromSuperview();
        view()->insertSubviewBelow(box, searchTextField_.get());
    }
    // Tops are measured from the keyboard's upper edge. With a screen height of 768 and a keyboard
    // of 352, the backdrop starts at 366, the box at 377.5 and the field at 384.
    const double h = kScreenFrame.height();
    auto& router = roomEnv_->router();
    // The frame changes up to commitAnimations() form one animation, so the three views travel
    // together.
    router.moveViewAnimations(kSearchKeyboardSeconds, false);
    backdrop->setFrame({0, h - k - kSearchBarHeight, kScreenFrame.width(), kSearchBarHeight});
    searchTextField_->setFrame({kSearchFieldFrame.x(), h - k - kFieldAboveKeyboard,
                                kSearchFieldFrame.width(), kSearchFieldFrame.height()});
    if (box)
        box->setFrame({kSearchBoxFrame.x(), h - k - kBoxAboveKeyboard, kSearchBoxFrame.width(),
                       kSearchBoxFrame.height()});
    router.commitAnimations();
}

void LRRoomViewController::searchKeyboardWillHide(const platform::Notification&) {
    auto backdrop = view()->viewWithTag(kSearchBackdropTag);
    // The backdrop exists only after the search field has raised the keyboard, so its absence
    // means that another field's keyboard is going and nothing here has to move.
    if (!backdrop || !searchTextField_) return;
    auto& router = roomEnv_->router();
    std::weak_ptr<LRRoomViewController> self = weakRoom();
    router.moveViewAnimations(kSearchKeyboardSeconds, false);
    // The backdrop is removed when the animation ends, not now, or it would vanish before sliding
    // back. The callback holds the screen weakly, as the screen may be gone by then.
    router.addSelectorWhenAnimationsStop([self](const std::string&, bool) {
        if (auto s = self.lock()) s->removeToolImgeView();
    });
    backdrop->setFrame(kSearchBoxFrame);
    if (auto box = view()->viewWithTag(kSearchBoxTag)) box->setFrame(kSearchBoxFrame);
    searchTextField_->setFrame(kSearchFieldFrame);
    router.commitAnimations();
}

void LRRoomViewController::removeToolImgeView() {
    removeViewWithTag(kSearchBackdropTag);
}

// ---- the managers' callbacks ------------------------------------------------------------

// A crowd coming or going sends one of these per user: the table is
// reloaded once, at its next layout or when it is next asked for its rows.
void LRRoomViewController::OnUserEnter(int64_t) {
    // The titles carry the counts and are brought up to date whatever page is shown; the table is
    // marked for a reload only while it shows the user list.
    updateUserListViewSegmentView();
    if (currentSwitchActionIndex_ == kUserListPage && publicChatListTableView_)
        publicChatListTableView_->setNeedsReloadData();
}

void LRRoomViewController::OnUserLeave(int64_t) {
    updateUserListViewSegmentView();
    if (currentSwitchActionIndex_ == kUserListPage && publicChatListTableView_)
        publicChatListTableView_->setNeedsReloadData();
}

// On the user list page any user's change redraws the rows. On the other-apps page only one's own
// data matters, and that page is taken away and built again to show it.
void LRRoomViewController::OnUserInfoRefresh(int64_t userID) {
    if (currentSwitchActionIndex_ == kUserListPage) {
        if (publicChatListTableView_) publicChatListTableView_->setNeedsReloadData();
    } else if (currentSwitchActionIndex_ == kOtherAppsPage) {
        auto me = roomEnv_->currentUserItem();
        if (me && me->ID.get() == userID) {
            // The old page must go first, or the new one would be added beside it under the same
            // tag.
            removeViewWithTag(kOtherAppsPageTag);
            setupotherAPPView();
        }
    }
}

void LRRoomViewController::OnUserInfo(int64_t userId) {
    updateUserInfoView(userId);
}

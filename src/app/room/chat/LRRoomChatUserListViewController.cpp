/*
 * Lists everybody and then the room's recent chat partners, and reports the tapped one to the
 * delegate. When the table asks for its sections, the list is rebuilt from the room; row count,
 * cells and selection then read that same list, where row n stands for entry n - 1. The rebuild
 * also writes the speakers on the mics into the room's own partner list, so leaving a mic does not
 * by itself take a user off the list.
 */
#include "app/room/chat/LRRoomChatUserListViewController.h"

#include <algorithm>

#include "model/current/LRCurrentRoomItem.h"
#include "model/items/LRMicInfoItem.h"
#include "model/items/LRUserItem.h"
#include "model/text/TextServices.h"
#include "platform/foundation/StringsTable.h"

namespace {

const gfx::Color kDividerColour = gfx::Color::rgba(131 / 255.0, 111 / 255.0, 88 / 255.0);
// 43 + 2 ends at 45, the row height, so the divider lies on the row's bottom edge; change these
// together with kRowHeight.
constexpr double kDividerInset = 5, kDividerY = 43, kDividerHeight = 2;

// Compares object pointers, not ids: two objects for the same user count as two.
bool holds(const std::vector<std::shared_ptr<LRUserItem>>& list,
           const std::shared_ptr<LRUserItem>& user) {
    return std::find(list.begin(), list.end(), user) != list.end();
}

}  // namespace

LRRoomChatUserListViewController::LRRoomChatUserListViewController(
    RoomSource room, std::shared_ptr<LRBaseEnvironment> env)
    : LRBaseViewController(std::move(env)), room_(std::move(room)) {
    setShouldShowBaseImageView(false);
}

LRRoomChatUserListViewController::~LRRoomChatUserListViewController() {
    recentUserList_.clear();
    delegate_.reset();
    // The table exists only once loadView has run.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(nullptr);
    }
}

void LRRoomChatUserListViewController::loadView() {
    auto root = std::make_shared<ui::View>(kViewFrame);
    root->setBackgroundColor(gfx::Color::clear());
    setView(root);
    tableView_ = std::make_shared<ui::TableView>(kTableFrame, ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clear());
    tableView_->setSeparatorColor(gfx::Color::clear());
    tableView_->setBackgroundView(nullptr);
    tableView_->setClipsToBounds(true);
    // shared_from_this needs an owning shared_ptr, so the view must not be loaded from the
    // constructor.
    auto self = std::static_pointer_cast<LRRoomChatUserListViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    root->addSubview(tableView_);
}

void LRRoomChatUserListViewController::viewDidLoad() {
    LRBaseViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::clear());
}

void LRRoomChatUserListViewController::updateRecentUserList() {
    // Emptied before the room is looked up, so outside a room only the row for everybody remains.
    recentUserList_.clear();
    auto room = room_ ? room_() : nullptr;
    if (!room) return;
    const auto mics = room->micList();
    if (mics.size() > 1) {
        std::vector<std::shared_ptr<LRUserItem>> speakers;
        // Entry 0 is passed over: with three mics, entries 1 and 2 are read, and a single mic adds
        // nobody.
        for (size_t i = 1; i < mics.size(); ++i) {
            auto speaker = mics[i] ? mics[i]->speakerUserItem : nullptr;
            if (speaker && !model::isNotUserItem(speaker->ID.get())) speakers.push_back(speaker);
        }
        // The check runs against the growing list, so a user speaking on two mics is added once.
        room->editRecentUserList([&](LRCurrentRoomItem::UserList& partners) {
            for (const auto& s : speakers)
                if (!holds(partners, s)) partners.push_back(s);
        });
    }
    // Nulls, non-users and repeats are filtered from the shown copy only; the room's list keeps
    // them.
    for (const auto& u : room->recentUserList())
        if (u && !model::isNotUserItem(u->ID.get()) && !holds(recentUserList_, u))
            recentUserList_.push_back(u);
}

int LRRoomChatUserListViewController::numberOfSectionsInTableView(ui::TableView&) {
    // The refresh belongs here, before the rows are counted, so that one reload works on one list.
    updateRecentUserList();
    return 1;
}

int LRRoomChatUserListViewController::numberOfRowsInSection(ui::TableView&, int) {
    // One more for everybody, so an empty list still has a row. cellForRowAtIndexPath calls this
    // for each cell, so it must not rebuild the list.
    return int(recentUserList_.size()) + 1;
}

double LRRoomChatUserListViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                 const ui::IndexPath&) {
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> LRRoomChatUserListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier(kReuseIdentifier);
    if (!cell) {
        cell =
            std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kReuseIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
        cell->textLabel()->setTextColor(gfx::Color::whiteColor());
        cell->textLabel()->setFont(gfx::Font::systemFont(kRowFontSize));
        cell->setBackgroundColor(gfx::Color::clear());
        cell->contentView()->setBackgroundColor(gfx::Color::clear());
        cell->setBackgroundView(nullptr);
    }
    // A reused cell may bring the divider of its former row, which would pile up or show under the
    // last row.
    if (auto old = cell->viewWithTag(kDividerTag)) old->removeFromSuperview();

    std::string text = platform::localizedString(kEverybodyKey, kEverybody);
    // Row 1 is entry 0. An index past the list keeps the text for everybody, in step with
    // didSelectRowAtIndexPath, which reports null for it.
    if (path.row >= 1 && size_t(path.row - 1) < recentUserList_.size())
        text = recentUserList_[size_t(path.row - 1)]->name().value_or("");
    cell->textLabel()->setText(text);

    // With two users there are three rows: rows 0 and 1 get a divider, row 2 none.
    if (path.row + 1 < numberOfRowsInSection(table, path.section)) {
        auto divider = std::make_shared<ui::View>(ui::Rect{
            kDividerInset, kDividerY, table.frame().width() - 2 * kDividerInset, kDividerHeight});
        divider->setBackgroundColor(kDividerColour);
        divider->setTag(kDividerTag);
        cell->addSubview(divider);
    }
    return cell;
}

void LRRoomChatUserListViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                               const ui::IndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    std::shared_ptr<LRUserItem> chosen;
    if (path.row >= 1 && size_t(path.row - 1) < recentUserList_.size())
        chosen = recentUserList_[size_t(path.row - 1)];
    if (auto d = delegate_.lock()) d->selectedTableRow(chosen);
}

// Pages 0 (public chat with the gift ticker) and 1 (private chat with the
// partners' tabs), the chat target and the unread badge on page button 1.
//
// The frame calls these hooks; until the chat pages are built they hold the
// least that keeps the frame's rules visible: each page is its empty page
// view with the input bar under it, and the chat target is set or cleared.
// The unread badge is complete.
#include <any>

#include "app/room/screen/LRRoomViewController.h"
#include "app/widgets/UIBadgeView.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRUserItem.h"
#include "model/utility/LRUitily.h"

void LRRoomViewController::setupPublicChatView() {
    addPageView(kPublicChatPageTag, true);
    setUpChatToolView();
}

void LRRoomViewController::setupRecentView() {
    addPageView(kPrivateChatPageTag, false);
    setUpChatToolView();
}

void LRRoomViewController::refresh() {}

void LRRoomViewController::tableScrollPositionBottom(bool) {}

void LRRoomViewController::setCurrentUserItem(std::shared_ptr<LRUserItem> user) {
    // Nobody (id 0, also an empty mic's placeholder): everybody.
    if (!user || user->ID.get() == 0) {
        currentUserItem_.reset();
        return;
    }
    auto me = roomEnv_->currentUserItem();
    if (roomEnv_->utility().isNotUserItem(user->ID.get())) return;
    if (me && me->ID.get() == user->ID.get()) return;
    currentUserItem_ = std::move(user);
}

void LRRoomViewController::updatePrivateChatView() {}

namespace {
// Counts from this on read "...".
constexpr int kBadgeOverflow = 100;
}  // namespace

void LRRoomViewController::updateBadgeView() {
    if (!unreadNumBadgeView_) return;
    auto room = currentRoom();
    unreadNum_ = room ? room->numUnreadMessage() : 0;
    showUnreadNum();
}

void LRRoomViewController::updateBadgeViewNot(const platform::Notification& notification) {
    if (!unreadNumBadgeView_) return;
    if (const int* step = std::any_cast<int>(&notification.object)) unreadNum_ += *step;
    showUnreadNum();
}

void LRRoomViewController::showUnreadNum() {
    if (unreadNum_ < 1) {
        unreadNumBadgeView_->setHidden(true);
        return;
    }
    unreadNumBadgeView_->setBadgeString(unreadNum_ < kBadgeOverflow ? std::to_string(unreadNum_)
                                                                    : std::string("..."));
    unreadNumBadgeView_->setHidden(false);
}

void LRRoomViewController::OnPublicChatNotify(std::shared_ptr<LRBaseMessageItem>) {}

void LRRoomViewController::OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem>) {}

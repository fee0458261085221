// Pages 0 (public chat with the gift ticker) and 1 (private chat with the
// partners' tabs), the chat target and the unread badge on page button 1.
//
// The frame calls these hooks; until the chat pages are built they hold the
// least that keeps the frame's rules visible: each page is its empty page
// view with the input bar under it, and the chat target is set or cleared.
#include "app/room/screen/LRRoomViewController.h"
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

void LRRoomViewController::updateBadgeView() {}

void LRRoomViewController::updateBadgeViewNot(const platform::Notification&) {}

void LRRoomViewController::OnPublicChatNotify(std::shared_ptr<LRBaseMessageItem>) {}

void LRRoomViewController::OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem>) {}

// The two lists the grid and the strip show: the hot-anchor list (the hub's
// answer) and the hot-room list (the first five recommended rooms, then the
// top rooms, at most 30), and the switch between them.
#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/screen/LRHallViewController.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace L = hall::layout;

void LRHallViewController::roomListSwitch() {
    int target = -1;
    if (showAnthorRoomList_) {
        setSwitchPictures("Btn_hall_switch");
        showAnthorRoomList_ = false;
        topRoomList_.clear();
        hallEnv_->getRecommentRoomList();
        refreshRecommentRoomList();
        // The hub asks for the recommended rooms only once; their answer is
        // what asks for the top rooms. When the hot-room list is still empty
        // then (its first top-room answer failed), the top rooms are asked
        // for here, or the list would stay empty for good.
        auto user = currentUser();
        if (recommentRoomList_.empty() && user && !user->recommentRoomList().empty())
            hallEnv_->getRoomTopCountList(L::kTopRoomsAsked);
        if (userInRoom())
            if (auto at = hall::indexOfRoom(recommentRoomList_, userRoomId())) target = int(*at);
        roomListTitleLabel_->setText(text("HOT_ROOM_TITLE", "热门房间"));
    } else {
        setSwitchPictures("Btn_hall_switch_room");
        hallEnv_->getPopularityAnchorList();
        // The anchors the hub holds now; its answer follows.
        takeAnchors(hallEnv_->popularityAntorList());
        if (!anchorEntries_.empty() && userInRoom())
            if (auto at = hall::indexOfPerformer(anchorEntries_, userRoomId(), currentMicIndex_))
                target = int(*at);
        roomListTitleLabel_->setText(text("LRLiveBroadCastViewController2", "人气主播"));
        showAnthorRoomList_ = true;
    }
    if (videoListView_->totalGrids() == 0) videoListView_->reloadData();
    if (target < 0) {
        anthorListView_->setSelectedIndex(-1);
        anthorListView_->reloadData();
    } else {
        anthorListView_->reloadData();
        anthorListView_->jumpToIndex(target);
    }
}

void LRHallViewController::refreshRecommentRoomList() {
    auto user = currentUser();
    auto built = hall::hotRoomList(user ? user->recommentRoomList() : RoomList{}, topRoomList_);
    if (!built) return;
    recommentRoomList_ = std::move(*built);
    roomEntries_ = hall::roomEntries(recommentRoomList_);
}

void LRHallViewController::OnRecommentRoomList() {
    hallEnv_->getRoomTopCountList(L::kTopRoomsAsked);
}

void LRHallViewController::OnRoomTopCountList(
    const std::shared_ptr<services::web::RoomItemList>& rooms) {
    topRoomList_ = rooms ? *rooms : RoomList{};
    if (showAnthorRoomList_ || !recommentRoomList_.empty()) return;
    refreshRecommentRoomList();
    anthorListView_->reloadData();
    if (videoListView_->totalGrids() == 0) videoListView_->reloadData();
}

// The hall's live preview: the paging grid of video tiles and the strip of
// tiles under it, both over the list shown; the page buttons; the preview's
// start 0.7 s after the last change of entry (one media session however
// quickly the entries change); the media manager's callbacks and the frame
// path; the hot-anchor answer.
#include <utility>

#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/screen/LRHallVideoSink.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/widgets/LRAnthorListCell.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRImageView.h"
#include "app/widgets/LRShowVideoView.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"

namespace L = hall::layout;

namespace {

// Remote pictures of the strip are kept in the temporary picture folder.
constexpr int32_t kTemporaryPictures = 2;
constexpr const char* kTilePicture = "Default_anthor_list_cell";

}  // namespace

// ---- the entries ---------------------------------------------------------------------------

const std::vector<LRHallEntry>& LRHallViewController::shownEntries() const {
    return showAnthorRoomList_ ? anchorEntries_ : roomEntries_;
}

// The previewed entry may come from the other list than the one shown: roomListSwitch changes
// showAnthorRoomList_ alone, and showAnthorRoom_ follows when an entry is chosen. Until then
// currentIndex_ still finds the running preview's entry.
const std::vector<LRHallEntry>& LRHallViewController::entriesOfPreview() const {
    return showAnthorRoom_ ? anchorEntries_ : roomEntries_;
}

std::optional<LRHallEntry> LRHallViewController::entryAt(int index) const {
    const auto& entries = entriesOfPreview();
    // An index can outlive its list when a shorter answer replaces it, so both ends are checked.
    if (index < 0 || size_t(index) >= entries.size()) return std::nullopt;
    return entries[size_t(index)];
}

int64_t LRHallViewController::getCurrentRoomID(int index) const {
    auto entry = entryAt(index);
    return entry ? entry->roomId : 0;
}

void LRHallViewController::takeAnchors(const nlohmann::json& anchors) {
    anchorEntries_ = hall::anchorEntries(anchors);
}

// ---- the preview tile ------------------------------------------------------------------------

ui::ViewPtr LRHallViewController::previewGridViewAtCurrentIndex() const {
    return videoListView_ ? videoListView_->viewWithIndexAndVisible(currentIndex_) : nullptr;
}

// Null when the grid has no view for the current index or that view holds no tile; callers must
// check.
std::shared_ptr<LRShowVideoView> LRHallViewController::visiblePreviewTile() const {
    auto grid = previewGridViewAtCurrentIndex();
    if (!grid) return nullptr;
    for (const ui::ViewPtr& v : grid->subviews())
        if (v->tag() == L::kPreviewTileTag) return std::dynamic_pointer_cast<LRShowVideoView>(v);
    return nullptr;
}

void LRHallViewController::refreshPreviewTile() {
    videoSink_->setTile(visiblePreviewTile());
}

void LRHallViewController::startPreviewTileActivity() {
    auto tile = visiblePreviewTile();
    if (!tile) return;
    auto spinner = tile->indicatorView();
    // A spinner already turning is left alone, so repeated calls do not restart it.
    if (!spinner || !spinner->isAnimating()) tile->startActivity();
}

// ---- the grids' data source --------------------------------------------------------------------

uint32_t LRHallViewController::numberOfInfiniteGrids(IAInfiniteGridView&) {
    // Both grids count the same list, so one index means the same entry in the preview and in the
    // strip.
    return uint32_t(shownEntries().size());
}

ui::ViewPtr LRHallViewController::infiniteGridView(IAInfiniteGridView& grid, int32_t index) {
    if (&grid == videoListView_.get()) {
        ui::ViewPtr cell = grid.dequeueReusableGrid();
        std::shared_ptr<LRShowVideoView> tile;
        if (!cell) {
            cell = std::make_shared<ui::View>(ui::Rect{{0, 0}, L::kPreviewGridSize});
            tile = LRShowVideoView::initWithFrame(ui::Rect{{0, 0}, L::kPreviewGridSize}, nullptr);
            tile->setShowBgImageView(false);
            tile->setTag(L::kPreviewTileTag);
            cell->addSubview(tile);
        } else {
            // A reused view still carries the state of its last entry, so its tile is reset to
            // loading with no video data.
            cell->setBackgroundColor(gfx::Color::clear());
            cell->setCornerRadius(L::kPreviewCornerRadius);
            if (auto found = cell->viewWithTag(L::kPreviewTileTag))
                tile = std::dynamic_pointer_cast<LRShowVideoView>(found);
            if (tile) {
                // A grid view handed out again no longer shows the preview.
                videoSink_->forgetTile(tile.get());
                tile->reInitDrawValues();
                tile->setHasVideoData(false);
                tile->setShowVideoType(LRShowVideoView::kLoading);
                tile->setBackgroundColor(gfx::Color::clear());
            }
        }
        // The current entry's view may be built after refreshPreviewTile found none, so the sink
        // is given the tile here as well.
        if (tile && index == currentIndex_) videoSink_->setTile(tile);
        return cell;
    }

    // The strip.
    auto cell = std::dynamic_pointer_cast<LRAnthorListCell>(grid.dequeueReusableGrid());
    if (!cell) {
        cell = std::make_shared<LRAnthorListCell>(ui::Rect{{0, 0}, L::kStripGridSize});
        cell->imageView()->setImage(LRImageCategory::imageWithName(kTilePicture));
    }
    const auto& entries = shownEntries();
    if (index < 0 || size_t(index) >= entries.size()) {
        cell->setSelectedState(false);
        return cell;
    }
    // The placeholder until the entry's picture is there.
    cell->imageView()->setImage(LRImageCategory::imageWithName(kTilePicture));
    const LRHallEntry& e = entries[size_t(index)];
    // In the anchor list the mic counts too, since two performers can share a room: with room 7
    // previewed on mic 2, the entry for room 7, mic 1 stays unselected. In the room list the mark
    // is for the room the user is in, not the previewed one.
    if (showAnthorRoomList_)
        cell->setSelectedState(e.roomId == currentRoomID_ && e.mic == currentMicIndex_);
    else
        cell->setSelectedState(e.roomId == userRoomId() && userInRoom());
    cell->imageView()->setImageViewWithPath(e.pictureURL, kTemporaryPictures);
    cell->nameLabel()->setText(displayText(e.name));
    return cell;
}

// ---- changing the previewed entry ---------------------------------------------------------------

void LRHallViewController::didShowGridAtIndex(IAInfiniteGridView& grid, int32_t index) {
    if (&grid == videoListView_.get()) {
        removeVideoDetailToolView();
        // The page buttons and a tap on the strip set currentIndex_ before they jump, so a report
        // of that same page does not start the preview a second time.
        if (index != currentIndex_) {
            currentIndex_ = index;
            anthorListView_->jumpToIndex(index);
            setShouldShowVideo(false);
            isSuspend_ = false;
            // currentMicIndex_ is still the old entry's mic here; it changes only when the delayed
            // start runs.
            hallEnv_->closeVideoMicOfIndex(currentMicIndex_);
            showAnthorRoom_ = showAnthorRoomList_;
            refreshPreviewTile();
            if (auto tile = visiblePreviewTile()) tile->setShowVideoType(LRShowVideoView::kLoading);
            enterCurrenIndexRoom();
        }
    }
    endSearchEditing();
}

void LRHallViewController::didSelectGridAtIndex(IAInfiniteGridView& grid, int32_t index) {
    endSearchEditing();
    currentIndex_ = index;
    // A tap on the preview only brings up its detail bar; a tap on the strip changes the previewed
    // entry.
    if (&grid == videoListView_.get()) {
        setupVideoDetailToolView();
        return;
    }
    setShouldShowVideo(false);
    hallEnv_->closeVideoMicOfIndex(currentMicIndex_);
    videoListView_->jumpToIndex(index);
    anthorListView_->jumpToIndex(index);
    showAnthorRoom_ = showAnthorRoomList_;
    refreshPreviewTile();
    enterCurrenIndexRoom();
}

void LRHallViewController::leftAction() {
    const int n = int(shownEntries().size());
    // With nothing listed there is nothing to go to.
    if (n == 0) return;
    // Wraps at the front: with 5 entries, index 0 goes to 4.
    currentIndex_ = currentIndex_ <= 0 ? n - 1 : currentIndex_ - 1;
    videoListView_->jumpToIndex(currentIndex_);
    anthorListView_->jumpToIndex(currentIndex_);
    showAnthorRoom_ = showAnthorRoomList_;
    setShouldShowVideo(false);
    refreshPreviewTile();
    enterCurrenIndexRoom();
}

void LRHallViewController::rightAction() {
    const int n = int(shownEntries().size());
    if (n == 0) return;
    // Wraps at the end: with 5 entries, index 4 goes to 0. An index beyond a shorter list also
    // lands on 0.
    currentIndex_ = currentIndex_ < n - 1 ? currentIndex_ + 1 : 0;
    videoListView_->jumpToIndex(currentIndex_);
    anthorListView_->jumpToIndex(currentIndex_);
    showAnthorRoom_ = showAnthorRoomList_;
    setShouldShowVideo(false);
    refreshPreviewTile();
    enterCurrenIndexRoom();
}

// ---- starting the preview --------------------------------------------------------------------

void LRHallViewController::enterCurrenIndexRoom() {
    // The old session closes at once, while the new one waits for 700 ms without a further change.
    // Changes at 0 and 300 ms give one start, at 1000 ms, because the second cancels the first.
    cancelPerform(L::kPreviewStartKey);
    hallEnv_->closeAvsMedia();
    performAfter(L::kPreviewStartKey, L::kPreviewStartDelayMs,
                 &LRHallViewController::enterCurrentIndexRoomPart);
}

// Runs after the delay, so login state, entry and tile are read afresh rather than carried over
// from the call that queued it.
void LRHallViewController::enterCurrentIndexRoomPart() {
    if (!isLogin()) {
        addTipView(text("NETWORK_LOADING_REPEAT_ERROR", "数据正在请求中，请稍后"));
        return;
    }
    auto entry = entryAt(currentIndex_);
    // Room 0 stands for an entry without a room, such as an anchor that was not an object.
    if (!entry || entry->roomId <= 0) return;
    refreshPreviewTile();
    if (auto tile = visiblePreviewTile()) tile->setShowVideoType(LRShowVideoView::kLoading);
    if (showAnthorRoom_) {
        // The media manager is already on this performer, so there is nothing to open or switch.
        if (entry->roomId == hallEnv_->mediaCurrentRoomID() && entry->mic == currentMicIndex_)
            return;
        setCurrentMicIndex(entry->mic);
    } else {
        setCurrentMicIndex(L::kFirstMic);
    }
    currentRoomID_ = entry->roomId;
    // Another room needs a new session; another mic of the same room is handled below by switching
    // video.
    if (hallEnv_->mediaCurrentRoomID() != currentRoomID_) {
        if (isEnterRoomViewing_) return;
        if (auto user = currentUser()) user->currentRoomItem.set(nullptr);
        hallEnv_->takeHubDelegate(sharedHall());
        setShouldShowVideo(true);
        // True means only that the connection has begun: the loading view stays until
        // OnConnectionMediaResult removes it.
        if (hallEnv_->openAvsMediaWithOurRoom(currentRoomID_, currentMicIndex_))
            addFullLoadView(text("NETWORK_LOADING_NOW", "正在加载..."), L::kFullLoadAlpha);
        else
            addTipView(text("CONNECTION_AVS_FAIL", "音视频连接失败"));
        return;
    }
    // The same room: only the mics' video changes.
    setShouldShowVideo(true);
    // The number is the mic count plus one, so the loop stops before it. With 4 and current mic 2,
    // mics 1 and 3 are closed and 2 is opened; below 2 there is no mic to switch.
    const int mics = hallEnv_->roomMicNum();
    if (mics < 2) return;
    for (int i = L::kFirstMic; i < mics; ++i) {
        if (i == currentMicIndex_)
            hallEnv_->openVideoMicOfIndex(i);
        else
            hallEnv_->closeVideoMicOfIndex(i);
    }
}

// ---- the media manager ------------------------------------------------------------------------

void LRHallViewController::OnConnectionMediaResult(int result) {
    // The loading view goes on failure too, or it would stay over the hall.
    removeFullLoadView();
    if (result != 1) addTipView(text("CONNECTION_AVS_FAIL", "音视频连接失败"));
}

void LRHallViewController::playMicVideo(const uint8_t* rgb, int width, int height, int index) {
    videoSink_->playMicVideo(rgb, width, height, index);
}

// ---- the hot-anchor answer ---------------------------------------------------------------------

void LRHallViewController::OnPopularityAnchorList(const nlohmann::json& anchors) {
    // An answer dropped here is not lost to the list: roomListSwitch takes the hub's current
    // anchors when it switches back.
    if (!showAnthorRoomList_ || isEnterRoomViewing_) return;
    takeAnchors(anchors);
    if (videoListView_->totalGrids() == 0) {
        videoListView_->setSelectedIndex(0);
        currentIndex_ = 0;
        videoListView_->reloadData();
    }
    // A new answer can reorder the list, so the preview follows its performer and not its index:
    // one that moved from 2 to 5 makes currentIndex_ 5. If the performer is gone, an anchor
    // preview falls back to the first entry, while a preview from the room list keeps its room.
    if (!anchorEntries_.empty() && !userInRoom()) {
        if (currentRoomID_ != 0) {
            if (auto c = hall::indexOfPerformer(anchorEntries_, currentRoomID_, currentMicIndex_)) {
                currentIndex_ = int(*c);
                setCurrentMicIndex(anchorEntries_[*c].mic);
                showAnthorRoom_ = true;
            } else if (showAnthorRoom_) {
                currentIndex_ = 0;
                currentRoomID_ = anchorEntries_.front().roomId;
                setCurrentMicIndex(anchorEntries_.front().mic);
            }
        }
        setShouldShowVideo(false);
        enterCurrenIndexRoom();
    }
    // Searched again because the fallback above may have changed the room and mic; it also covers
    // a user who is in a room.
    const auto found = hall::indexOfPerformer(anchorEntries_, currentRoomID_, currentMicIndex_);
    if (found) currentIndex_ = int(*found);
    // A strip that was empty starts at its first entry and needs no jump to the performer found.
    if (anthorListView_->totalGrids() == 0) {
        anthorListView_->setSelectedIndex(0);
        anthorListView_->reloadData();
        anthorListView_->jumpToIndex(0);
        refreshPreviewTile();
        return;
    }
    anthorListView_->reloadData();
    if (found) {
        anthorListView_->jumpToIndex(int32_t(*found));
        videoListView_->reloadData();
        videoListView_->jumpToIndex(int32_t(*found));
    }
    // Comes after the reloads, since they can put the current entry into another tile.
    refreshPreviewTile();
}

// Hiding closes the previewed mic's video but keeps the session. previewVideoHiddenRoom_ remembers
// the room it was done for, 0 meaning nothing is hidden, so showing undoes only what hiding did.
void LRHallViewController::setPreviewVideoHidden(bool hidden) {
    // Only the preview's own session: a room entered has a session of its
    // own, and a paused preview has its video closed already.
    const bool previewSession = !isEnterRoomViewing_ && !userInRoom() && currentRoomID_ > 0 &&
                                hallEnv_->mediaCurrentRoomID() == currentRoomID_;
    if (hidden) {
        // A second hide changes nothing, and a suspended preview is not marked, so showing later
        // does not resume it.
        if (previewVideoHiddenRoom_ != 0 || isSuspend_ || !previewSession) return;
        previewVideoHiddenRoom_ = currentRoomID_;
        hallEnv_->closeVideoMicOfIndex(currentMicIndex_);
        return;
    }
    // The mark is cleared even when the video is not reopened. If room 7 was hidden and the
    // preview has since moved to room 9, nothing is opened and no old mark remains.
    const int64_t room = std::exchange(previewVideoHiddenRoom_, 0);
    if (room == 0 || room != currentRoomID_ || isSuspend_ || !previewSession) return;
    hallEnv_->openVideoMicOfIndex(currentMicIndex_);
}

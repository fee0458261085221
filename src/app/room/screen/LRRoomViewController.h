// The live room screen: one full-screen landscape screen that the router
// pushes once the first room login from the hall succeeded, and that stays
// while the user moves from room to room inside it.
//
// The screen is one class whose work is split by region, one .cpp file per
// region, each with its section below:
//
//   LRRoomViewController.cpp   making and ending the screen, shared helpers
//   LRRoomFrame.cpp            the view tree, the page switch, background
//                              taps, appearance and the application's
//                              life-cycle, back, popover dismissal
//   LRRoomTitleBar.cpp         the auto-hiding title bar
//   LRRoomCallbacks.cpp        the room manager's callbacks of the frame
//   LRRoomCarousel.cpp         the mic carousel, its cells and detail bubble
//   LRRoomVideoFrames.cpp      mic video frames (engine threads) and the gate
//   LRRoomChatPages.cpp        pages 0 and 1, chat target, unread badge
//   LRRoomInputBar.cpp         the chat input bar under pages 0 and 1
//   LRRoomUserListPage.cpp     page 2, the user list with its search
//   LRRoomActions.cpp          page 3 (other apps), the title bar's actions,
//                              share, popovers, gift and favourite results
//
// The frame and the carousel reach the other regions through these
// contracts:
//
//   setupPublicChatView / setupRecentView   add the page view 90002 / 90003
//       at kPageFrame (addPageView) and the input bar (setUpChatToolView);
//       switchWithIndex then calls refresh and tableScrollPositionBottom.
//   setupUserListView / removeUserListView   page 2 (90004), its search box
//       90014 and searchTextField_; removeUserListView takes all three down.
//   setupotherAPPView                        page 3 (90020), clipping.
//   setUpChatToolView                        the bar 90008 at kChatToolFrame,
//       once; the carousel is kept just below it (setupVideoView).
//   setCurrentUserItem                       the chat target; the carousel's
//       bubble passes a mic's speaker (id 0 for an empty mic: everybody).
//   updatePrivateChatView                    re-syncs page 1's partner tabs
//       after the target changed while page 1 shows.
//   userListSendChatWithUserItem / userListSendGiftWithUserItem   the
//       bubble's chat and gift buttons end here with the mic's speaker (null
//       when the current mic is outside the mic list).
//   showShareView                            the bubble's share button.
//   hideChatTextKeyBroad                     a background tap with the chat
//       field first responder closes the keyboard first.
//   publicChatListTableView_                 the one table of pages 0 to 2,
//       made once (sharedTable); pages 0 and 1 point its data source and
//       delegate at the chat's forwarder each time they show it; page 2
//       points them at its own.
//   keyboardWillShow / keyboardWillHide      the bar rides on the keyboard
//       only while the chat field is first responder; the search field's
//       case goes before that test.
//   moreAction / settingAction / saveRoomAction   the title bar's buttons;
//       a popover opened from the bar calls cancelRemoveToolView, a
//       favourite result scheduleRemoveToolView(3.0).
//   updateVideoStateWithIndex (carousel)     for the room settings popover:
//       refreshes mic n's tile state and name after a video switch.
//   sendFlowerAction / sendGiftAction (actions)   the input bar's flower and
//       gift buttons, with the button as anchor; the user list's gift button
//       ends in sendGiftAction(sendGiftButton_) after the target was set.
//       Both present an LRRoomPopoverView (fpPopoverController_, room tint);
//       a new popover view replaces the one before. The gift picker's (tag
//       10000) tells popoverViewDidDismiss when a tap outside closed it.
//
// Threads: everything runs on the main thread except playMicVideo, which
// the media manager calls on its engine threads. That call reads the video
// gate (atomic) and the table of mic tiles under micTilesLock_; the main
// thread replaces the table whenever it rebuilds the carousel, so a frame
// never reaches a tile that is being taken down. The tiles copy the frame
// under their own lock and redraw on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/room/messages/LRShowPublicMessageView.h"
#include "app/room/screen/LRRoomBaseViewController.h"
#include "app/widgets/DRNCircleView.h"
#include "model/messages/ControlString.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadChecker.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PopoverController.h"
#include "services/media/LRMediaWebclientMangerDelegate.h"

class JVQTabView;
class LRBaseMessageItem;
class LRMicInfoItem;
class LRCustomSegmentedView;
class LRPublicMessageCell;
class LRRoomChatForwarder;
class LRRoomChatUserListViewController;
class LRRoomFlowerListViewController;
class LRRoomPopoverView;
class LRRoomItem;
class LRRoomUserListHooks;
class LRSendGiftViewController;
class LRShowPublicMessageView;
class LRShowVideoView;
class LRUserItem;
class MYShowBoxScrollView;
class UIBadgeView;

namespace ui {
class Button;
class TableView;
class TableViewCell;
class TextField;
}  // namespace ui

class LRRoomViewController : public LRRoomBaseViewController,
                             public services::media::LRMediaWebclientMangerDelegate,
                             public DRNCircleViewDataSource,
                             public DRNCircleViewDelegate,
                             public ui::GestureRecognizerDelegate,
                             public ui::PopoverControllerDelegate,
                             public LRShowPublicMessageViewDelegate {
  public:
    // ---- tags
    static constexpr int kToolViewTag = 90001;
    static constexpr int kPublicChatPageTag = 90002;
    static constexpr int kPrivateChatPageTag = 90003;
    static constexpr int kUserListPageTag = 90004;
    static constexpr int kVideoTileTag = 90005;
    static constexpr int kVideoDetailTag = 90006;
    static constexpr int kSendGiftViewTag = 90007;
    static constexpr int kChatToolViewTag = 90008;
    static constexpr int kSwitchColumnTag = 90009;
    static constexpr int kAnchorStripTag = 90010;
    static constexpr int kSearchBoxTag = 90014;
    static constexpr int kMicNameLabelTag = 90019;
    static constexpr int kOtherAppsPageTag = 90020;
    static constexpr int kFavouriteButtonTag = 900017;
    static constexpr int kPageButtonTag = 1000;  // + the page
    static constexpr int kGiftPopoverTag = 10000;

    // ---- pages
    static constexpr int kPublicChatPage = 0;
    static constexpr int kPrivateChatPage = 1;
    static constexpr int kUserListPage = 2;
    static constexpr int kOtherAppsPage = 3;
    static constexpr int kPageCount = 4;

    // ---- frames in the root view
    static inline const ui::Rect kScreenFrame{0, 0, 1024, 768};
    static inline const ui::Rect kContentBackgroundFrame{95, 470, 847, 298};
    static inline const ui::Rect kSwitchColumnFrame{95, 470, 70, 300};
    static inline const ui::Rect kPageFrame{165, 470, 775, 300};
    static inline const ui::Rect kChatToolFrame{165, 768 - 50, 775, 50};
    static inline const ui::Rect kCarouselFrame{2, 20, 1020, 440};
    static inline const ui::Rect kSearchBoxFrame{662, 476, 250, 32.5};
    static inline const ui::Rect kToolViewFrame{0, 19, 1024, 46};

    // ---- times, in seconds
    static constexpr double kToolViewShownSeconds = 5.0;
    static constexpr double kToolViewShowFade = 0.3;
    static constexpr double kToolViewHideFade = 0.2;
    static constexpr double kVideoGateSeconds = 1.0;
    static constexpr double kDetailViewSeconds = 3.0;
    static constexpr double kDetailViewRemoveAnimation = 0.5;
    static constexpr double kAudioOpenDelaySeconds = 1.0;
    static constexpr const char* kOpenShouldPlayVideoKey = "openShouldPlayVideo";

    // null environments: the shared ones.
    explicit LRRoomViewController(std::shared_ptr<LRRoomScreenEnvironment> roomEnv = nullptr,
                                  std::shared_ptr<LRBaseEnvironment> env = nullptr);
    ~LRRoomViewController() override;
    const char* className() const override { return "LRRoomViewController"; }

    // ---- state (LRRoomViewController.cpp)
    // The mic the router asks for when it makes the screen; the screen
    // follows the current room item's currentMicIndex.
    int currentMicIndex() const { return currentMicIndex_; }
    void setCurrentMicIndex(int micIndex) { currentMicIndex_ = micIndex; }
    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool on) { wantsFullScreenLayout_ = on; }
    int currentSwitchActionIndex() const { return currentSwitchActionIndex_; }
    bool shouldPlayVideo() const { return shouldPlayVideo_.load(std::memory_order_relaxed); }
    // The user the next chat line goes to; null means everybody.
    const std::shared_ptr<LRUserItem>& currentUserItem() const { return currentUserItem_; }
    const ui::PopoverControllerPtr& popoverControllerRoom() const { return popoverControllerRoom_; }
    void setPopoverControllerRoom(ui::PopoverControllerPtr p) {
        popoverControllerRoom_ = std::move(p);
    }
    const ui::PopoverControllerPtr& searchUserListPopoverController() const {
        return searchUserListPopoverController_;
    }
    void setSearchUserListPopoverController(ui::PopoverControllerPtr p) {
        searchUserListPopoverController_ = std::move(p);
    }
    const std::shared_ptr<ui::TextField>& chatTextField() const { return chatTextField_; }
    const std::shared_ptr<ui::TextField>& searchTextField() const { return searchTextField_; }

    // ---- frame (LRRoomFrame.cpp)
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool prefersStatusBarHidden() const { return true; }
    bool prefersLightContentStatusBar() const { return true; }
    // Shows page 0 to 3; the page shown again changes nothing.
    void switchWithIndex(int index);
    // A page button: its page, unless that page is shown.
    void switchAction(ui::Button& sender);
    // A tap on the background (or on the carousel outside its buttons).
    void homeViewTap(ui::GestureRecognizer& recognizer);
    void homeViewTapPart();
    // Leaves the room and goes back to the hall.
    void backAction();
    // Taps on buttons are the buttons' own.
    bool gestureRecognizer(ui::GestureRecognizer& g, const ui::Touch& touch) override;
    void OnApplicationDidEnterBackground() override;
    void OnApplicationWillResignActive() override;
    void OnApplicationWillEnterForeground() override;
    // A system popover closed by the user: the screen takes the managers'
    // delegate roles back; a closed search or room popover is forgotten.
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;
    // The chat input bar's popover view closed (tag 10000: the gift picker).
    void popoverViewDidDismiss(int tag);

    // ---- title bar (LRRoomTitleBar.cpp)
    void setupToolView();
    // Shows the bar; it goes 5.0 s after its last showing.
    void showToolView();
    void removeToolView();
    void cancelRemoveToolView();
    void scheduleRemoveToolView(double seconds);
    // "name(id) 【n人】" of the current room.
    std::string roomTitleText() const;

    // ---- room manager callbacks of the frame (LRRoomCallbacks.cpp)
    void OnLoginRoomSucc() override;
    void OnLoginRoomFailed(int code, const std::optional<std::string>& error) override;
    void OnAwardPropInfo(const nlohmann::json& awards) override {}

    // ---- mic carousel and detail bubble (LRRoomCarousel.cpp)
    // Cell i shows mic i + 1 (the mic list's entry 0 is no mic).
    static inline const ui::Rect kCellFrame{0, 0, 501, 440};
    static inline const ui::Rect kCellPictureFrame{-1, 0, 504, 418};
    static inline const ui::Rect kTileFrame{0, 0, 501, 410};
    static inline const ui::Rect kMicNameFrame{0, 415, 501, 25};
    static constexpr ui::Point kCarouselCentre{510, 220};
    void OnMicList(std::nullptr_t) override;
    void OnSpeakerList() override;
    // (Re)builds the carousel with the current mic in front.
    void setupVideoView();
    // The carousel asks for its cells again (a room entered).
    void reloadVideoView();
    const std::shared_ptr<DRNCircleView>& videoListView() const { return videoListView_; }
    std::optional<int> numberOfCellInCircleView(DRNCircleView& view) override;
    std::optional<ui::Point> centerOfCircleView(DRNCircleView& view) override;
    std::optional<std::shared_ptr<DRNCircleViewCell>> circleView(DRNCircleView& view,
                                                                 int index) override;
    // A tapped cell's mic becomes the current one and its bubble toggles.
    void touchEndCircleViewCell(DRNCircleViewCell& cell, int index) override;
    // The bubble over the current mic's tile: a toggle; it goes 3.0 s later.
    void setUpVideoDetailView();
    void removeVideoDetailView();
    // Pauses or resumes the current mic's video.
    void suspendedAction(ui::Button& sender);
    void sendChatToCurrentUserItem();
    void sendGiftToCurrentUserItem();
    // Refreshes mic n's tile state and name label.
    void updateVideoStateWithIndex(int micIndex);
    // "%d麦 name" of a mic.
    static std::string micTitle(int micIndex, const std::optional<std::string>& speakerName);
    // The mic-stream player's audio start (position from 0).
    void OnAudioMessageStart(int playerMic) override;
    void OnMediaMessageStart(int micIndex) override {}
    void openAudioMicOfIndex(int playerMic);
    void openAudioMicOfIndexPart(int playerMic);
    // The neighbours of a position among three (left: 0 -> 2, 2 -> 1, else
    // 0; right: 0 -> 1, 1 -> 2, else 0).
    static int getLeftVideoIndex(int index);
    static int getRightVideoIndex(int index);

    // ---- mic video (LRRoomVideoFrames.cpp)
    // Engine thread: hands the frame (packed RGB24, bottom row first) to mic
    // index's tile while the gate is open; nothing else is touched.
    void playMicVideo(const uint8_t* rgb, int width, int height, int index) override;
    // The same, the frame converted straight into the tile's buffer.
    bool playMicVideoInto(int width, int height, int index,
                          const services::media::MicVideoFrame& frame) override;
    bool wantsMicVideo() const override { return true; }
    // The gate opens (1.0 s after the screen appeared, on return to the
    // foreground) and closes (leaving, inactive, background).
    void openShouldPlayVideo();
    void closeShouldPlayVideo();
    // Main thread: the tiles frames go to, by mic number - 1.
    void setMicTiles(std::vector<std::shared_ptr<LRShowVideoView>> tiles);
    std::shared_ptr<LRShowVideoView> micTile(int micIndex) const;

    // ---- pages 0 and 1, chat target, unread badge (LRRoomChatPages.cpp)
    // The shared table's frames on pages 0 and 1, in page coordinates.
    static inline const ui::Rect kPublicTableFrame{15, 51, 745, 200};
    static inline const ui::Rect kPrivateTableFrame{30, 42.5, 715, 192.5};
    static inline const ui::Rect kGiftTickerFrame{15, 12, 745, 20};
    static inline const ui::Rect kPartnerTabsFrame{0, 0, 775, 37.5};
    // The gift ticker shows one queued gift line per step.
    static constexpr double kGiftTickerSeconds = 1.5;
    static constexpr double kGiftTickerPushSeconds = 0.5;
    static constexpr const char* kGiftTickerKey = "showGiftMessageView";
    // A reader less than this far from the end of the chat keeps following it.
    static constexpr double kFollowBottomDistance = 5;
    void setupPublicChatView();
    void setupRecentView();
    // Brings the shared table to the lines of the page and partner shown: new
    // lines at the end (and the oldest ones dropped) go in and out as rows of
    // their own, anything else reloads it; a reader at the bottom stays at
    // the bottom.
    void refresh();
    // The lines the table shows on pages 0 and 1 now (empty elsewhere), and
    // what they belong to (the page, and on page 1 the partner's id).
    std::vector<std::shared_ptr<LRBaseMessageItem>> chatLines() const;
    std::pair<int, int64_t> chatLinesKey() const;
    void tableScrollPositionBottom(bool scroll);
    // The chat target: a real user other than oneself; id 0 (or null) is
    // everybody and turns whisper mode off. Anything else changes nothing.
    void setCurrentUserItem(std::shared_ptr<LRUserItem> user);
    void updateCurrentChatTitle();
    // A name tapped in a chat line (or in the gift ticker).
    void selectedUserID(int64_t userId) override;
    // Page 1's partner tabs.
    void updateRecentUserList();
    void updatePrivateChatView();
    void updatePrivateChatViewUnReadNum(const std::shared_ptr<LRBaseMessageItem>& message);
    void tabViewDidSelecedAtIndex(uint32_t index);
    void tabViewDidRemoveTabAtIndex(uint32_t index);
    // One step of the gift ticker.
    void showGiftMessageView();
    void updateBadgeView();
    void updateBadgeViewNot(const platform::Notification& notification);
    void OnPublicChatNotify(std::shared_ptr<LRBaseMessageItem> message) override;
    void OnPrivateChatNotify(std::shared_ptr<LRBaseMessageItem> message) override;
    // What the pages hold (the gallery and tests look at them).
    const std::shared_ptr<ui::TableView>& publicChatListTableView() const {
        return publicChatListTableView_;
    }
    const std::shared_ptr<LRShowPublicMessageView>& giftShowView() const { return giftShowView_; }
    const std::shared_ptr<JVQTabView>& recentUserListTableView() const {
        return recentUserListTableView_;
    }
    size_t giftQueueLength() const { return giftMessageItemList_.size(); }
    bool giftShowIsEnd() const { return giftShowIsEnd_; }
    int unreadNum() const { return unreadNum_; }
    // The shared table's rows on pages 0 and 1.
    int chatNumberOfRows();
    std::shared_ptr<ui::TableViewCell> chatCellForRow(ui::TableView& table, int row);
    double chatHeightForRow(int row);

    // ---- chat input bar (LRRoomInputBar.cpp)
    static constexpr int kFaceButtonTag = 900015;
    static constexpr double kKeyboardShowSeconds = 0.2;
    static constexpr double kKeyboardHideSeconds = 0.3;
    static inline const ui::Size kChatTargetPopoverSize{180, 230};
    void setUpChatToolView();
    // The face button: the face picker in place of the keyboard, or back.
    void faceChatAction(ui::Button& sender);
    void createChatFaceView();
    ui::ViewPtr styleBoxViewCellWithIndex(int index);
    // A face picked: its code goes behind the text while the line has room.
    void selectedItemIndex1(ui::Button& sender);
    // Back to the keyboard.
    void hideChatFace();
    // Closes the keyboard and the face picker.
    void hideChatTextKeyBroad();
    bool chatFieldShouldChange(ui::TextField& field, const std::string& replacement);
    bool chatFieldShouldReturn(ui::TextField& field);
    // Sends the typed line; a refused line stays in the field.
    void sendAction();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    // A late result: its tip, and a refused line back into the empty field
    // (the line the result names, whatever came before or after it).
    void OnSendChatLineResult(int result, const services::room::LRSentChatLine& line) override;
    // The whisper switch: private mode needs a chat target.
    void privateSwitchAction(ui::Button& sender);
    // The chat target list in a popover over the chat target button.
    void showChatUserList(ui::Button& sender);
    void selectedTableRow(const std::shared_ptr<LRUserItem>& user);
    bool isPublic() const { return isPublic_; }
    bool isShowChatFace() const { return isShowChatFace_; }
    const std::shared_ptr<MYShowBoxScrollView>& chatFaceView() const { return chatFaceView_; }
    const std::shared_ptr<ui::Button>& currentChatButton() const { return currentChatButton_; }
    const std::shared_ptr<LRRoomChatUserListViewController>& roomChatUserListviewController()
        const {
        return roomChatUserListviewController_;
    }
    // The chat target list's popover, in the room skin.
    const ui::PopoverControllerPtr& chatUserListPopover() const { return chatUserListPopover_; }

    // ---- page 2, the user list (LRRoomUserListPage.cpp)
    // The segments' values (selectedIndex of the segmented view).
    static constexpr int kMicOrderSegment = 100;
    static constexpr int kManagerSegment = 101;
    static constexpr int kAllUsersSegment = 102;
    static constexpr int kUserNotFound = -1;
    static constexpr int kSearchBackdropTag = 900018;
    static inline const ui::Rect kSearchFieldFrame{672, 482, 230, 20};
    static constexpr double kSearchKeyboardSeconds = 0.3;
    void setupUserListView();
    // Takes down page 2: its page view, the search box and the search field.
    void removeUserListView();
    // Re-titles the three segments with the lists' counts.
    void updateUserListViewSegmentView();
    // The segmented view's choice (a position): the expanded user is
    // forgotten and the table reloaded.
    void selectedSegmentIndex(int index);
    const std::shared_ptr<LRCustomSegmentedView>& segmentedView() const { return segmentedView_; }
    // The row of a user in the current segment's list; kUserNotFound when
    // absent (or no segment is chosen).
    int indexWithUserItem(const std::shared_ptr<LRUserItem>& user) const;
    // The current segment's user at a row; null beyond the list and for a
    // visitor.
    std::shared_ptr<LRUserItem> userItemWithIndexPath(int row) const;
    const std::shared_ptr<LRUserItem>& showInfoUserItem() const { return showInfoUserItem_; }
    const std::shared_ptr<LRUserItem>& feedbackUserItem() const { return feedbackUserItem_; }
    // A row's buttons: the user of the row the button stands in (a button
    // outside the table: of its tag, negative for the expanded user).
    void userListSendChatAction(ui::Button& sender);
    void userListSendGiftAction(ui::Button& sender);
    void userListSendFeedBackAction(ui::Button& sender);
    void userListSendChatWithUserItem(const std::shared_ptr<LRUserItem>& user);
    void userListSendGiftWithUserItem(const std::shared_ptr<LRUserItem>& user);
    // The report sheet's choice: 0 and 1 are the reasons.
    void userListReportSheetClicked(int buttonIndex);
    // A result of the search popover.
    void searchListSelectedUserItem(const std::shared_ptr<LRUserItem>& user);
    // The search field's return key and end of editing.
    bool searchTextFieldShouldReturn();
    void searchTextFieldDidEndEditing();
    void searchKeyboardWillShow(const platform::Notification& notification);
    void searchKeyboardWillHide(const platform::Notification& notification);
    void removeToolImgeView();
    // A profile arrived: the expanded user's row is reloaded.
    void updateUserInfoView(int64_t userId);
    // Page 2's table.
    int userListNumberOfRows();
    std::shared_ptr<ui::TableViewCell> userListCellForRow(ui::TableView& table, int row);
    double userListHeightForRow(ui::TableView& table, int row);
    void userListDidSelectRow(ui::TableView& table, int row);
    void OnUserEnter(int64_t userID) override;
    void OnUserLeave(int64_t userID) override;
    void OnUserInfoRefresh(int64_t userID) override;
    void OnUserInfo(int64_t userId) override;
    void OnFeedBackResult(bool isSuc) override;

    // ---- page 3 and the actions (LRRoomActions.cpp)
    void setupotherAPPView();
    void moreAction(ui::Button& sender);
    void settingAction(ui::Button& sender);
    void saveRoomAction();
    void showShareView();
    // A room chosen in the room list popover: the move inside the screen.
    void selectedRoomItem(const std::shared_ptr<LRRoomItem>& room);
    void OnSendGiftResult(int result) override;
    void OnGetGiftListSuc() override;
    void savePhotosAlbumSuc(bool saved) override;
    void OnStoreRoom(int64_t roomId, int32_t type, bool isSuc) override;
    // Sharing: the text, the current mic's picture (null unless it shows
    // video) and the platforms, in the sheet's order.
    std::string shareText() const;
    gfx::ImagePtr shareImage() const;
    std::vector<std::string> shareToPlatforms();
    // Page 3's buttons: the feature of the button's tag (30 to 33).
    void showBreakEggViewController(ui::Button& sender);
    // The input bar's flower and gift buttons (and the user list's gift
    // button, with the input bar's gift button): the flower list and the
    // gift picker in the popover view, presented from the button.
    void sendFlowerAction(ui::Button& sender);
    void sendGiftAction(ui::Button& sender);
    void sendGiftActionPart(ui::Button& sender);
    // The gift picker after a gift went out: closes its popover view.
    void removeGiftView();
    const std::shared_ptr<LRRoomPopoverView>& fpPopoverController() const {
        return fpPopoverController_;
    }
    bool isShowGiftView() const { return isShowGiftView_; }
    const std::shared_ptr<LRSendGiftViewController>& sendGiftViewController() const {
        return sendGiftViewController_;
    }
    const std::shared_ptr<LRRoomFlowerListViewController>& roomFlowerListviewController() const {
        return roomFlowerListviewController_;
    }

  protected:
    // ---- helpers (LRRoomViewController.cpp)
    std::weak_ptr<LRRoomViewController> weakRoom();
    std::shared_ptr<LRRoomViewController> sharedRoom();
    // The current room item; null outside a room.
    std::shared_ptr<LRCurrentRoomItem> currentRoom() const;
    // A clear page view at the page frame, added to the root view.
    ui::ViewPtr addPageView(int tag, bool clips);
    // Runs the member on the main loop after the delay, cancelling the one
    // pending under the same key first; holds the screen weakly.
    void performAfter(const std::string& key, double seconds, void (LRRoomViewController::*step)());
    void cancelPerform(const std::string& key);
    // The button's action for touch-up-inside, holding the screen weakly.
    void addTouchUp(ui::Button& button, void (LRRoomViewController::*action)(ui::Button&));
    void addTouchUp(ui::Button& button, void (LRRoomViewController::*action)());

    // ---- carousel
    // The current room's mic n (1 to count - 1); null outside the list.
    std::shared_ptr<LRMicInfoItem> micItem(int micIndex) const;
    std::shared_ptr<LRUserItem> speakerOfMic(int micIndex) const;
    // The current mic's cell; null when it has none.
    std::shared_ptr<DRNCircleViewCell> currentMicCell() const;
    // The tiles of the carousel's cells become the ones frames go to.
    void collectMicTiles();

    // ---- chat pages
    void showUnreadNum();
    // The table, the delegates of the chat's views and the chat target list.
    const std::shared_ptr<LRRoomChatForwarder>& chatForwarder();
    // The faces and their typed codes.
    const model::ChatFaceList& chatFaces();
    // The table pages 0 to 2 share, made on first use.
    ui::TableView& sharedTable();
    // The shared table at the frame in the page, shown and reloaded.
    void showChatTable(ui::View& page, const ui::Rect& frame);
    // The chat target as the last partner tab choice found it.
    std::shared_ptr<LRUserItem> targetBeforeTabChoice_;

    // ---- frame
    void buildSwitchColumn();
    void removeViewWithTag(int tag);

    // ---- state of the frame (tables of the Part's fields)
    int currentMicIndex_ = 0;
    bool wantsFullScreenLayout_ = false;
    int currentSwitchActionIndex_ = kOtherAppsPage;
    ui::PopoverControllerPtr popoverControllerRoom_;
    ui::PopoverControllerPtr searchUserListPopoverController_;
    // The chat input bar's popover view (chat targets, flowers, gifts).
    std::shared_ptr<LRRoomPopoverView> fpPopoverController_;
    std::shared_ptr<ui::GestureRecognizer> backgroundTap_;
    bool observing_ = false;

    // ---- state of the carousel
    std::shared_ptr<DRNCircleView> videoListView_;
    std::shared_ptr<ui::View> anthorListView_;
    std::atomic<bool> shouldPlayVideo_{false};
    mutable platform::Mutex micTilesLock_;
    std::vector<std::shared_ptr<LRShowVideoView>> micTiles_ GUARDED_BY(micTilesLock_);

    // ---- state of the chat pages and the input bar
    std::shared_ptr<LRShowPublicMessageView> giftShowView_;
    std::shared_ptr<MYShowBoxScrollView> chatFaceView_;
    std::shared_ptr<ui::TableView> publicChatListTableView_;
    std::shared_ptr<LRPublicMessageCell> publicMessageViewCell_;
    // The lines as the shared table last counted them (chatNumberOfRows), and
    // whose they were.
    std::vector<std::shared_ptr<LRBaseMessageItem>> chatTableLines_;
    std::pair<int, int64_t> chatTableKey_{-1, 0};
    std::shared_ptr<LRUserItem> currentUserItem_;
    std::shared_ptr<ui::Button> currentChatButton_;
    std::shared_ptr<ui::TextField> chatTextField_;
    std::shared_ptr<ui::Button> sendGiftButton_;
    std::shared_ptr<JVQTabView> recentUserListTableView_;
    std::vector<std::shared_ptr<LRBaseMessageItem>> giftMessageItemList_;
    bool giftShowIsEnd_ = true;
    bool isPublic_ = true;
    bool isShowChatFace_ = false;
    std::shared_ptr<UIBadgeView> unreadNumBadgeView_;
    int unreadNum_ = 0;
    std::shared_ptr<LRRoomChatUserListViewController> roomChatUserListviewController_;
    // The room's recent partners as page 1 last took them.
    std::vector<std::shared_ptr<LRUserItem>> recentUserList_;
    std::shared_ptr<LRRoomChatForwarder> chatForwarder_;
    ui::PopoverControllerPtr chatUserListPopover_;
    // Lines the room manager queued, until their late result (a few kept:
    // a result that never comes leaves no more than these behind).
    static constexpr size_t kPendingChatLinesKept = 32;
    std::deque<services::room::LRSentChatLine> pendingChatLines_;
    std::optional<model::ChatFaceList> chatFaces_;

    // ---- state of the user list page
    std::shared_ptr<LRUserItem> showInfoUserItem_;
    std::shared_ptr<LRUserItem> feedbackUserItem_;
    std::shared_ptr<ui::TextField> searchTextField_;
    std::shared_ptr<LRCustomSegmentedView> segmentedView_;
    // The page's delegate roles (segments, table, search field, report
    // sheet, search popover, keyboard notices), forwarding to the screen.
    std::shared_ptr<LRRoomUserListHooks> userListHooks_;
    // The rows as the table last counted them: its segment, the users
    // listed, the visitors' summary row and the expanded user's row (-1 when
    // none), the mic queue; the other rows are read from the room's lists,
    // each in the log of the room's size.
    struct UserListRows {
        int segment = 0;
        size_t count = 0;
        int visitorRow = -1;
        int expandedRow = -1;
        std::vector<std::shared_ptr<LRUserItem>> micOrder;
    };
    std::shared_ptr<LRUserItem> userListRowUser(int row) const;
    UserListRows userListRows_;

    // ---- state of the actions
    bool isShowGiftView_ = false;
    std::shared_ptr<LRRoomFlowerListViewController> roomFlowerListviewController_;
    std::shared_ptr<LRSendGiftViewController> sendGiftViewController_;
    std::weak_ptr<ui::Button> pendingGiftButton_;

    platform::ThreadChecker thread_;
};

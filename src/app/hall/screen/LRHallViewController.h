// The hall: the application's first screen, root of the main navigation
// stack, alive for the whole process. A live preview of one performer (one
// mic of one room) in a paging grid, the strip of performer or room tiles
// under it, the tool bar (logo, page switch, search field, my-page and info
// buttons) and the column of four action buttons.
//
// Its files, by concern:
//   LRHallViewController.cpp   state, the view and its layout, the first-load
//                              start-up, the automatic login, appearing and
//                              disappearing, background and foreground
//   LRHallLogin.cpp            the account's login results and their alerts,
//                              the results of a room entry started here
//   LRHallPreview.cpp          the preview grid and the strip (data source and
//                              delegate), the page buttons, the preview start
//                              0.7 s after the last change, the media
//                              callbacks, the hot-anchor answer
//   LRHallDetailBar.cpp        the detail bar on the preview, pause, entering
//                              the previewed room
//   LRHallLists.cpp            the switch between the hot-anchor and the
//                              hot-room list, the hot-room list's answers
//   LRHallSearch.cpp           the search field, its cover and popover
//   LRHallToolBar.cpp          the tool bar and the action column, and the
//                              actions of their buttons: the themes page,
//                              the my page's slides, the info sheet and its
//                              form sheets, the four action popovers
//
// Screens it opens (the login home, login and room screens, the search's room
// list) are made through the router and its screen registry; the frame path
// of the preview is LRHallVideoSink.
//
// The hall's pages and popovers (themes page, my page, info sheet, the four
// action popovers, the room list) hook in here:
//   - the button actions in LRHallToolBar.cpp (selectedSegmentIndex, myAction,
//     settingAction, actionMethod, removeMyView) are where they are opened;
//     each ends the search's editing first;
//   - the popovers are kept in the four popover fields, the hall their
//     delegate; popoverControllerDidDismissPopover forgets them and takes
//     the managers' delegates back (viewWillAppear(false));
//   - the themes page stops the preview's drawing with setShouldShowVideo
//     (false) and restarts the preview with enterCurrenIndexRoom;
//   - a room chosen on a page is entered with loginRoomViewWithRoomItem; the
//     outcome comes back to OnLoginRoomSucc / OnLoginRoomFailed;
//   - the room list screen (LRScreenId::RoomList) answers LRHallSearchResults
//     for the search popover, and ends the search with endSearchEditing.
//
// Thread: the main thread; frames arrive at the video sink on the engine's
// video thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/LRBaseViewController.h"
#include "app/hall/screen/LRHallEntries.h"
#include "app/hall/screen/LRHallEnvironment.h"
#include "app/router/LRScreenRegistry.h"
#include "app/widgets/IAInfiniteGridView.h"
#include "app/widgets/LRCustomSegmentedView.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TextField.h"
#include "services/room/LRRoomWebClientDelegate.h"

class LRHallVideoSink;
class LRShowVideoView;
class LRViewUitily;

namespace ui {
class Button;
class Label;
class ScrollView;
}  // namespace ui

class LRHallViewController : public LRHallBaseViewController,
                             public services::room::LRRoomWebClientDelegate,
                             public LRCustomSegmentedViewDelegate,
                             public ui::PopoverControllerDelegate,
                             public ui::ActionSheetDelegate,
                             public ui::TextFieldDelegate,
                             public IAInfiniteGridDataSource,
                             public IAInfiniteGridDelegate {
  public:
    using RoomList = hall::RoomList;

    // init: the defaults of the state below. A null hall environment answers
    // nothing; a null base environment is the shared one.
    explicit LRHallViewController(std::shared_ptr<LRHallEnvironment> hallEnv = nullptr,
                                  std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRHallViewController() override;
    const char* className() const override { return "LRHallViewController"; }

    // ---- state
    const std::shared_ptr<LRBaseViewController>& roomClassViewController() const {
        return roomClassViewController_;
    }
    void setRoomClassViewController(std::shared_ptr<LRBaseViewController> page) {
        roomClassViewController_ = std::move(page);
    }
    const std::shared_ptr<LRBaseViewController>& myViewController() const {
        return myViewController_;
    }
    void setMyViewController(std::shared_ptr<LRBaseViewController> page) {
        myViewController_ = std::move(page);
    }
    const RoomList& topRoomList() const { return topRoomList_; }
    const std::shared_ptr<IAInfiniteGridView>& anthorListView() const { return anthorListView_; }
    const std::shared_ptr<IAInfiniteGridView>& videoListView() const { return videoListView_; }
    int currentMicIndex() const { return currentMicIndex_; }
    int currentIndex() const { return currentIndex_; }
    int64_t currentRoomID() const { return currentRoomID_; }
    const std::shared_ptr<ui::Label>& roomListTitleLabel() const { return roomListTitleLabel_; }
    const ui::PopoverControllerPtr& roomListPopoverController() const {
        return roomListPopoverController_;
    }
    void setRoomListPopoverController(ui::PopoverControllerPtr p) {
        roomListPopoverController_ = std::move(p);
    }
    const ui::PopoverControllerPtr& activityCenterPopoverController() const {
        return activityCenterPopoverController_;
    }
    void setActivityCenterPopoverController(ui::PopoverControllerPtr p) {
        activityCenterPopoverController_ = std::move(p);
    }
    const ui::PopoverControllerPtr& recommentAppPopoverController() const {
        return recommentAppPopoverController_;
    }
    void setRecommentAppPopoverController(ui::PopoverControllerPtr p) {
        recommentAppPopoverController_ = std::move(p);
    }
    const ui::PopoverControllerPtr& recharegPopoverController() const {
        return recharegPopoverController_;
    }
    void setRecharegPopoverController(ui::PopoverControllerPtr p) {
        recharegPopoverController_ = std::move(p);
    }
    bool showAnthorRoomList() const { return showAnthorRoomList_; }
    bool showAnthorRoom() const { return showAnthorRoom_; }
    bool shouldShowVideo() const { return shouldShowVideo_; }
    // The themes page stops the drawing of frames while it is shown (the
    // session stays open).
    void setShouldShowVideo(bool on);
    bool isSuspend() const { return isSuspend_; }
    bool currentViewDidLoad() const { return currentViewDidLoad_; }
    bool isEnterRoomViewing() const { return isEnterRoomViewing_; }
    const RoomList& recommentRoomList() const { return recommentRoomList_; }
    const std::shared_ptr<ui::Button>& leftButton() const { return leftButton_; }
    const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
    const std::shared_ptr<ui::Button>& listSwitchButton() const { return listSwitchButton_; }
    const std::shared_ptr<ui::TextField>& searchTextField() const { return searchTextField_; }
    const std::shared_ptr<LRCustomSegmentedView>& pageSwitch() const { return pageSwitch_; }
    const std::shared_ptr<ui::ScrollView>& actionColumn() const { return actionColumn_; }
    const std::shared_ptr<LRHallVideoSink>& videoSink() const { return videoSink_; }
    LRHallEnvironment& hallEnvironment() const { return *hallEnv_; }

    // ---- the view and its life (LRHallViewController.cpp)
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void setupContentView();
    void setUpToolBarView();
    void setupActionView();
    void logInAction();
    void OnApplicationDidEnterBackground() override;
    void OnApplicationWillEnterForeground() override;
    void OnApplicationWillResignActive() override;

    // ---- login and room entry (LRHallLogin.cpp)
    void enterLogInView();
    void OnLoginWithType(int32_t type, int64_t userId, const std::string& failReason) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    void loginRoomViewWithRoomItem(const LRRoomItem& room);
    void OnLoginRoomSucc() override;
    void OnLoginRoomFailed(int code, const std::optional<std::string>& error) override;
    void OnNeedInputRoomPassword() override { LRBaseViewController::OnNeedInputRoomPassword(); }
    void OnUserBeOperatedNotify(int64_t managerId, int64_t userId, int opType,
                                const std::string& describe) override {
        LRBaseViewController::OnUserBeOperatedNotify(managerId, userId, opType, describe);
    }

    // ---- the preview grid and the strip (LRHallPreview.cpp)
    uint32_t numberOfInfiniteGrids(IAInfiniteGridView& gridView) override;
    ui::ViewPtr infiniteGridView(IAInfiniteGridView& gridView, int32_t index) override;
    void didShowGridAtIndex(IAInfiniteGridView& gridView, int32_t index) override;
    void didSelectGridAtIndex(IAInfiniteGridView& gridView, int32_t index) override;
    void leftAction();
    void rightAction();
    void enterCurrenIndexRoom();
    void enterCurrentIndexRoomPart();
    // The room id of an index of the entry's list (0 beyond it).
    int64_t getCurrentRoomID(int index) const;
    void OnPopularityAnchorList(const nlohmann::json& anchors) override;
    void OnConnectionMediaResult(int result);
    // The frame path (any thread): hands the frame to the video sink.
    void playMicVideo(const uint8_t* rgb, int width, int height, int index);
    // The LRShowVideoView inside the preview grid's grid view at
    // currentIndex, or null.
    std::shared_ptr<LRShowVideoView> visiblePreviewTile() const;
    // While nothing of the preview can be seen (a page or screen over the
    // hall) its mic's video is closed, so its session decodes no pictures
    // for it, and opened again once the preview shows (unless paused, or
    // once the session is no longer the preview's). Its sound goes on.
    void setPreviewVideoHidden(bool hidden);

    // ---- the detail bar, pause and entering (LRHallDetailBar.cpp)
    void setupVideoDetailToolView();
    void removeVideoDetailToolView();
    void suspendedAction();
    void enterCurrentRoomView();

    // ---- the lists (LRHallLists.cpp)
    void roomListSwitch();
    void refreshRecommentRoomList();
    void OnRecommentRoomList() override;
    void OnRoomTopCountList(const std::shared_ptr<services::web::RoomItemList>& rooms) override;
    // The entries of the list shown now (the grids' count).
    const std::vector<LRHallEntry>& shownEntries() const;

    // ---- the search (LRHallSearch.cpp)
    bool textFieldShouldBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    void coverViewTap(LRCoverView& cover) override;
    // Ends the search field's editing (every button of the hall does first).
    void endSearchEditing();
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;

    // ---- the tool bar's and the column's buttons (LRHallToolBar.cpp)
    void selectedSegmentIndex(int32_t index) override;
    void showRoomThemeView();
    void removeRoomThemeView();
    void myAction();
    void showMyView();
    // Sent by the my page when it closes itself.
    void removeMyView();
    // The end of the closing slide.
    void removeMyViewPart();
    void settingAction();
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;
    void enterFeedBackView();
    void enterAboutView();
    void actionMethod(ui::Button& sender);
    void OnActivityList(bool arrived) override;
    const std::shared_ptr<ui::Button>& infoButton() const { return infoButton_; }

    // ---- accepted and ignored
    void OnUserInfo(int64_t userId) override {}
    void OnGetRoomInfo(const std::vector<std::pair<std::string, std::string>>& info) override {}
    void OnStoreRoomListRefresh() override {}
    void OnRecentRoomListRefresh() override {}

  private:
    std::weak_ptr<LRHallViewController> weakHall();
    std::shared_ptr<LRHallViewController> sharedHall();
    LRViewUitily& router() const;
    std::shared_ptr<LRCurrentUserItem> currentUser() const;
    // The id of the room the user is in (0: none), and whether he is in one.
    int64_t userRoomId() const;
    bool userInRoom() const;
    bool isLogin() const;
    // A presentation asked for before the hall is in a window runs when it
    // first appears.
    void presentWhenShown(std::function<void()> present);
    void presentLoginHome();
    // A delayed call of the hall, cancelled before it is armed again.
    void performAfter(const char* key, int64_t delayMs, void (LRHallViewController::*step)());
    void cancelPerform(const char* key);
    // The entries of the list the index refers to (showAnthorRoom).
    const std::vector<LRHallEntry>& entriesOfPreview() const;
    std::optional<LRHallEntry> entryAt(int index) const;
    // The anchors as last taken in from the hub.
    void takeAnchors(const nlohmann::json& anchors);
    void setCurrentMicIndex(int mic);
    // Keeps the video sink's tile on the grid view at currentIndex.
    void refreshPreviewTile();
    void startPreviewTileActivity();
    ui::ViewPtr previewGridViewAtCurrentIndex() const;
    void setSwitchPictures(const char* picture);
    // A side page as the root of its own navigation stack, presented over
    // the hall as a form sheet.
    void presentFormSheet(LRScreenId id);
    // Appearance calls for a page shown as a plain subview of the hall.
    static void deliverAppearance(LRBaseViewController& page, bool appearing);
    static std::string text(const char* key, const char* defaultText);
    static std::string displayText(const std::string& serverText);

    std::shared_ptr<LRHallEnvironment> hallEnv_;
    std::shared_ptr<LRHallVideoSink> videoSink_;
    // The hall as the sink's callback names it (filled when the view loads).
    std::shared_ptr<std::weak_ptr<LRHallViewController>> sinkOwner_;

    std::shared_ptr<LRBaseViewController> roomClassViewController_;
    std::shared_ptr<LRBaseViewController> myViewController_;
    RoomList topRoomList_;
    std::shared_ptr<IAInfiniteGridView> anthorListView_;
    std::shared_ptr<IAInfiniteGridView> videoListView_;
    int currentMicIndex_ = 1;
    int currentIndex_ = 0;
    int64_t currentRoomID_ = 0;
    std::shared_ptr<ui::Label> roomListTitleLabel_;
    ui::PopoverControllerPtr roomListPopoverController_;
    ui::PopoverControllerPtr activityCenterPopoverController_;
    ui::PopoverControllerPtr recommentAppPopoverController_;
    ui::PopoverControllerPtr recharegPopoverController_;
    bool showAnthorRoomList_ = true;
    bool showAnthorRoom_ = true;
    bool shouldShowVideo_ = false;
    bool isSuspend_ = false;
    bool currentViewDidLoad_ = false;
    bool isEnterRoomViewing_ = false;
    // The preview's video was closed by setPreviewVideoHidden (for the room).
    int64_t previewVideoHiddenRoom_ = 0;
    RoomList recommentRoomList_;
    std::shared_ptr<ui::Button> leftButton_;
    std::shared_ptr<ui::Button> rightButton_;
    std::shared_ptr<ui::Button> listSwitchButton_;
    std::shared_ptr<ui::TextField> searchTextField_;
    std::shared_ptr<LRCustomSegmentedView> pageSwitch_;
    std::shared_ptr<ui::ScrollView> actionColumn_;
    std::shared_ptr<ui::Button> infoButton_;
    // Counts the my page's slides: the end of a slide away removes the page
    // only when no slide followed it.
    int myPageSlides_ = 0;
    std::weak_ptr<ui::Button> pauseButton_;

    // The hot-anchor answer as the grids show it, and the hot-room list's
    // entries (kept with recommentRoomList_).
    std::vector<LRHallEntry> anchorEntries_;
    std::vector<LRHallEntry> roomEntries_;
    std::vector<std::function<void()>> pendingPresentations_;
};

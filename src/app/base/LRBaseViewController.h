// The base of every screen: it takes the hub's and the account manager's
// delegate roles each time it comes on screen, owns the transient overlays
// (load views, tips, upgrade alerts, the no-network view, a dimming cover),
// each found again by its tag, and answers the manager callbacks all screens
// share. LRHallBaseViewController adds the automatic login of the hall side.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/base/LRBaseEnvironment.h"
#include "app/widgets/LRCoverView.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"
#include "services/account/LROMGWebClientDelegate.h"
#include "services/web/LRWebClientDelegate.h"

class LRNavigationController;

// Screens must be owned by a shared_ptr, because the environment's takeDelegateRoles passes them
// on as one and weakSelf needs an owner to refer to. One object fills all the delegate roles
// below, so a subclass that overrides a callback replaces the shared answer unless it calls this
// class's version.
class LRBaseViewController : public ui::ViewController,
                             public services::web::LRWebClientDelegate,
                             public LRCoverViewDelegate,
                             public ui::AlertViewDelegate,
                             public LROMGWebClientDelegate {
  public:
    // Overlay tags.
    static constexpr int kFullLoadViewTag = 70001;
    // Tags are the only link from a remove method to the view it takes down, so two overlays that
    // can be on screen together need different numbers. 3000 and its neighbours are also used by
    // LRNavigationController for title labels, so a search must start at the screen's own view,
    // not at the bar.
    static constexpr int kTitledLoadViewTag = 7004;
    static constexpr int kLoadViewTag = 3000;
    static constexpr int kTextTipTag = 3005;
    static constexpr int kPictureTipTag = 3002;
    static constexpr int kTopTipTag = 7002;
    static constexpr int kCoverViewTag = 8001;
    static constexpr int kNoNetworkPictureTag = 50001;
    static constexpr int kNoNetworkTextTag = 50002;
    // Alert tags.
    static constexpr int kUpgradeAlertTag = 8002;
    // All alerts that name this screen as delegate arrive at the same two alert methods, so the
    // tag has to tell one kind from another.
    static constexpr int kForcedUpgradeAlertTag = 8003;
    static constexpr int kOperatedAlertTag = 8005;
    static constexpr int kRoomPasswordAlertTag = 8006;
    static constexpr double kTipSeconds = 2.0;
    // Three hours: 3 * 60 * 60 = 10800.
    static constexpr double kUpgradeWindowSeconds = 10800;

    explicit LRBaseViewController(std::shared_ptr<LRBaseEnvironment> env = nullptr);
    ~LRBaseViewController() override;
    // Each class returns its own literal, so a subclass without an override reports its parent's
    // name.
    const char* className() const override { return "LRBaseViewController"; }

    // Fields.
    std::shared_ptr<LRBaseViewController> parentBaseViewController() const {
        // Null when no parent was set or the parent is already gone, so test the result before
        // use.
        return parent_.lock();
    }
    void setParentBaseViewController(const std::shared_ptr<LRBaseViewController>& p) {
        parent_ = p;
    }
    // This flag and shouldTipForcedUpgrade have no setter, so only this class can change them; the
    // other flags are open to callers.
    bool shouldRemoveLoadView() const { return shouldRemoveLoadView_; }
    bool shouldShowBackItem() const { return shouldShowBackItem_; }
    void setShouldShowBackItem(bool on) { shouldShowBackItem_ = on; }
    bool isFirstLoad() const { return isFirstLoad_; }
    void setIsFirstLoad(bool on) { isFirstLoad_ = on; }
    bool shouldShowBaseImageView() const { return shouldShowBaseImageView_; }
    void setShouldShowBaseImageView(bool on) { shouldShowBaseImageView_ = on; }
    bool shouldTipForcedUpgrade() const { return shouldTipForcedUpgrade_; }

    // Life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override;
    // 24 is 8 + 16, bits 3 and 4, which in UIKit's mask are the two landscape orientations.
    // LRNavigationController returns the same value, and the two must agree for a screen to
    // rotate.
    unsigned supportedInterfaceOrientations() const override { return 24; }
    bool disablesAutomaticKeyboardDismissal() const override { return false; }

    // For subclasses and callers.
    void pop(bool animated);
    // The trailing underscore keeps the method from hiding the class of the same name inside this
    // scope. The result can be null, so callers such as LRAppInfoWebViewController::viewDidLoad
    // test it.
    std::shared_ptr<LRNavigationController> LRNavigationController_() const;
    void setBackGroudImage();
    void setNavLineImage();
    // These hooks do nothing here, so a screen overrides just the ones it cares about and need not
    // call up.
    virtual void logOutRoom() {}
    virtual void backgroundNoAudioLogoutTime(const platform::Notification&) {}
    void OnApplicationDidEnterBackground() override {}
    void OnApplicationWillResignActive() override {}
    virtual void selectedItemIndex(int index) {}

    // Overlays.
    void addFullLoadView(const std::string& title, double alpha);
    void removeFullLoadView();
    void addLoadView(const std::string& title);
    void removeLoadViewWithTitle();
    void addLoadView();
    void removeLoadView();
    void addTipView(const std::string& text, double yDistance);
    void addTipView(const std::string& text);
    void removeTipViewWithTitle();
    void addTipView(const std::string& text, const std::string& imageString, double distance);
    void addTipView(const std::string& text, const std::string& imageString);
    void removeTipView();
    void tipFromTopView(const std::string& text);
    void removeTipFromTopView();
    void removeTipFromTopViewPart();
    void addCoverView(const gfx::Color& color, const ui::Rect& frame);
    void removeCoverView();
    bool showNoNetworkView();
    void removeNoNetworkView();

    // Upgrades.
    void showUpgradeAlert(const std::string& text, bool needCheckDate);
    void showUpgradeAlertView(const std::string& text);
    void showForcedUpgradeAlert(const std::string& text);

    // Alerts.
    void willPresentAlertView(ui::AlertView& alert) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // Manager callbacks.
    void OnNetWorkStatus(int kind) override;
    void OnStoreRoom(int64_t roomId, int32_t type, bool isSuc) override;
    void OnVersionUpdate(const std::string& updateText, int updateType) override;
    void OnApplicationWillEnterForeground() override;
    virtual void OnUpgradeAPNS(const platform::ValueDict& payload);
    virtual void OnUserBeOperatedNotify(int64_t managerId, int64_t userId, int opType,
                                        const std::string& describe);
    virtual void OnNeedInputRoomPassword();

    // A reference to the member itself; copy the shared_ptr if it has to outlast the screen.
    const std::shared_ptr<LRBaseEnvironment>& environment() const { return env_; }

  protected:
    // Call this before adding a view under the same tag, as
    // LRAppInfoWebViewController::loadingWebView does; otherwise repeated calls would stack
    // copies.
    void removeFirstWithTag(int tag);
    // For callbacks that may run after the screen has gone: a weak pointer doesn't keep it alive,
    // and the callback gives up when lock returns null. It can't work in the constructor, when no
    // shared_ptr owns the object yet.
    std::weak_ptr<LRBaseViewController> weakSelf();
    ui::ViewPtr makeSpinner(double x, double y);

    std::shared_ptr<LRBaseEnvironment> env_;

  private:
    void initBase();
    // A step takes no arguments and must be a method of this class, such as removeTipView. A
    // subclass's own method doesn't convert to this pointer type, though an override of a virtual
    // step is still the one that runs.
    void after(double seconds, void (LRBaseViewController::*step)());

    // Weak, so a parent that holds its child doesn't form a cycle that keeps both alive.
    std::weak_ptr<LRBaseViewController> parent_;
    bool shouldRemoveLoadView_ = false;
    bool shouldShowBackItem_ = true;
    bool isFirstLoad_ = true;
    bool shouldShowBaseImageView_ = true;
    bool shouldTipForcedUpgrade_ = false;
    bool observing_ = false;
};

// It takes over the base constructors and changes one callback, so everything else behaves as in
// LRBaseViewController.
class LRHallBaseViewController : public LRBaseViewController {
  public:
    using LRBaseViewController::LRBaseViewController;
    const char* className() const override { return "LRHallBaseViewController"; }
    // This replaces the base answer to a network change, so whatever the base does there happens
    // only if the override calls it.
    void OnNetWorkStatus(int kind) override;
};

// Adjustments for system 7 and later (nothing on older systems).
void ShiftSubviewsBelowStatusBar(ui::View& view);
void DisableExtendedLayoutEdges(ui::ViewController& controller);

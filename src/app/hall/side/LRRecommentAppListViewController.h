// The recommended apps: other applications the service recommends, each
// with its icon, name and introduction, sorted by their "asc" index (lowest
// first); a tap opens the app's download address outside the client. The
// list belongs to the hub, which is asked for it only while it holds none.
// The hall opens it from its action column in a 320 x 460 popover; made
// through the screen registry (LRScreenId::RecommendedApps).
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/base/LRBaseViewController.h"
#include "app/hall/side/LRSidePagesEnvironment.h"
#include "platform/ui/TableView.h"

class LRRecommentAppListViewController : public LRHallBaseViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
  public:
    static inline const ui::Rect kPageFrame{0, 0, 320, 423};
    static constexpr const char* kCellIdentifier = "CellRecomment";
    static constexpr const char* kTapEvent = "MORE_RECOMMEND_APP_TAP";
    // The temporary picture folder.
    static constexpr int kIconSaveType = 2;

    explicit LRRecommentAppListViewController(std::shared_ptr<LRSidePagesEnvironment> env,
                                              std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRRecommentAppListViewController() override;
    const char* className() const override { return "LRRecommentAppListViewController"; }

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    // The list as the table shows it (the hub's, taken at each refresh).
    const LRSidePagesEnvironment::AppList& apps() const { return apps_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override;

    void refresh();
    void OnRecommentAppList(const std::vector<std::shared_ptr<LRRecommentAppItem>>& apps) override;

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  private:
    std::shared_ptr<LRSidePagesEnvironment> side_;
    std::shared_ptr<ui::TableView> tableView_;
    LRSidePagesEnvironment::AppList apps_;
};

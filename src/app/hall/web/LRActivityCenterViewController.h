// The activity center: the service's current activities as picture banners
// with a name under each, from the hub's activity list (sorted by id, the
// highest first, and kept on disk by the hub). A tap opens the activity's
// page (MYWebViewController) pushed in the same popover. The hall opens it
// from its action column in a 320 x 460 popover; made through the screen
// registry (LRScreenId::ActivityCenter).
//
// The list is asked for on every opening (the hub always sends the request);
// until the answer the list kept from before is shown.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/hall/web/LRWebPagesEnvironment.h"
#include "platform/ui/TableView.h"

class LRActivityCenterViewController : public LRHallBaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
  public:
    static constexpr ui::Size kContentSize{320, 423};
    static inline const ui::Rect kPageFrame{0, 0, 320, 423};
    static constexpr const char* kCellIdentifier = "CellActivity";
    // The temporary picture folder.
    static constexpr int kBannerSaveType = 2;

    explicit LRActivityCenterViewController(std::shared_ptr<LRWebPagesEnvironment> env,
                                            std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRActivityCenterViewController() override;
    const char* className() const override { return "LRActivityCenterViewController"; }

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    std::shared_ptr<ui::ViewController> hallViewController() const {
        return hallViewController_.lock();
    }
    void setHallViewController(const std::shared_ptr<ui::ViewController>& hall) {
        hallViewController_ = hall;
    }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void OnActivityList(bool arrived) override;
    void enterWebViewWithTitle(const std::string& title, const std::string& url,
                               const ui::Rect& frame);

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

    // The list as the table shows it (the hub's, taken at each reload).
    const nlohmann::json& activities() const { return activities_; }

  private:
    static std::string text(const char* key, const char* defaultText);
    void reloadTable();

    std::shared_ptr<LRWebPagesEnvironment> pages_;
    std::shared_ptr<ui::TableView> tableView_;
    std::weak_ptr<ui::ViewController> hallViewController_;
    nlohmann::json activities_ = nlohmann::json::array();
};

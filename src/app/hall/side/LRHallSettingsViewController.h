// The hall's settings page: an empty frame for settings of the hall, one
// table with no rows. No screen opens it yet; made through the screen
// registry (LRScreenId::HallSettings).
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/base/LRBaseViewController.h"
#include "platform/ui/TableView.h"

class LRHallSettingsViewController : public LRHallBaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
  public:
    static inline const ui::Rect kPageFrame{0, 0, 320, 655};

    using LRHallBaseViewController::LRHallBaseViewController;
    ~LRHallSettingsViewController() override;
    const char* className() const override { return "LRHallSettingsViewController"; }

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    void loadView() override;
    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView& table, int section) override { return 0; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;

  private:
    std::shared_ptr<ui::TableView> tableView_;
};

// The about page: the product's logo, the installed version, a short
// description of the service and a button that checks for a newer version
// with what the update service told the hub earlier (no request). The hall
// presents it as a form sheet in a navigation stack; made through the screen
// registry (LRScreenId::About).
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/base/LRBaseViewController.h"
#include "app/hall/side/LRSidePagesEnvironment.h"

class LRLumoraAboutViewController : public LRHallBaseViewController {
  public:
    static inline const ui::Rect kPageFrame{0, 0, 540, 620};
    static inline const ui::Rect kVersionButtonFrame{65, 422, 410, 62};
    static constexpr int kVersionButtonTag = 1001;
    static constexpr int kNewMarkTag = 1002;
    static constexpr int kVersionLabelTag = 1003;

    explicit LRLumoraAboutViewController(std::shared_ptr<LRSidePagesEnvironment> env,
                                         std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    const char* className() const override { return "LRLumoraAboutViewController"; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override;

    void newVersionAction();
    void removeCurrentView();

    // The default about text.
    static const char* defaultAboutText();

  private:
    void setUpBar();

    std::shared_ptr<LRSidePagesEnvironment> side_;
};

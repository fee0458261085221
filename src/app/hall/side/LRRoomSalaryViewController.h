// The room salary page ("领工资"): the current user's salary account in the
// current room (the room's fund, the part he may claim, today's additions,
// today's claimable salary, the online hours) in six rows, and a button that
// claims today's salary once. The data and the claim go through the other web
// services' pay checks. The room's tool bar menu opens it in a popover with
// the room id and the user id as decimal texts; made through the screen
// registry (LRScreenId::RoomSalary).
//
// A failed request is reported by the services' error answer: the loading
// view goes and the network tip shows, so the page never stays covered.
//
// Thread: the main thread.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/hall/side/LRSidePagesEnvironment.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TableView.h"
#include "services/webservices/LROtherWebClientDelegate.h"

class LRRoomSalaryViewController : public LRHallBaseViewController,
                                   public services::webservices::LROtherWebClientDelegate,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
  public:
    using PayCheckRecord = services::webservices::PayCheckRecord;
    static constexpr int kRows = 6;
    static inline const ui::Rect kPageFrame{0, 0, 320, 423};
    static constexpr ui::Size kContentSize{320, 426};
    static inline const ui::Rect kTableFrame{5, 5, 310, 300};
    static constexpr double kButtonWidth = 292, kButtonHeight = 45, kButtonGap = 10;
    static constexpr int kPayButtonTag = 1001;
    static constexpr const char* kCellIdentifier = "CellIdentifier";

    // The claim button's looks.
    enum class PayState { NoWage, Claimable, Claimed };
    // The state an answer gives (compared as texts).
    static PayState payState(const PayCheckRecord& answer);
    // A value as its row shows it: the text converted for display, "0" when
    // missing or empty, then its unit.
    static std::string rowValue(const PayCheckRecord& answer, int row);
    // The answer key of each row.
    static const char* answerKey(int row);

    explicit LRRoomSalaryViewController(std::shared_ptr<LRSidePagesEnvironment> env,
                                        std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRRoomSalaryViewController() override;
    const char* className() const override { return "LRRoomSalaryViewController"; }

    void setRoomId(std::string id) { roomId_ = std::move(id); }
    void setUserId(std::string id) { userId_ = std::move(id); }
    const std::string& roomId() const { return roomId_; }
    const std::string& userId() const { return userId_; }
    void setPopoverController(const std::shared_ptr<ui::PopoverController>& p) {
        popoverController_ = p;
    }
    const PayCheckRecord& dicList() const { return dicList_; }
    const std::shared_ptr<ui::Button>& payButton() const { return payButton_; }
    const std::shared_ptr<ui::TableView>& aTableView() const { return aTableView_; }
    // The value label of a row (null until its cell was made).
    std::shared_ptr<ui::Label> valueLabel(int row) const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void getpayCheck();
    void OnSelectPayCheck(const std::optional<PayCheckRecord>& record) override;
    void OnGetPayCheck(const std::optional<std::string>& code,
                       const std::optional<std::string>& message) override;
    void OnGetSpaceAllErrorCode(const std::optional<std::string>& code,
                                const std::optional<std::string>& message) override;

    int numberOfRowsInSection(ui::TableView& table, int section) override { return kRows; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  private:
    void createUI();
    void setPayState(PayState state);
    void fillRow(int row);

    std::shared_ptr<LRSidePagesEnvironment> side_;
    std::array<std::shared_ptr<ui::Label>, kRows> valueLabels_;
    std::shared_ptr<ui::Button> payButton_;
    std::string userId_;
    std::string roomId_;
    PayCheckRecord dicList_;
    bool answered_ = false;
    std::shared_ptr<ui::TableView> aTableView_;
    std::weak_ptr<ui::PopoverController> popoverController_;
};

// The recharge page: the user's balance, a table of the packages the pay
// server lets him buy now (name, the struck-out base amount, the amount
// bought, the price) and a short note. Choosing a row asks the pay server
// whether that package may be bought; an allowed answer for the package
// still asked about starts the store payment. The page hears the outcome
// through the purchase manager's callbacks while it is on screen, and the
// balance through "BalanceChange" and the account's balance answer.
//
// Always shown inside a navigation stack in a 320 x 460 popover (the
// hall's recharge button, the router's enterRechargeView); made through the
// screen registry (LRScreenId::Recharge).
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/LRBaseViewController.h"
#include "app/hall/web/LRWebPagesEnvironment.h"
#include "platform/ui/TableView.h"
#include "services/purchase/LRInAppPurchaseWebClientDelegate.h"

namespace ui {
class Label;
}

class LRRechargeViewController : public LRHallBaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public services::purchase::LRInAppPurchaseWebClientDelegate {
  public:
    using ProductItemList = services::purchase::ProductItemList;

    static constexpr ui::Size kContentSize{320, 423};
    static constexpr double kRowHeight = 44;
    static constexpr int kBalanceTag = 24001;
    static constexpr int kNoteTag = 24002;
    // The row's subviews.
    static constexpr int kNameTag = 24011;
    static constexpr int kBaseAmountTag = 24012;
    static constexpr int kStrikeTag = 24013;
    static constexpr int kAmountTag = 24014;
    static constexpr int kPriceTag = 24015;
    static constexpr const char* kCellIdentifier = "CellIdentifier";
    // J点 per yuan of a package's price: the struck-out base amounts.
    static constexpr int kPointsPerYuan = 700;
    static constexpr int kPackagePrices[] = {12, 40, 68, 148, 248, 648};

    explicit LRRechargeViewController(std::shared_ptr<LRWebPagesEnvironment> env,
                                      std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRRechargeViewController() override;
    const char* className() const override { return "LRRechargeViewController"; }
    void initWithBackString(const std::string& title) { navTitle_ = title; }

    // ---- fields
    const std::string& navTitle() const { return navTitle_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::Label>& balancePointLabel() const { return balancePointLabel_; }
    bool isFinish() const { return isFinish_; }
    const std::vector<std::string>& stateBlancePointArray() const { return stateBlancePointArray_; }
    const std::optional<std::string>& currentProductID() const { return currentProductID_; }
    const ProductItemList& productList() const { return productList_; }

    // ---- life
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    void updateBalanceLabel();
    void requestOutTime();
    // The balance line's text of now.
    std::string balanceText() const;
    // The struck-out base amount of a package (empty when it is none of the six).
    std::string baseAmountOf(const std::string& productIdentifier) const;

    // ---- the account
    void OnOMGUserBalance() override { updateBalanceLabel(); }

    // ---- the purchase manager
    void OnEffectiveProducts(const std::optional<ProductItemList>& products) override;
    void OnInvalidProduct() override;
    void OnResultCanRechangeWithProduct(bool allowed, const std::string& reason,
                                        const std::string& productID) override;
    void OnSucTransaction(const std::string& productIdentifier) override;
    void OnFailedTransaction(const std::optional<std::string>& productIdentifier,
                             int result) override;
    void OnFailedTransaction(const std::string& orderNumber, int result,
                             const std::string& reasonContent) override;

    // ---- the table
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override {
        return kRowHeight;
    }
    double heightForHeaderInSection(ui::TableView& table, int section) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

  private:
    std::weak_ptr<LRRechargeViewController> weakPage();
    void cancelRequestOutTime();
    // The text of a failure code (empty: none shown).
    void showFailure(int result, const std::string& order, const std::string& reason);
    static std::string text(const char* key, const char* defaultText);
    static std::shared_ptr<ui::TableViewCell> makeCell();

    std::shared_ptr<LRWebPagesEnvironment> pages_;
    std::string navTitle_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Label> balancePointLabel_;
    bool isFinish_ = false;
    std::vector<std::string> stateBlancePointArray_;
    std::optional<std::string> currentProductID_;
    ProductItemList productList_;
    bool observing_ = false;
};

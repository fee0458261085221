// The recharge page with a recording purchase environment: the product-list
// results, the table's rows with their struck-out base amounts, the
// pay-server check and which answer starts a payment, the failure codes, the
// login and network refusals, and the balance line.
#include <gtest/gtest.h>

#include "app/hall/web/LRRechargeViewController.h"
#include "platform/ui/Label.h"
#include "tests/app/hall/web/WebPagesFixture.h"

namespace {

using services::purchase::ProductItemList;

class Recharge : public webpagestest::WebPagesFixture {
  public:
    // Opening the page already asks for the product list and the balance, so a test sets
    // productListResult, the network or the user's balance before this call. The result has to be
    // assigned to the fixture's page member, which the local here hides.
    std::shared_ptr<LRRechargeViewController> open() {
        // The hall keeps its recharge popover, as its button opens it.
        auto page = openInPopover<LRRechargeViewController>(LRScreenId::Recharge);
        hall->setRecharegPopoverController(popover);
        page->viewWillAppear(false);
        app.runUntilIdle();
        return page;
    }
    static std::string cellText(const std::shared_ptr<ui::TableViewCell>& cell, int tag) {
        auto l = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(tag));
        return l ? l->text() : "<none>";
    }
    // The packages in the order given (by index into the six).
    ProductItemList packagesAt(std::vector<int> indices) {
        // Row order is the order of the indices, so {3, 0} puts the fourth package in row 0 and
        // the first in row 1. The indices are not checked here and must lie within
        // pages->packages.
        ProductItemList list;
        for (int i : indices) list.push_back(pages->packages[size_t(i)]);
        return list;
    }
    std::shared_ptr<LRRechargeViewController> page;
};

struct ListCase {
    int result;
    const char* tip;  // text tip, "" for none
    bool loadView;    // the titled load view
};
class RechargeList : public Recharge, public ::testing::WithParamInterface<ListCase> {};

TEST_P(RechargeList, ProductListResultShowsItsText) {
    // Set before open(), because the request whose result it is goes out while the page opens.
    pages->productListResult = GetParam().result;
    page = open();
    EXPECT_EQ(pages->count("getProductListInfo"), 1u);
    EXPECT_EQ(tipOf(page), GetParam().tip);
    EXPECT_EQ(page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag) != nullptr,
              GetParam().loadView);
}

// Results 1 and 2 end the wait with a text. With -1 the load view stays up and no tip shows, and
// 1001 leaves neither a tip nor a load view.
INSTANTIATE_TEST_SUITE_P(Cases, RechargeList,
                         ::testing::Values(ListCase{1, "程序内部支付功能无效，请检查您的设置！",
                                                    false},
                                           ListCase{2, "获取商品列表失败", false},
                                           ListCase{-1, "", true}, ListCase{1001, "", false}));

TEST_F(Recharge, AppearingTakesTheDelegateAsksTheBalanceAndSizesThePopover) {
    page = open();
    EXPECT_EQ(pages->purchaseDelegate.lock(), page);
    EXPECT_EQ(pages->count("GetUserValue"), 2u);
    EXPECT_EQ(popover->popoverContentSize(), (ui::Size{320, 423}));
    popoverNav->viewWillDisappear(false);
    page->viewWillDisappear(false);
    // The fixture's page member still holds the page, so an empty lock here means that the
    // delegate was given up on disappearing, not that the page was destroyed.
    EXPECT_FALSE(pages->purchaseDelegate.lock());
}

TEST_F(Recharge, NoNetworkOnAppearingAsksForNothing) {
    baseEnv->network = 0;
    page = open();
    EXPECT_EQ(pages->count("getProductListInfo"), 0u);
    EXPECT_EQ(pictureTipOf(page), "无法连接网络，请配置您的网络重新尝试！");
}

TEST_F(Recharge, EmptyListRemovesTheLoadViewAndSaysSo) {
    page = open();
    for (const auto& empty :
         {std::optional<ProductItemList>(ProductItemList{}), std::optional<ProductItemList>()}) {
        // The first pass takes the load view away. Without a new one, the second pass would find
        // none whether or not the page removed it.
        if (!page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag))
            page->addLoadView("正在加载商品列表");
        page->OnEffectiveProducts(empty);
        EXPECT_FALSE(page->view()->viewWithTag(LRBaseViewController::kTitledLoadViewTag));
        EXPECT_EQ(tipOf(page), "获取商品列表失败");
        EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0);
    }
}

TEST_F(Recharge, RowsShowTheirOwnPackagesWithTheirBaseAmounts) {
    page = open();
    // The server allows the fourth and the first, in that order.
    page->OnEffectiveProducts(packagesAt({3, 0}));
    app.runUntilIdle();
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 2);
    auto first = page->tableView()->cellForRowAtIndexPath({0, 0});
    auto second = page->tableView()->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(cellText(first, LRRechargeViewController::kNameTag), "套餐4");
    EXPECT_EQ(cellText(first, LRRechargeViewController::kBaseAmountTag), "103600J点");
    EXPECT_EQ(cellText(first, LRRechargeViewController::kAmountTag), "148000J点");
    EXPECT_EQ(cellText(first, LRRechargeViewController::kPriceTag), "148元");
    EXPECT_EQ(cellText(second, LRRechargeViewController::kBaseAmountTag), "8400J点");
    // The base amounts cover all six packages in their own order, not the two rows shown. Row 0
    // holds package index 3 and so must show 103600; looking the amount up by row number would
    // give 8400.
    EXPECT_EQ(page->stateBlancePointArray(),
              (std::vector<std::string>{"8400J点", "28000J点", "47600J点", "103600J点", "173600J点",
                                        "453600J点"}));
    // Choosing the second row asks about the first package.
    page->didSelectRowAtIndexPath(*page->tableView(), {0, 1});
    EXPECT_EQ(pages->calls.back(), "getCanRecharge com.LumoraIpad.InAppPurchase.oneExt");
    // The chosen identifier stays pending and the load view stays up until the pay server's answer
    // comes to OnResultCanRechangeWithProduct.
    EXPECT_EQ(page->currentProductID(), "com.LumoraIpad.InAppPurchase.oneExt");
    EXPECT_TRUE(page->view()->viewWithTag(LRBaseViewController::kLoadViewTag));
}

// answeredId is only the last part of the identifier; the test puts the common prefix before it.
struct AnswerCase {
    bool allowed;
    const char* answeredId;
    const char* reason;
    bool buys;
    const char* tip;
};
class RechargeAnswer : public Recharge, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RechargeAnswer, OnlyAnAllowedAnswerForThePendingPackageBuys) {
    page = open();
    page->OnEffectiveProducts(packagesAt({0, 1}));
    page->didSelectRowAtIndexPath(*page->tableView(), {0, 1});  // twoExt pending
    const auto& c = GetParam();
    page->OnResultCanRechangeWithProduct(
        c.allowed, c.reason, std::string("com.LumoraIpad.InAppPurchase.") + c.answeredId);
    EXPECT_EQ(pages->count("addOnePurchase"), c.buys ? 1u : 0u);
    if (c.buys) {
        EXPECT_EQ(pages->calls.back(), "addOnePurchase com.LumoraIpad.InAppPurchase.twoExt");
    }
    // Only a purchase clears the pending identifier; after a refusal or an answer for another
    // package it is still set. The load view goes in every case.
    EXPECT_EQ(page->currentProductID().has_value(), !c.buys);
    EXPECT_FALSE(page->view()->viewWithTag(LRBaseViewController::kLoadViewTag));
    EXPECT_EQ(tipOf(page), c.tip);
}

// The third case has an allowed answer for oneExt while twoExt is pending: nothing is bought, yet
// its reason is still shown.
INSTANTIATE_TEST_SUITE_P(Cases, RechargeAnswer,
                         ::testing::Values(AnswerCase{true, "twoExt", "", true, ""},
                                           // A stale answer (another package) never buys.
                                           AnswerCase{true, "oneExt", "", false, ""},
                                           AnswerCase{true, "oneExt", "该档次暂不能充值", false,
                                                      "该档次暂不能充值"},
                                           AnswerCase{false, "twoExt", "服务器忙，请稍后尝试！",
                                                      false, "服务器忙，请稍后尝试！"}));

TEST_F(Recharge, TappingBeforeTheLoginOrWithoutNetworkSendsNothing) {
    page = open();
    page->OnEffectiveProducts(packagesAt({0}));
    // Each tap has a single cause for its refusal: first no login with the network up, then no
    // network with the login back. The count at the end covers both taps.
    baseEnv->login = false;
    page->didSelectRowAtIndexPath(*page->tableView(), {0, 0});
    EXPECT_EQ(tipOf(page), "数据正在请求中，请稍后");
    baseEnv->login = true;
    baseEnv->network = 0;
    page->didSelectRowAtIndexPath(*page->tableView(), {0, 0});
    EXPECT_EQ(pictureTipOf(page), "无法连接网络，请配置您的网络重新尝试！");
    EXPECT_EQ(pages->count("getCanRecharge"), 0u);
}

TEST_F(Recharge, PackageWithoutIdentifierRaisesTheAlert) {
    page = open();
    auto blank = std::make_shared<LRInAppPurchaseProductItem>();
    page->OnEffectiveProducts(ProductItemList{blank});
    page->didSelectRowAtIndexPath(*page->tableView(), {0, 0});
    app.runUntilIdle();
    EXPECT_EQ(pages->count("getCanRecharge"), 0u);
    auto shown = ui::AlertView::visibleStack();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back()->message(), "无效的商品，请您重新尝试！");
}

struct FailureCase {
    int code;
    const char* tip;
    bool registerAlert;
};
class RechargeFailure : public Recharge, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RechargeFailure, CodeShowsItsText) {
    page = open();
    // Put up by hand, so that the check below shows the failure taking it away.
    page->addLoadView();
    // Every code gets the same order number and reason, but only the text of code 20 contains
    // them.
    page->OnFailedTransaction(std::string("20240101000042"), GetParam().code, "余额异常");
    EXPECT_EQ(tipOf(page), GetParam().tip);
    EXPECT_FALSE(page->view()->viewWithTag(LRBaseViewController::kLoadViewTag));
    auto shown = ui::AlertView::visibleStack();
    // Only the presence of an alert is compared, not its text. Code 1 is the one case that raises
    // it, and it shows no tip.
    EXPECT_EQ(!shown.empty(), GetParam().registerAlert);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RechargeFailure,
    ::testing::Values(FailureCase{1, "", true}, FailureCase{2, "无效的商品，请您重新尝试！", false},
                      FailureCase{3, "购买失败，请您重新尝试！", false},
                      FailureCase{4, "购买失败，请您重新尝试！", false},
                      FailureCase{5, "购买失败，请您重新尝试！", false}, FailureCase{6, "", false},
                      FailureCase{7, "购买失败，请您重新尝试！", false},
                      FailureCase{8, "购买失败，请您重新尝试！", false},
                      FailureCase{20, "订单提交失败\n订单号：20240101000042\n失败原因：余额异常。",
                                  false},
                      FailureCase{99, "", false}));

TEST_F(Recharge, StoreFailureIsToldToo) {
    page = open();
    page->OnFailedTransaction(std::optional<std::string>("com.LumoraIpad.InAppPurchase.oneExt"), 5);
    EXPECT_EQ(tipOf(page), "购买失败，请您重新尝试！");
    page->OnSucTransaction("com.LumoraIpad.InAppPurchase.oneExt");
    // The failure's tip was up just before, so the success text must take its place at once.
    EXPECT_EQ(tipOf(page), "购买成功！");
}

TEST_F(Recharge, BalanceLineFollowsTheBalance) {
    pages->user->userBalance.set(1000);
    page = open();
    EXPECT_EQ(page->balancePointLabel()->text(), "当前余额:1000 J点");
    page->OnEffectiveProducts(packagesAt({0, 1}));
    // Kept to be compared by pointer later: a rebuilt table would be expected to hand out another
    // cell object.
    const auto cell = page->tableView()->cellForRowAtIndexPath({0, 0});
    pages->user->userBalance.set(9820);
    // The loop is not run before the label is read, so the page must update it while the
    // notification is being posted.
    baseEnv->center.post(LRCurrentUserItem::kBalanceChange);
    EXPECT_EQ(page->balancePointLabel()->text(), "当前余额:9820 J点");
    // The table is not built again.
    EXPECT_EQ(page->tableView()->cellForRowAtIndexPath({0, 0}), cell);
    // 2 to the 40th needs more than 32 bits, and its low 32 bits are all zero, so a balance cut to
    // an int would read 0. The cast comes before the shift because shifting a 32-bit int by 40 is
    // undefined. This time the page is told through its callback, not the notification.
    pages->user->userBalance.set(int64_t(1) << 40);
    page->OnOMGUserBalance();
    EXPECT_EQ(page->balancePointLabel()->text(), "当前余额:1099511627776 J点");
}

}  // namespace

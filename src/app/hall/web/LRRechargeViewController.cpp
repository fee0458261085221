/*
 * Shows the balance and the purchasable packages, and takes a chosen package through to payment.
 * On appearing, the page makes itself the purchase delegate, then asks for the balance and the
 * product list; OnEffectiveProducts fills the table. A tap sends a permission request and
 * remembers the product in currentProductID_; OnResultCanRechangeWithProduct starts the payment
 * only if its answer matches that product. The transaction callbacks then report the outcome and
 * take down the load view. The delegate role must be held before a request is sent, since the
 * answers arrive through it, and it is given up when the page disappears.
 */
#include "app/hall/web/LRRechargeViewController.h"

#include "app/base/LRNavigationController.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRFontCategory.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/TextFormat.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/PopoverController.h"
#include "services/purchase/LRInAppPurchaseProductItem.h"

namespace {

using ui::Rect;

constexpr const char* kRequestOutTimeKey = "requestOutTime";
const Rect kViewFrame{0, 0, 320, 423};
const Rect kBalanceFrame{15, 20, 290, 25};
// The height is six rows of kRowHeight, 6 x 44 = 264, one for each price in kPackagePrices.
// Scrolling is off, so a change to the row height or to the number of packages needs a new height
// here.
const Rect kTableFrame{10, 50, 300, 264};
constexpr double kNoteGap = 5;
const Rect kNameFrame{5, 2, 80, 20};
const Rect kBaseAmountFrame{5, 22, 80, 20};
// Crosses the base amount label near its middle: the label spans 22 to 42 and the line lies at 33.
const Rect kStrikeFrame{3, 33, 70, 1};
const Rect kAmountFrame{85, 22, 80, 20};
// Centred in the 44 point row: 10 + 24 / 2 = 22.
const Rect kPriceFrame{210, 10, 80, 24};
const Rect kSelectedFrame{0, 0, 300, 42};
constexpr double kCorner = 5;
// Codes of OnFailedTransaction.
constexpr int kGuestAccount = 1;
constexpr int kInvalidPackage = 2;
constexpr int kOrderRefused = 20;
// Results of getProductListInfo.
constexpr int kPaymentsRefused = 1;
constexpr int kNoIdentifiers = 2;
// The one result that puts up the load view; the product callbacks take it down again.
constexpr int kListStarted = -1;

gfx::Color blueText() {
    return gfx::Color::rgba(1 / 255.0, 103 / 255.0, 208 / 255.0, 1);
}

// The tag is how a label is found again through viewWithTag, since the row labels are kept in no
// field.
std::shared_ptr<ui::Label> label(const Rect& frame, const gfx::Font& font, const gfx::Color& color,
                                 int tag) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setBackgroundColor(gfx::Color::clear());
    l->setFont(font);
    l->setTextColor(color);
    l->setTag(tag);
    return l;
}

}  // namespace

// A null environment is replaced by a default one, so pages_ is never null.
LRRechargeViewController::LRRechargeViewController(std::shared_ptr<LRWebPagesEnvironment> env,
                                                   std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      pages_(env ? std::move(env) : std::make_shared<LRWebPagesEnvironment>()) {}

LRRechargeViewController::~LRRechargeViewController() {
    // The observer is registered under the bare page pointer, so it has to go before the page
    // does. A page whose view never loaded has registered nothing, and the flag skips the call.
    if (observing_) env_->notifications().removeObserver(this);
    cancelRequestOutTime();
    // Takes the bare pointer because shared_from_this() no longer works in a destructor.
    pages_->releasePurchaseDelegate(this);
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(nullptr);
    }
}

std::string LRRechargeViewController::text(const char* key, const char* defaultText) {
    return platform::localizedString(key, defaultText);
}

// For callbacks that must not keep the page alive. Works only while a shared_ptr owns the page.
std::weak_ptr<LRRechargeViewController> LRRechargeViewController::weakPage() {
    return std::static_pointer_cast<LRRechargeViewController>(shared_from_this());
}

// ---- life ----------------------------------------------------------------------------------

void LRRechargeViewController::loadView() {
    auto root = std::make_shared<ui::View>(kViewFrame);
    root->setBackgroundColor(gfx::Color::whiteColor());
    setView(root);

    balancePointLabel_ =
        label(kBalanceFrame, LRFontCategory::middleFont(), blueText(), kBalanceTag);
    balancePointLabel_->setTextAlignment(gfx::TextAlignment::Left);
    // Shows the balance known at this moment; updateBalanceLabel replaces it when a newer one
    // arrives.
    balancePointLabel_->setText(balanceText());
    root->addSubview(balancePointLabel_);

    tableView_ = std::make_shared<ui::TableView>(kTableFrame, ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::whiteColor());
    tableView_->setCornerRadius(kCorner);
    tableView_->setSectionHeaderHeight(0);
    tableView_->setSectionFooterHeight(0);
    tableView_->setScrollEnabled(false);
    tableView_->setClipsToBounds(true);
    tableView_->setBackgroundView(nullptr);
    tableView_->setShadowOffset({-3, 3});
    tableView_->setShadowColor(gfx::Color::grayColor());
    tableView_->setRowHeight(kRowHeight);
    root->addSubview(tableView_);

    // 50 + 264 + 5 = 319, so the note follows the table when its frame changes and, being 35 high,
    // ends at 354 of the page's 423.
    const double noteY = kTableFrame.origin.y + kTableFrame.height() + kNoteGap;
    auto note = label({15, noteY, 290, 35}, LRFontCategory::middleFont(), blueText(), kNoteTag);
    // Zero means no limit on the lines, so a longer translation can wrap.
    note->setNumberOfLines(0);
    note->setText(text("LRRechargeViewController", "J点：可用于房间内娱乐消费，购买礼物。"));
    root->addSubview(note);
}

void LRRechargeViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    // A white page (the base's background picture and colour are the hall's).
    view()->setBackgroundColor(gfx::Color::whiteColor());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(
        std::static_pointer_cast<LRRechargeViewController>(shared_from_this())));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(
        std::static_pointer_cast<LRRechargeViewController>(shared_from_this())));
    // Emptied first because the view can be loaded again after viewDidUnload, and a second set
    // would be appended to the first. Each text is price times kPointsPerYuan: 12 gives "8400J点",
    // 648 gives "453600J点".
    stateBlancePointArray_.clear();
    for (int price : kPackagePrices)
        stateBlancePointArray_.push_back(std::to_string(price * kPointsPerYuan) + "J点");
    // The observer holds the page weakly: a strong pointer would keep it alive through its own
    // registration.
    std::weak_ptr<LRRechargeViewController> self = weakPage();
    env_->notifications().addObserver(this, LRCurrentUserItem::kBalanceChange,
                                      [self](const platform::Notification&) {
                                          if (auto s = self.lock()) s->updateBalanceLabel();
                                      });
    observing_ = true;
}

void LRRechargeViewController::viewWillAppear(bool animated) {
    LRHallBaseViewController::viewWillAppear(animated);
    // The stack it is shown in is known once it is on screen.
    if (auto nav = LRNavigationController_()) {
        nav->setUpTitleView(text("LRSquareViewController7", "充值中心"));
        nav->showNavigationbar(false);
    }
    // Comes before the requests of this page, so that their answers find it as the delegate.
    pages_->takePurchaseDelegate(
        std::static_pointer_cast<LRRechargeViewController>(shared_from_this()));
    // The answer arrives in OnOMGUserBalance, which rewrites the balance line.
    pages_->GetUserValue();
    if (auto popover = popoverController()) popover->setPopoverContentSize(kContentSize);
}

void LRRechargeViewController::viewDidAppear(bool animated) {
    LRHallBaseViewController::viewDidAppear(animated);
    // A status of 0 means no network: the tip is shown and no product list is asked for.
    if (env_->examineNetWorkStatus() == 0) {
        addTipView(text("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！"),
                   "Icon_not_work");
        return;
    }
    // The role is taken again right before the list request, whose answer goes to the delegate.
    pages_->takePurchaseDelegate(
        std::static_pointer_cast<LRRechargeViewController>(shared_from_this()));
    // Only a started request shows the load view; the two refusals show a tip, and any other
    // result shows nothing.
    switch (pages_->getProductListInfo()) {
        case kPaymentsRefused:
            addTipView(text("TIP_INAPPPURCHASE_RECHARGE_NO_OPEN",
                            "程序内部支付功能无效，请检查您的设置！"));
            break;
        case kNoIdentifiers:
            addTipView(text("TIP_INAPPPURCHASE_RECHARGE_LOAD_FAIL", "获取商品列表失败"));
            break;
        case kListStarted:
            addLoadView(text("TIP_INAPPPURCHASE_RECHARGE_LOAD", "正在加载商品列表"));
            break;
        default:
            break;
    }
}

void LRRechargeViewController::viewWillDisappear(bool animated) {
    LRHallBaseViewController::viewWillDisappear(animated);
    // A later viewWillAppear takes the role back.
    pages_->releasePurchaseDelegate(this);
}

void LRRechargeViewController::viewDidUnload() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(nullptr);
    }
    // Both pointers are null from here until loadView builds new views, which is why
    // updateBalanceLabel and OnEffectiveProducts test them first.
    tableView_.reset();
    balancePointLabel_.reset();
}

// ---- the balance ------------------------------------------------------------------------------

std::string LRRechargeViewController::balanceText() const {
    auto user = pages_->currentUserItem();
    // Without a current user the line shows 0. The value is 64 bits wide to fit the %lld of the
    // text; a balance of 8400 reads "当前余额:8400 J点" with the default text.
    const int64_t balance = user ? user->userBalance.get() : 0;
    return model::formatText(text("CURRENT_BALANCEPOINT", "当前余额:%lld J点"), {balance});
}

void LRRechargeViewController::updateBalanceLabel() {
    if (balancePointLabel_) balancePointLabel_->setText(balanceText());
}

void LRRechargeViewController::requestOutTime() {
    removeLoadView();
}

void LRRechargeViewController::cancelRequestOutTime() {
    ui::mainLoop().cancelPerform(this, kRequestOutTimeKey);
}

// Packages and amounts are matched by position: the third package gets the third amount, 68 x 700
// = "47600J点". The order of purchasePackages() must therefore stay that of kPackagePrices.
std::string LRRechargeViewController::baseAmountOf(const std::string& productIdentifier) const {
    const auto packages = pages_->purchasePackages();
    // Stops at the shorter of the two lists, so a package beyond the known prices has no base
    // amount. Before viewDidLoad the amounts are empty and nothing is found.
    for (size_t i = 0; i < packages.size() && i < stateBlancePointArray_.size(); ++i)
        if (packages[i] && packages[i]->proIdentifier == productIdentifier)
            return stateBlancePointArray_[i];
    return {};
}

// ---- the purchase manager
// -------------------------------------------------------------------------

void LRRechargeViewController::OnEffectiveProducts(const std::optional<ProductItemList>& products) {
    // No list (the pay server could not be asked) is shown as an empty one.
    productList_ = products.value_or(ProductItemList{});
    // Takes down the load view that viewDidAppear put up, whether or not products came.
    removeLoadViewWithTitle();
    if (productList_.empty())
        addTipView(text("TIP_INAPPPURCHASE_RECHARGE_LOAD_FAIL", "获取商品列表失败"));
    // Reloaded for an empty list as well, so that rows of an earlier list disappear.
    if (tableView_) tableView_->reloadData();
}

void LRRechargeViewController::OnInvalidProduct() {
    removeLoadView();
}

void LRRechargeViewController::OnResultCanRechangeWithProduct(bool allowed,
                                                              const std::string& reason,
                                                              const std::string& productID) {
    // Only the product chosen last may start a payment. If A is tapped and then B, an allowed
    // answer for A does not match and buys nothing.
    if (allowed && currentProductID_ && *currentProductID_ == productID) {
        // Cleared before the purchase starts, so a repeated answer for the same product cannot
        // start a second payment.
        currentProductID_.reset();
        pages_->addOnePurchase(productID);
    } else if (!reason.empty()) {
        // Reached by a refusal, and also by an allowed answer for another product; an empty reason
        // shows no tip.
        addTipView(reason);
    }
    // Ends the load view of didSelectRowAtIndexPath on every path, the payment just started
    // included.
    removeLoadView();
}

void LRRechargeViewController::OnSucTransaction(const std::string&) {
    cancelRequestOutTime();
    removeLoadView();
    addTipView(text("TIP_INAPPPURCHASE_RECHARGE_BUY_SUC", "购买成功！"));
}

void LRRechargeViewController::OnFailedTransaction(const std::optional<std::string>&, int result) {
    // The store's own failures (codes 4 to 8) are told as the pay server's.
    showFailure(result, {}, {});
    cancelRequestOutTime();
    removeLoadView();
}

// The form with an order number: number and reason appear in the text for kOrderRefused, while the
// other codes ignore them.
void LRRechargeViewController::OnFailedTransaction(const std::string& orderNumber, int result,
                                                   const std::string& reasonContent) {
    showFailure(result, orderNumber, reasonContent);
    cancelRequestOutTime();
    removeLoadView();
}

// Turns a code into what the user sees. Codes without a case of their own stay silent, so a new
// failure code needs one here to be noticed.
void LRRechargeViewController::showFailure(int result, const std::string& order,
                                           const std::string& reason) {
    switch (result) {
        case kGuestAccount:
            // A guest gets the router's registration alert instead of a tip.
            pages_->router().tipUserResgisterAlert();
            break;
        case kInvalidPackage:
            addTipView(text("TIP_INAPPPURCHASE_RECHARGE_INVALID", "无效的商品，请您重新尝试！"));
            break;
        case 3:
        case 4:
        case 5:
        case 7:
        case 8:
            addTipView(text("TIP_INAPPPURCHASE_RECHARGE_BUY_FAIL", "购买失败，请您重新尝试！"));
            break;
        case kOrderRefused:
            // The two %@ are filled in the order of the list, order number first and reason
            // second; swapping them would swap the lines of the message.
            addTipView(
                model::formatText("订单提交失败\n订单号：%@\n失败原因：%@。", {order, reason}));
            break;
        default:
            break;  // 6: the user cancelled the payment
    }
}

// ---- the table ------------------------------------------------------------------------------

int LRRechargeViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(productList_.size());
}

// Builds the empty row once; cellForRowAtIndexPath fills it by tag, so each label that it sets
// needs its own tag here.
std::shared_ptr<ui::TableViewCell> LRRechargeViewController::makeCell() {
    auto cell =
        std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, kCellIdentifier);
    const auto& content = cell->contentView();
    const gfx::Font bold = LRFontCategory::middleBoldFont();
    auto name = label(kNameFrame, bold, gfx::Color::blackColor(), kNameTag);
    name->setTextAlignment(gfx::TextAlignment::Left);
    content->addSubview(name);
    content->addSubview(label(kBaseAmountFrame, bold, gfx::Color::grayColor(), kBaseAmountTag));
    // Added after the base amount label, so the line is drawn over the text.
    auto strike = std::make_shared<ui::View>(kStrikeFrame);
    strike->setBackgroundColor(gfx::Color::grayColor());
    strike->setTag(kStrikeTag);
    content->addSubview(strike);
    auto amount = label(kAmountFrame, bold, gfx::Color::blackColor(), kAmountTag);
    amount->setTextAlignment(gfx::TextAlignment::Left);
    content->addSubview(amount);
    auto price = label(kPriceFrame, bold, gfx::Color::blackColor(), kPriceTag);
    price->setTextAlignment(gfx::TextAlignment::Right);
    content->addSubview(price);
    auto selected = std::make_shared<ui::View>(kSelectedFrame);
    selected->setBackgroundColor(gfx::Color::grayColor());
    cell->setSelectedBackgroundView(selected);
    auto background = std::make_shared<ui::View>(cell->frame());
    background->setBackgroundColor(gfx::Color::whiteColor());
    background->setCornerRadius(kCorner);
    cell->setBackgroundView(background);
    return cell;
}

std::shared_ptr<ui::TableViewCell> LRRechargeViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = makeCell();
    // Past this test the index is in range and the entry is not null, which the dereference below
    // relies on.
    if (path.row < 0 || size_t(path.row) >= productList_.size() || !productList_[path.row])
        return cell;
    const auto& product = *productList_[path.row];
    auto set = [&](int tag, const std::string& value) {
        // A tag that is missing or belongs to a view other than a label is passed over.
        if (auto l = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(tag)))
            l->setText(value);
    };
    set(kNameTag, product.proName);
    set(kBaseAmountTag, baseAmountOf(product.proIdentifier));
    set(kAmountTag, product.proJPoint);
    set(kPriceTag, product.proMoney);
    return cell;
}

// The tests run in order: login, network, product. Each one that fails shows its message and ends
// the tap without a request.
void LRRechargeViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                       const ui::IndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    cancelRequestOutTime();
    if (!env_->isLogin()) {
        addTipView(text("NETWORK_LOADING_REPEAT_ERROR", "数据正在请求中，请稍后"));
        return;
    }
    // Stays null for a row outside the list, which then ends in the alert at the bottom like a
    // product without an identifier.
    std::shared_ptr<LRInAppPurchaseProductItem> product;
    if (path.row >= 0 && size_t(path.row) < productList_.size()) product = productList_[path.row];
    if (env_->examineNetWorkStatus() == 0) {
        addTipView(text("ERROR_NETWORK_SET_NETWORK", "无法连接网络，请配置您的网络重新尝试！"),
                   "Icon_not_work");
        return;
    }
    if (product && !product->proIdentifier.empty()) {
        pages_->getCanRechargeWithProductID(product->proIdentifier);
        // Replaces the product of an earlier tap, whose answer then no longer matches.
        currentProductID_ = product->proIdentifier;
        // Stays up until the answer or the outcome of a transaction removes it.
        addLoadView();
        return;
    }
    pages_->router().titleAlertView(
        text("TIP_INAPPPURCHASE_RECHARGE_INVALID", "无效的商品，请您重新尝试！"));
}

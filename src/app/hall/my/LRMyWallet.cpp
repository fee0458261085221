// The wallet tab of the my page: the balance with its markup, the recharge
// button and the recharge records, paged from the account bridge.
#include <cstdio>
#include <cstdlib>

#include "app/hall/my/LRFontMarkupLabel.h"
#include "app/hall/my/LRMyViewController.h"
#include "app/hall/my/LRPurchaseListCell.h"
#include "app/widgets/LRImageCategory.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/JsonValues.h"
#include "model/items/TextFormat.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainLoop.h"

namespace {

// The .0 matters: 101 / 255 in integers would be 0 and turn the grey black.
const gfx::Color kCaptionColor = gfx::Color::rgba(101 / 255.0, 101 / 255.0, 101 / 255.0);
// A pull counts when the bottom is dragged this far beyond the content.
constexpr double kPullDistance = 5;
const ui::Rect kFooter{0, 0, 320, 40};
// Centred across the 320-wide footer: 142.5 + 35 / 2 = 160.
const ui::Rect kFooterSpinner{142.5, 2, 35, 35};
constexpr int kPointsPerYuan = 100;

// Takes a field that may arrive as a string or a number: "A12" stays as it is and 12 becomes "12".
// A missing key, null, boolean or nested value gives an empty string, so a malformed record still
// yields a row.
std::string textOf(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// The numeric counterpart of textOf, with 0 for a missing or unusable field. Strings are parsed up
// to the first non-digit, so "12abc" gives 12 and "abc" gives 0.
int64_t numberOf(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end()) return 0;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number()) return model::json::int64Value(*it);  // saturated: any double
    if (it->is_string()) return std::strtoll(it->get<std::string>().c_str(), nullptr, 10);
    return 0;
}

}  // namespace

// A balance of 1500 with the default unit text gives "<font face=AmericanTypewriter size=20
// color=red>1500</font> J点"; the unit stays outside the tag and so keeps the label's own style.
std::string LRMyViewController::balanceMarkup(int64_t balance) {
    return "<font face=AmericanTypewriter size=20 color=red>" + std::to_string(balance) +
           "</font> " + platform::localizedString("LRTopViewCell4", "J点");
}

std::string LRMyViewController::orderText(const nlohmann::json& record) {
    return model::formatText(platform::localizedString("MYPURSE_NUMBER", "订单号:%@"),
                             {textOf(record, "p_order_id")});
}

// The arguments must follow the order of the placeholders in the localized text. The division is
// in integers, so a point value of 1050 prints as 10.
std::string LRMyViewController::detailText(const nlohmann::json& record) {
    const int64_t point = numberOf(record, "point");
    return model::formatText(
        platform::localizedString("MYPURSE_NUMBER_TEXT", "ID:%lld 已于%@ 充值 %d 元，共 %d J点"),
        {numberOf(record, "user_id"), textOf(record, "pay_time"), point / kPointsPerYuan,
         numberOf(record, "money")});
}

// Builds the panel once: a second call while it stands returns at the guard, so the label and
// table members keep pointing at the views on screen.
void LRMyViewController::setupPurchaseView() {
    if (panel(kWalletPanelTag)) return;
    ui::ViewPtr p = addPanel(kWalletPanelTag);
    const double w = p->bounds().width();
    const double h = p->bounds().height();

    auto caption = std::make_shared<ui::Label>(ui::Rect{30, 30, 95, 20});
    caption->setFont(gfx::Font::systemFont(21));
    caption->setTextColor(kCaptionColor);
    caption->setBackgroundColor(gfx::Color::clear());
    caption->setText(text("CURRENT_BALANCEPOIN_TEXT", "当前余额:"));
    p->addSubview(caption);

    balanceLabel_ = std::make_shared<LRFontMarkupLabel>(ui::Rect{125, 27.5, w - 290, 25});
    balanceLabel_->setBackgroundColor(gfx::Color::clear());
    p->addSubview(balanceLabel_);

    // The title's line fits its 20-point font; the records start below it.
    auto title = std::make_shared<ui::Label>(ui::Rect{30, 72, 200, 28});
    title->setTag(kRecordsTitleTag);
    title->setFont(gfx::Font::systemFont(20));
    title->setTextColor(kCaptionColor);
    title->setBackgroundColor(gfx::Color::clear());
    title->setText(text("CHART_TEXT", "充值记录"));
    p->addSubview(title);

    auto recharge = std::make_shared<ui::Button>(ui::Rect{w - 113, 30, 83, 40});
    recharge->setBackgroundImage(LRImageCategory::imageWithName("Btn_recharge"),
                                 ui::ControlStateNormal);
    recharge->setBackgroundImage(LRImageCategory::imageWithName("Btn_recharge_selected"),
                                 ui::ControlStateHighlighted);
    // The panel holds the button and the button holds this action, so a strong pointer here would
    // keep the controller alive for as long as its own panel.
    std::weak_ptr<LRMyViewController> weak = self();
    recharge->addAction(
        [weak](ui::Control& sender, const ui::Event*) {
            if (auto me = weak.lock())
                me->rechargeAction(std::static_pointer_cast<ui::View>(sender.shared_from_this()));
        },
        ui::ControlEventTouchUpInside);
    p->addSubview(recharge);

    // Starts 4 points under the title, which ends at 72 + 28 = 100, and leaves 25 points free on
    // the right and 20 at the bottom.
    tableView_ = std::make_shared<ui::TableView>(ui::Rect{30, 104, w - 55, h - 124},
                                                 ui::TableViewStyle::Plain);
    tableView_->setSeparatorColor(gfx::Color::clear());
    tableView_->setBackgroundColor(gfx::Color::clear());
    tableView_->setDelegate(self());
    tableView_->setDataSource(self());
    p->addSubview(tableView_);
    tableView_->reloadData();
    updateBalanceLabel();
}

// Clearing both members matters as much as removing the view: a balance or record answer that
// arrives later finds null and leaves the widgets alone.
void LRMyViewController::removePurchaseView() {
    if (auto p = panel(kWalletPanelTag)) p->removeFromSuperview();
    balanceLabel_ = nullptr;
    tableView_ = nullptr;
}

// May be called at any time: without the label or the panel it does nothing, and without a
// logged-in user it shows 0.
void LRMyViewController::updateBalanceLabel() {
    if (!balanceLabel_ || !panel(kWalletPanelTag)) return;
    auto u = user();
    balanceLabel_->setText(balanceMarkup(u ? u->userBalance.get() : 0));
}

void LRMyViewController::rechargeAction(const std::shared_ptr<ui::View>& sender) {
    my_->enterRechargeView(sender);
}

// An empty list alone does not prove there are no records. The "none" title also needs
// isGetPurchaseList_, which is false while a further page is being fetched.
void LRMyViewController::updateRecordsTitle() {
    auto p = panel(kWalletPanelTag);
    if (!p) return;
    auto title = std::dynamic_pointer_cast<ui::Label>(p->viewWithTag(kRecordsTitleTag));
    if (!title) return;
    if (purseList_.empty() && isGetPurchaseList_)
        title->setText(text("CHART_TEXT1", "充值记录:无"));
    else
        title->setText(text("CHART_TEXT", "充值记录"));
}

// Reuses a scrolled-out cell when the table has one. Both texts are set on each call, so nothing
// of the earlier record remains; the mark is shown here because the cell is created with it
// hidden.
std::shared_ptr<ui::TableViewCell> LRMyViewController::recordCell(ui::TableView& table,
                                                                  const nlohmann::json& record) {
    auto cell = std::dynamic_pointer_cast<LRPurchaseListCell>(
        table.dequeueReusableCellWithIdentifier("Cell"));
    if (!cell)
        cell = std::make_shared<LRPurchaseListCell>(ui::TableViewCellStyle::Subtitle, "Cell");
    cell->orderIDLabel()->setText(orderText(record));
    cell->sucImageView()->setHidden(false);
    cell->detailLabel()->setText(detailText(record));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

// The footer is the sign that a further page is loading. It is built anew for each showing and
// dropped by setting null.
void LRMyViewController::showRecordsFooter(bool shown) {
    if (!tableView_) return;
    if (!shown) {
        tableView_->setTableFooterView(nullptr);
        return;
    }
    auto footer = std::make_shared<ui::View>(kFooter);
    footer->setBackgroundColor(gfx::Color::clear());
    auto spinner =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setFrame(kFooterSpinner);
    spinner->startAnimating();
    footer->addSubview(spinner);
    tableView_->setTableFooterView(footer);
}

// Ends a fetch: the spinner goes, the flag allows the next pull, and isLast_ stops further pulls
// after the final page.
void LRMyViewController::OnGetPurchaseList(bool lastPage) {
    showRecordsFooter(false);
    isGetPurchaseList_ = true;
    isLast_ = lastPage;
    // The user item's list replaces the old one whole, so pages are not appended here. Without a
    // user the earlier records stay.
    if (auto u = user()) purseList_ = u->purchaseList();
    if (tableView_) tableView_->reloadData();
}

// The label is updated in a later turn of the main loop. The controller may be gone by then, hence
// the weak pointer.
void LRMyViewController::OnOMGUserBalance() {
    std::weak_ptr<LRMyViewController> weak = self();
    ui::mainLoop().post([weak] {
        if (auto me = weak.lock()) me->updateBalanceLabel();
    });
}

// Asks for the next page when the list is pulled up past its end. With offset 210, height 400 and
// content 600, beyond is 10, more than the 5 needed; at offset 205 it is exactly 5 and nothing
// happens.
void LRMyViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    if (&scrollView != tableView_.get()) return;
    const double beyond = scrollView.contentOffset().y + scrollView.bounds().height() -
                          tableView_->contentSize().height;
    if (beyond <= kPullDistance || isLast_ || !isGetPurchaseList_) return;
    // Cleared before asking, so that more pulls during the fetch do not request again;
    // OnGetPurchaseList sets it back.
    isGetPurchaseList_ = false;
    if (!my_->getPurchaseRecordList(false)) {
        // Refused at once (no network): nothing is on its way, so the spinner
        // would never go and no later pull would ask again.
        isGetPurchaseList_ = true;
        showNoNetworkTip(-1);
        return;
    }
    showRecordsFooter(true);
}

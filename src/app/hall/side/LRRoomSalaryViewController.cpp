#include "app/hall/side/LRRoomSalaryViewController.h"

#include "app/base/LRNavigationController.h"
#include "app/hall/side/LRSidePageSupport.h"
#include "app/router/LRViewUitily.h"
#include "app/widgets/LRFontCategory.h"
#include "model/text/LocaleTexts.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/TableViewCell.h"

using sidepages::text;

namespace {

struct Row {
    const char* titleKey;
    const char* title;
    const char* answerKey;
    bool hours;
};
const Row kRowTable[LRRoomSalaryViewController::kRows] = {
    {"totalLabel", "房间公积金总额 (截止至昨日):", "total_room_fund", false},
    {"receiveLabel", "可领公积金金额 (不包括今日):", "can_receive_fund", false},
    {"snewLabel", "今日公积金新增 (明日可领取):", "today_new_fund", false},
    {"mayLabel", "您本日可领取工资为:", "today_may_receive", false},
    {"yesterdayOnLineLabel", "昨日房间在线:", "yesterday_online", true},
    {"todayOnlineLabel", "今日您在房间在线:", "today_online", true},
};
const ui::Rect kTitleLabel{5, 13, 200, 20};
const ui::Rect kValueLabel{200, 13, 85, 20};
constexpr double kRowHeight = 46;
constexpr int kClaimed = 1;

std::string pointUnit() {
    return text("LRTopViewCell4", "J点");
}

std::string loadingText() {
    return text("NETWORK_LOADING", "加载中....");
}

std::optional<std::string> valueOf(const LRRoomSalaryViewController::PayCheckRecord& answer,
                                   const char* key) {
    auto it = answer.find(key);
    if (it == answer.end()) return std::nullopt;
    return it->second;
}

// The answer's text for display, "0" when missing or empty.
std::string shownValue(const LRRoomSalaryViewController::PayCheckRecord& answer, const char* key) {
    auto v = valueOf(answer, key);
    if (!v || v->empty()) return "0";
    return model::LocaleTexts::shared().currentAppLocatiString(*v);
}

}  // namespace

const char* LRRoomSalaryViewController::answerKey(int row) {
    return row >= 0 && row < kRows ? kRowTable[row].answerKey : "";
}

LRRoomSalaryViewController::PayState LRRoomSalaryViewController::payState(
    const PayCheckRecord& answer) {
    if (valueOf(answer, "is_wage") == std::optional<std::string>("0")) return PayState::NoWage;
    if (valueOf(answer, "is_receive") == std::optional<std::string>("0"))
        return PayState::Claimable;
    return PayState::Claimed;
}

std::string LRRoomSalaryViewController::rowValue(const PayCheckRecord& answer, int row) {
    if (row < 0 || row >= kRows) return {};
    const std::string unit = kRowTable[row].hours ? text("SALARY_TIME", "小时") : pointUnit();
    return shownValue(answer, kRowTable[row].answerKey) + unit;
}

LRRoomSalaryViewController::LRRoomSalaryViewController(std::shared_ptr<LRSidePagesEnvironment> env,
                                                       std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      side_(env ? std::move(env) : std::make_shared<LRSidePagesEnvironment>()) {}

LRRoomSalaryViewController::~LRRoomSalaryViewController() {
    if (aTableView_) {
        aTableView_->setDataSource({});
        aTableView_->setDelegate(nullptr);
    }
    // The services do not hold their delegate: it is cleared where it is
    // still this page.
    side_->releaseOtherDelegate(this);
}

std::shared_ptr<ui::Label> LRRoomSalaryViewController::valueLabel(int row) const {
    return row >= 0 && row < kRows ? valueLabels_[size_t(row)] : nullptr;
}

void LRRoomSalaryViewController::loadView() {
    setView(std::make_shared<ui::View>(kPageFrame));
    aTableView_ = std::make_shared<ui::TableView>(kTableFrame, ui::TableViewStyle::Grouped);
    aTableView_->setBackgroundColor(gfx::Color::clear());
    aTableView_->setBackgroundView(nullptr);
    aTableView_->setScrollEnabled(false);
    view()->addSubview(aTableView_);
}

void LRRoomSalaryViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<LRRoomSalaryViewController>(shared_from_this());
    aTableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    aTableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    aTableView_->reloadData();
    addLoadView(loadingText());
    side_->takeOtherDelegate(
        std::static_pointer_cast<services::webservices::LROtherWebClientDelegate>(self));
    side_->selectPayChecks(userId_, roomId_);
}

void LRRoomSalaryViewController::viewWillAppear(bool animated) {
    LRHallBaseViewController::viewWillAppear(animated);
    if (auto nav = LRNavigationController_())
        nav->setUpTitleView(text("LRNewMediaViewControllerOther2", "领工资"));
    if (auto popover = popoverController_.lock()) popover->setPopoverContentSize(kContentSize);
}

void LRRoomSalaryViewController::OnSelectPayCheck(const std::optional<PayCheckRecord>& record) {
    dicList_ = record.value_or(PayCheckRecord{});
    answered_ = true;
    // The page is built once the services' callback has returned.
    std::weak_ptr<LRBaseViewController> self = weakSelf();
    ui::mainLoop().post([self] {
        if (auto s = std::static_pointer_cast<LRRoomSalaryViewController>(self.lock()))
            s->createUI();
    });
}

void LRRoomSalaryViewController::createUI() {
    if (payButton_) payButton_->removeFromSuperview();
    const ui::Rect table = aTableView_->frame();
    payButton_ = std::make_shared<ui::Button>(
        ui::Rect{(view()->frame().width() - kButtonWidth) / 2,
                 table.y() + table.height() + kButtonGap, kButtonWidth, kButtonHeight},
        ui::ButtonType::RoundedRect);
    payButton_->setTag(kPayButtonTag);
    payButton_->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    std::weak_ptr<LRBaseViewController> self = weakSelf();
    payButton_->addAction(
        [self](ui::Control&, const ui::Event*) {
            if (auto s = std::static_pointer_cast<LRRoomSalaryViewController>(self.lock()))
                s->getpayCheck();
        },
        ui::ControlEventTouchUpInside);
    view()->addSubview(payButton_);
    setPayState(payState(dicList_));
    aTableView_->reloadData();
    for (int row = 0; row < kRows; ++row) fillRow(row);
    removeLoadViewWithTitle();
}

void LRRoomSalaryViewController::setPayState(PayState state) {
    const char* background = "payButtonOk.png";
    std::string title = text("theIsreceive2", "以领取");
    bool enabled = false;
    switch (state) {
        case PayState::NoWage:
            background = "payButtonNot.png";
            title = text("theIsWage1", "无工资");
            break;
        case PayState::Claimable:
            background = "payButton.png";
            title = text("theIsreceive1", "领取工资");
            enabled = true;
            break;
        case PayState::Claimed:
            break;
    }
    payButton_->setBackgroundImage(sidepages::picture(background), ui::ControlStateNormal);
    payButton_->setTitle(title, ui::ControlStateNormal);
    payButton_->setEnabled(enabled);
}

void LRRoomSalaryViewController::fillRow(int row) {
    auto label = valueLabel(row);
    if (label) label->setText(answered_ ? rowValue(dicList_, row) : std::string());
}

void LRRoomSalaryViewController::getpayCheck() {
    addLoadView(loadingText());
    side_->getPayChecks(userId_, roomId_);
}

void LRRoomSalaryViewController::OnGetPayCheck(const std::optional<std::string>& code,
                                               const std::optional<std::string>& message) {
    removeLoadViewWithTitle();
    if (code == std::optional<std::string>(std::to_string(kClaimed))) {
        // The amount is the one of the salary answer shown on the page.
        const std::string amount = shownValue(dicList_, "today_may_receive");
        side_->router().showAlerTitle(
            text("ALERT_BUTTON_TITLE", "提示"),
            std::shared_ptr<ui::AlertViewDelegate>(weakSelf().lock()),
            text("LRRoomSalaryViewControlle1", "您已经成功领取工资＋") + amount + pointUnit(),
            std::nullopt, {text("ALERT_BUTTON_OK", "确定")});
        if (payButton_) {
            payButton_->setBackgroundImage(sidepages::picture("payButtonOk.png"),
                                           ui::ControlStateNormal);
            payButton_->setTitle(text("theIsreceive2", "已领取"), ui::ControlStateNormal);
            payButton_->setEnabled(false);
        }
        return;
    }
    if (message && !message->empty())
        side_->router().titleAlertViewPart(
            model::LocaleTexts::shared().currentAppLocatiString(*message));
}

void LRRoomSalaryViewController::OnGetSpaceAllErrorCode(const std::optional<std::string>&,
                                                        const std::optional<std::string>& message) {
    removeLoadViewWithTitle();
    addTipView(message && !message->empty()
                   ? *message
                   : text("ERROR_NETWORK_OVER_TIME", "连接服务器超时，请您稍后重新尝试！"));
}

double LRRoomSalaryViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> LRRoomSalaryViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    constexpr int kTitleTag = 101, kValueTag = 102;
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell =
            std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        auto title =
            sidepages::label(kTitleLabel, LRFontCategory::middleFont(), gfx::Color::blackColor());
        title->setTag(kTitleTag);
        cell->contentView()->addSubview(title);
        auto value =
            sidepages::label(kValueLabel, LRFontCategory::middleFont(), gfx::Color::blackColor());
        value->setTextAlignment(gfx::TextAlignment::Right);
        value->setTag(kValueTag);
        cell->contentView()->addSubview(value);
    }
    const int row = path.row;
    if (row < 0 || row >= kRows) return cell;
    auto title = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(kTitleTag));
    auto value = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(kValueTag));
    if (title) title->setText(text(kRowTable[row].titleKey, kRowTable[row].title));
    // A reused cell's label belongs to this row now.
    for (auto& l : valueLabels_)
        if (l == value) l.reset();
    valueLabels_[size_t(row)] = value;
    fillRow(row);
    return cell;
}

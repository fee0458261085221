#include "app/hall/side/LRRecommentAppListViewController.h"

#include "app/base/LRNavigationController.h"
#include "app/hall/side/LRRecommentAppViewCell.h"
#include "app/hall/side/LRSidePageSupport.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRImageView.h"
#include "model/items/ItemConventions.h"
#include "model/items/LRRecommentAppItem.h"
#include "platform/ui/Label.h"

LRRecommentAppListViewController::LRRecommentAppListViewController(
    std::shared_ptr<LRSidePagesEnvironment> env, std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      side_(env ? std::move(env) : std::make_shared<LRSidePagesEnvironment>()) {}

LRRecommentAppListViewController::~LRRecommentAppListViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(nullptr);
    }
}

void LRRecommentAppListViewController::loadView() {
    setView(std::make_shared<ui::View>(kPageFrame));
    // No network and no account: the base screen's picture and text only.
    if (showNoNetworkView()) return;
    tableView_ = std::make_shared<ui::TableView>(view()->frame(), ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clear());
    tableView_->setBackgroundView(nullptr);
    tableView_->setClipsToBounds(true);
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    view()->addSubview(tableView_);
}

void LRRecommentAppListViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    if (tableView_) {
        auto self = std::static_pointer_cast<LRRecommentAppListViewController>(shared_from_this());
        tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    }
    // The hub keeps its list: a second opening shows it without asking.
    if (!side_->hasAppList()) side_->getRecommentAppList();
}

void LRRecommentAppListViewController::viewWillAppear(bool animated) {
    LRHallBaseViewController::viewWillAppear(animated);
    if (auto nav = LRNavigationController_())
        nav->setUpTitleView(sidepages::text("LRSquareViewController9", "应用推荐"));
    refresh();
}

bool LRRecommentAppListViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation o) const {
    return o == ui::InterfaceOrientation::LandscapeLeft ||
           o == ui::InterfaceOrientation::LandscapeRight;
}

void LRRecommentAppListViewController::refresh() {
    side_->sortRecommentAppList();
    apps_ = side_->appList();
    if (tableView_) tableView_->reloadData();
}

void LRRecommentAppListViewController::OnRecommentAppList(
    const std::vector<std::shared_ptr<LRRecommentAppItem>>&) {
    refresh();
}

int LRRecommentAppListViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(apps_.size());
}

double LRRecommentAppListViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                 const ui::IndexPath&) {
    return LRRecommentAppViewCell::kHeight;
}

std::shared_ptr<ui::TableViewCell> LRRecommentAppListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    auto cell = std::dynamic_pointer_cast<LRRecommentAppViewCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell)
        cell = std::make_shared<LRRecommentAppViewCell>(ui::TableViewCellStyle::Subtitle,
                                                        kCellIdentifier);
    if (path.row < 0 || size_t(path.row) >= apps_.size()) return cell;
    const auto& app = apps_[size_t(path.row)];
    if (!app) return cell;
    cell->nameLabel()->setText(model::textOrEmpty(app->name));
    cell->introLabel()->setText(model::textOrEmpty(app->introducion));
    // An empty icon address keeps the placeholder.
    cell->picImageView()->setImageViewWithPath({}, kIconSaveType);
    cell->picImageView()->setImage(sidepages::picture(LRRecommentAppViewCell::kPlaceholderIcon));
    cell->picImageView()->setImageViewWithPath(model::textOrEmpty(app->picUrl), kIconSaveType);
    return cell;
}

void LRRecommentAppListViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                               const ui::IndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    if (path.row < 0 || size_t(path.row) >= apps_.size() || !apps_[size_t(path.row)]) return;
    const auto& app = apps_[size_t(path.row)];
    side_->recordEvent(kTapEvent, model::textOrEmpty(app->name));
    side_->openApplicationURL(model::textOrEmpty(app->downUrl));
}

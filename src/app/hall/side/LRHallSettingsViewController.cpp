#include "app/hall/side/LRHallSettingsViewController.h"

LRHallSettingsViewController::~LRHallSettingsViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate(nullptr);
    }
}

void LRHallSettingsViewController::loadView() {
    setView(std::make_shared<ui::View>(kPageFrame));
    tableView_ = std::make_shared<ui::TableView>(kPageFrame, ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clear());
    tableView_->setBackgroundView(nullptr);
    tableView_->setClipsToBounds(true);
    view()->addSubview(tableView_);
}

void LRHallSettingsViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<LRHallSettingsViewController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
}

std::shared_ptr<ui::TableViewCell> LRHallSettingsViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "");
}

// One recharge record of the my page's wallet: the order number with the
// success mark over the detail line, on the record card picture.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class LRPurchaseListCell : public ui::TableViewCell {
  public:
    LRPurchaseListCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    const char* className() const override { return "LRPurchaseListCell"; }

    const std::shared_ptr<ui::Label>& orderIDLabel() const { return orderIDLabel_; }
    const std::shared_ptr<ui::ImageView>& sucImageView() const { return sucImageView_; }
    const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }

    void setSelected(bool on, bool animated) override {
        ui::TableViewCell::setSelected(on, animated);
    }

  private:
    std::shared_ptr<ui::Label> orderIDLabel_;
    std::shared_ptr<ui::ImageView> sucImageView_;
    std::shared_ptr<ui::Label> detailLabel_;
};

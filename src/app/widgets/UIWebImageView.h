// A tile of the photo wall: a remote picture (LRImageView, kept in the
// temporary picture folder) with a title line under it and a small icon
// with a number. QKWaterFlowCell is the tile the wall makes, with the
// identifier it is kept under for reuse.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/widgets/LRImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class UIWebImageView : public ui::View {
  public:
    static constexpr double kPictureWidth = 100;
    static constexpr double kTitleHeight = 15;
    static constexpr double kIconSide = 12.5;
    static constexpr double kNumberHeight = 13;
    static constexpr double kInset = 5;
    static constexpr double kDefaultPictureHeight = 90;

    // initWithFrame:urlPath:style:, and the forms that default the style to
    // 1, the URL to none and the frame to (0, 0, 100, 100).
    UIWebImageView(const ui::Rect& frame, const std::optional<std::string>& urlPath, int32_t style);
    UIWebImageView(const ui::Rect& frame, const std::optional<std::string>& urlPath)
        : UIWebImageView(frame, urlPath, 1) {}
    explicit UIWebImageView(const ui::Rect& frame) : UIWebImageView(frame, std::nullopt, 1) {}
    UIWebImageView() : UIWebImageView(ui::Rect{0, 0, 100, 100}) {}
    const char* className() const override { return "UIWebImageView"; }

    // Lays the tile out for a picture of that height and starts loading it.
    void loadImageWithUrl(const std::optional<std::string>& url, const std::string& title,
                          int32_t badyNum, double imageHeight);

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<LRImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& subTitleLabe() const { return subTitleLabe_; }
    const std::shared_ptr<ui::ImageView>& badyIconImageView() const { return badyIconImageView_; }
    int32_t style() const { return style_; }

  private:
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<LRImageView> imageView_;
    std::shared_ptr<ui::Label> subTitleLabe_;
    std::shared_ptr<ui::ImageView> badyIconImageView_;
    int32_t style_ = 1;
};

class QKWaterFlowCell : public UIWebImageView {
  public:
    // initWithIdentifier:
    explicit QKWaterFlowCell(std::string identifier) : strReuseIndentifier(std::move(identifier)) {}
    const char* className() const override { return "QKWaterFlowCell"; }

    std::string strReuseIndentifier;
    std::optional<ui::IndexPath> indexPath;
};

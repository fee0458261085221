// The photo wall: a vertically scrolling waterfall of remote pictures in
// three columns of tiles 100 points wide, each picture going to the column
// that is shortest at that moment (a tie goes to the lower column). The whole
// layout is computed once in setImages; scrolling only compares stored
// numbers and keeps tiles (QKWaterFlowCell) for the entries that meet the
// visible band, making them anew as they come back (their pictures then come
// from the stored copies). Pulling the wall down 50 points and letting go
// asks the flow delegate to refresh; a tap on a tile goes to the target and
// action the wall was made with (the tile's tag - 100 is its entry).
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/ScrollDelegateForwarder.h"
#include "app/widgets/UIWebImageView.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class PhotoFlowViewDelegate {
  public:
    virtual ~PhotoFlowViewDelegate() = default;
    // The user let go of a pull of 50 points or more. Answer true when the
    // refresh is taken (the wall then keeps the pull text in sight); the
    // default answers false: not implemented.
    virtual bool refreshShouldStart() { return false; }
};

// One picture for setImages: its height, URL, title and the number shown
// beside the icon.
struct PhotoFlowImage {
    double height = 0;
    std::string url;
    std::string title;
    int32_t number = 0;
};

// Where a laid-out picture stands (an element of imageArray).
struct PhotoFlowEntry {
    double x = 0, y = 0, height = 0;  // height: the tile's
    std::string url;
    std::string title;
    int32_t number = 0;
};

class PhotoFlowView : public ui::ScrollView, public ui::ScrollViewDelegate {
  public:
    using Action = std::function<void(ui::ViewController& target, ui::GestureRecognizer& tap)>;

    static constexpr const char* kCellIdentifier = "QKWaterFlowCell_Identifier";
    static constexpr const char* kPullText = "向下拉动刷新";
    static constexpr const char* kReleaseText = "释放立即刷新";
    static constexpr const char* kLoadingText = "正在加载";
    static constexpr int kTagBase = 100;
    static constexpr int kColumns = 3;
    static constexpr double kTileWidth = 100;
    static constexpr double kColumnStep = 105;
    static constexpr double kGap = 4;
    static constexpr double kFirstY = 4;
    static constexpr double kLeft = 5;
    static constexpr double kCaptionHeight = 30;  // title and number under a picture
    static constexpr double kPullDistance = 50;
    static constexpr double kRefreshInset = 30;
    static constexpr double kEpsilon = 0.0001;

    // initWithFrame:target:action: (the target is not retained).
    PhotoFlowView(const ui::Rect& frame, const std::shared_ptr<ui::ViewController>& target,
                  Action action);
    const char* className() const override { return "PhotoFlowView"; }

    // Lays out every picture anew; none removes every tile and the layout.
    void setImages(const std::optional<std::vector<PhotoFlowImage>>& images);
    // The visibility pass.
    void reloadImageViews();
    void endRefresh();
    std::shared_ptr<QKWaterFlowCell> dequeueReusableCellWithIdentifier(
        const std::string& identifier);
    void addCellToReuseQueue(const std::shared_ptr<QKWaterFlowCell>& cell);

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override {}

    const std::vector<PhotoFlowEntry>& imageArray() const { return imageArray_; }
    const std::vector<std::shared_ptr<QKWaterFlowCell>>& reuseQueue() const { return reuseQueue_; }
    const std::map<std::string, std::vector<std::shared_ptr<QKWaterFlowCell>>>& dicReuseCells()
        const {
        return dicReuseCells_;
    }
    const std::vector<std::shared_ptr<QKWaterFlowCell>>& onScreenCells() const {
        return onScreenCells_;
    }
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const {
        return backgroundImageView_;
    }
    bool shouldShowRefreshView() const { return shouldShowRefreshView_; }
    void setShouldShowRefreshView(bool on) { shouldShowRefreshView_ = on; }
    const std::shared_ptr<ui::Label>& refreshLabel() const { return refreshLabel_; }
    std::shared_ptr<PhotoFlowViewDelegate> flowDelegate() const { return flowDelegate_.lock(); }
    void setFlowDelegate(const std::shared_ptr<PhotoFlowViewDelegate>& d) { flowDelegate_ = d; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityView() const { return activityView_; }
    // The next free y of each column.
    double columnY(int column) const { return columnY_[column]; }

    // The column a picture goes to with these next free ys.
    static int columnFor(double y1, double y2, double y3);

  private:
    std::shared_ptr<QKWaterFlowCell> makeTile(const PhotoFlowEntry& entry, size_t position,
                                              double pictureHeight);

    double columnY_[kColumns] = {0, 0, 0};
    std::weak_ptr<ui::ViewController> targetVC_;
    Action action_;
    std::vector<PhotoFlowEntry> imageArray_;
    std::vector<std::shared_ptr<QKWaterFlowCell>> reuseQueue_;
    std::map<std::string, std::vector<std::shared_ptr<QKWaterFlowCell>>> dicReuseCells_;
    std::vector<std::shared_ptr<QKWaterFlowCell>> onScreenCells_;
    std::shared_ptr<ui::ImageView> backgroundImageView_;
    bool shouldShowRefreshView_ = false;
    std::shared_ptr<ui::Label> refreshLabel_;
    std::weak_ptr<PhotoFlowViewDelegate> flowDelegate_;
    std::shared_ptr<ui::ActivityIndicatorView> activityView_;
    std::shared_ptr<ScrollDelegateForwarder> selfDelegate_;  // it is its own delegate
};

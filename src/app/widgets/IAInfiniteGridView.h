// The endless grid strip: a horizontal strip of equal cells that makes views
// only for the visible stretch, keeps the cells that scroll out for reuse,
// re-centres its offset (moving the cells along, so nothing jumps on screen)
// whenever it drifts a quarter of the content away from the middle, and, when
// circular, follows the last index with the first. It snaps to whole cells
// when paging, marks touched or selected cells and reports taps, snaps and
// scrolling to its delegate. Cells carry the tag 1000 + their index.
//
// A strip that is not circular stops at its first and last cell: it never
// asks the data source for an index outside 0 ... totalGrids - 1. A data
// source that gives no view for an index ends the tiling pass there.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/widgets/ScrollDelegateForwarder.h"
#include "platform/ui/ScrollView.h"

class IAInfiniteGridView;

// A cell with a selected look of its own (the hall's anchor tiles): the strip
// switches that look where it would dim any other cell.
class IAInfiniteGridSelectableCell {
  public:
    virtual ~IAInfiniteGridSelectableCell() = default;
    virtual void setSelectedState(bool selected) = 0;
};

class IAInfiniteGridDataSource {
  public:
    virtual ~IAInfiniteGridDataSource() = default;
    virtual uint32_t numberOfInfiniteGrids(IAInfiniteGridView& gridView) { return 0; }
    // The view for an index; take one from dequeueReusableGrid first. Null:
    // nothing to show (the strip places no cell there).
    virtual ui::ViewPtr infiniteGridView(IAInfiniteGridView& gridView, int32_t index) {
        return nullptr;
    }
};

class IAInfiniteGridDelegate {
  public:
    virtual ~IAInfiniteGridDelegate() = default;
    virtual void didSelectGridAtIndex(IAInfiniteGridView& gridView, int32_t index) {}
    virtual void didShowGridAtIndex(IAInfiniteGridView& gridView, int32_t index) {}
    virtual void infiniteGridViewDidScroll(IAInfiniteGridView& gridView) {}
};

class IAInfiniteGridView : public ui::ScrollView, public ui::ScrollViewDelegate {
  public:
    static constexpr int kTagBase = 1000;
    static constexpr double kMarkAlpha = 0.5;
    // The offset re-centres beyond this share of the content width.
    static constexpr double kRecenterShare = 0.25;

    IAInfiniteGridView();
    explicit IAInfiniteGridView(const ui::Rect& frame);
    const char* className() const override { return "IAInfiniteGridView"; }

    void reloadData();
    // Scrolls, the shorter way round, by whole cells until index stands under
    // selectedShowX, and selects it.
    void jumpToIndex(int32_t index);
    ui::ViewPtr dequeueReusableGrid();
    // The cell in the strip tagged 1000 + index; null for a negative index.
    ui::ViewPtr viewWithIndexAndVisible(int32_t index);

    uint32_t totalGrids() const { return totalGrids_; }
    int32_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int32_t index) { selectedIndex_ = index; }
    ui::Size gridSize() const { return gridSize_; }
    void setGridSize(ui::Size s) { gridSize_ = s; }
    bool isShowSelected() const { return isShowSelected_; }
    void setIsShowSelected(bool on) { isShowSelected_ = on; }
    double selectedShowX() const { return selectedShowX_; }
    void setSelectedShowX(double x) { selectedShowX_ = x; }
    bool isCanDecelerating() const { return isCanDecelerating_; }
    void setIsCanDecelerating(bool on) { isCanDecelerating_ = on; }
    bool isCircular() const { return circular_; }
    void setCircular(bool on) { circular_ = on; }
    bool isPaging() const { return paging_; }
    void setPaging(bool on) { paging_ = on; }
    ui::Point destinationPoint() const { return destinationPoint_; }
    int32_t currentIndex() const { return currentIndex_; }

    std::shared_ptr<IAInfiniteGridDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<IAInfiniteGridDataSource>& d) { dataSource_ = d; }
    std::shared_ptr<IAInfiniteGridDelegate> gridDelegate() const { return gridDelegate_.lock(); }
    void setGridDelegate(const std::shared_ptr<IAInfiniteGridDelegate>& d) { gridDelegate_ = d; }

    // The cells in the strip, left to right, and those kept for reuse.
    const std::vector<ui::ViewPtr>& visibleGrids() const { return visibleGrids_; }
    const std::vector<ui::ViewPtr>& gridReusableQueue() const { return gridReusableQueue_; }
    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }

    void layoutSubviews() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    void describe(std::string& out) const override;

  private:
    void initialization();
    void recenterIfNecessary();
    void tileGridsFromMinX(double minX, double maxX);
    // Each returns the new outer edge, or nullopt when no cell could be placed.
    std::optional<double> placeNewGridOnRight(double rightEdge);
    std::optional<double> placeNewLabelOnLeft(double leftEdge);
    ui::ViewPtr insertGridWithIndex(int32_t index);
    ui::ViewPtr gridViewAtPoint(ui::Point p) const;
    void cancelSelectedStatu();
    void markGrid(ui::View& grid);
    // A touched cell is marked: anchor tiles always, others when isShowSelected.
    void markTouchedGrid(const ui::ViewPtr& grid);
    int32_t indexOf(const ui::View& grid) const { return grid.tag() - kTagBase; }
    void snapToGridEdge(bool reportFirst, bool leftEdge);
    void reuse(const ui::ViewPtr& grid);

    std::weak_ptr<IAInfiniteGridDataSource> dataSource_;
    std::weak_ptr<IAInfiniteGridDelegate> gridDelegate_;
    ui::Size gridSize_;
    bool isShowSelected_ = false;
    ui::Point destinationPoint_;
    uint32_t totalGrids_ = 0;
    int32_t selectedIndex_ = -1;
    double selectedShowX_ = 0;
    bool isCanDecelerating_ = true;
    bool circular_ = false;
    bool paging_ = false;
    int32_t currentIndex_ = 0;
    std::vector<ui::ViewPtr> visibleGrids_;
    std::vector<ui::ViewPtr> gridReusableQueue_;
    std::shared_ptr<ui::View> containerView_;
    std::shared_ptr<ScrollDelegateForwarder> selfDelegate_;  // it is its own delegate
    bool inLayout_ = false;
};

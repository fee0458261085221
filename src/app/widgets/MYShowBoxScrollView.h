// The box grid: a long run of equal boxes shown as pages of a fixed number of
// rows and columns that the user swipes through, with a page indicator under
// the rows and a busy spinner. The grid asks its delegate for a view per box
// index and reports taps back as box indexes. MYStyleBoxView is one page.
//
// Pages are built lazily: a load adds its first page at once and each next
// one 0.3 s later on the main loop. The grid reloads at each of its draw
// passes; a page lays out its boxes at its own (first) draw pass.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "app/widgets/DDPageControl.h"
#include "app/widgets/ScrollDelegateForwarder.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

class MYShowBoxScrollViewDelegate {
  public:
    virtual ~MYShowBoxScrollViewDelegate() = default;
    // The view to show in a box (global index); null leaves the box empty.
    virtual ui::ViewPtr styleBoxViewCellWithIndex(int32_t index) { return nullptr; }
    virtual void selectedItemIndex(int32_t index) {}
    virtual void updateBoxView(const ui::ViewPtr& view, int32_t index) {}
};

class MYStyleBoxView : public ui::View {
  public:
    static constexpr int kPageTagBase = 1000;

    MYStyleBoxView(const ui::Rect& frame, int32_t totalCount, int32_t verticalCount,
                   int32_t levelCount, ui::Size size,
                   const std::shared_ptr<MYShowBoxScrollViewDelegate>& delegate, int tag);
    const char* className() const override { return "MYStyleBoxView"; }

    int32_t verticalCount() const { return verticalCount_; }
    int32_t levelCount() const { return levelCount_; }
    int32_t totalCount() const { return totalCount_; }
    ui::Size cellSize() const { return cellSize_; }
    bool shouldAddTapButton() const { return shouldAddTapButton_; }
    void setShouldAddTapButton(bool on) { shouldAddTapButton_ = on; }

    // Refreshes the box of a global index through the delegate.
    void updateItemInfo(int32_t index);
    // A box's tap button was released inside.
    void itemSelected(ui::Button& button);

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const ui::Rect& rect) override;

  private:
    int32_t firstIndex() const { return (tag() - kPageTagBase) * levelCount_ * verticalCount_; }

    std::weak_ptr<MYShowBoxScrollViewDelegate> delegate_;
    int32_t verticalCount_;
    int32_t levelCount_;
    ui::Size cellSize_;
    int32_t totalCount_;
    bool shouldAddTapButton_ = true;
    bool laidOut_ = false;
};

class MYShowBoxScrollView : public ui::View, public ui::ScrollViewDelegate {
  public:
    static constexpr int64_t kPageIntervalMs = 300;
    static constexpr double kIndicatorStep = 15;

    MYShowBoxScrollView(const ui::Rect& frame, int32_t totalCount, int32_t verticalCount,
                        int32_t levelCount, ui::Size size,
                        const std::shared_ptr<MYShowBoxScrollViewDelegate>& delegate);
    ~MYShowBoxScrollView() override;
    const char* className() const override { return "MYShowBoxScrollView"; }

    void reloadData();
    void reloadDataWithIndex(int32_t index);
    void updateData();
    void startActivity();
    void endActivity();
    void addBoxViewAtScrolleView(const ui::ViewPtr& view);

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    std::shared_ptr<MYShowBoxScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MYShowBoxScrollViewDelegate>& d) { delegate_ = d; }
    int32_t verticalCount() const { return verticalCount_; }
    int32_t levelCount() const { return levelCount_; }
    int32_t totalCount() const { return totalCount_; }
    void setTotalCount(int32_t n) { totalCount_ = n; }
    ui::Size cellSize() const { return cellSize_; }
    void setCellSize(ui::Size s) { cellSize_ = s; }
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const {
        return backgroundImageView_;
    }
    void setBackgroundImageView(std::shared_ptr<ui::ImageView> v) {
        backgroundImageView_ = std::move(v);
    }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activetyView() const { return activetyView_; }
    const std::shared_ptr<DDPageControl>& pageControl() const { return pageControl_; }
    int32_t X() const { return X_; }
    int32_t Y() const { return Y_; }
    void setY(int32_t y) { Y_ = y; }
    double yDistance() const { return yDistance_; }
    void setYDistance(double d) { yDistance_ = d; }
    int32_t currentPage() const { return currentPage_; }
    int32_t pageCount() const { return pageCount_; }
    bool shouldShowActivetyView() const { return shouldShowActivetyView_; }
    void setShouldShowActivetyView(bool on) { shouldShowActivetyView_ = on; }
    bool isVerticalScroll() const { return isVerticalScroll_; }
    void setIsVerticalScroll(bool on) { isVerticalScroll_ = on; }
    bool pagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on) { pagingEnabled_ = on; }
    bool shouldAddTapButton() const { return shouldAddTapButton_; }
    void setShouldAddTapButton(bool on) { shouldAddTapButton_ = on; }

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const ui::Rect& rect) override;

  private:
    void addAdditionalBoxView();
    void addPageView();
    int32_t boxesPerPage() const { return verticalCount_ * levelCount_; }

    std::weak_ptr<MYShowBoxScrollViewDelegate> delegate_;
    int32_t verticalCount_;
    int32_t levelCount_;
    int32_t totalCount_;
    ui::Size cellSize_;
    std::shared_ptr<ui::ImageView> backgroundImageView_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::ActivityIndicatorView> activetyView_;
    std::shared_ptr<DDPageControl> pageControl_;
    int32_t X_ = 0;
    int32_t Y_ = 0;
    double yDistance_ = 0;
    int32_t currentPage_ = 0;
    int32_t pageCount_ = 0;
    bool shouldShowActivetyView_ = false;
    bool isVerticalScroll_ = false;
    bool pagingEnabled_ = true;
    bool shouldAddTapButton_ = true;
    // The scroll view's delegate: the grid itself, through a forwarder.
    std::shared_ptr<ScrollDelegateForwarder> forwarder_;
};

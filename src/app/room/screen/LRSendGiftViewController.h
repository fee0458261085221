// The gift picker: the panel, shown in the room's popover view, from which
// the user picks a gift of the room's catalogue (category bar and a box
// grid of LRGiftViewCell tiles), a count of the 13 fixed counts (a circular
// strip with arrows), sees his balance and sends the gift to his chat
// target through the room manager. The server's verdict on a sent gift
// goes to the room screen, not here.
//
// The panel is built once, when its view is first asked for; the catalogue
// is read then and on each category change.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/room/screen/LRRoomBaseViewController.h"
#include "app/widgets/IAInfiniteGridView.h"
#include "app/widgets/LRCustomSegmentedView.h"
#include "app/widgets/MYShowBoxScrollView.h"
#include "platform/ui/AlertView.h"

class LRGiftItem;
class LRSourceGiftCategoryItem;
class LRUserItem;
class TQTextStyleLabel;
namespace ui {
class Button;
}

class LRSendGiftViewController : public LRRoomBaseViewController,
                                 public LRCustomSegmentedViewDelegate,
                                 public MYShowBoxScrollViewDelegate,
                                 public IAInfiniteGridDataSource,
                                 public IAInfiniteGridDelegate {
  public:
    static constexpr double kWidth = 775, kHeight = 244;
    static inline const ui::Rect kViewFrame{0, 0, kWidth, kHeight};
    static inline const ui::Rect kSegmentedFrame{0, 8, kWidth, 38};
    static inline const ui::Rect kGridBackingFrame{-1, 46, kWidth + 2, 150};
    static inline const ui::Rect kGridFrame{12, 45, 750, 150};
    static inline const ui::Rect kBalanceBarFrame{0, kHeight - 51, kWidth, 51};
    static inline const ui::Rect kBalanceLineFrame{15, kHeight - 29, 200, 17};
    static inline const ui::Rect kCountCaptionFrame{215, kHeight - 44, 40, 45};
    static inline const ui::Rect kLeftArrowFrame{260, kHeight - 34, 25, 25};
    static inline const ui::Rect kStripBackingFrame{290, kHeight - 37, 330, 30};
    static inline const ui::Rect kStripFrame{290, kHeight - 37, 330, 31.5};
    static inline const ui::Rect kRightArrowFrame{625, kHeight - 34, 25, 25};
    static inline const ui::Rect kSendButtonFrame{670, kHeight - 45, 70, 45};
    static constexpr int kSegmentedStyle = 3;
    static constexpr int kGridRows = 2, kGridColumns = 5;
    static inline const ui::Size kTileSize{150, 75};
    static inline const ui::Size kCountTileSize{63, 31.5};
    static constexpr double kStripSelectedX = 126;
    static constexpr int kCountChoices = 13;
    static constexpr double kFontSize = 15;
    // The balance digits start behind "余额:".
    static constexpr uint32_t kBalanceDigitsAt = 3;
    // The two-character currency word that ends a price stays unmarked.
    static constexpr uint32_t kCurrencyWordLength = 2;
    static constexpr double kNoNetworkTipDistance = 150;
    // Save type of the gift pictures (kept in Documents).
    static constexpr int32_t kGiftPictureSaveType = 1;
    static constexpr const char* kBalanceChangeNotification = "BalanceChange";

    // null environments: the shared ones.
    explicit LRSendGiftViewController(std::shared_ptr<LRUserItem> userItem,
                                      std::shared_ptr<LRRoomScreenEnvironment> roomEnv = nullptr,
                                      std::shared_ptr<LRBaseEnvironment> env = nullptr);
    ~LRSendGiftViewController() override;
    const char* className() const override { return "LRSendGiftViewController"; }

    // ---- state
    const std::shared_ptr<LRUserItem>& userItem() const { return userItem_; }
    void setUserItem(std::shared_ptr<LRUserItem> user) { userItem_ = std::move(user); }
    const std::shared_ptr<MYShowBoxScrollView>& giftScrollView() const { return giftScrollView_; }
    const std::shared_ptr<TQTextStyleLabel>& balanceLabel() const { return balanceLabel_; }
    int currentNum() const { return currentNum_; }
    const std::shared_ptr<IAInfiniteGridView>& numView() const { return numView_; }
    const std::shared_ptr<LRGiftItem>& giftItem() const { return giftItem_; }
    int giftIndex() const { return giftIndex_; }
    const std::shared_ptr<LRCustomSegmentedView>& segmentedView() const { return segmentedView_; }
    int currentCategoryIndex() const { return currentCategoryIndex_; }

    // The count text of index 0 to 12 ("1" ... "1314"); "" for any other.
    static std::string numValueWithIndex(int index);
    // "余额:%lld J点" and the range of its digits.
    static std::string balanceText(int64_t balance);
    // "%.f J点" of a price, the number and the blank marked.
    static std::string priceText(float price);

    // ---- building
    void loadView() override;
    void viewDidUnload() override;
    void updateContent();
    void updateBalanceLabel();
    void updateGiftListView();

    // ---- the category bar, the grid, the strip
    void selectedSegmentIndex(int32_t index) override;
    ui::ViewPtr styleBoxViewCellWithIndex(int32_t index) override;
    void selectedItemIndex(int32_t index) override;
    void updateBoxView(const ui::ViewPtr& view, int32_t index) override;
    uint32_t numberOfInfiniteGrids(IAInfiniteGridView& gridView) override;
    ui::ViewPtr infiniteGridView(IAInfiniteGridView& gridView, int32_t index) override;
    void didSelectGridAtIndex(IAInfiniteGridView& gridView, int32_t index) override;
    void didShowGridAtIndex(IAInfiniteGridView& gridView, int32_t index) override {}

    // ---- actions
    void leftAction();
    void rightAction();
    void numTapAction(ui::Button& tile);
    void sendAction();
    // The hermit alert: any button but cancel leaves hermit mode; the base
    // screen's alerts go to the base.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

  private:
    std::shared_ptr<LRSendGiftViewController> self();
    // The catalogue of the current room; empty when there is none.
    std::vector<std::shared_ptr<LRSourceGiftCategoryItem>> catalogue() const;
    // The gifts of the shown category; empty without one.
    std::vector<std::shared_ptr<LRGiftItem>> shownGifts() const;
    void setCountTileHighlighted(const ui::ViewPtr& tile, bool on);
    void moveCount(int step);
    void tip(const std::string& key, const std::string& defaultText);

    std::shared_ptr<LRUserItem> userItem_;
    std::shared_ptr<MYShowBoxScrollView> giftScrollView_;
    std::shared_ptr<TQTextStyleLabel> balanceLabel_;
    int currentNum_ = 0;
    std::shared_ptr<IAInfiniteGridView> numView_;
    std::shared_ptr<LRGiftItem> giftItem_;
    int giftIndex_ = 0;
    std::shared_ptr<LRCustomSegmentedView> segmentedView_;
    int currentCategoryIndex_ = 0;
    std::shared_ptr<ui::AlertView> hermitAlert_;
    bool observing_ = false;
};

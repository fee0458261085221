// The closable tab strip of the room's private chats: a horizontal, scrolling
// row of equal tabs (JQVTab), one per partner, each with a close button, a
// bottom line and a mark for unread messages. Tabs share the strip's width
// between a minimum and a maximum; the strip reports selection (before
// anything moves) and removal (after the new selection) to its delegate.
//
// Tabs added by addTabWithTitle and removed by
// removeTabAtIndex leave the title objects as they are, so a tab position
// need not have a title object: reloadDataWithIndex then leaves that tab
// alone.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/items/LRUserItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class JVQTabView;

// The title objects: the room's private-chat partners (name and unread count).
using JVQTabTitles = std::vector<std::shared_ptr<LRUserItem>>;

class JVQTabViewDelegate {
  public:
    virtual ~JVQTabViewDelegate() = default;
    virtual void didSelecedAtIndex(JVQTabView& tabView, uint32_t index) {}
    virtual void didRemoveTabAtIndex(JVQTabView& tabView, uint32_t index) {}
};

class JQVTab : public ui::Button {
  public:
    static constexpr double kTitleSize = 14;
    static constexpr double kLineHeight = 2.5;
    static constexpr double kMarkSide = 12.5;
    static constexpr double kCloseSide = 25;
    static constexpr double kCloseRoom = 30;  // the close button's share of the width
    static constexpr double kCloseDrop = 3;   // the close button sits this far below the middle
    static constexpr int kBackgroundCap = 10;

    // initwithDeleage: the strip sets delegate itself afterwards.
    explicit JQVTab(const std::shared_ptr<JVQTabView>& delegate = nullptr);
    const char* className() const override { return "JQVTab"; }

    void setSelected(bool on) override;
    void layoutSubviews() override;
    // "%@-%d": the label text and the index.
    std::string description() const;

    const std::string& title() const { return title_; }
    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
    const gfx::Font& titleFont() const { return titleFont_; }
    const gfx::Color& selectedTitleColor() const { return selectedTitleColor_; }
    const gfx::Color& normalTitleColor() const { return normalTitleColor_; }
    // The tab's own picture view (filling the tab); not the button's.
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Button>& imageViewClose() const { return imageViewClose_; }
    const std::shared_ptr<ui::ImageView>& lineImageView() const { return lineImageView_; }
    const std::shared_ptr<ui::ImageView>& newImageView() const { return newImageView_; }
    int32_t index() const { return index_; }
    void setIndex(int32_t i) { index_ = i; }
    bool preSelected() const { return preSelected_; }
    bool curSelect() const { return curSelect_; }
    void setCurSelect(bool on) { curSelect_ = on; }
    double tabWidth() const { return tabWidth_; }
    void setTabWidth(double w) { tabWidth_ = w; }
    std::shared_ptr<JVQTabView> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JVQTabView>& d) { delegate_ = d; }

    // The actions of a tap on the tab and on its close button.
    void tabTableIndex();
    void removeTableIndex();

    void describe(std::string& out) const override;

  private:
    std::string title_;
    std::shared_ptr<ui::Label> textLabel_;
    gfx::Font titleFont_;
    gfx::Color selectedTitleColor_;
    gfx::Color normalTitleColor_;
    ui::ImagePtr tabSelectImage_;
    ui::ImagePtr tabNormalImage_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Button> imageViewClose_;
    std::shared_ptr<ui::ImageView> lineImageView_;
    std::shared_ptr<ui::ImageView> newImageView_;
    int32_t index_ = 0;
    bool preSelected_ = false;
    bool curSelect_ = false;
    double tabWidth_ = 0;
    std::weak_ptr<JVQTabView> delegate_;
};

class JVQTabView : public ui::View {
  public:
    static constexpr double kDefaultTabWidth = 80;
    static constexpr double kWidthEpsilon = 0.000001;
    static constexpr double kScrollExtraHeight = 5;
    static constexpr double kMoveSeconds = 0.3;

    // Call initWithTabFrame on the new strip (it must be owned by a
    // shared_ptr: its tabs name it as their delegate).
    JVQTabView() = default;
    static std::shared_ptr<JVQTabView> initWithTabFrame(
        const ui::Rect& frame, JVQTabTitles titles,
        const std::shared_ptr<JVQTabViewDelegate>& delegate, uint32_t selectedIndex);
    const char* className() const override { return "JVQTabView"; }

    void updateTitleTab(JVQTabTitles titles);
    void reloadData(JVQTabTitles titles);
    void reloadDataWithIndex(uint32_t index);
    void updateContentFrame();
    void setSelectedTabIndex(uint32_t index, bool animated);
    void scrollToSelectedTabIndex();
    void caculateFrame();
    // A missing title shows "=====".
    void addTabWithTitle(const std::optional<std::string>& title);
    void removeTabAtIndex(uint32_t index, bool animated);
    void updateHeight();
    uint32_t numberOfTabs() const { return uint32_t(tabsArray_.size()); }

    uint32_t selectTabIndex() const { return selectTabIndex_; }
    double curTabWidth() const { return curTabWidth_; }
    double curTabHeight() const { return curTabHeight_; }
    void setCurTabHeight(double h) { curTabHeight_ = h; }
    double minTabWidth() const { return minTabWidth_; }
    void setMinTabWidth(double w) { minTabWidth_ = w; }
    double maxTabWidth() const { return maxTabWidth_; }
    void setMaxTabWidth(double w) { maxTabWidth_ = w; }
    const std::vector<std::shared_ptr<JQVTab>>& tabsArray() const { return tabsArray_; }
    const std::vector<ui::Rect>& tabFramesArray() const { return tabFramesArray_; }
    const JVQTabTitles& titleArray() const { return titleArray_; }
    const std::shared_ptr<ui::ImageView>& tabViewBackView() const { return tabViewBackView_; }
    const std::shared_ptr<ui::ScrollView>& tabScrollView() const { return tabScrollView_; }
    std::shared_ptr<JVQTabViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JVQTabViewDelegate>& d) { delegate_ = d; }

  private:
    std::shared_ptr<JQVTab> makeTab(int32_t index);
    std::shared_ptr<JVQTabView> self() {
        return std::static_pointer_cast<JVQTabView>(shared_from_this());
    }

    std::shared_ptr<ui::ImageView> tabViewBackView_;
    uint32_t selectTabIndex_ = 0;
    std::vector<std::shared_ptr<JQVTab>> tabsArray_;
    std::vector<ui::Rect> tabFramesArray_;
    JVQTabTitles titleArray_;
    std::weak_ptr<JVQTabViewDelegate> delegate_;
    double curTabWidth_ = 0;
    double curTabHeight_ = 0;
    double minTabWidth_ = 0;
    double maxTabWidth_ = 0;
    std::shared_ptr<ui::ScrollView> tabScrollView_;
};

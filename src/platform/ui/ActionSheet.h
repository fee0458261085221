// An action sheet in the manner of UIKit's on the iPad: a column of buttons
// in a popover pointing at a rectangle of a view (showFromRect), or at the
// middle of a view (showInView). Buttons are numbered as UIKit numbers them:
// the destructive button first, then the others in order, then the cancel
// button last; the cancel button is not drawn (a tap outside the popover
// stands for it, answering cancelButtonIndex, -1 when there is none).
//
// A tapped button closes the sheet at once; the delegate hears of it on the
// next turn of the main loop (clicked, will dismiss, did dismiss) and is
// skipped when it has gone by then (it is held weakly). A shown sheet is kept
// alive by the list of visible sheets until it closes.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/PopoverController.h"

namespace ui {

class ActionSheet;

class ActionSheetDelegate {
  public:
    virtual ~ActionSheetDelegate() = default;
    virtual void willPresentActionSheet(ActionSheet&) {}
    virtual void didPresentActionSheet(ActionSheet&) {}
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int buttonIndex) {}
    virtual void actionSheetWillDismissWithButtonIndex(ActionSheet&, int buttonIndex) {}
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int buttonIndex) {}
};

enum class ActionSheetStyle { Automatic = -1, Default = 0, BlackTranslucent = 1, BlackOpaque = 2 };

class ActionSheet : public View {
  public:
    static constexpr double kWidth = 272;
    static constexpr double kRowHeight = 44;

    ActionSheet(std::optional<std::string> title,
                const std::shared_ptr<ActionSheetDelegate>& delegate,
                std::optional<std::string> cancelButtonTitle,
                std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles);
    const char* className() const override { return "ActionSheet"; }

    const std::optional<std::string>& title() const { return title_; }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ActionSheetDelegate>& d) { delegate_ = d; }
    ActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(ActionSheetStyle s) { style_ = s; }

    // Adds a button before the cancel button (UIKit adds at the end; the
    // cancel index moves with it). Returns the new button's index.
    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return int(titles_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index);
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int index);
    int firstOtherButtonIndex() const { return firstOtherIndex_; }

    // rect is in view's coordinates.
    void showFromRect(const Rect& rect, View& view, bool animated);
    void showInView(View& view);
    bool isVisible() const { return popover_ != nullptr; }
    // Closes the sheet now; the delegate hears will and did dismiss next turn.
    void dismissWithClickedButtonIndex(int index, bool animated);
    // The button views shown (every button but the cancel button), in order.
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
    // The index of a shown button view.
    int indexOfButton(const Button* b) const;
    const PopoverControllerPtr& popover() const { return popover_; }

    void layoutSubviews() override;
    void describe(std::string& out) const override;

    // The popover saw a tap outside (the cancel button).
    void tappedOutside();

    // The sheets shown now; closes them all without telling anyone (tests,
    // and a window going away).
    static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();
    static void closeAll();

  private:
    void build();
    void close(int index, bool clicked);
    double contentHeight() const;

    std::optional<std::string> title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<std::string> titles_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    int firstOtherIndex_ = -1;
    ActionSheetStyle style_ = ActionSheetStyle::Automatic;
    std::shared_ptr<Label> titleLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<int> buttonIndexes_;  // parallel to buttons_
    PopoverControllerPtr popover_;
    std::shared_ptr<void> popoverDelegate_;
};

using ActionSheetPtr = std::shared_ptr<ActionSheet>;

}  // namespace ui

// A multi-line text view in the manner of UIKit's: a scroll view whose
// content is its text, wrapped to its width (at spaces, and between any two
// CJK characters; a word longer than the line is cut), inside the text
// container's insets (8 points above and below) and a 5-point line padding.
// Editing works as in the text field (caret, selection, Shift and the caret
// keys, Home and End of the line, Up and Down by line, clipboard keys, the
// input method's composition, the delegate's should-change rule for every
// change); Return inserts a line break through the same rule. The view
// scrolls to keep the caret visible.
//
// Thread: the main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextField.h"

namespace ui {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
  public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // textView:shouldChangeTextInRange:replacementText: (UTF-16 units).
    virtual bool textViewShouldChangeTextInRange(TextView&, TextRange range,
                                                 const std::string& replacement) {
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidChangeSelection(TextView&) {}
};

class TextView : public ScrollView {
  public:
    static constexpr double kLineFragmentPadding = 5;

    explicit TextView(const Rect& frame = {});
    const char* className() const override { return "TextView"; }

    const std::string& text() const { return editing_.text(); }
    void setText(const std::string& t);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& f);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return editable_; }
    void setEditable(bool on);
    EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(const EdgeInsets& i);
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType r) { returnKeyType_ = r; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType k) { keyboardType_ = k; }

    std::shared_ptr<TextViewDelegate> textViewDelegate() const { return delegate_.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(const std::shared_ptr<TextViewDelegate>& d);

    ViewPtr inputView() const override { return inputView_; }
    void setInputView(ViewPtr v) { inputView_ = std::move(v); }
    ViewPtr inputAccessoryView() const override { return inputAccessoryView_; }
    void setInputAccessoryView(ViewPtr v) { inputAccessoryView_ = std::move(v); }
    void reloadInputViews();

    bool isEditing() const { return editingNow_; }
    TextRange selectedRange() const { return editing_.selectedRange(); }
    void setSelectedRange(TextRange r);
    void scrollRangeToVisible(TextRange r);
    const TextEditing& editor() const { return editing_; }

    // The wrapped lines: byte ranges of the text (a hard break ends at its
    // line feed) and their tops in content coordinates.
    struct Line {
        size_t start = 0, end = 0;
        bool hard = false;  // ends at a line feed or the end of the text
        double y = 0;
    };
    const std::vector<Line>& lines() const;
    // The caret in content (bounds) coordinates.
    std::optional<Rect> caretRect() const override;
    // The part of the content shown now.
    Rect visibleRect() const { return bounds(); }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isTextInput() const override { return true; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool pressKey(const KeyPress& key) override;
    void setMarkedText(const std::string& text, size_t cursor) override;
    void unmarkText() override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

    void setFrame(const Rect& frame) override;
    void describe(std::string& out) const override;

  protected:
    void drawContent(gfx::Context& ctx) override;

  private:
    TextEditing::ShouldChange rule();
    void changed();
    void selectionMoved();
    void relayout() const;
    size_t lineIndexFor(size_t displayByte) const;
    Point pointFor(size_t displayByte) const;
    size_t offsetAt(Point p) const;
    double wrapWidth() const;
    double lineHeight() const;
    double lineStartX(const Line& l) const;
    void scrollToCaret();

    TextEditing editing_;
    gfx::Font font_ = gfx::Font::systemFont(12);
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    EdgeInsets inset_{8, 0, 8, 0};
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    KeyboardType keyboardType_ = KeyboardType::Default;
    std::weak_ptr<TextViewDelegate> delegate_;
    ViewPtr inputView_;
    ViewPtr inputAccessoryView_;
    bool editingNow_ = false;

    // The lines of the shown text (with any marked text), for this width and font.
    mutable std::vector<Line> lines_;
    mutable std::string laidText_;
    mutable double laidWidth_ = -1;
    mutable gfx::Font laidFont_;
};

}  // namespace ui

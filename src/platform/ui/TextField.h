// A one-line text field in the manner of UIKit's. While it is the first
// responder it edits: typed text (from the host's keyboard, the on-screen
// keys or the test kit) goes in at the caret, replacing the selection; the
// caret keys move it (Shift extends the selection), Home and End jump,
// Backspace and Delete delete, Control-A/C/X/V select all, copy, cut and
// paste; the input method's composition shows underlined at the caret until
// it is committed. Every change first asks the delegate's should-change rule
// (textField(field, range, replacement), the range in UTF-16 units), through
// which the screens' typing limits go. Return asks textFieldShouldReturn and,
// when it agrees, sends EditingDidEndOnExit; the field keeps the keyboard
// unless the delegate resigns it.
//
// Drawing: the text in its font and colour, scrolled sideways so the caret
// stays in view while editing; when not editing, the start of the text,
// truncated at the tail; the placeholder in grey when empty; a secure field
// draws a bullet per character. The shown text is kept laid out in pieces
// (TextLine): a keystroke lays out again only the pieces around it and a
// frame draws only the pieces in view, so a long text costs no more to edit
// than a short one. Border styles, a background picture and the
// clear button (by its mode) as UIKit draws them, in the house look.
//
// Thread: the main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextLine.h"

namespace ui {

enum class KeyboardType {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7
};
enum class KeyboardAppearance { Default = 0, Alert = 1 };
enum class ReturnKeyType {
    Default = 0,
    Go = 1,
    Google = 2,
    Join = 3,
    Next = 4,
    Route = 5,
    Search = 6,
    Send = 7,
    Yahoo = 8,
    Done = 9
};
enum class AutocorrectionType { Default = 0, No = 1, Yes = 2 };
enum class AutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

class TextField;

class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // textField:shouldChangeCharactersInRange:replacementString: (the range in
    // UTF-16 units; an empty replacement deletes).
    virtual bool textFieldShouldChangeCharactersInRange(TextField&, TextRange range,
                                                        const std::string& replacement) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    // After every accepted change (what EditingChanged also tells).
    virtual void textFieldDidChange(TextField&) {}
};

class TextField : public Control {
  public:
    static constexpr double kClearButtonSide = 19;
    static constexpr double kCaretWidth = 2;

    explicit TextField(const Rect& frame = {});
    const char* className() const override { return "TextField"; }

    const std::string& text() const { return editing_.text(); }
    void setText(const std::string& t);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& p);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool on);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& f);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle s);
    // A picture behind the text (stretched over the bounds).
    const ImagePtr& background() const { return background_; }
    void setBackground(ImagePtr image);
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode m);
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool on) { clearsOnBeginEditing_ = on; }

    // What the keyboard would be (kept for the host and the screens).
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType k) { keyboardType_ = k; }
    KeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
    void setKeyboardAppearance(KeyboardAppearance k) { keyboardAppearance_ = k; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType r) { returnKeyType_ = r; }
    AutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(AutocorrectionType t) { autocorrection_ = t; }
    AutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(AutocapitalizationType t) { autocapitalization_ = t; }

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TextFieldDelegate>& d) { delegate_ = d; }

    // The keyboard's replacement and the bar above it.
    ViewPtr inputView() const override { return inputView_; }
    void setInputView(ViewPtr v) { inputView_ = std::move(v); }
    ViewPtr inputAccessoryView() const override { return inputAccessoryView_; }
    void setInputAccessoryView(ViewPtr v) { inputAccessoryView_ = std::move(v); }
    // The input views changed while editing: the keyboard shows the new ones.
    void reloadInputViews();

    bool isEditing() const { return editingNow_; }
    TextRange selectedRange() const { return editing_.selectedRange(); }
    void setSelectedRange(TextRange r);
    const TextEditing& editor() const { return editing_; }

    // What is drawn: the text, or a bullet per character when secure.
    std::string displayText() const;
    // Where the text goes in the bounds (less the border and the clear button).
    Rect textRect() const;
    // The caret in the bounds' coordinates.
    std::optional<Rect> caretRect() const override;
    // The shown text, laid out (again only where it changed).
    const TextLine& shownLine() const;
    // How far the text is scrolled to the left while editing.
    double scrollOffset() const { return scrollX_; }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isTextInput() const override { return true; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool pressKey(const KeyPress& key) override;
    void setMarkedText(const std::string& text, size_t cursor) override;
    void unmarkText() override;

    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const Rect& rect) override;
    void describe(std::string& out) const override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

  private:
    TextEditing::ShouldChange rule();
    void changed();
    void returnPressed();
    void clear();
    void copySelection();
    bool paste();
    bool clearButtonShown() const;
    Rect clearButtonRect() const;
    // The shown string and where a byte of the text falls in it.
    std::string shownText() const;
    size_t shownOffset(size_t textByte) const;
    size_t textOffsetForShown(size_t shownByte) const;
    size_t offsetAtPoint(Point p) const;
    double lineHeight() const;
    double alignedStart(double textWidth) const;
    void scrollToCaret();

    TextEditing editing_;
    std::string placeholder_;
    bool secure_ = false;
    gfx::Font font_ = gfx::Font::systemFont(17);
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Left;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    ImagePtr background_;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    bool clearsOnBeginEditing_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    KeyboardAppearance keyboardAppearance_ = KeyboardAppearance::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    AutocorrectionType autocorrection_ = AutocorrectionType::Default;
    AutocapitalizationType autocapitalization_ = AutocapitalizationType::Sentences;
    std::weak_ptr<TextFieldDelegate> delegate_;
    ViewPtr inputView_;
    ViewPtr inputAccessoryView_;
    bool editingNow_ = false;
    double scrollX_ = 0;
    bool touchOnClear_ = false;
    bool selecting_ = false;
    mutable TextLine line_;
};

}  // namespace ui

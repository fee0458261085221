// A one-line text field: typed text (from the host's keyboard or the test
// kit) goes to it while it is the first responder; a secure field draws a
// bullet for each character. Keyboard type and appearance are kept for the
// host.
//
// Thread: the main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/ui/Control.h"

namespace ui {

enum class KeyboardType { Default = 0, EmailAddress = 7 };
enum class KeyboardAppearance { Default = 0, Alert = 1 };
enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

class TextField;

class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    virtual void textFieldDidChange(TextField&) {}
};

class TextField : public Control {
  public:
    explicit TextField(const Rect& frame = {});
    const char* className() const override { return "TextField"; }

    const std::string& text() const { return text_; }
    void setText(const std::string& t);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& p);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool on);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& f);
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType k) { keyboardType_ = k; }
    KeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
    void setKeyboardAppearance(KeyboardAppearance k) { keyboardAppearance_ = k; }
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle s);
    void setDelegate(const std::shared_ptr<TextFieldDelegate>& d) { delegate_ = d; }

    // What is drawn: the text, or a bullet per character when secure.
    std::string displayText() const;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const Rect& rect) override;
    void describe(std::string& out) const override;

  private:
    std::string text_;
    std::string placeholder_;
    bool secure_ = false;
    gfx::Font font_ = gfx::Font::systemFont(17);
    KeyboardType keyboardType_ = KeyboardType::Default;
    KeyboardAppearance keyboardAppearance_ = KeyboardAppearance::Default;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace ui
